#include "ide/shell/output_lines.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "ide/project/error.h"

namespace nwb {
namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::optional<SourceLocation> ParseBuildLine(const std::string& line) {
    static const std::string kMark = ": line ";
    for (size_t at = line.find(kMark); at != std::string::npos; at = line.find(kMark, at + 1)) {
        size_t digits = at + kMark.size();
        while (digits < line.size() && line[digits] == ' ') ++digits;
        if (digits < line.size() && IsDigit(line[digits]))
            return SourceLocation{line.substr(0, at), std::atoi(line.c_str() + digits) - 1};
    }
    size_t at = line.find("line");
    if (at == std::string::npos) return std::nullopt;
    if (at + 5 >= line.size()) return std::nullopt;
    std::string rest = line.substr(at + 5);
    std::string head = line.substr(0, at);
    rest = Trim(rest.substr(0, rest.find(':')));
    int number = std::atoi(rest.c_str());
    size_t colon = head.rfind(':');
    return SourceLocation{colon == std::string::npos ? "" : head.substr(0, colon), number - 1};
}

std::optional<SourceLocation> ParseFindLine(const std::string& line) {
    for (size_t at = line.find('('); at != std::string::npos; at = line.find('(', at + 1)) {
        size_t p = at + 1;
        while (p < line.size() && IsDigit(line[p])) ++p;
        if (p > at + 1 && line.compare(p, 2, "):") == 0)
            return SourceLocation{line.substr(0, at), std::atoi(line.c_str() + at + 1) - 1};
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> ParseRawCommand(const std::string& line) {
    std::vector<uint8_t> bytes;
    const char* p = line.c_str() + std::min<size_t>(3, line.size());
    const char* end = line.c_str() + line.size();
    while (p < end) {
        char* after = nullptr;
        unsigned long v = std::strtoul(p, &after, 16);
        if (after == p || v > 0xFF) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(v));
        p = after + 1;
    }
    if (bytes.size() < 2) return std::nullopt;
    return bytes;
}

std::string ProcessCommandLine(const std::string& line, const RawCommandSender& send) {
    auto bytes = ParseRawCommand(line);
    if (!bytes) return kRawUsage;
    std::vector<uint8_t> reply;
    try {
        if (!send) throw NrErrorHandling(37u);
        reply = send(*bytes);
    } catch (const NrErrorHandling& e) {
        return e.GetErrorText();
    }
    std::string text;
    char hex[4];
    for (uint8_t b : reply) {
        std::snprintf(hex, sizeof hex, "%2.2x", b);
        text += hex;
        text += ' ';
    }
    return text;
}

std::string RawCommandAnswer(const std::string& entered, const RawCommandSender& send) {
    if (entered.size() <= 3) return kRawPrompt;
    return std::string(kRawReply) + ProcessCommandLine(entered, send) + "\n" + kRawPrompt;
}

}  // namespace nwb
