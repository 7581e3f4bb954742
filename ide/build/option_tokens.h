// The work buffer the drivers parse one option-list item in: tokens are cut
// off its front at a set of delimiters (leading delimiters skipped, one
// delimiter after the token consumed), so an option may take the following
// tokens with delimiters of its own. Items have no length limit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nwb {

class OptionTokens {
public:
    explicit OptionTokens(std::string_view item) : text_(item) {}

    // The next token up to any of `delimiters`; none when only delimiters are left.
    std::optional<std::string> Next(std::string_view delimiters);
    // The rest of the item, whatever it holds; none when nothing is left.
    std::optional<std::string> Rest();

private:
    std::string text_;
    std::size_t pos_ = 0;
};

// Leading blanks, tabs and form feeds skipped; trailing blanks and line feeds cut.
std::string TrimOptionToken(std::string_view token);

// A text enclosed in `quote` at both ends, without them; none otherwise.
std::optional<std::string> Unquote(std::string_view text, char quote);

// A number of an option item: a leading '%' reads the rest as hexadecimal,
// otherwise decimal. None when a digit is missing or wrong, or the value
// needs more than 32 bits.
struct OptionNumber {
    uint32_t value;
    bool hex;
};
std::optional<OptionNumber> ParseOptionNumber(std::string_view text);

}  // namespace nwb
