/*
 * Keeps the rows of a C-symbol watch as a tree: top-level rows are expressions, and their children
 * mirror the members of the evaluated struct, union or array. UpdateValues evaluates each
 * top-level row and lets UpdateRow change it in place, which preserves the row objects and marks
 * changed values; when the shape no longer fits, the row is rebuilt. Edits name their target by
 * the path from PathOf. Rows are owned by their list or parent, so a row pointer held outside can
 * dangle after a refresh, rename or removal.
 */
#include "ide/views/watch_tree.h"

#include <algorithm>

#include "ide/views/watch_texts.h"

namespace nwb {
namespace {

bool IsAggregate(int kind) { return kind == kValueStruct || kind == kValueUnion || kind == kValueArray; }

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The bound is inclusive, so an empty text gives one empty line and a trailing newline gives
    // an empty last one; AddDropped skips those.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

// The rows hold only a name for now; the next UpdateValues finds them empty and fills them.
void CWatchList::AddExpressions(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        auto row = std::make_unique<WatchRow>();
        row->name = text;
        rows_.push_back(std::move(row));
    }
}

std::vector<std::string> CWatchList::GetExpressions() const {
    std::vector<std::string> out;
    for (const auto& row : rows_) out.push_back(row->name);
    return out;
}

std::string CWatchList::ValueTextOf(const ExprValue& value, const std::string& name) const {
    if (value.kind == kValueMessage) return SymbolNotFoundText(name);
    return FormatValue(value.kind, value.value[0], value.value[1], value.width, display_.hex);
}

void CWatchList::FillRow(WatchRow& row, const ExprValue& value, bool topLevel) {
    // The evaluator's own text becomes the name, and UpdateRow later compares against it to tell
    // whether the row still fits.
    row.name = value.text;
    row.address = topLevel && value.address != 0 ? AddressText(value.kind, value.address) : std::string{};
    row.children.clear();
    if (IsAggregate(value.kind)) {
        row.value.clear();
        for (const auto& member : value.children) {
            auto child = std::make_unique<WatchRow>();
            // The parent is a raw pointer, which holds because rows live in unique_ptr and do not
            // move when a vector grows.
            child->parent = &row;
            FillRow(*child, *member, false);
            row.children.push_back(std::move(child));
        }
        return;
    }
    row.value = ValueTextOf(value, value.text);
}

// False means that the row no longer fits the value. Some members may have been updated by then,
// so the caller has to rebuild the whole top-level row.
bool CWatchList::UpdateRow(WatchRow& row, const ExprValue& value, bool topLevel) {
    if (row.name != value.text) return false;
    row.address = topLevel && value.address != 0 ? AddressText(value.kind, value.address) : std::string{};
    if (IsAggregate(value.kind)) {
        // A row without members, such as a symbol not found before, can take on the aggregate
        // without being replaced.
        if (!row.HasChildren()) {
            row.value.clear();
            FillRow(row, value, topLevel);
            return true;
        }
        if (row.children.size() != value.children.size()) return false;
        for (size_t i = 0; i < value.children.size(); ++i)
            if (!UpdateRow(*row.children[i], *value.children[i], false)) return false;
        return true;
    }
    // A symbol that is no longer found loses its members here, so the row shows the message
    // instead of failing the next test.
    if (value.kind == kValueMessage) row.children.clear();
    if (row.HasChildren()) return false;
    const std::string text = ValueTextOf(value, value.text);
    // The texts are compared, not the numbers, so a radix switch from 10 to 0xa counts as a change
    // unless tracking is off, in which case the mark stays as it was.
    if (!display_.noChangeTracking) row.changed = text != row.value;
    row.value = text;
    return true;
}

void CWatchList::InsertExpression(const std::string& text, size_t at) {
    auto row = std::make_unique<WatchRow>();
    row->name = text;
    // Without a value the row goes in with its name alone, and a later UpdateValues can still fill
    // it.
    if (auto value = eval_.EvaluateExpression(text)) FillRow(*row, *value, true);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(at, rows_.size())), std::move(row));
}

