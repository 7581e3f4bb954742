// What a settings text field takes where it is typed or pasted, besides a
// line break (no one-line field takes one): characters it refuses, or the only
// ones it takes, and how long its text, or each of its entries, may be. A
// change that adds what the field refuses is refused whole and said, naming
// the field and the reason; what an older value already holds stays editable.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nwb {

struct TextFieldRule {
    std::string field;         // as the user knows it
    std::string_view refused;  // characters never taken
    std::string_view taken;    // when not empty, the only characters taken
    // Why a character is refused; empty: the project could not keep it.
    const char* reason = "";
    std::size_t most = 0;            // the text's most characters; 0: no bound
    std::string_view separators;     // what parts the text into entries (blanks around them do not count)
    std::size_t entryMost = 0;       // each entry's most characters; 0: no bound
};

// What the field says when the user's change from `before` to `after` adds
// what it refuses; none when the field takes the change.
std::optional<std::string> TextFieldRefusal(const TextFieldRule& rule, std::string_view before, std::string_view after);

// "<field> cannot hold <character>: <reason>." (the reason defaults to "the project could not keep it").
std::string RefusedCharacterSaid(const std::string& field, char c, const char* reason = "");

// Characters of the linker's names (section, group, symbol, bank area), with
// the blanks the dialogs trim off.
inline constexpr std::string_view kLnkNameTaken =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_. ";
inline constexpr std::string_view kHexDigits = "0123456789ABCDEFabcdef";
// A number field of the bounds dialogs and the Memory Map page: digits of
// either radix, and blanks, which are trimmed off.
inline constexpr std::string_view kLnkNumberTaken = "0123456789ABCDEFabcdef ";

}  // namespace nwb
