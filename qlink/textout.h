// Hand-made formatting for the long listings (map, symbol and load files):
// their lines number in the hundreds of thousands, and a formatted print per
// field cost more than the rest of writing them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qlink {

// Appends `digits` upper-case hex digits of a value (its low bits).
inline char* putHex(char* to, std::uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        to[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    return to + digits;
}

// Appends a text as "%-W.Ps" would: at most `most` characters, padded with
// spaces on the right to `least`.
inline char* putPadded(char* to, const char* text, std::size_t least, std::size_t most) {
    const std::size_t n = strnlen(text, most);
    std::memcpy(to, text, n);
    to += n;
    if (n < least) {
        std::memset(to, ' ', least - n);
        to += least - n;
    }
    return to;
}

inline char* putText(char* to, const char* text, std::size_t n) {
    std::memcpy(to, text, n);
    return to + n;
}

}  // namespace qlink
