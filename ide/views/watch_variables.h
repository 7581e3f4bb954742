// The watch variables window as a plain model: rows of global symbols with
// their value, type, address and section texts, read through the frame after
// each stop, shown in decimal or hexadecimal, written back typed, composed
// from the program's symbol list. The Qt list mirrors it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ide/debug/commands/debug_commands.h"
#include "ide/views/watch_texts.h"

namespace nwb {

// What the window asks of the frame.
class WatchVariableSource {
public:
    virtual ~WatchVariableSource() = default;
    // Fills the record of its symbol; false when the symbol is not found.
    virtual bool ReadWatchVariable(WATCHVARIABLE* variable) = 0;
    // Writes the value and refreshes the debug windows; false when the target did not take it.
    virtual bool WriteWatchVariable(const WATCHVARIABLE& variable) = 0;
    virtual void ShowSourceOfAddress(int64_t address) = 0;
    // The debug target's symbol names (empty without a target).
    virtual std::vector<std::string> SymbolNames() = 0;
};

struct WatchVariableRow {
    std::string symbol;
    WatchRowTexts texts;
};

// What the value-edit dialog learns of a symbol.
struct WatchLookup {
    bool found = false;
    std::string value;
    bool editable = false;
    bool decimal = true;
};

// What became of a typed value.
enum class WatchWrite {
    kWritten,   // the target took it
    kNotValid,  // the symbol's kind cannot hold it, or no row of the symbol can be written
    kRefused,   // the target did not take it: the rows show what it holds
};

// The context menu's states for the current row.
struct WatchMenuState {
    bool removeEnabled = false;
    bool editCodeEnabled = false;
    bool editValueEnabled = false;
    bool hexChecked = false;
};

class WatchVariableList {
public:
    explicit WatchVariableList(WatchVariableSource& source) : source_(source) {}

    const std::vector<WatchVariableRow>& Rows() const { return rows_; }
    bool IsHex() const { return hex_; }
    // Going offline the values are no longer known and show as "????" at once; nothing is read.
    void SetOffline(bool offline);
    bool IsOffline() const { return offline_; }

    // Every row read again; the number of rows.
    int RefreshValues();
    std::vector<std::string> GetSymbolNames() const;
    // Each name inserted at the top, so the rows show the list reversed.
    void SetSymbolNames(const std::vector<std::string>& names);

    // "&Add": an empty row at the end (its name edited next), and the end of that edit.
    size_t Add();
    void EndAdd(size_t row, const std::string& name);
    void Remove(size_t row);
    void RemoveAll() { rows_.clear(); }
    // "He&xadecimal".
    void ToggleHex();
    // "Edit &code": the source of a LABEL row's address; false for any other row.
    bool EditCode(size_t row);

    WatchLookup LookupRow(const std::string& symbol) const;
    // Writes the typed value to every row of the symbol; each row then shows what the target
    // holds, read back, never the typed value the target may not have taken.
    WatchWrite WriteValue(const std::string& symbol, const std::string& text, bool decimal);

    WatchMenuState MenuState(std::optional<size_t> current) const;
    static bool IsEditable(const WatchRowTexts& texts);

private:
    void Fill(WatchVariableRow& row);

    WatchVariableSource& source_;
    std::vector<WatchVariableRow> rows_;
    bool hex_ = false;
    bool offline_ = false;
};

}  // namespace nwb
