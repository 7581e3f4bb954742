/*
 * Reads lines from a stream under different length rules and takes settings text apart into keys,
 * values and numbers. The readers leave the line feed out but keep a carriage return, which the
 * trimming functions treat as white space. Trimming and key splitting return views into the
 * caller's text, so they hold only as long as that text does.
 */
#include "ide/project/text_lines.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace nwb::text {

bool ReadLine(std::istream& in, std::string& line, bool* endedByFeed) {
    line.clear();
    if (endedByFeed) *endedByFeed = false;
    if (!std::getline(in, line)) return false;
    // getline meets the end of the file only when no line feed stopped it first.
    if (endedByFeed) *endedByFeed = !in.eof();
    return true;
}

LineRead ReadLineWithin(std::istream& in, std::string& line, size_t most) {
    // The extra place is for the NUL that getline writes after at most `most` characters.
    line.assign(most + 1, '\0');
    in.getline(line.data(), static_cast<std::streamsize>(most + 1));
    const auto got = static_cast<size_t>(in.gcount());
    // Asked before fail(), which is also true for a bad stream.
    if (in.bad()) {
        line.clear();
        return LineRead::Failed;
    }
    // An empty line does not fail, because its line feed counts as taken out. After TooLong the
    // stream keeps its fail state, so the caller must clear it to read on.
    if (in.fail()) {
        line.clear();
        if (got == 0 && in.eof()) return LineRead::End;
        // `most` characters stored and the next one no line feed.
        return LineRead::TooLong;
    }
    // gcount counts the line feed taken out; a line the end of the file cut has none.
    line.resize(in.eof() ? got : got - 1);
    return LineRead::Line;
}

// With `most` 4, "abcdef" comes as "abcd" and then "ef". The fail state is cleared after a full
// piece, or the next call could read nothing.
bool ReadLinePiece(std::istream& in, std::string& line, size_t most, bool* endedByFeed) {
    if (endedByFeed) *endedByFeed = false;
    line.assign(most + 1, '\0');
    in.getline(line.data(), static_cast<std::streamsize>(most + 1));
    const auto got = static_cast<size_t>(in.gcount());
    if (in.bad() || (in.fail() && got == 0)) {
        line.clear();
        return false;
    }
    if (in.fail()) {
        // `most` characters and no line feed yet: a piece, the line goes on.
        in.clear(in.rdstate() & ~std::ios::failbit);
        line.resize(got);
        if (endedByFeed) *endedByFeed = true;
        return true;
    }
    line.resize(in.eof() ? got : got - 1);
    if (endedByFeed) *endedByFeed = !in.eof();
    return true;
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsWhite(s[i])) ++i;
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsWhite(s[n - 1])) --n;
    return s.substr(0, n);
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

// "CHIP = a=b" gives key "CHIP" and value "a=b", while "MY CHIP = 1" is not valid. For "= 5" the
// value is filled but valid stays false, so callers test valid first.
KeyLine SplitKey(std::string_view line) {
    KeyLine out;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return out;
    std::string_view head = TrimLeft(line.substr(0, eq));
    size_t end = 0;
    while (end < head.size() && !IsWhite(head[end])) ++end;
    // A second word before the "=" makes the line no key line.
    if (!Trim(head.substr(end)).empty()) return out;
    out.valid = end > 0;
    out.key = head.substr(0, end);
    out.value = Trim(line.substr(eq + 1));
    return out;
}

// With base "CSLBR", "CSLBR12" matches; "CSLBR" alone and "CSLBR1x" do not. Case counts.
bool IsNumberedKey(std::string_view key, std::string_view base) {
    if (key.size() <= base.size() || key.substr(0, base.size()) != base) return false;
    for (char c : key.substr(base.size()))
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

int64_t ParseDecimal(std::string_view s) {
    s = TrimLeft(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Below this limit, ten times the value plus a digit still fits in 64 bits. Once it is
    // reached, further digits are passed over without being added.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 10 - 10;
    int64_t value = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        if (value < kLimit) value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Stops at the first character that is no hex digit: "0x1Fh" gives 31. Beyond 16 digits the
// leading ones are shifted out.
uint64_t ParseHex(std::string_view s) {
    s = TrimLeft(s);
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    uint64_t value = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) break;
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return value;
}

// An empty prefix matches any text.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string CharacterName(char c) {
    switch (c) {
    case '\n': return "a line feed";
    case '\r': return "a carriage return";
    case '\0': return "a NUL character";
    case '\t': return "a tab";
    case '"': return "a double quote (\")";
    default: break;
    }
    // The unsigned value keeps bytes from 0x80 up from reaching isprint as negative numbers, and
    // gives the two-digit code below: byte 7 becomes "0x07".
    const auto byte = static_cast<unsigned char>(c);
    if (std::isprint(byte)) return std::string("the character '") + c + "'";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", byte);
    return std::string("the character ") + code;
}

}  // namespace nwb::text

namespace nwb {

// Works on its own copy, so the caller's text keeps its case.
std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace nwb
