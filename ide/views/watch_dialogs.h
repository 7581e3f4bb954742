// The two dialogs of the watch variables window without their widgets: the
// Watch Variables list composer and the Edit Symbol value editor.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ide/views/watch_variables.h"

namespace nwb {

inline constexpr const char* kValueNotValid = "Value selected not valid. ";
// The target did not take a valid value: the window shows what it holds.
inline constexpr const char* kValueNotWritten = "Value not written: the target refused it. ";

// "Watch Variables": the program's symbols on one side, the watch list (kept sorted) on the other.
class WatchAddModel {
public:
    WatchAddModel(const std::vector<std::string>& symbols, const std::vector<std::string>& watchList);

    const std::vector<std::string>& Symbols() const { return symbols_; }
    const std::vector<std::string>& WatchList() const { return watch_; }
    bool IsListed(const std::string& name) const;
    // "<<": the chosen symbol added unless listed.
    void AddSymbol(const std::string& name);
    void AddAll();
    // "Remove": the entry at the index; the selection after it (none past the end).
    std::optional<size_t> Remove(std::optional<size_t> selected);
    void RemoveAll() { watch_.clear(); }
    // OK: the entries, last first.
    std::vector<std::string> Result() const;

private:
    void Insert(const std::string& name);
    std::vector<std::string> symbols_, watch_;
};

// "Edit Symbol": the value of one symbol typed in decimal or hexadecimal and written through the
// watch variables window.
class WatchEditModel {
public:
    WatchEditModel(WatchVariableList& owner, std::vector<std::string> symbols, const std::string& symbol,
                   const std::string& value, bool editable, bool decimal);

    const std::vector<std::string>& Symbols() const { return symbols_; }
    const std::string& Symbol() const { return symbol_; }
    const std::string& Value() const { return value_; }
    bool IsEditable() const { return editable_; }
    bool IsDecimal() const { return decimal_; }

    void SetValue(const std::string& text) { value_ = text; }
    // "Dec" / "Hex": the radix, converting the text unless it holds "." or "?".
    void SetRadix(bool decimal);
    // Another symbol chosen: its value in the dialog's radix.
    void ChooseSymbol(const std::string& symbol);
    // Apply: not valid (string 80) for a text that is not a whole number the symbol can hold.
    WatchWrite Apply();

private:
    WatchVariableList& owner_;
    std::vector<std::string> symbols_;
    std::string symbol_, value_;
    bool editable_ = false;
    bool decimal_ = true;
};

}  // namespace nwb
