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
    : m_symbols(symbols) {
    std::stable_sort(m_symbols.begin(), m_symbols.end(), LessNoCase);
    for (const std::string& name : watchList) Insert(name);
}

void WatchAddModel::Insert(const std::string& name) {
    m_watch.insert(std::upper_bound(m_watch.begin(), m_watch.end(), name, LessNoCase), name);
}

bool WatchAddModel::IsListed(const std::string& name) const {
    const std::string lower = Lower(name);
    for (const std::string& entry : m_watch)
        if (Lower(entry).compare(0, lower.size(), lower) == 0) return entry == name;
    return false;
}

void WatchAddModel::AddSymbol(const std::string& name) {
    if (!name.empty() && !IsListed(name)) Insert(name);
}

void WatchAddModel::AddAll() {
    for (const std::string& name : m_symbols) AddSymbol(name);
}

std::optional<size_t> WatchAddModel::Remove(std::optional<size_t> selected) {
    if (!selected || *selected >= m_watch.size()) return std::nullopt;
    m_watch.erase(m_watch.begin() + static_cast<std::ptrdiff_t>(*selected));
    if (*selected < m_watch.size()) return selected;
    return std::nullopt;
}

std::vector<std::string> WatchAddModel::Result() const { return {m_watch.rbegin(), m_watch.rend()}; }

WatchEditModel::WatchEditModel(WatchVariableList& owner, std::vector<std::string> symbols, const std::string& symbol,
                               const std::string& value, bool editable, bool decimal)
    : m_owner(owner), m_symbols(std::move(symbols)), m_symbol(symbol), m_value(value), m_editable(editable),
      m_decimal(decimal) {
    std::stable_sort(m_symbols.begin(), m_symbols.end(), LessNoCase);
}

void WatchEditModel::SetRadix(bool decimal) {
    if (decimal == m_decimal) return;
    m_decimal = decimal;
    m_value = Converted(m_value, decimal);
}

void WatchEditModel::ChooseSymbol(const std::string& symbol) {
    m_symbol = symbol;
    const WatchLookup found = m_owner.LookupRow(symbol);
    m_value = found.decimal != m_decimal ? Converted(found.value, m_decimal) : found.value;
    m_editable = found.editable;
}

bool WatchEditModel::Apply() {
    std::string text = m_value;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!IsWholeNumber(text, m_decimal)) return false;
    return m_owner.WriteValue(m_symbol, text, m_decimal);
}

}  // namespace nwb
