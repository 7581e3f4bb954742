#include "ide/shell/shown_text.h"

#include "platform/utf8.h"

#include <algorithm>

#include "ide/shell/source_buffer.h"

namespace nwb {
namespace {

constexpr char32_t kCr = 0x0D;
// The characters the view breaks at, each with the stand-in it is shown as
// when the file does not hold that already.
struct BreakingRow {
    char32_t breaking;
    char16_t preferred;
};
constexpr BreakingRow kBreaking[] = {
    {kCr, u'\u23CE'},      // the return symbol
    {0x2028, u'\u21B2'},   // a down arrow turning left
    {0x2029, u'\u204B'},   // a reversed pilcrow
    {0xFDD0, u'\uF8F0'},   // the view's frame markers: private use
    {0xFDD1, u'\uF8F1'},
};
// Stand-ins taken when a preferred one is held by the file itself.
constexpr char16_t kSpareFirst = 0xF8E0, kSpareLast = 0xF8EF;
constexpr char16_t kReplacement = 0xFFFD;


std::string Utf8Of(char32_t c) {
    std::string s;
    platform::AppendUtf8(s, c);
    return s;
}

// The character a file's lines hold, as its bytes spell it in this encoding.
bool Holds(const std::vector<SourceLine>& lines, char32_t c, bool utf8) {
    if (!utf8 && c > 0xFF) return false;
    const std::string bytes = utf8 ? Utf8Of(c) : std::string(1, static_cast<char>(c));
    return std::any_of(lines.begin(), lines.end(),
                       [&](const SourceLine& l) { return l.text.find(bytes) != std::string::npos; });
}

// Decodes one UTF-8 sequence at text[i]; 0 bytes when none is valid there.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& c) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    size_t n;
    char32_t min;
    if (b < 0x80) {
        c = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0) n = 2, min = 0x80, c = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) n = 3, min = 0x800, c = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) n = 4, min = 0x10000, c = b & 0x07;
    else return 0;
    if (text.size() - i < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

bool IsAllUtf8(std::string_view text) {
    char32_t c;
    for (size_t i = 0; i < text.size();) {
        const size_t n = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : DecodeUtf8(text, i, c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool IsBreakingChar(char32_t c) {
    return std::any_of(std::begin(kBreaking), std::end(kBreaking),
                       [c](const BreakingRow& r) { return r.breaking == c; });
}

ShownText ShownText::For(const std::vector<SourceLine>& lines, bool utf8) {
    ShownText t;
    t.utf8_ = utf8;
    char16_t spare = kSpareFirst;
    const auto taken = [&](char16_t u) {
        return Holds(lines, u, utf8) ||
               std::any_of(t.standIns_.begin(), t.standIns_.end(), [u](const auto& p) { return p.second == u; });
    };
    for (const BreakingRow& row : kBreaking) {
        if (!Holds(lines, row.breaking, utf8)) continue;
        char16_t standIn = row.preferred;
        while (taken(standIn) && spare <= kSpareLast) standIn = spare++;
        // Every spare held by the file as well: shown as the replacement
        // character, and still given back as the breaking one.
        if (taken(standIn)) standIn = kReplacement;
        t.standIns_.emplace_back(row.breaking, standIn);
    }
    return t;
}

char16_t ShownText::StandInFor(char32_t breaking) const {
    for (const auto& [b, s] : standIns_)
        if (b == breaking) return s;
    return 0;
}

char32_t ShownText::BreakingFor(char16_t unit) const {
    for (const auto& [b, s] : standIns_)
        if (s == unit) return b;
    return 0;
}

void ShownText::AppendShown(std::string_view bytes, std::u16string& out) const {
    out.reserve(out.size() + bytes.size());
    const char16_t cr = StandInFor(kCr);
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {  // most of a source: no other breaking character is ASCII
            out += b == kCr && cr ? cr : static_cast<char16_t>(b);
            ++i;
            continue;
        }
        char32_t c = b;
        size_t n = 1;
        if (utf8_ && b >= 0x80) {
            n = DecodeUtf8(bytes, i, c);
            if (n == 0) n = 1, c = kReplacement;
        }
        i += n;
        if (c < 0x10000) {
            const char16_t standIn = IsBreakingChar(c) ? StandInFor(c) : 0;
            out += standIn ? standIn : static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
}

std::u16string ShownText::Shown(std::string_view bytes) const {
    std::u16string out;
    AppendShown(bytes, out);
    return out;
}

std::optional<size_t> ShownText::Bytes(std::u16string_view shown, std::string& out) const {
    out.reserve(out.size() + shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const char16_t u = shown[i];
        char32_t c = u;
        if (const char32_t b = standIns_.empty() ? 0 : BreakingFor(u)) {
            c = b;
        } else if (IsHigh(u) && i + 1 < shown.size() && IsLow(shown[i + 1])) {
            c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (shown[i + 1] - 0xDC00);
            if (!utf8_) return i;
            ++i;
        } else if (IsHigh(u) || IsLow(u)) {
            return i;
        }
        if (utf8_) {
            platform::AppendUtf8(out, c);
        } else {
            if (c > 0xFF) return i;
            out += static_cast<char>(c);
        }
    }
    return std::nullopt;
}

std::string ShownText::ColourBytes(std::u16string_view shown, std::vector<int>& position) const {
    std::string out;
    out.reserve(shown.size());
    position.clear();
    bool parted = false;
    std::string one;
    for (size_t i = 0; i < shown.size(); ++i) {
        const char16_t u = shown[i];
        if (u < 0x80) {  // no stand-in is ASCII
            if (parted) position.push_back(static_cast<int>(i));
            out += static_cast<char>(u);
            continue;
        }
        const size_t units = IsHigh(u) && i + 1 < shown.size() && IsLow(shown[i + 1]) ? 2 : 1;
        one.clear();
        if (Bytes(shown.substr(i, units), one)) one.assign(1, '?');
        if (!parted && (one.size() != 1 || units != 1)) {
            // From here on bytes and characters part: number the bytes so far.
            parted = true;
            position.resize(out.size());
            for (size_t k = 0; k < out.size(); ++k) position[k] = static_cast<int>(k);
        }
        if (parted) position.insert(position.end(), one.size(), static_cast<int>(i));
        out += one;
        i += units - 1;
    }
    if (parted) position.push_back(static_cast<int>(shown.size()));
    return out;
}

}  // namespace nwb
