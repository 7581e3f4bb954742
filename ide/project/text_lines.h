// Line reading and the "KEY = value" form shared by the workspace reader, the
// older project import and the include scanner. ReadLine takes a line whole,
// however long; ReadLineWithin stops at a bound.
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "platform/text_case.h"

namespace nwb::text {

// Reads one line without its line feed. False at the end of the stream (no
// characters left) or on a read error; `endedByFeed` tells whether a line feed ended it.
bool ReadLine(std::istream& in, std::string& line, bool* endedByFeed = nullptr);

// Lines of the workspace and of the per-device settings files hold at most
// this many characters (a carriage return before the line feed counts).
inline constexpr size_t kMaxSettingsLine = 259;

enum class LineRead { Line, End, TooLong, Failed };
// Reads one line of at most `most` characters, without its line feed. Reading
// stops after `most` + 1 characters, so a longer line costs no more than that:
// TooLong, and `line` is left empty. End when no characters are left, Failed on
// a read error.
LineRead ReadLineWithin(std::istream& in, std::string& line, size_t most);

// Reads one line, or of a line longer than `most` characters its next `most`
// characters: the rest comes as the next line. False at the end or on a read
// error; `endedByFeed` is false only for a last line the end of the file cut.
bool ReadLinePiece(std::istream& in, std::string& line, size_t most, bool* endedByFeed = nullptr);

// Blanks, tabs, carriage returns, line feeds, form feeds and vertical tabs.
bool IsWhite(char c);
std::string_view Trim(std::string_view s);
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);

// The key of a line: its first word before blanks and "=", when the line holds an "=";
// the value: everything after the first "=", trimmed.
struct KeyLine {
    bool valid = false;
    std::string_view key;
    std::string_view value;
};
KeyLine SplitKey(std::string_view line);

// Whether `key` is `base` followed by one or more decimal digits ("CSLBR0").
bool IsNumberedKey(std::string_view key, std::string_view base);

// Leading decimal number of a text (optional blanks and sign), as the C library
// reads it: no digits give 0; out-of-range values saturate before the cast.
int64_t ParseDecimal(std::string_view s);
// Hexadecimal with an optional "0x" prefix; no digits give 0.
uint64_t ParseHex(std::string_view s);

bool StartsWithNoCase(std::string_view s, std::string_view prefix);

// Characters no one-line value can hold: a line end breaks its line apart, a NUL cuts it short.
inline constexpr std::string_view kLineBreakers{"\r\n\0", 3};
// Where the first of them stands in `s`; npos when none does.
inline size_t LineBreakAt(std::string_view s) { return s.find_first_of(kLineBreakers); }
// A character as a message names it: "a line feed", "a double quote (\")", "the character 'x'".
std::string CharacterName(char c);

}  // namespace nwb::text

namespace nwb {

// Texts compared and folded with ASCII letters' case ignored (names, keys, extensions).
using platform::EqualNoCase;
std::string LowerCase(std::string text);

}  // namespace nwb
