// The two dialogs of the watch variables window without their widgets: the
// Watch Variables list composer and the Edit Symbol value editor.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ide/views/watch_variables.h"

namespace nwb {

inline constexpr const char* kValueNotValid = "Value selected not valid. ";

// "Watch Variables": the program's symbols on one side, the watch list (kept sorted) on the other.
class WatchAddModel {
public:
    WatchAddModel(const std::vector<std::string>& symbols, const std::vector<std::string>& watchList);

    const std::vector<std::string>& Symbols() const { return m_symbols; }
    const std::vector<std::string>& WatchList() const { return m_watch; }
    bool IsListed(const std::string& name) const;
    // "<<": the chosen symbol added unless listed.
    void AddSymbol(const std::string& name);
    void AddAll();
    // "Remove": the entry at the index; the selection after it (none past the end).
    std::optional<size_t> Remove(std::optional<size_t> selected);
    void RemoveAll() { m_watch.clear(); }
    // OK: the entries, last first.
    std::vector<std::string> Result() const;

private:
    void Insert(const std::string& name);
    std::vector<std::string> m_symbols, m_watch;
};

// "Edit Symbol": the value of one symbol typed in decimal or hexadecimal and written through the
// watch variables window.
class WatchEditModel {
public:
    WatchEditModel(WatchVariableList& owner, std::vector<std::string> symbols, const std::string& symbol,
                   const std::string& value, bool editable, bool decimal);

    const std::vector<std::string>& Symbols() const { return m_symbols; }
    const std::string& Symbol() const { return m_symbol; }
    const std::string& Value() const { return m_value; }
    bool IsEditable() const { return m_editable; }
    bool IsDecimal() const { return m_decimal; }

    void SetValue(const std::string& text) { m_value = text; }
    // "Dec" / "Hex": the radix, converting the text unless it holds "." or "?".
    void SetRadix(bool decimal);
    // Another symbol chosen: its value in the dialog's radix.
    void ChooseSymbol(const std::string& symbol);
    // Apply: false (string 80) for a text that is not a whole number the symbol can hold.
    bool Apply();

private:
    WatchVariableList& m_owner;
    std::vector<std::string> m_symbols;
    std::string m_symbol, m_value;
    bool m_editable = false;
    bool m_decimal = true;
};

}  // namespace nwb
