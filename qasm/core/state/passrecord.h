// What pass 1 decided at some of its statements, for pass 2 to follow so
// that both passes read and emit the same. Pass 1 meets its statements in
// rising number, so the pairs are appended in order and found again by binary
// search: a few bytes a statement, however many statements a repeat block
// makes, where a hash map would take tens.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "names/arena.h"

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

// Units that pass 1 gave statements of a kind nearly every statement is (the
// machine statements): a byte a statement, by its number, so that neither
// pass searches and a long source costs a byte a line; counts that do not fit
// a byte are kept beside in an ordered record. The bytes lie in zeroed blocks
// of the run's pool (a long run's other data lives there too), so growing
// them copies nothing; `clear` at every pass 1 start drops the blocks of an
// earlier run, whose pool is gone.
class StatementUnits {
public:
    // Records (or replaces) the units of statement `n` (not negative).
    void set(std::int32_t n, std::uint32_t units) {
        const auto i = static_cast<std::size_t>(n);
        if ((i >> kBlockBits) >= blocks_.size()) addBlocks(i >> kBlockBits);
        blocks_[i >> kBlockBits][i & kBlockMask] = static_cast<std::uint8_t>(units < kWide ? units : kWide);
        if (units >= kWide) setWide(n, units);
    }
    // The units of statement `n`: 0 when none were recorded.
    std::uint32_t get(std::int32_t n) const {
        const auto i = static_cast<std::size_t>(n);
        if (n < 0 || (i >> kBlockBits) >= blocks_.size()) return 0;
        const std::uint8_t units = blocks_[i >> kBlockBits][i & kBlockMask];
        if (units != kWide) return units;
        const std::uint32_t* wide = wide_.find(n);
        return wide ? *wide : 0;
    }
    void clear() {
        blocks_.clear();
        blocks_.shrink_to_fit();
        wide_.clear();
    }

private:
    // The rare cases, kept out of the statement's way.
    [[gnu::noinline]] void addBlocks(std::size_t last) {
        while (last >= blocks_.size())
            blocks_.push_back(static_cast<std::uint8_t*>(allocateZero(std::size_t{1} << kBlockBits, kRunPool)));
    }
    [[gnu::noinline]] void setWide(std::int32_t n, std::uint32_t units) { wide_.set(n, units); }

    static constexpr int kRunPool = 0;
    static constexpr unsigned kBlockBits = 16;
    static constexpr std::size_t kBlockMask = (std::size_t{1} << kBlockBits) - 1;
    // The byte that sends a count to the wide record.
    static constexpr std::uint32_t kWide = 0xFF;
    std::vector<std::uint8_t*> blocks_;
    StatementRecord<std::uint32_t> wide_;
};