void CWatchList::UpdateValues() {
    for (size_t i = 0; i < rows_.size(); ++i) {
        WatchRow& row = *rows_[i];
        auto value = eval_.EvaluateExpression(row.name);
        // An expression that gives no value keeps its row as last shown.
        if (!value) continue;
        // A row whose value has no rows of it yet (added by name) takes its shape now.
        const bool fresh = row.value.empty() && !row.HasChildren() && row.address.empty();
        if (fresh) {
            FillRow(row, *value, true);
            continue;
        }
        if (!UpdateRow(row, *value, true)) {
            // The value changed shape: a fresh row takes the old one's place.
            const std::string name = row.name;
            // The name was copied first because erasing destroys the row it belongs to. The new
            // row takes index i, so the count is unchanged and the loop goes on with the next row.
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
            InsertExpression(name, i);
        }
    }
}

// The row starts without a name; EndNameEdit gives it one or removes it.
std::optional<size_t> CWatchList::Add() {
    if (offline_) return std::nullopt;
    rows_.push_back(std::make_unique<WatchRow>());
    return rows_.size() - 1;
}

// Searches top-level rows only and answers the row count for no match, so a member row can be
// neither removed nor renamed.
size_t CWatchList::IndexOf(const WatchRow* row) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].get() == row) return i;
    return rows_.size();
}

bool CWatchList::Remove(const WatchRow* row) {
    const size_t i = IndexOf(row);
    if (i == rows_.size()) return false;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

bool CWatchList::EndNameEdit(WatchRow* row, const std::optional<std::string>& text) {
    const size_t i = IndexOf(row);
    if (i == rows_.size()) return false;
    // Ending without text removes the row and still answers false; true is kept for a new
    // expression put in place.
    if (!text || text->empty()) {
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
        return false;
    }
    if (*text == row->name) return false;
    // The new row goes in behind the old one, so erasing index i afterwards leaves it in the old
    // position.
    InsertExpression(*text, i + 1);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

namespace {
// The first among the rows and their members that names the path.
WatchRow* FindRow(const std::vector<std::unique_ptr<WatchRow>>& rows, const std::string& path) {
    for (const auto& row : rows) {
        if (CWatchList::PathOf(row.get()) == path) return row.get();
        if (WatchRow* found = FindRow(row->children, path)) return found;
    }
    return nullptr;
}
}  // namespace

WatchRow* CWatchList::RowAfterRefresh(const std::string& path) { return FindRow(rows_, path); }

std::string CWatchList::PathOf(const WatchRow* row) {
    std::vector<std::string> names;
    // Climbs from the row to its top-level parent, putting each name in front, so the outermost
    // comes first as ExpressionPath needs it.
    for (const WatchRow* r = row; r; r = r->parent) names.insert(names.begin(), r->name);
    return ExpressionPath(names);
}

bool CWatchList::EndValueEdit(WatchRow* row, const std::string& text) {
    if (!CanEditValue(row) || text == row->value) return false;
    const std::string path = PathOf(row);
    const AssignResult result = eval_.AssignExpression(path, text, display_.hex);
    // A refused edit is reported with its path and reason, and the row keeps its old value.
    if (!result.written) {
        eval_.ReportRefusedEdit(RefusedEditText(path, text, result.reason));
        return false;
    }
    // Copied before the refresh, after which row may point to a destroyed object.
    const std::string name = row->name;
    eval_.RefreshAfterValueEdit();
    // The refresh may have rebuilt this list's rows: the edited one is found again by its path.
    auto value = eval_.EvaluateExpression(path);
    // The row shows what the evaluator reads back, not the typed text. With nothing to show the
    // answer is false, although the write was made.
    const std::string shown = value ? ValueTextOf(*value, name) : std::string{};
    if (shown.empty()) return false;
    if (WatchRow* edited = RowAfterRefresh(path)) edited->value = shown;
    return true;
}

std::optional<size_t> CWatchList::AddDropped(const std::string& text) {
    std::optional<size_t> first;
    for (const std::string& line : SplitLines(text)) {
        if (line.empty()) continue;
        auto row = std::make_unique<WatchRow>();
        row->name = line;
        rows_.push_back(std::move(row));
        if (!first) first = rows_.size() - 1;
    }
    // Evaluates every row, not just the dropped ones. Rebuilt rows keep their positions, so the
    // index in first still holds.
    if (first) UpdateValues();
    return first;
}

}  // namespace nwb
