// The C-symbol watch list as a plain model: top-level rows of expressions,
// each with the member rows of its value tree; values re-evaluated after a
// stop, changed values marked (drawn red), a row rebuilt in place when its
// value changes shape, names and values edited in place, text dropped as new
// rows. The Qt tree mirrors it; tests drive it with a scripted evaluator.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/debug/watch_engine.h"

namespace nwb {

// What the list asks of the debug target and the frame.
class WatchEvaluator {
public:
    virtual ~WatchEvaluator() = default;
    // Never null while a target exists; null without one (the row keeps its texts).
    virtual std::unique_ptr<ExprValue> EvaluateExpression(const std::string& text) = 0;
    virtual AssignResult AssignExpression(const std::string& path, const std::string& value, bool hex) = 0;
    // The other debugger views refreshed after a value was written.
    virtual void RefreshAfterValueEdit() = 0;
    // A value edit that wrote nothing, said to the user (the Debug pane).
    virtual void ReportRefusedEdit(const std::string& text) = 0;
};

// The display state the four lists of the window share: the radix, and whether a refresh marks
// changes (not while the radix is switched).
struct WatchDisplay {
    bool hex = false;
    bool noChangeTracking = false;
};

struct WatchRow {
    std::string name, value, address;
    bool changed = false;  // drawn red
    WatchRow* parent = nullptr;
    std::vector<std::unique_ptr<WatchRow>> children;
    bool HasChildren() const { return !children.empty(); }
};

class CWatchList {
public:
    CWatchList(WatchEvaluator& evaluator, WatchDisplay& display) : eval_(evaluator), display_(display) {}

    const std::vector<std::unique_ptr<WatchRow>>& Rows() const { return rows_; }
    WatchRow* Row(size_t index) { return index < rows_.size() ? rows_[index].get() : nullptr; }

    void SetOffline(bool offline) { offline_ = offline; }
    bool IsOffline() const { return offline_; }

    // Rows named by the texts, with no value yet.
    void AddExpressions(const std::vector<std::string>& texts);
    std::vector<std::string> GetExpressions() const;
    // Re-evaluates every top-level row in order.
    void UpdateValues();

    // "&Add": an empty top-level row at the end whose name is then edited; none while offline.
    std::optional<size_t> Add();
    // "&Remove": only a top-level row.
    bool Remove(const WatchRow* row);
    void RemoveAll() { rows_.clear(); }

    // Name editing: refused for a member row; the end replaces or removes the row. Answers
    // whether the edit is accepted.
    bool CanEditName(const WatchRow* row) const { return !offline_ && row && !row->parent; }
    bool EndNameEdit(WatchRow* row, const std::optional<std::string>& text);
    // Value editing: refused for a row with members; the end assigns through the target, and a
    // refusal is reported with its reason while the row keeps the value the target holds.
    bool CanEditValue(const WatchRow* row) const { return !offline_ && row && !row->HasChildren(); }
    bool EndValueEdit(WatchRow* row, const std::string& text);

    // A drop: a row per non-empty line at the end, then the list updated; the first row added.
    std::optional<size_t> AddDropped(const std::string& text);

    // The expression a row names (v.s.y, a[3]).
    static std::string PathOf(const WatchRow* row);
    size_t IndexOf(const WatchRow* row) const;

private:
    // The row that names the path after a refresh, which may have rebuilt the rows (a row of
    // before is never looked at: its place may hold another's): the first, top level first and
    // depth first; null when none does.
    WatchRow* RowAfterRefresh(const std::string& path);
    // Evaluates the text into a new top-level row at the index.
    void InsertExpression(const std::string& text, size_t at);
    // Updates the row in place; false when the value no longer fits its rows.
    bool UpdateRow(WatchRow& row, const ExprValue& value, bool topLevel);
    void FillRow(WatchRow& row, const ExprValue& value, bool topLevel);
    std::string ValueTextOf(const ExprValue& value, const std::string& name) const;

    WatchEvaluator& eval_;
    WatchDisplay& display_;
    bool offline_ = false;
    std::vector<std::unique_ptr<WatchRow>> rows_;
};

}  // namespace nwb
