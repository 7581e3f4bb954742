/*
 * Turns watched values into display text and typed text back into value bytes. FormatValue serves
 * the C-symbol watch from two 32-bit words, while the watch variable functions work on four bytes,
 * least significant first, which Le32 joins and PackWatchValue splits. A radix switch goes through
 * the text itself: ParseWhole reads it once IsWholeNumber has accepted it, and the number is
 * printed again in 32 bits. No state is kept between calls.
 */
#include "ide/views/watch_texts.h"

#include "platform/utf8.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nwb {
namespace {

// Output beyond 511 characters is cut off. The longest text made here is a double in %f, at most
// 317 characters, so it fits.
std::string Printf(const char* format, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}


constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// The character a value shows; a control character (and 0) as a blank.
std::string CharacterText(uint32_t cp) {
    // Surrogates and numbers past the last code point have no valid UTF-8 form, so they are
    // replaced before the encoding.
    if (cp > kLastCodePoint || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) cp = ' ';
    std::string out;
    platform::AppendUtf8(out, cp);
    return out;
}

// The number and its character side by side: 65 gives 65  'A' in decimal and 0x41  'A' in
// hexadecimal.
std::string WithCharacter(uint32_t number, uint32_t cp, bool hex) {
    const std::string n = hex ? Printf("0x%x", number) : Printf("%d", static_cast<int32_t>(number));
    return n + "  '" + CharacterText(cp) + "'";
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Le32(const uint8_t v[4]) {
    return static_cast<uint32_t>(v[0]) | static_cast<uint32_t>(v[1]) << 8 | static_cast<uint32_t>(v[2]) << 16 |
           static_cast<uint32_t>(v[3]) << 24;
}

// A whole number of the text in the radix; none when it is not one or does not fit 64 bits.
std::optional<int64_t> ParseWhole(const std::string& text, bool decimal) {
    // strtoll alone would accept leading blanks, a plus sign, a 0x prefix or trailing text, so the
    // strict check comes first.
    if (!IsWholeNumber(text, decimal)) return std::nullopt;
    // strtoll sets errno only on failure, so a value left by an earlier call would look like an
    // overflow.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, decimal ? 10 : 16);
    if (errno == ERANGE) return std::nullopt;
    return n;
}

constexpr const char* kRealNotShownFormat = "(a real number of %u bits cannot be shown)";

// Whether a text is a postfix expression of the watch grammar: anything but a dereference.
bool IsPostfixExpression(const std::string& text) {
    // Only the first character that is not a blank decides; an empty text counts as postfix and
    // gets no brackets.
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos || text[first] != '*';
}

// The real number of a float or double's bits.
std::string RealText(uint32_t low, uint32_t high, uint32_t width) {
    // The bits are copied, not converted: the low word 0x3F800000 shows as 1.000000. For 64 bits
    // the high word supplies the upper half.
    if (width == 32) {
        float f;
        std::memcpy(&f, &low, sizeof f);
        return Printf("%f", static_cast<double>(f));
    }
    if (width == 64) {
        const uint64_t bits = static_cast<uint64_t>(high) << 32 | low;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return Printf("%f", d);
    }
    return Printf(kRealNotShownFormat, width);
}

}  // namespace

std::string FormatValue(int kind, uint32_t low, uint32_t high, uint32_t width, bool hex) {
    switch (kind) {
        // The number keeps all 32 bits while the character takes the low byte: 0xFFFFFFE9 shows
        // -23 with the character 0xE9.
        case 0: return WithCharacter(low, low & 0xFF, hex);
        case 10: return WithCharacter(low, low, hex);
        case 1: {
            // The low 16 bits are sign-extended, in hexadecimal too: 0xFFFF shows as -1 or
            // 0xffffffff. Kind 11 masks instead and shows 65535 or 0xffff.
            const auto s = static_cast<int16_t>(low & 0xFFFF);
            return hex ? Printf("0x%x", static_cast<uint32_t>(static_cast<int32_t>(s))) : Printf("%d", s);
        }
        case 2:
        case 3:
        case 8: return hex ? Printf("0x%x", low) : Printf("%d", static_cast<int32_t>(low));
        case 4: return RealText(low, high, width ? width : 32);
        case 5: return RealText(low, high, width ? width : 64);
        case 11: return hex ? Printf("0x%x", low & 0xFFFF) : Printf("%u", low & 0xFFFF);
        case 12:
        case 13: return hex ? Printf("0x%x", low) : Printf("%u", low);
        case 14: return Printf("0x%x", low);
        default: return {};
    }
}

std::string SymbolNotFoundText(const std::string& name) { return "Error: symbol \" " + name + " \" not found"; }

std::string AddressText(int kind, uint32_t address) { return kind == 17 ? std::string{} : Printf("0X%X", address); }

std::string ExpressionPath(const std::vector<std::string>& namesFromTop) {
    std::string path;
    for (size_t i = 0; i < namesFromTop.size(); ++i) {
        // The test looks at the path built so far, so a dereference is bracketed once: *pa, [1]
        // and x give (*pa), then (*pa)[1], then (*pa)[1].x.
        if (i > 0 && !IsPostfixExpression(path)) path = "(" + path + ")";
        if (i > 0 && (namesFromTop[i].empty() || namesFromTop[i][0] != '[')) path += '.';
        path += namesFromTop[i];
    }
    return path;
}

std::string RefusedEditText(const std::string& path, const std::string& text, const std::string& reason) {
    return "Value \"" + text + "\" not written to " + path + ": " + reason;
}

std::string WatchTypeText(int kind) {
    switch (kind) {
        case watchkind::kLabel: return "LABEL";
        case watchkind::kByte: return "BYTE";
        case watchkind::kWord: return "WORD";
        case watchkind::kLong: return "LONG";
        case watchkind::kFloat: return "FLOAT";
        default: return "UNKNOWN";
    }
}

int WatchKindOfText(const std::string& typeText) {
    const std::string t = Upper(typeText);
    if (t == "BYTE") return watchkind::kByte;
    if (t == "WORD") return watchkind::kWord;
    if (t == "LONG") return watchkind::kLong;
    if (t == "FLOAT") return watchkind::kFloat;
    return watchkind::kLabel;
}

// BYTE and WORD are shown unsigned and LONG signed: all bytes 0xFF give 255, 65535 and -1.
std::string WatchValueText(int kind, const uint8_t value[4]) {
    switch (kind) {
        case watchkind::kByte: return Printf("%d", value[0]);
        case watchkind::kWord: return Printf("%d", value[0] | value[1] << 8);
        case watchkind::kLong: return Printf("%d", static_cast<int32_t>(Le32(value)));
        case watchkind::kFloat: {
            const uint32_t bits = Le32(value);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return Printf("%f", static_cast<double>(f));
        }
        default: return kUnknownText;
    }
}

WatchRowTexts WatchRowOf(int kind, const uint8_t value[4], uint32_t address, const std::string& section, bool hex,
                         bool offline) {
    WatchRowTexts row;
    row.value = offline ? kUnknownText : WatchValueText(kind, value);
    // The value was just written in decimal, so hexadecimal is made from that text. A FLOAT stays
    // a real number, and the unknown text is left alone.
    if (hex && !offline && (kind == watchkind::kByte || kind == watchkind::kWord || kind == watchkind::kLong))
        row.value = DecimalToHexText(row.value);
    row.value = Upper(row.value);
    row.type = WatchTypeText(kind);
    // Padded to at least six digits, and the upper-casing takes the prefix along: 0x1234 becomes
    // 0X001234.
    row.address = Upper(Printf("0x%.6x", address));
    row.section = Upper(section);
    return row;
}

WatchRowTexts UnknownWatchRow() { return {kUnknownText, kUnknownText, kUnknownText, kUnknownText}; }

bool ConvertsOnRadixSwitch(const std::string& type, const std::string& value) {
    return Upper(type) != "FLOAT" && value.find('?') == std::string::npos;
}

std::string DecimalToHexText(const std::string& text) {
    const auto n = ParseWhole(text, true);
    if (!n) return text;
    return Printf("%X", static_cast<uint32_t>(*n));
}

std::string HexToDecimalText(const std::string& text) {
    const auto n = ParseWhole(text, false);
    if (!n) return text;
    // The step through 32 unsigned bits lets the top bit become the sign: 80000000 gives
    // -2147483648.
    return Printf("%d", static_cast<int32_t>(static_cast<uint32_t>(*n)));
}

bool IsWholeNumber(const std::string& text, bool decimal) {
    size_t i = 0;
    if (decimal && !text.empty() && text[0] == '-') i = 1;
    // Refuses an empty text and a lone minus sign. In hexadecimal a minus fails the digit test
    // below, so negative numbers exist only in decimal.
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[i])));
        if (decimal ? !std::isdigit(c) : !std::isxdigit(c)) return false;
    }
    return true;
}

