/*
 * Cuts an option item into pieces from the front and turns single pieces into trimmed text,
 * unquoted text or numbers. Next and Rest advance the same position, so what one has taken the
 * other no longer sees.
 */
#include "ide/build/option_tokens.h"

namespace nwb {

std::optional<std::string> OptionTokens::Next(std::string_view delimiters) {
    while (pos_ < text_.size() && delimiters.find(text_[pos_]) != std::string_view::npos) ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    std::size_t end = pos_;
    while (end < text_.size() && delimiters.find(text_[end]) == std::string_view::npos) ++end;
    std::string token = text_.substr(pos_, end - pos_);
    // The delimiter that ended the token is consumed too: for "a:b" cut at ":", the first call
    // returns "a" and leaves pos_ at 2, so Rest then gives "b" without the colon.
    pos_ = end < text_.size() ? end + 1 : end;
    return token;
}

std::optional<std::string> OptionTokens::Rest() {
    if (pos_ >= text_.size()) return std::nullopt;
    std::string rest = text_.substr(pos_);
    pos_ = text_.size();
    return rest;
}

std::string TrimOptionToken(std::string_view token) {
    std::size_t b = 0;
    while (b < token.size() && (token[b] == ' ' || token[b] == '\t' || token[b] == '\f')) ++b;
    std::size_t e = token.size();
    while (e > b && (token[e - 1] == ' ' || token[e - 1] == '\n')) --e;
    return std::string(token.substr(b, e - b));
}

std::optional<std::string> Unquote(std::string_view text, char quote) {
    if (text.size() < 2 || text.front() != quote || text.back() != quote) return std::nullopt;
    return std::string(text.substr(1, text.size() - 2));
}

std::optional<OptionNumber> ParseOptionNumber(std::string_view text) {
    OptionNumber n{0, false};
    if (!text.empty() && text.front() == '%') {
        n.hex = true;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    const uint64_t base = n.hex ? 16 : 10;
    uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (n.hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (n.hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + static_cast<uint64_t>(digit);
        // Checked after each digit, so value fits 32 bits before the next step and the 64-bit
        // product cannot wrap: "%100000000" is refused at its ninth digit.
        if (value > UINT32_MAX) return std::nullopt;
    }
    n.value = static_cast<uint32_t>(value);
    return n;
}

}  // namespace nwb
