#include "platform/shell_word.h"

#include <cctype>
#include <cstring>

namespace platform {

namespace {

// A word a shell takes as it stands: letters (any non-ASCII byte too, so a
// UTF-8 name stays readable), digits and the punctuation no shell treats.
bool isPlainShellWord(const std::string& word) {
    if (word.empty()) return false;
    for (const char ch : word) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || std::isalnum(c) || (c != 0 && std::strchr("%+,-./:=@_", c))) continue;
        return false;
    }
    return true;
}

}  // namespace

std::string ShellWord(const std::string& word) {
    if (isPlainShellWord(word)) return word;
    std::string out = "'";
    for (const char ch : word) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

std::vector<std::string> ShellWords(std::string_view line) {
    constexpr char kWordBreak = ' ', kQuote = '\'', kEscape = '\\';
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;  // true from a word's first character on, an empty quoted word's too
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == kQuote)
                quoted = false;
            else
                word += c;
        } else if (c == kWordBreak) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == kQuote) {
            quoted = inWord = true;
        } else if (c == kEscape && i + 1 < line.size() && line[i + 1] == kQuote) {
            word += kQuote;
            ++i;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace platform
