// What pass 1 decided at some of its statements, for pass 2 to follow so
// that both passes read and emit the same. Pass 1 meets its statements in
// rising number, so the pairs are appended in order and found again by binary
// search: a few bytes a statement, however many statements a repeat block
// makes, where a hash map would take tens.
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

template <typename T>
class StatementRecord {
public:
    // Records (or replaces) the value of statement `n`.
    void set(std::int32_t n, const T& value) {
        if (entries_.empty() || entries_.back().first < n) {
            entries_.emplace_back(n, value);
            return;
        }
        const auto it = lowerBound(n);
        if (it != entries_.end() && it->first == n)
            it->second = value;
        else
            entries_.insert(it, {n, value});
    }
    // The value of statement `n`, or null when none was recorded.
    const T* find(std::int32_t n) const {
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), n,
                                         [](const std::pair<std::int32_t, T>& e, std::int32_t key) { return e.first < key; });
        return it != entries_.end() && it->first == n ? &it->second : nullptr;
    }
    void clear() {
        entries_.clear();
        entries_.shrink_to_fit();
    }
    const std::vector<std::pair<std::int32_t, T>>& entries() const { return entries_; }

private:
    typename std::vector<std::pair<std::int32_t, T>>::iterator lowerBound(std::int32_t n) {
        return std::lower_bound(entries_.begin(), entries_.end(), n,
                                [](const std::pair<std::int32_t, T>& e, std::int32_t key) { return e.first < key; });
    }
    std::vector<std::pair<std::int32_t, T>> entries_;
};
