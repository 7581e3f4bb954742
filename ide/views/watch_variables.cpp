#include "ide/views/watch_variables.h"

#include <cctype>
#include <cstdlib>

namespace nwb {
namespace {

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
    if (row.symbol.empty() || !m_source.ReadWatchVariable(&v)) {
        row.texts = UnknownWatchRow();
        return;
    }
    row.texts = WatchRowOf(v.typeByte, v.value, static_cast<uint32_t>(v.address), v.sectionName, m_hex, m_offline);
}

int WatchVariableList::RefreshValues() {
    for (WatchVariableRow& row : m_rows) Fill(row);
    return static_cast<int>(m_rows.size());
}

std::vector<std::string> WatchVariableList::GetSymbolNames() const {
    std::vector<std::string> out;
    for (const WatchVariableRow& row : m_rows) out.push_back(row.symbol);
    return out;
}

void WatchVariableList::SetSymbolNames(const std::vector<std::string>& names) {
    m_rows.clear();
    for (const std::string& name : names) {
        WatchVariableRow row{name, {}};
        Fill(row);
        m_rows.insert(m_rows.begin(), std::move(row));
    }
}

size_t WatchVariableList::Add() {
    m_rows.push_back({});
    m_rows.back().texts = UnknownWatchRow();
    return m_rows.size() - 1;
}

void WatchVariableList::EndAdd(size_t row, const std::string& name) {
    if (row >= m_rows.size()) return;
    m_rows[row].symbol = name;
    Fill(m_rows[row]);
}

void WatchVariableList::Remove(size_t row) {
    if (row < m_rows.size()) m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
}

void WatchVariableList::ToggleHex() {
    for (WatchVariableRow& row : m_rows) {
        if (!ConvertsOnRadixSwitch(row.texts.type, row.texts.value)) continue;
        row.texts.value = m_hex ? HexToDecimalText(row.texts.value) : DecimalToHexText(row.texts.value);
    }
    m_hex = !m_hex;
}

bool WatchVariableList::EditCode(size_t row) {
    if (row >= m_rows.size() || !SameNoCase(m_rows[row].texts.type, "LABEL")) return false;
    m_source.ShowSourceOfAddress(std::strtoll(m_rows[row].texts.address.c_str(), nullptr, 16));
    return true;
}

bool WatchVariableList::IsEditable(const WatchRowTexts& texts) {
    return texts.type != "LABEL" && texts.type != kUnknownText;
}

WatchLookup WatchVariableList::LookupRow(const std::string& symbol) const {
    WatchLookup out;
    out.decimal = !m_hex;
    for (const WatchVariableRow& row : m_rows) {
        if (row.symbol != symbol) continue;
        out.found = true;
        out.value = row.texts.value;
        out.editable = IsEditable(row.texts);
        break;
    }
    return out;
}

bool WatchVariableList::WriteValue(const std::string& symbol, const std::string& text, bool decimal) {
    bool written = false;
    for (WatchVariableRow& row : m_rows) {
        if (row.symbol != symbol) continue;
        const int kind = WatchKindOfText(row.texts.type);
        const auto bytes = PackWatchValue(kind, text, decimal);
        if (!bytes) continue;
        WATCHVARIABLE v;
        v.symbol = row.symbol;
        v.typeByte = static_cast<uint8_t>(kind);
        v.address = static_cast<int>(std::strtoll(row.texts.address.c_str(), nullptr, 16));
        v.sectionName = row.texts.section;
        std::copy(bytes->begin(), bytes->end(), v.value);
        row.texts = WatchRowOf(kind, v.value, static_cast<uint32_t>(v.address), v.sectionName, m_hex, m_offline);
        m_source.WriteWatchVariable(v);
        written = true;
    }
    return written;
}

WatchMenuState WatchVariableList::MenuState(std::optional<size_t> current) const {
    WatchMenuState s;
    s.hexChecked = m_hex;
    s.editValueEnabled = !m_offline;
    if (current && *current < m_rows.size()) {
        s.removeEnabled = true;
        s.editCodeEnabled = SameNoCase(m_rows[*current].texts.type, "LABEL");
    }
    return s;
}

}  // namespace nwb
