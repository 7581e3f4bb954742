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
