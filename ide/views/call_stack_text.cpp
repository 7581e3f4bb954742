/*
 * Joins the call-stack lines into one text and parses a line back into a file and a line number,
 * so that "line no = 12  main.c" gives main.c and 12.
 */
#include "ide/views/call_stack_text.h"

#include <cctype>

namespace nwb {

std::string JoinCallStack(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

std::optional<StackLinePosition> ParseCallStackLine(const std::string& line) {
    const size_t marker = line.find(kLineMarker);
    if (marker == std::string::npos) return std::nullopt;
    size_t at = marker + std::char_traits<char>::length(kLineMarker);
    const size_t digits = at;
    long number = 0;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
        number = number * 10 + (line[at] - '0');
        // Tested after each digit, so the cast to int below cannot lose a value.
        if (number > 0x7FFFFFFF) return std::nullopt;
        ++at;
    }
    // At least one digit and a blank right after the last one are required; "line no = 12" alone
    // names no position.
    if (at == digits || at >= line.size() || line[at] != ' ') return std::nullopt;
    // The file name starts two characters after the blank that ends the number.
    const size_t file = at + 2;
    if (file >= line.size()) return std::nullopt;
    return StackLinePosition{line.substr(file), static_cast<int>(number)};
}

}  // namespace nwb
