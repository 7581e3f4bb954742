#include "ide/settings/text_field_rule.h"

#include <algorithm>
#include <array>
#include <vector>

#include "ide/project/text_lines.h"

namespace nwb {

namespace {

constexpr const char* kCannotHold = " cannot hold ";
constexpr const char* kCouldNotKeep = "the project could not keep it";
constexpr const char* kOutsideAscii = "a character outside ASCII";
// "<field> takes at most <n> characters[ in one entry]: the project could not keep more."
constexpr const char* kTakesAtMost = " takes at most ";
constexpr const char* kCharacters = " characters";
constexpr const char* kInOneEntry = " in one entry";
constexpr const char* kNoMore = ": the project could not keep more.";

using Counts = std::array<std::size_t, 256>;

Counts CountOf(std::string_view text) {
    Counts counts{};
    for (const char c : text) ++counts[static_cast<unsigned char>(c)];
    return counts;
}

bool Refuses(const TextFieldRule& rule, char c) {
    if (rule.refused.find(c) != std::string_view::npos) return true;
    return !rule.taken.empty() && rule.taken.find(c) == std::string_view::npos;
}

// The entries' lengths, blanks around each not counted.
std::vector<std::size_t> EntryLengths(std::string_view text, std::string_view separators) {
    std::vector<std::size_t> lengths;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t to = text.find_first_of(separators, from);
        if (to == std::string_view::npos) to = text.size();
        lengths.push_back(text::Trim(text.substr(from, to - from)).size());
        from = to + 1;
    }
    return lengths;
}

std::string TooLongSaid(const std::string& field, std::size_t most, bool entry) {
    return field + kTakesAtMost + std::to_string(most) + kCharacters + (entry ? kInOneEntry : "") + kNoMore;
}

}  // namespace

std::string RefusedCharacterSaid(const std::string& field, char c, const char* reason) {
    const std::string name = static_cast<unsigned char>(c) >= 0x80 ? kOutsideAscii : text::CharacterName(c);
    return field + kCannotHold + name + ": " + (reason && *reason ? reason : kCouldNotKeep) + ".";
}

std::optional<std::string> TextFieldRefusal(const TextFieldRule& rule, std::string_view before, std::string_view after) {
    const Counts was = CountOf(before);
    const Counts is = CountOf(after);
    for (const char c : after)
        if (is[static_cast<unsigned char>(c)] > was[static_cast<unsigned char>(c)] && Refuses(rule, c)) {
            // What would cut the stored form is said as such; the reason is the field's own set's.
            const bool cuts = rule.refused.find(c) != std::string_view::npos;
            return RefusedCharacterSaid(rule.field, c, cuts ? "" : rule.reason);
        }
    if (rule.most && after.size() > rule.most && after.size() > before.size())
        return TooLongSaid(rule.field, rule.most, false);
    if (rule.entryMost) {
        // An older value's long entry stays editable; a longer one than any it had is refused.
        const std::vector<std::size_t> old = EntryLengths(before, rule.separators);
        const std::size_t longestOld = *std::max_element(old.begin(), old.end());
        for (const std::size_t n : EntryLengths(after, rule.separators))
            if (n > rule.entryMost && n > longestOld) return TooLongSaid(rule.field, rule.entryMost, true);
    }
    return std::nullopt;
}

}  // namespace nwb
