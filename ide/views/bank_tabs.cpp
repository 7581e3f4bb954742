/*
 * Holds the shown banks as an ordered list with an active index, which each rebuild or narrowing
 * clamps to the new list. Masks have 32 bits, so bank numbers must stay below 32.
 */
#include "ide/views/bank_tabs.h"

#include <algorithm>

namespace nwb {

BankTabs::BankTabs(int banks) : banks_(banks) { RebuildAll(); }

int BankTabs::IndexOfBank(int bank) const {
    const auto it = std::find(tabs_.begin(), tabs_.end(), bank);
    return it == tabs_.end() ? -1 : static_cast<int>(it - tabs_.begin());
}

void BankTabs::SetActiveIndex(int index) { active_ = tabs_.empty() ? 0 : std::clamp(index, 0, Count() - 1); }

int BankTabs::CurrentBank(int noBank) const {
    return active_ >= 0 && active_ < Count() ? tabs_[static_cast<size_t>(active_)] : noBank;
}

void BankTabs::Narrow(uint32_t bits) {
    // The bank is noted before the list changes, as its index may shift: with tabs 0 to 3, bank 2
    // active and bits 0b1100, the tabs become 2 and 3 and the active index 0.
    const int shown = CurrentBank(-1);
    std::vector<int> kept;
    for (const int bank : tabs_)
        if (bits & (1u << bank)) kept.push_back(bank);
    tabs_ = kept;
    const int index = IndexOfBank(shown);
    SetActiveIndex(index >= 0 ? index : 0);
}

void BankTabs::RebuildAll() {
    tabs_.clear();
    for (int b = 0; b < banks_; ++b) tabs_.push_back(b);
    SetActiveIndex(active_);
}

void BankTabs::ShowOnly(uint32_t bits) {
    tabs_.clear();
    for (int b = 0; b < banks_; ++b)
        if (bits & (1u << b)) tabs_.push_back(b);
    SetActiveIndex(active_);
}

}  // namespace nwb
