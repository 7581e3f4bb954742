/*
 * Converts between the text of an address field and a 32-bit number, rejecting malformed text and
 * clamping numbers that are too large.
 */
#include "ide/views/address_entry.h"

#include <cstdio>

namespace nwb {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<uint32_t> ParseAddressText(std::string_view text) {
    // Trimming before the search for a line feed keeps a final Enter from selecting an empty last
    // line: "10\n2F\r\n" becomes "2F" and gives 0x2F.
    text = Trim(text);
    // Enter leaves each address typed on its own line: the last one counts.
    if (const size_t lf = text.find_last_of('\n'); lf != std::string_view::npos) text = Trim(text.substr(lf + 1));
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        const int digit = HexValue(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
        // Resetting to 2^32 keeps the 64-bit value from wrapping on long input, while a bad
        // character further on still rejects the text.
        if (value > UINT32_MAX) value = UINT32_MAX + uint64_t{1};  // saturates, keeps reading the digits
    }
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

std::string FormatAddressText(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%.8X", address);
    return text;
}

}  // namespace nwb
