/*
 * Reads source locations and raw-command bytes out of output text, and formats paths and replies
 * as such text. The two location parsers take a line number counted from 1 and return it counted
 * from 0. FindLinePath escapes a path so that it stays on one line, and ParseFindLine reverses the
 * escapes. RawCommandAnswer hands the entered line to ProcessCommandLine, which parses it, calls
 * the sender and returns the reply in hex or a message.
 */
#include "ide/shell/output_lines.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "ide/project/error.h"

namespace nwb {
namespace {

// Length of the valid UTF-8 sequence that starts `s` (0 when none does).
size_t Utf8SequenceLength(std::string_view s) {
    // The view must not be empty. Plain ASCII also gives 0, so the caller asks only about bytes
    // from 0x80 up.
    const auto c = static_cast<unsigned char>(s[0]);
    size_t n;
    uint32_t min;
    // The minimum is the smallest value that needs n bytes; it rejects overlong forms such as C0
    // 80, which decodes to 0.
    if ((c & 0xE0) == 0xC0) n = 2, min = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000;
    else return 0;
    if (s.size() < n) return 0;
    // The shift leaves the lead byte's payload bits: for n = 2 the mask is 0x1F, so C3 A9 gives 3
    // * 64 + 0x29 = 0xE9.
    uint32_t v = c & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b & 0x3F);
    }
    // Surrogates and values past the Unicode range are refused as well, so their bytes get escaped
    // one by one.
    return v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) ? 0 : n;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The file name back from FindLinePath's form; a backslash that starts no
// escape stands for itself.
std::string ShownPathToFile(std::string_view shown) {
    std::string out;
    out.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\' || i + 1 == shown.size()) {
            out += shown[i];
            continue;
        }
        const char e = shown[i + 1];
        if (e == '\\' || e == 'n' || e == 'r' || e == 't') {
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : '\\';
            ++i;
        } else if (e == 'x' && i + 3 < shown.size() && HexValue(shown[i + 2]) >= 0 && HexValue(shown[i + 3]) >= 0) {
            out += static_cast<char>(HexValue(shown[i + 2]) * 16 + HexValue(shown[i + 3]));
            // With the loop's own step this passes all four characters of the escape: "\x41"
            // becomes the single byte 0x41.
            i += 3;
        } else {
            out += shown[i];
        }
    }
    return out;
}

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

std::string FindLinePath(std::string_view path) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c >= 0x80) {
            // A valid sequence is copied whole and stays readable; a stray byte falls through and
            // is escaped, 0xFF as "\xff".
            if (const size_t n = Utf8SequenceLength(path.substr(i))) {
                out.append(path.substr(i, n));
                i += n;
                continue;
            }
        }
        ++i;
        // Doubling keeps a real backslash followed by n from being read back as a line break.
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c >= 0x7F) out += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
        else out += static_cast<char>(c);
    }
    return out;
}

std::optional<SourceLocation> ParseFindLine(const std::string& line) {
    for (size_t at = line.find('('); at != std::string::npos; at = line.find('(', at + 1)) {
        size_t p = at + 1;
        while (p < line.size() && IsDigit(line[p])) ++p;
        // Needs at least one digit and then "):", so parentheses in a name are passed over: "demo
        // (1).c(12): x" gives "demo (1).c" and 11.
        if (p > at + 1 && line.compare(p, 2, "):") == 0)
            return SourceLocation{ShownPathToFile(std::string_view(line).substr(0, at)),
                                  std::atoi(line.c_str() + at + 1) - 1};
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> ParseRawCommand(const std::string& line) {
    std::vector<uint8_t> bytes;
    // The first three characters are skipped unread; the minimum keeps a shorter line from running
    // past its end.
    const char* p = line.c_str() + std::min<size_t>(3, line.size());
    const char* end = line.c_str() + line.size();
    while (p < end) {
        char* after = nullptr;
        unsigned long v = std::strtoul(p, &after, 16);
        // One bad number refuses the whole line, so no partial command is returned.
        if (after == p || v > 0xFF) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(v));
        // Skips one separator, whatever it is: "01,02" reads like "01 02".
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
        // A missing sender takes the same path as a failing one: the error is caught below and
        // returned as text. Other exception types pass to the caller.
        if (!send) throw NrErrorHandling(37u);
        reply = send(*bytes);
    } catch (const NrErrorHandling& e) {
        return e.GetErrorText();
    }
    std::string text;
    char hex[4];
    for (uint8_t b : reply) {
        // Bytes 0a and ff come out as "0a ff ", with a trailing blank; an empty reply gives empty
        // text.
        std::snprintf(hex, sizeof hex, "%2.2x", b);
        text += hex;
        text += ' ';
    }
    return text;
}

std::string RawCommandAnswer(const std::string& entered, const RawCommandSender& send) {
    // So short a line holds no command: nothing is sent and only a new prompt comes back.
    if (entered.size() <= 3) return kRawPrompt;
    return std::string(kRawReply) + ProcessCommandLine(entered, send) + "\n" + kRawPrompt;
}

}  // namespace nwb
