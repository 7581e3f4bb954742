// ShownText: how a line's bytes become the characters the editor view shows,
// and back. The view starts a new line at a lone CR, at U+2029 and at two
// internal markers, and breaks a line at U+2028; a line of the buffer holds
// them as ordinary characters (it ends only at LF). Each such character the
// file holds is shown as a stand-in that the file does not hold, so every
// line shows as one line and goes back to the bytes it was read with.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nwb {

struct SourceLine;

class ShownText {
public:
    ShownText() = default;
    // The stand-ins for the lines of a file read as UTF-8 or one byte per character.
    static ShownText For(const std::vector<SourceLine>& lines, bool utf8);

    bool IsUtf8() const { return utf8_; }
    // The line's characters as the view holds them (UTF-16), appended to `out`.
    void AppendShown(std::string_view bytes, std::u16string& out) const;
    std::u16string Shown(std::string_view bytes) const;
    // The bytes of a shown line. A character the file cannot hold (beyond
    // U+00FF in a file of one byte per character, a lone surrogate) stops
    // it: its index is answered and `out` is incomplete.
    std::optional<size_t> Bytes(std::u16string_view shown, std::string& out) const;
    // The bytes to colour a shown line by: a character the file cannot hold
    // counts as "?". `position` gets the shown index of every byte (and one
    // past the last) when bytes and characters differ in number, else stays empty.
    std::string ColourBytes(std::u16string_view shown, std::vector<int>& position) const;
    // The stand-in shown for a character the view would break at (0: none).
    char16_t StandInFor(char32_t breaking) const;

private:
    // The breaking character a shown unit stands for (0: none).
    char32_t BreakingFor(char16_t unit) const;
    bool utf8_ = true;
    std::vector<std::pair<char32_t, char16_t>> standIns_;
};

// True when the view would start or break a line at the character.
bool IsBreakingChar(char32_t c);
// True when every byte belongs to a valid UTF-8 sequence (no overlong form,
// no surrogate, nothing past U+10FFFF).
bool IsAllUtf8(std::string_view text);

}  // namespace nwb
