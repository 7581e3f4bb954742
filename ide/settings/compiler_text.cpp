/*
 * Trims and cuts option text for the switch conversions. The trims share one set of blanks,
 * SplitTrimmed trims each piece it cuts, and IncludeFolder ends with TrimRight; they return new
 * strings and keep no state.
 */
#include "ide/settings/compiler_text.h"

#include <algorithm>

namespace nwb::ctext {

namespace {
constexpr std::string_view kBlanks = " \t\r\n";
}

std::string TrimLeft(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string TrimRight(std::string_view s) {
    const std::size_t last = s.find_last_not_of(kBlanks);
    return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

// Returns one piece more than there are separators, so an empty text gives one empty piece, and
// "a," gives "a" and "".
std::vector<std::string> SplitTrimmed(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = text.find(separator, start);
        pieces.push_back(Trim(text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start)));
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    return pieces;
}

std::string IncludeFolder(std::string folder) {
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // The size test keeps the root "/"; a single slash is dropped, so "a//" becomes "a/".
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // "inc /" names "inc": a blank left at the end would not survive the workspace.
    return TrimRight(folder);
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace nwb::ctext
