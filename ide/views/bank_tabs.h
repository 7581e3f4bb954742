// Which banks of a banked register window have a tab, in tab order, and
// which tab is active. Tabs are found by the bank they show, never by index:
// narrowing twice leaves each tab on its own bank, and a bank without a tab
// is never taken as present.
#pragma once
#include <cstdint>
#include <vector>

namespace nwb {

class BankTabs {
public:
    // Starts with a tab for every bank.
    explicit BankTabs(int banks);

    int BankCount() const { return banks_; }
    const std::vector<int>& Banks() const { return tabs_; }
    int Count() const { return static_cast<int>(tabs_.size()); }
    bool IsPresent(int bank) const { return IndexOfBank(bank) >= 0; }
    int IndexOfBank(int bank) const;
    int ActiveIndex() const { return active_; }
    void SetActiveIndex(int index);
    // The bank of the active tab; noBank when there is no tab.
    int CurrentBank(int noBank) const;

    // Removes the tabs of the banks whose bit is clear; the active tab stays on its bank while
    // that keeps its tab, otherwise the first tab becomes active.
    void Narrow(uint32_t bits);
    // Every bank's tab back in bank order; the active index is kept (within the tabs).
    void RebuildAll();
    // Tabs exactly for the banks whose bit is set, in bank order.
    void ShowOnly(uint32_t bits);
    // The active index remembered, and activated again (within the tabs).
    void SaveActive() { saved_ = active_; }
    void ActivateSaved() { SetActiveIndex(saved_); }

private:
    int banks_;
    std::vector<int> tabs_;
    int active_ = 0;
    int saved_ = 0;
};

}  // namespace nwb
