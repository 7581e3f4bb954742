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

}  // namespace platform
