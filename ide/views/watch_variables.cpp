/*
 * Turns watch symbols into rows of display text and works back from that text when a value is
 * written or a label is opened. Fill is the one path from the source to a row: refreshing, loading
 * names, ending an add and reading back after a write all go through it. Type, address and section
 * are kept only as text, so WriteValue and EditCode parse them out of the row. The hex_ and
 * offline_ flags are shared by all rows and passed into each Fill.
 */
#include "ide/views/watch_variables.h"

#include <cctype>
#include <cstdlib>

namespace nwb {
namespace {

// Both strings must end together, so a mere prefix does not match. The casts keep characters above
// 127 from reaching toupper as negative values, which is undefined.
bool SameNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

}  // namespace

void WatchVariableList::Fill(WatchVariableRow& row) {
    WATCHVARIABLE v;
    v.symbol = row.symbol;
    if (row.symbol.empty() || !source_.ReadWatchVariable(&v)) {
        row.texts = UnknownWatchRow();
        return;
    }
    row.texts = WatchRowOf(v.typeByte, v.value, static_cast<uint32_t>(v.address), v.sectionName, hex_, offline_);
}

void WatchVariableList::SetOffline(bool offline) {
    // Acts only on the change to offline and replaces just the value text; type and address stay.
    // Coming back online restores nothing: values return with the next Fill.
    if (offline && !offline_)
        for (WatchVariableRow& row : rows_) row.texts.value = kUnknownText;
    offline_ = offline;
}

int WatchVariableList::RefreshValues() {
    for (WatchVariableRow& row : rows_) Fill(row);
    return static_cast<int>(rows_.size());
}

std::vector<std::string> WatchVariableList::GetSymbolNames() const {
    std::vector<std::string> out;
    for (const WatchVariableRow& row : rows_) out.push_back(row.symbol);
    return out;
}

void WatchVariableList::SetSymbolNames(const std::vector<std::string>& names) {
    rows_.clear();
    for (const std::string& name : names) {
        WatchVariableRow row{name, {}};
        Fill(row);
        rows_.insert(rows_.begin(), std::move(row));
    }
}

size_t WatchVariableList::Add() {
    rows_.push_back({});
    rows_.back().texts = UnknownWatchRow();
    return rows_.size() - 1;
}

void WatchVariableList::EndAdd(size_t row, const std::string& name) {
    if (row >= rows_.size()) return;
    rows_[row].symbol = name;
    Fill(rows_[row]);
}

void WatchVariableList::Remove(size_t row) {
    if (row < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
}

void WatchVariableList::ToggleHex() {
    for (WatchVariableRow& row : rows_) {
        if (!ConvertsOnRadixSwitch(row.texts.type, row.texts.value)) continue;
        // Converts the shown text without reading the target, so it works offline too. hex_ still
        // names the old radix here and must flip only after the loop.
        row.texts.value = hex_ ? HexToDecimalText(row.texts.value) : DecimalToHexText(row.texts.value);
    }
    hex_ = !hex_;
}

bool WatchVariableList::EditCode(size_t row) {
    if (row >= rows_.size() || !SameNoCase(rows_[row].texts.type, "LABEL")) return false;
    source_.ShowSourceOfAddress(std::strtoll(rows_[row].texts.address.c_str(), nullptr, 16));
    return true;
}

bool WatchVariableList::IsEditable(const WatchRowTexts& texts) {
    return texts.type != "LABEL" && texts.type != kUnknownText;
}

WatchLookup WatchVariableList::LookupRow(const std::string& symbol) const {
    WatchLookup out;
    out.decimal = !hex_;
    for (const WatchVariableRow& row : rows_) {
        if (row.symbol != symbol) continue;
        out.found = true;
        out.value = row.texts.value;
        out.editable = IsEditable(row.texts);
        break;
    }
    return out;
}

WatchWrite WatchVariableList::WriteValue(const std::string& symbol, const std::string& text, bool decimal) {
    bool tried = false, refused = false;
    for (WatchVariableRow& row : rows_) {
        if (row.symbol != symbol) continue;
        const int kind = WatchKindOfText(row.texts.type);
        const auto bytes = PackWatchValue(kind, text, decimal);
        if (!bytes) continue;
        WATCHVARIABLE v;
        v.symbol = row.symbol;
        v.typeByte = static_cast<uint8_t>(kind);
        // Parsed as 64 bits because an address may exceed a signed 32-bit range: FFFFFFF0 reads as
        // 4294967280 and becomes -16 in the int, which a cast to uint32_t, as in Fill, turns back.
        v.address = static_cast<int>(std::strtoll(row.texts.address.c_str(), nullptr, 16));
        v.sectionName = row.texts.section;
        std::copy(bytes->begin(), bytes->end(), v.value);
        tried = true;
        if (!source_.WriteWatchVariable(v)) refused = true;
    }
    if (!tried) return WatchWrite::kNotValid;
    // Read back: a row shows what the target holds, taken or not.
    for (WatchVariableRow& row : rows_)
        if (row.symbol == symbol) Fill(row);
    // One refusal decides the answer: with two rows of the symbol, one taken and one not, the
    // result is kRefused.
    return refused ? WatchWrite::kRefused : WatchWrite::kWritten;
}

WatchMenuState WatchVariableList::MenuState(std::optional<size_t> current) const {
    WatchMenuState s;
    s.hexChecked = hex_;
    s.editValueEnabled = !offline_;
    if (current && *current < rows_.size()) {
        s.removeEnabled = true;
        s.editCodeEnabled = SameNoCase(rows_[*current].texts.type, "LABEL");
    }
    return s;
}

}  // namespace nwb
