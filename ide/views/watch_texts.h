// The texts of the watch windows: a C-symbol watch value by kind and radix,
// a watch variable's row texts and its radix switch, the packing of a typed
// value into a watch variable's value bytes, and a watch row's expression path.
//
// A watch variable's four value bytes hold its number least significant byte
// first, whatever the target's own order; the frame's reader and writer turn
// them into and out of the target's units (the family rows).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nwb {

// ---- C-symbol watch ----

// The value text of a kind with its low and high words (empty for a kind without a format).
// Numbers are 32-bit; a character shows as its Latin-1 byte (kind 0) or code point (kind 10),
// U+FFFD for one that is not a code point and a blank for a control character. A float or
// double shows the real number of its `width` bits (0: the kind's own width, 32 or 64): 32 the
// low word, 64 both words; a real number of another width is said as such.
std::string FormatValue(int kind, uint32_t low, uint32_t high, uint32_t width, bool hex);

// The text of a kind-17 value: the symbol was not found.
std::string SymbolNotFoundText(const std::string& name);

// The address column of a value ("0X%lX"), empty for kind 17.
std::string AddressText(int kind, uint32_t address);

// The expression a row names: its name and those of its parents, top level first, joined by
// '.' except before a name that begins with '['; a parent that is not a postfix expression
// (`*ps`) is bracketed first, so that the member is read of it: `(*ps).i`.
std::string ExpressionPath(const std::vector<std::string>& namesFromTop);

// The Debug pane's line for a value edit the target refused, with the reason.
std::string RefusedEditText(const std::string& path, const std::string& text, const std::string& reason);

// ---- watch variables ----

namespace watchkind {
inline constexpr int kLabel = 0;
inline constexpr int kByte = 1;
inline constexpr int kWord = 2;
inline constexpr int kLong = 4;
inline constexpr int kFloat = 5;
}  // namespace watchkind

inline constexpr const char* kUnknownText = "????";

std::string WatchTypeText(int kind);
// The kind a Type text names (without regard to case); 0 for any other.
int WatchKindOfText(const std::string& typeText);
// The Value text of a kind's value bytes in decimal; "????" for a label or unknown kind.
std::string WatchValueText(int kind, const uint8_t value[4]);

struct WatchRowTexts {
    std::string value, type, address, section;
};

// A found symbol's row texts, upper-cased; offline shows "????" as the value; hexadecimal
// writes a BYTE, WORD or LONG value in hexadecimal.
WatchRowTexts WatchRowOf(int kind, const uint8_t value[4], uint32_t address, const std::string& section, bool hex,
                         bool offline);
// A row of a symbol not found.
WatchRowTexts UnknownWatchRow();

// Whether the radix switch converts a row's Value (not a FLOAT, no '?').
bool ConvertsOnRadixSwitch(const std::string& type, const std::string& value);
// A decimal text as 32-bit hexadecimal in capitals (-1 gives FFFFFFFF), and a hexadecimal text
// as a signed 32-bit decimal (FFFFFFFF gives -1); the text unchanged when it holds no number.
std::string DecimalToHexText(const std::string& text);
std::string HexToDecimalText(const std::string& text);

// Whether a text is a whole number in the radix (upper-cased, first to last character; a
// leading '-' in decimal).
bool IsWholeNumber(const std::string& text, bool decimal);

// The value bytes of a typed text: FLOAT read as a real number, the others as a whole number in
// the radix; none when the text is not a number or the kind cannot hold it.
std::optional<std::array<uint8_t, 4>> PackWatchValue(int kind, const std::string& text, bool decimal);

}  // namespace nwb
