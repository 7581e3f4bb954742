// Binary search of a sorted table, shared by every lookup in one.
#pragma once
#include <cstdint>

// `compare(row)` is negative when the key sorts before `row`, positive when
// after, 0 on a match. The matching row, or null.
template <typename Row, typename Compare>
Row* tableSearch(Row* rows, std::int32_t count, Compare compare) {
    std::int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const int c = compare(rows[mid]);
        if (c == 0) return &rows[mid];
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

// ASCII case folding by table: the lookups fold every character of a word,
// and the library's locale-aware calls cost far more than the fold itself.
struct CaseFoldTables {
    char upper[256];
    char lower[256];
    constexpr CaseFoldTables() : upper(), lower() {
        for (int i = 0; i < 256; ++i) {
            upper[i] = static_cast<char>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
            lower[i] = static_cast<char>(i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i);
        }
    }
};
inline constexpr CaseFoldTables kCaseFold;
inline char foldUpper(char c) { return kCaseFold.upper[static_cast<unsigned char>(c)]; }
inline char foldLower(char c) { return kCaseFold.lower[static_cast<unsigned char>(c)]; }