std::optional<std::array<uint8_t, 4>> PackWatchValue(int kind, const std::string& text, bool decimal) {
    uint32_t bits = 0;
    if (kind == watchkind::kFloat) {
        // A FLOAT takes a real number in decimal, or its bit pattern in hexadecimal.
        if (decimal) {
            char* end = nullptr;
            errno = 0;
            const float f = std::strtof(text.c_str(), &end);
            // The whole text must be consumed: 1.5x stops at the x and is refused, and so is a
            // number outside the range of a float.
            if (text.empty() || *end != '\0' || errno == ERANGE) return std::nullopt;
            std::memcpy(&bits, &f, sizeof bits);
        } else {
            const auto n = ParseWhole(text, false);
            // Hexadecimal text has no sign, so only the upper limit of 32 bits needs a check.
            if (!n || *n > 0xFFFFFFFFLL) return std::nullopt;
            bits = static_cast<uint32_t>(*n);
        }
    } else {
        int width = 0;
        switch (kind) {
            case watchkind::kByte: width = 8; break;
            case watchkind::kWord: width = 16; break;
            case watchkind::kLong: width = 32; break;
            default: return std::nullopt;
        }
        const auto n = ParseWhole(text, decimal);
        if (!n) return std::nullopt;
        // The range covers both the signed and the unsigned reading of the width: a BYTE takes
        // -128 to 255, a WORD -32768 to 65535. The limits are 64-bit because 1 << 32 does not fit
        // in 32 bits.
        const int64_t highest = (int64_t{1} << width) - 1;
        const int64_t lowest = -(int64_t{1} << (width - 1));
        if (*n > highest || *n < lowest) return std::nullopt;
        // The mask drops the sign extension beyond the width: -1 as a WORD becomes 0xFFFF, and the
        // two upper bytes stay zero.
        bits = static_cast<uint32_t>(*n) & static_cast<uint32_t>(highest);
    }
    // Least significant byte first, as Le32 reads it: 300 is stored as 2C 01 00 00.
    return std::array<uint8_t, 4>{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                  static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

}  // namespace nwb
