/*
 * Holds the state behind two dialogs: one composes a watch list from the program's symbols, the
 * other edits the value of one symbol. The list stays sorted without regard to case because
 * entries go in through Insert, and Result hands it back reversed. The editor keeps its value as
 * text in the current radix, and nothing is written until Apply passes a checked whole number to
 * the owner's WriteValue.
 */
#include "ide/views/watch_dialogs.h"

#include <algorithm>
#include <cctype>

namespace nwb {
namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool LessNoCase(const std::string& a, const std::string& b) { return Lower(a) < Lower(b); }

std::string Converted(const std::string& text, bool toDecimal) {
    if (text.find('.') != std::string::npos || text.find('?') != std::string::npos) return text;
    return toDecimal ? HexToDecimalText(text) : DecimalToHexText(text);
}

}  // namespace

WatchAddModel::WatchAddModel(const std::vector<std::string>& symbols, const std::vector<std::string>& watchList)
    : symbols_(symbols) {
    std::stable_sort(symbols_.begin(), symbols_.end(), LessNoCase);
    for (const std::string& name : watchList) Insert(name);
}

// The binary search depends on watch_ being sorted already; a name equal to others but for case
// goes in after them.
void WatchAddModel::Insert(const std::string& name) {
    watch_.insert(std::upper_bound(watch_.begin(), watch_.end(), name, LessNoCase), name);
}

bool WatchAddModel::IsListed(const std::string& name) const {
    const std::string lower = Lower(name);
    for (const std::string& entry : watch_)
        if (Lower(entry).compare(0, lower.size(), lower) == 0) return entry == name;
    return false;
}

void WatchAddModel::AddSymbol(const std::string& name) {
    if (!name.empty() && !IsListed(name)) Insert(name);
}

void WatchAddModel::AddAll() {
    for (const std::string& name : symbols_) AddSymbol(name);
}

// Erasing moves the later entries down, so the same index then selects the next one: removing
// index 1 of three answers 1, removing index 2 of three answers none.
std::optional<size_t> WatchAddModel::Remove(std::optional<size_t> selected) {
    if (!selected || *selected >= watch_.size()) return std::nullopt;
    watch_.erase(watch_.begin() + static_cast<std::ptrdiff_t>(*selected));
    if (*selected < watch_.size()) return selected;
    return std::nullopt;
}

std::vector<std::string> WatchAddModel::Result() const { return {watch_.rbegin(), watch_.rend()}; }

WatchEditModel::WatchEditModel(WatchVariableList& owner, std::vector<std::string> symbols, const std::string& symbol,
                               const std::string& value, bool editable, bool decimal)
    : owner_(owner), symbols_(std::move(symbols)), symbol_(symbol), value_(value), editable_(editable),
      decimal_(decimal) {
    std::stable_sort(symbols_.begin(), symbols_.end(), LessNoCase);
}

void WatchEditModel::SetRadix(bool decimal) {
    if (decimal == decimal_) return;
    decimal_ = decimal;
    value_ = Converted(value_, decimal);
}

void WatchEditModel::ChooseSymbol(const std::string& symbol) {
    symbol_ = symbol;
    const WatchLookup found = owner_.LookupRow(symbol);
    // The owner's row may be in the other radix than the dialog, so its text is converted only
    // when the two differ.
    value_ = found.decimal != decimal_ ? Converted(found.value, decimal_) : found.value;
    editable_ = found.editable;
}

WatchWrite WatchEditModel::Apply() {
    std::string text = value_;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!IsWholeNumber(text, decimal_)) return WatchWrite::kNotValid;
    return owner_.WriteValue(symbol_, text, decimal_);
}

}  // namespace nwb
