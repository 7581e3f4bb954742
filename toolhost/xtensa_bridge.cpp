#include "toolhost/xtensa_bridge.h"

namespace toolhost {

namespace {

constexpr char kWordBreak = ' ';
constexpr char kQuote = '\'';
constexpr char kEscape = '\\';

}  // namespace

void AppendXtensaItemArguments(std::string_view item, std::vector<std::string>& out) {
    std::string word;
    bool inWord = false;  // true from a word's first character on, an empty quoted word's too
    bool quoted = false;
    for (std::size_t i = 0; i < item.size(); ++i) {
        const char c = item[i];
        if (quoted) {
            if (c == kQuote)
                quoted = false;
            else
                word += c;
        } else if (c == kWordBreak) {
            if (inWord) out.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == kQuote) {
            quoted = inWord = true;
        } else if (c == kEscape && i + 1 < item.size() && item[i + 1] == kQuote) {
            word += kQuote;
            ++i;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) out.push_back(std::move(word));
}

}  // namespace toolhost
