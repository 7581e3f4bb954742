// A source file's breakpoints as the debug target resolves them, and the
// breakpoint list: the chain of per-file entries and the breakpoint count,
// with the work that needs neither the target nor the windows. The debug
// command group joins the list to both.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace nwb {

inline constexpr int kBreakpointSet = 0;      // set in the target
inline constexpr int kBreakpointNew = 1;      // still to be set
inline constexpr int kBreakpointDeleted = 2;  // still to be cleared

struct SBREAKPOINTLIST {
    int line = 0;
    int state = kBreakpointNew;
    int setInTarget = 0;
    uint32_t address = 0;
};

struct BREAKPOINTFILE {
    BREAKPOINTFILE* next = nullptr;
    std::string file;  // "" for breakpoints given by address alone
    std::vector<SBREAKPOINTLIST> breakpoints;
    int changed = 0;

    // Any breakpoint of the entry, whatever its state (a deleted one has line 0).
    bool HasLine(int line) const {
        return std::any_of(breakpoints.begin(), breakpoints.end(),
                           [&](const SBREAKPOINTLIST& b) { return b.line == line; });
    }
    bool HasAddress(uint32_t address) const {
        return std::any_of(breakpoints.begin(), breakpoints.end(),
                           [&](const SBREAKPOINTLIST& b) { return b.address == address; });
    }
};

// A breakpoint's place in the sources, as the editors mark it.
struct BreakpointLine {
    std::string file;
    int line = 0;
    bool operator==(const BreakpointLine&) const = default;
};

class BreakpointList {
public:
    BreakpointList() = default;
    ~BreakpointList() { DeleteBreakpointFiles(); }
    BreakpointList(const BreakpointList&) = delete;
    BreakpointList& operator=(const BreakpointList&) = delete;

    // The file's entry, names compared without regard to case; null when it has none.
    BREAKPOINTFILE* FindBreakpointFile(const std::string& file) const;
    // Appends {line, new, not set in the target, address} to the file's entry (a
    // new entry goes at the end of the chain) and marks the entry changed. No
    // test for a breakpoint already there: callers ask HasLine first.
    void AddBreakpoint(const std::string& file, int line, uint32_t address);
    // The file's first breakpoint at the line (at line 0: with the address too)
    // becomes {line 0, deleted}, its entry changed; its former line, or none
    // when the file has no such breakpoint.
    std::optional<int> RemoveBreakpoint(const std::string& file, int line, uint32_t address);
    // Empties every entry, each marked changed.
    void ClearBreakpoints();
    // Every breakpoint to deleted (line, address and set-in-target kept), every entry changed.
    void MarkAllBreakpointsDeleted();
    // Frees the whole chain.
    void DeleteBreakpointFiles();
    // Any breakpoint of any entry, whatever its state, at the address.
    bool HasBreakpointAt(uint32_t address) const;

    // The stored count: what the last synchronisation, the editors or the dialog set.
    int GetBreakpointCount() const { return count_; }
    void SetBreakpointCount(int count) { count_ = count; }
    // Whether the stored count has reached an emulator's maximum (0: no limit).
    bool IsFull(int maximum) const { return maximum > 0 && count_ >= maximum; }
    // The breakpoints not deleted, in every entry.
    int CountStanding() const;
    // Takes every entry's changed mark; true when any was set.
    bool TakeChanges();

    // What a synchronisation sends: new breakpoints (and, when resending, the
    // ones set already) become set and their addresses go to toSet; deleted
    // ones leave their entry and their addresses go to toClear. Chain order.
    void TakeTargetChanges(bool resendAll, std::vector<uint32_t>& toSet, std::vector<uint32_t>& toClear);
    // Every breakpoint's set-in-target mark to 0.
    void ForgetTargetState();
    // The target holds the addresses: those breakpoints are marked set in the
    // target, every other one leaves its entry; the ones that left, in chain order.
    std::vector<BreakpointLine> KeepHeld(const std::vector<uint32_t>& held);

    // The chain's head (null when empty), for the Breakpoints dialog and the debug targets.
    BREAKPOINTFILE* GetBreakpointFiles() const { return head_; }
    bool Empty() const { return head_ == nullptr; }

    // The entries in chain order.
    template <typename Entry>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = BREAKPOINTFILE;
        using difference_type = std::ptrdiff_t;
        using pointer = Entry*;
        using reference = Entry&;
        Iterator() = default;
        explicit Iterator(Entry* at) : at_(at) {}
        Entry& operator*() const { return *at_; }
        Entry* operator->() const { return at_; }
        Iterator& operator++() {
            at_ = at_->next;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            at_ = at_->next;
            return was;
        }
        bool operator==(const Iterator&) const = default;

    private:
        Entry* at_ = nullptr;
    };
    Iterator<BREAKPOINTFILE> begin() { return Iterator<BREAKPOINTFILE>(head_); }
    Iterator<BREAKPOINTFILE> end() { return {}; }
    Iterator<const BREAKPOINTFILE> begin() const { return Iterator<const BREAKPOINTFILE>(head_); }
    Iterator<const BREAKPOINTFILE> end() const { return {}; }

private:
    BREAKPOINTFILE* head_ = nullptr;
    int count_ = 0;
};

}  // namespace nwb
