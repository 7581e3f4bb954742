/*
 * Turns register sets of the target into cells of hex text, lays them out with BuildGrid, and
 * turns typed digits back into target writes. The base mask runs the cycle: BuildCells picks the
 * visible rows, ReadCells fetches their texts, RebuildNow makes the picture and WriteCell sends an
 * edit; the masks derived from it fill in these steps for record sets, memory-mapped rows and
 * banks. Values are kept by table row and not by cell, because the cells are built anew again and
 * again. While a transfer runs, refreshes and typing are turned away, and a rebuild waits for its
 * end.
 */
#include "ide/views/register_masks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "ide/debug/family_rows.h"
#include "ide/debug/commands/register_sets.h"
#include "platform/gcc12_warnings.h"

namespace nwb {
namespace {

// Keeps the low digits only, because a width in the format would let a larger value run out of its
// cell: 0x1234 in two digits gives "34". Eight digits skip the mask, as shifting a 32-bit value by
// 32 is undefined.
std::string Hex(uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*x", digits, digits >= 8 ? value : value & ((1u << (4 * digits)) - 1));
    return buffer;
}

// A name as wide as the column or wider is kept whole; the test also keeps the unsigned difference
// from wrapping.
std::string Padded(const std::string& name, int width) {
    return static_cast<int>(name.size()) >= width ? name : name + std::string(static_cast<size_t>(width) - name.size(), ' ');
}

// isxdigit is undefined for negative values, which a plain char may hold, hence the cast.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

uint32_t ParseCellHex(const std::string& digits) {
    const std::string text = digits.substr(0, digits.find(' '));
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

MemMapRows RowsFromTable(const RegisterTable& table) {
    MemMapRows rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const REGISTERDESC& d = table[i];
        RegisterRow& r = rows[i];
        r.name = d.name;
        r.address = d.address;
        r.size = d.size;
        r.type = d.type;
        r.bank = d.expandedBank;
        // A row without a register gets bit 0, which no visibility mask can match, so BuildCells
        // starts no cell there.
        const bool none = d.name == REGISTERDESC::kNoRegister;
        r.index = none ? 0 : d.index;
        r.bit = none ? 0 : d.mask;
    }
    return rows;
}

// ---- RegisterMask ----

void RegisterMask::SetCharsPerRow(int chars) {
    charsPerRow_ = std::max(1, chars);
    Rebuild();
}

// The widest cell sets the step for all of them, so that columns line up. Starting at 1 keeps the
// width positive when no cell is visible.
int RegisterMask::CellsPerLineFor(int chars) const {
    int width = 1;
    for (const Cell& c : cells_)
        width = std::max(width, static_cast<int>(c.grid.label.size()) + c.grid.digits + c.grid.blanks);
    return CellsPerLine(chars, width);
}

// Both sets of marks must go: Colours reads the ones by cell, and the next rebuild would copy the
// ones by row back into them.
void RegisterMask::ClearChanges() {
    changedRows_.clear();
    std::fill(changed_.begin(), changed_.end(), false);
}

// Keeps the mask busy for as long as it lives. Scopes are counted, so they may nest; the last one
// to end does a single rebuild, however many were asked for in the meantime. Cell indexes and
// references into values_ taken inside the scope must not be used after it, since that rebuild
// replaces both.
class RegisterMask::TransferScope {
public:
    explicit TransferScope(RegisterMask& mask) : mask_(mask) { ++mask_.transfers_; }
    ~TransferScope() {
        if (--mask_.transfers_ > 0 || !mask_.rebuildDue_) return;
        mask_.rebuildDue_ = false;
        mask_.RebuildNow();
    }
    // A copy would count down a second time for one count up.
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;

private:
    RegisterMask& mask_;
};

namespace {

// A cell's write as the target took it: once one of its transfers was refused, the others are not
// sent, so that a value is written whole or not at all.
class WriteWatch final : public RegisterAccess {
public:
    explicit WriteWatch(RegisterAccess& access) : access_(access) {}
    bool IsSimulatorTarget() override { return access_.IsSimulatorTarget(); }
    int EmulatorType() override { return access_.EmulatorType(); }
    int Read(const RegisterTransfer& transfer, std::span<uint32_t> out) override { return access_.Read(transfer, out); }
    bool Write(const RegisterTransfer& transfer, std::span<const uint32_t> units) override {
        // The short circuit is what keeps later transfers from the target. The flag is not reset,
        // so each cell write needs a watch of its own; reads still pass after a refusal.
        if (refused_ || !access_.Write(transfer, units)) refused_ = true;
        return !refused_;
    }
    bool Refused() const { return refused_; }

private:
    RegisterAccess& access_;
    bool refused_ = false;
};

}  // namespace

void RegisterMask::Refresh(RegisterAccess& access, bool mark) {
    // Inside the wait of one of the mask's own transfers: the values it shows are the ones that
    // transfer makes, read after it.
    if (Busy()) return;
    TransferScope scope(*this);
    RefreshNow(access, mark);
}

// Reads all visible rows and compares them with the last read to find the changes. With `mark`
// false, as after a write, the old marks go and no new ones are set. Offline nothing is read: the
// cells show question marks, while held and previous values stay, so that the next marked read
// compares with the last real one.
void RegisterMask::RefreshNow(RegisterAccess& access, bool mark) {
    cells_ = BuildCells();
    std::vector<std::string> fresh;
    if (offline_) {
        for (const Cell& c : cells_) fresh.emplace_back(static_cast<size_t>(c.grid.digits), '?');
    } else {
        fresh = ReadCells(access, cells_);
        // If fewer texts than cells came back, the rest are empty, and RebuildNow shows zeros for
        // them.
        fresh.resize(cells_.size());
    }
    changedRows_.clear();
    for (size_t i = 0; i < cells_.size(); ++i) {
        const int row = cells_[i].row;
        shownByRow_[row] = fresh[i];
        if (offline_) continue;
        heldByRow_[row] = fresh[i];
        const auto before = previous_.find(row);
        // Before any read the cells held zeros: a first marked read shows every non-zero value.
        const std::string old =
            before != previous_.end() ? before->second : std::string(static_cast<size_t>(cells_[i].grid.digits), '0');
        if (mark && old != fresh[i]) changedRows_.insert(row);
        // Kept also without `mark`, so that the next marked refresh compares with this read and
        // not with an older one.
        previous_[row] = fresh[i];
    }
    RebuildNow();
}

void RegisterMask::Rebuild() {
    // The cells a waiting transfer works on stay until it has returned.
    if (Busy()) {
        rebuildDue_ = true;
        return;
    }
    RebuildNow();
}

void RegisterMask::RebuildNow() {
    // The cells anew (a new table, register mask or pointer bank), each with its row's value.
    cells_ = BuildCells();
    values_.clear();
    changed_.clear();
    for (const Cell& c : cells_) {
        const auto shown = shownByRow_.find(c.row);
        // A text of another length stems from an older shape of the row, for example a table with
        // another register size. It is replaced and not cut: two digits kept for a row that is now
        // four wide show as "0000" until the next read.
        const bool fits = shown != shownByRow_.end() && static_cast<int>(shown->second.size()) == c.grid.digits;
        values_.push_back(fits ? (offline_ ? std::string(shown->second.size(), '?') : shown->second)
                               : std::string(static_cast<size_t>(c.grid.digits), offline_ ? '?' : '0'));
        changed_.push_back(changedRows_.count(c.row) != 0);
    }
    // Settled before Style() is called, because the expanded bank works out its line addresses
    // from the cells per line.
    cellsPerLine_ = CellsPerLineFor(charsPerRow_);
    std::vector<GridCell> grid;
    grid.reserve(cells_.size());
    for (const Cell& c : cells_) grid.push_back(c.grid);
    picture_ = BuildGrid(grid, values_, cellsPerLine_, Style());
}

// A change wins over the type's colour, so a read-only register that changed shows as changed.
// Plain unchanged cells get no run, and a run covers the digits alone, without label and blanks.
std::vector<ColourRun> RegisterMask::Colours() const {
    std::vector<ColourRun> runs;
    for (size_t i = 0; i < cells_.size() && i < picture_.valueStart.size(); ++i) {
        const int start = picture_.valueStart[i];
        const int length = cells_[i].grid.digits;
        if (changed_[i])
            runs.push_back({start, length, kChangedColour});
        else if (cells_[i].type == kReadOnlyRegister)
            runs.push_back({start, length, kReadOnlyColour});
        else if (cells_[i].type != kPlainRegister)
            runs.push_back({start, length, kTypedColour});
    }
    return runs;
}

std::vector<std::string> RegisterMask::RowTexts() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < cells_.size(); ++i) {
        // Names carry blanks that align the grid; they are dropped here, so that "hl " reads "hl =
        // 00001234".
        std::string name = cells_[i].name;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        std::string text = name + " = " + (i < values_.size() ? values_[i] : std::string());
        if (cells_[i].type == kReadOnlyRegister) text += ", read-only";
        if (i < changed_.size() && changed_[i]) text += ", changed";
        out.push_back(text);
    }
    return out;
}

// Takes -1 as well, so that RowFromCharPos can hand on what CellAtPosition gives for a position
// outside the cells.
int RegisterMask::RowOfCell(int cell) const {
    return cell >= 0 && cell < CellCount() ? cells_[static_cast<size_t>(cell)].row : -1;
}

// A cell may stand for two rows, so the second row of a byte pair finds the pair's cell: with a
// pair at rows 2 and 3, row 3 gives the start of the cell whose row is 2.
int RegisterMask::CellPosFromRow(int row) const {
    for (size_t i = 0; i < cells_.size(); ++i)
        if (row >= cells_[i].row && row < cells_[i].row + cells_[i].rows && i < picture_.cellStart.size())
            return picture_.cellStart[i];
    return -1;
}

int RegisterMask::ValuePosFromRow(int row) const {
    for (size_t i = 0; i < cells_.size(); ++i)
        if (row >= cells_[i].row && row < cells_[i].row + cells_[i].rows && i < picture_.valueStart.size())
            return picture_.valueStart[i];
    return -1;
}

int RegisterMask::RowFromCharPos(int position) const { return RowOfCell(CellAtPosition(picture_, position)); }

bool RegisterMask::Accepts(int position) const { return !Busy() && TakesTyping(position); }

// Leaves out the busy test of Accepts, because WriteShownCells asks this inside its own transfer
// scope, where Accepts would refuse every position.
bool RegisterMask::TakesTyping(int position) const {
    if (offline_) return false;
    const int cell = CellAtPosition(picture_, position);
    if (cell < 0 || cells_[static_cast<size_t>(cell)].type == kReadOnlyRegister) return false;
    // A value not known (a failed read) is never completed by typing into it.
    if (refuseUnknown_ && values_[static_cast<size_t>(cell)].find('?') != std::string::npos) return false;
    // Negative on the label, and too large on the blanks behind the value. For a first cell with a
    // label of 3 and 4 digits, positions 3 to 6 take typing.
    const int offset = position - picture_.valueStart[static_cast<size_t>(cell)];
    return offset >= 0 && offset < cells_[static_cast<size_t>(cell)].grid.digits;
}

// Replaces one digit and writes the whole cell at once: 'a' typed on the second digit of "1234"
// sends "1a34". The new text is also stored by row before the write, because the rebuild in
// WriteAt draws from shownByRow_; if the target refuses, WriteAt puts the held value back.
bool RegisterMask::TypeCharacter(RegisterAccess& access, int position, char c) {
    if (c == '?' || !IsHexDigit(c) || !Accepts(position)) return false;
    // Opened only after Accepts has been asked, since a living scope makes the mask busy and
    // Accepts would say no.
    TransferScope scope(*this);
    const int cell = CellAtPosition(picture_, position);
    std::string& value = values_[static_cast<size_t>(cell)];
    value[static_cast<size_t>(position - picture_.valueStart[static_cast<size_t>(cell)])] = c;
    shownByRow_[cells_[static_cast<size_t>(cell)].row] = value;
    return WriteAt(access, cell);
}

// Compares a whole shown text with the cells and writes those whose digits differ. The edits are
// gathered first, because each write rebuilds cells and picture, and positions in `shown` need not
// fit the new ones. False means that the mask was busy, that there was nothing to write or that a
// write was refused; a refusal does not stop the edits after it.
bool RegisterMask::WriteShownCells(RegisterAccess& access, const std::string& shown) {
    if (Busy()) return false;
    TransferScope scope(*this);
    struct Edit {
        int row;
        std::string digits;
    };
    std::vector<Edit> edits;
    for (size_t i = 0; i < cells_.size() && i < picture_.valueStart.size(); ++i) {
        const auto start = static_cast<size_t>(picture_.valueStart[i]);
        const auto digits = static_cast<size_t>(cells_[i].grid.digits);
        // The text ends before this cell's last digit, so it says nothing complete about the
        // value.
        if (start + digits > shown.size()) continue;
        std::string now = shown.substr(start, digits);
        // Read values are in lower case, as Hex prints them, so "3F" over "3f" is no edit.
        for (char& c : now) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (now == values_[i]) continue;
        // A cell that takes no typing, or whose text is no value, is not written: it shows its value again.
        if (!TakesTyping(static_cast<int>(start)) || !std::all_of(now.begin(), now.end(), IsHexDigit)) continue;
        edits.push_back({cells_[i].row, now});
    }
    // By row: a write may build the cells anew (DalenA's status rows).
    bool refused = false;
    for (const Edit& e : edits) {
        for (size_t i = 0; i < cells_.size(); ++i) {
            if (cells_[i].row != e.row) continue;
            values_[i] = e.digits;
            shownByRow_[e.row] = e.digits;
            if (!WriteAt(access, static_cast<int>(i))) refused = true;
            break;
        }
    }
    if (edits.empty()) return false;
    // After a refusal no read follows: WriteAt has already returned the refused cell to its held
    // value.
    if (!refused) ReadBack(access);
    return !refused;
}

// Expects the new digits in values_[cell]. Each way out rebuilds the cells, so the index `cell`
// must not be used after the call. WriteCell sets refreshAfterWrite_ again when the written
// register feeds other cells, hence the reset before it.
bool RegisterMask::WriteAt(RegisterAccess& access, int cell) {
    refreshAfterWrite_ = false;
    const int row = cells_[static_cast<size_t>(cell)].row;
    WriteWatch watch(access);
    WriteCell(watch, cells_[static_cast<size_t>(cell)], values_[static_cast<size_t>(cell)]);
    if (watch.Refused()) {
        // Not written: the cell shows what the target holds, as last read.
        const auto held = heldByRow_.find(row);
        if (held != heldByRow_.end()) shownByRow_[row] = held->second;
        RebuildNow();
        return false;
    }
    // The held value changes only now, after WriteCell has returned: ChangedBytes compares the
    // typed value with the one from before the edit.
    heldByRow_[row] = values_[static_cast<size_t>(cell)];
    // This calls RefreshNow and not Refresh, which would return without reading, as the caller's
    // scope keeps the mask busy.
    if (refreshAfterWrite_) {
        // What follows from the written value (flags, loop size, pointer bank) shows at once.
        RefreshNow(access, false);
    } else {
        RebuildNow();
    }
    return true;
}

void RegisterMask::ReadBack(RegisterAccess& access) {
    // A register may keep fewer bits than its cell shows, or read otherwise than it is written (a
    // port's pins, a write-only control): the cells show what the target holds after the write.
    // The red marks stay those of the last stop.
    cells_ = BuildCells();
    std::vector<std::string> fresh = ReadCells(access, cells_);
    fresh.resize(cells_.size());
    // previous_ stays as the last refresh left it, so the next marked refresh compares with that
    // and not with the value written here.
    for (size_t i = 0; i < cells_.size(); ++i) shownByRow_[cells_[i].row] = heldByRow_[cells_[i].row] = fresh[i];
    RebuildNow();
}

// Gives the last value read from the target or accepted by it, whatever the cell shows now. False,
// with `value` untouched, when nothing was read yet or the text holds question marks.
bool RegisterMask::HeldValueOfRow(int row, uint32_t& value) const {
    const auto held = heldByRow_.find(row);
    if (held == heldByRow_.end() || held->second.empty() || !std::all_of(held->second.begin(), held->second.end(), IsHexDigit))
        return false;
    value = ParseCellHex(held->second);
    return true;
}

// Gives what the cell shows, which during a write includes digits the target does not have yet. A
// row without a visible cell gives false.
bool RegisterMask::CellValueOfRow(int row, uint32_t& value) const {
    for (size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i].row != row || i >= values_.size()) continue;
        value = ParseCellHex(values_[i]);
        return true;
    }
    return false;
}

// ---- record register masks ----

namespace {

using P = BytePart;
// "a" and "f" share unit 0 and modified bit 0, as "a'" and "f'" share 4; only the byte part tells
// the two apart. The rows' order counts, since stored values go by row number.
constexpr RecordRow kOrvoNRows[] = {
    {"a  ", 1, 0, 2, 0, P::A},      {"f  ", 1, 0, 2, 0, P::F},      {"bc ", 4, 1, 2, 1, P::Whole},
    {"de ", 4, 2, 2, 2, P::Whole},  {"hl ", 4, 3, 2, 3, P::Whole},  {"a' ", 1, 4, 2, 4, P::A},
    {"f' ", 1, 4, 2, 4, P::F},      {"bc'", 4, 5, 2, 5, P::Whole},  {"de'", 4, 6, 2, 6, P::Whole},
    {"hl'", 4, 7, 2, 7, P::Whole},  {"ix ", 4, 8, 2, 8, P::Whole},  {"iy ", 4, 9, 2, 9, P::Whole},
    {"sps", 2, 10, 2, 10, P::Whole}, {"spl", 4, 11, 2, 11, P::Whole}, {"pc ", 4, 12, 2, 12, P::Whole},
    {"i  ", 1, 13, 2, 13, P::Whole}, {"r  ", 1, 14, 2, 14, P::Whole}, {"adl", 1, 15, 6, 15, P::Whole},
};
constexpr RecordLayout kOrvoNLayout{RegisterSet::OrvoNRecord, kOrvoNRecordUnits, 8, 0x3FFFFF};

// The OrvoB record has a unit per modified bit.
constexpr RecordRow kOrvoBRows[] = {
    {"a", 1, 0, 2, 0},    {"f", 1, 1, 2, 1},    {"b", 1, 2, 2, 2},    {"c", 1, 3, 2, 3},    {"d", 1, 4, 2, 4},
    {"e", 1, 5, 2, 5},    {"h", 1, 6, 2, 6},    {"l", 1, 7, 2, 7},    {"a'", 1, 8, 2, 8},   {"f'", 1, 9, 2, 9},
    {"b'", 1, 10, 2, 10}, {"c'", 1, 11, 2, 11}, {"d'", 1, 12, 2, 12}, {"e'", 1, 13, 2, 13}, {"h'", 1, 14, 2, 14},
    {"l'", 1, 15, 2, 15}, {"i", 1, 16, 2, 16},  {"r", 1, 17, 2, 17},  {"ix", 2, 18, 2, 18}, {"iy", 2, 19, 2, 19},
    {"sp", 2, 20, 2, 20}, {"pc", 2, 21, 2, 21},
};
constexpr RecordLayout kOrvoBLayout{RegisterSet::OrvoBRecord, kOrvoBRecordUnits, 4, targetconn::orvob_mask::kAll};

// Size of the buffers the record masks read into. The assertion turns a record that has outgrown
// them into a compile error instead of an overrun.
constexpr size_t kMostRecordUnits = 32;
static_assert(kOrvoNRecordUnits <= kMostRecordUnits && kOrvoBRecordUnits <= kMostRecordUnits);

// Which byte of an A/F pair is A: the high one on a simulator target, the low one on the emulator.
int ByteShift(BytePart part, bool simulator) { return (part == BytePart::A) == simulator ? 8 : 0; }

// Four bytes take the full mask directly, since a shift by 32 is undefined; two bytes give 0xFFFF.
uint32_t SizeMask(int bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

}  // namespace

RecordRegisterMask::RecordRegisterMask(const RecordLayout& layout, std::span<const RecordRow> fixed)
    : layout_(layout), table_(fixed) {
    visible_ = layout.visible;
}

void RecordRegisterMask::SetRegisterTable(std::span<const RecordRow> rows) {
    table_.Set(rows);
    Rebuild();
}

void RecordRegisterMask::SetEmulatorType(int) {
    table_.Restore();
    Rebuild();
}

std::vector<RegisterMask::Cell> RecordRegisterMask::BuildCells() const {
    std::vector<Cell> cells;
    for (int r = 0; r < table_.Count(); ++r) {
        const RecordRow& row = table_[r];
        // Visibility goes by the modified bit, so "a" and "f", which share one, show and hide
        // together.
        if (!(visible_ & (1u << row.bit))) continue;
        Cell c;
        c.name = row.name;
        // The number in the table and not among the visible cells: a stored value stays with its
        // register when others are hidden.
        c.row = r;
        c.grid.label = c.name + "=";
        c.grid.digits = 2 * row.size;
        // Fills short values up to the layout's width so that columns align. With width 8 and 2
        // trailing blanks, a one-byte row has 2 digits and 8 blanks, a four-byte row 8 digits and
        // 2 blanks.
        c.grid.blanks = layout_.valueWidth - c.grid.digits + row.trailing;
        cells.push_back(c);
    }
    return cells;
}

std::vector<std::string> RecordRegisterMask::ReadCells(RegisterAccess& access, const std::vector<Cell>& cells) {
    std::array<uint32_t, kMostRecordUnits> units{};
    // The result is not tested, since a failed read leaves zeros and the cells then show 0.
    access.Read({layout_.set}, std::span(units).first(static_cast<size_t>(layout_.units)));
    const bool simulator = access.IsSimulatorTarget();
    std::vector<std::string> out;
    for (const Cell& c : cells) {
        const RecordRow& row = table_[c.row];
        const uint32_t unit = units[static_cast<size_t>(row.unit)];
        // A unit of 0x1234 shows "a" as 12 and "f" as 34 on a simulator, and the other way round
        // on the emulator.
        const uint32_t value = row.part == BytePart::Whole ? unit & SizeMask(row.size)
                                                           : (unit >> ByteShift(row.part, simulator)) & 0xFF;
        out.push_back(Hex(value, c.grid.digits));
    }
    return out;
}

void RecordRegisterMask::WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) {
    const RecordRow& row = table_[cell.row];
    const uint32_t value = ParseCellHex(digits);
    const auto units = static_cast<size_t>(layout_.units);
    // Only the edited register is filled: the mask tells the target which one is meant.
    std::array<uint32_t, kMostRecordUnits> regs{};
    const auto unit = static_cast<size_t>(row.unit);
    if (row.part == BytePart::Whole) {
        regs[unit] = value & SizeMask(row.size);
    } else {
        // A and F go as one pair: the partner byte as the target has it now.
        std::array<uint32_t, kMostRecordUnits> now{};
        access.Read({layout_.set}, std::span(now).first(units));
        const int shift = ByteShift(row.part, access.IsSimulatorTarget());
        // Clears the edited byte in the pair and puts the typed one there. On the emulator, "f"
        // typed as 56 over 0x1234 has shift 8, keeps 0x34 and sends 0x5634.
        regs[unit] = ((now[unit] & 0xFFFF) & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
    }
    access.Write({layout_.set, 0, 0, 1u << row.bit}, std::span(regs).first(units));
}

OrvoNStandardMask::OrvoNStandardMask() : RecordRegisterMask(kOrvoNLayout, kOrvoNRows) {}
std::span<const RecordRow> OrvoNStandardMask::FixedTable() { return kOrvoNRows; }

OrvoBStandardMask::OrvoBStandardMask() : RecordRegisterMask(kOrvoBLayout, kOrvoBRows) {}
std::span<const RecordRow> OrvoBStandardMask::FixedTable() { return kOrvoBRows; }

// ---- DalenA CPU registers ----

namespace {
namespace du = dalena_unit;
// Bits of the DalenA modified mask.
constexpr int kMaskP = 0, kMaskA = 1, kMaskX = 2, kMaskY = 3, kMaskPointer = 4, kMaskSr = 10, kMaskPc = 11,
              kMaskExt = targetconn::dalena_mask::kFirstExternal, kMaskStack = 20, kMaskBank0 = 22, kMaskBank1 = 23;
// The constants above are bit numbers, while dalena_mask gives the bits themselves; this holds the
// two together.
static_assert(1u << kMaskBank0 == targetconn::dalena_mask::kBank0Bit &&
              1u << kMaskBank1 == targetconn::dalena_mask::kBank1Bit);
// ext5-ext7 have two buffers each.
constexpr int kDalenAFirstDouble = 5;
constexpr int kStatusGroup = 7;

// Size 0 makes BuildCells give the flag a single digit. The flags have no modified bit of their
// own, so writing one sends the whole status register.
constexpr DalenARow DalenAFlag(const char* name, int bit) {
    return {name, 0, 2, kStatusGroup, du::kSr, kMaskSr, DalenAField::Flag, bit};
}
// A buffer of ext5-ext7 (the first in the ext registers, the second beside them): written with
// the other one.
constexpr DalenARow DalenABuffer(const char* name, int group, int n, bool second) {
    // For ext5 (n = 0) the two buffers are units kExt + 5 and kSecond + 0. Each row names the
    // other's unit as its partner, because both go out under the same modified bit.
    const int first = du::kExt + kDalenAFirstDouble + n, other = du::kSecond + n;
    return {name, 2, 2, group, second ? other : first, kMaskExt + kDalenAFirstDouble + n, DalenAField::Whole, 0,
            second ? first : other, 1};
}
// A stack word: the six go together.
constexpr DalenARow DalenAStack(const char* name, int n) {
    // One modified bit stands for all the stack words. The partners therefore start at the first
    // word, and WriteCell fills them all before it sets the typed one.
    return {name, 2, 2, 11, du::kStack + n, kMaskStack, DalenAField::Whole, 0, du::kStack,
            targetconn::kDalenAStackWords};
}
// The unit is only the start of the bank's words. Which of them the row shows depends on the
// pointer bank in sr, so the place is worked out at each read and write.
constexpr DalenARow DalenAData(const char* name, int bank, int k) {
    return {name, 2, 0, 12 + bank, bank == 0 ? du::kBank0 : du::kBank1, bank == 0 ? kMaskBank0 : kMaskBank1,
            DalenAField::DataWord, k};
}

const DalenARow kDalenARows[] = {
    {"a ", 3, 6, 0, du::kA, kMaskA},
    {"p ", 3, 6, 1, du::kP, kMaskP},
    {"x ", 2, 6, 2, du::kX, kMaskX},
    {"y ", 2, 6, 3, du::kY, kMaskY},
    {"pc", 2, 6, 4, du::kPc, kMaskPc},
    {"sr", 2, 6, 5, du::kSr, kMaskSr},
    {"p0:0", 1, 4, 6, du::kPointer + 0, kMaskPointer + 0},
    {"p1:0", 1, 4, 6, du::kPointer + 1, kMaskPointer + 1},
    {"p2:0", 1, 4, 6, du::kPointer + 2, kMaskPointer + 2},
    {"p0:1", 1, 4, 6, du::kPointer + 3, kMaskPointer + 3},
    {"p1:1", 1, 4, 6, du::kPointer + 4, kMaskPointer + 4},
    {"p2:1", 1, 4, 6, du::kPointer + 5, kMaskPointer + 5},
    DalenAFlag("flag n  ", 15),
    DalenAFlag("flag ov ", 14),
    DalenAFlag("flag z  ", 13),
    DalenAFlag("flag c  ", 12),
    DalenAFlag("flag s3 ", 9),
    DalenAFlag("flag op ", 8),
    DalenAFlag("flag ie ", 7),
    {"lp size", 2, 1, kStatusGroup, du::kSr, kMaskSr, DalenAField::LoopSize},
    {"ext0  ", 2, 2, 8, du::kExt + 0, kMaskExt + 0},
    {"ext1  ", 2, 2, 8, du::kExt + 1, kMaskExt + 1},
    {"ext2  ", 2, 2, 8, du::kExt + 2, kMaskExt + 2},
    {"ext3  ", 2, 2, 8, du::kExt + 3, kMaskExt + 3},
    {"ext4  ", 2, 2, 8, du::kExt + 4, kMaskExt + 4},
    DalenABuffer("ext5  ", 9, 0, false),
    DalenABuffer("ext6  ", 9, 1, false),
    DalenABuffer("ext7  ", 9, 2, false),
    DalenABuffer("ext5_1", 10, 0, false),
    DalenABuffer("ext5_2", 10, 0, true),
    DalenABuffer("ext6_1", 10, 1, false),
    DalenABuffer("ext6_2", 10, 1, true),
    DalenABuffer("ext7_1", 10, 2, false),
    DalenABuffer("ext7_2", 10, 2, true),
    DalenAStack("stack0", 0),
    DalenAStack("stack1", 1),
    DalenAStack("stack2", 2),
    DalenAStack("stack3", 3),
    DalenAStack("stack4", 4),
    DalenAStack("stack5", 5),
    DalenAData("d0:0(%", 0, 0),
    DalenAData("d1:0(%", 0, 1),
    DalenAData("d2:0(%", 0, 2),
    DalenAData("d3:0(%", 0, 3),
    DalenAData("d0:1(%", 1, 0),
    DalenAData("d1:1(%", 1, 1),
    DalenAData("d2:1(%", 1, 2),
    DalenAData("d3:1(%", 1, 3),
};
// Six digits are the width of the three-byte registers a and p; shorter values are filled up to
// it.
constexpr int kDalenAValueWidth = 6;
// Bit 10 is clear, so ext5 to ext7 start as single registers (group 9); group 10 lists both
// buffers of each.
constexpr uint32_t kDalenAVisible = 0x3BFF;
constexpr int kDalenASecondBufferGroup = 10;
constexpr int kWordsPerPointerBank = 4;
// Indexed by the low three bits of sr: 0 stands for 256, and 1 to 7 stand for 2 to 128.
constexpr int kLoopSizes[] = {256, 2, 4, 8, 16, 32, 64, 128};
constexpr uint32_t kLoopSizeBits = 7;

// The bank is in bits 3 and 4 of sr: 0x0010 gives bank 2.
int PointerBankOf(uint32_t sr) { return static_cast<int>((sr >> 3) & 3); }

}  // namespace

DalenACpuMask::DalenACpuMask() : table_(FixedTable()) { visible_ = kDalenAVisible; }

std::span<const DalenARow> DalenACpuMask::FixedTable() { return kDalenARows; }

void DalenACpuMask::SetRegisterTable(std::span<const DalenARow> rows) {
    table_.Set(rows);
    Rebuild();
}

void DalenACpuMask::SetEmulatorType(int) {
    table_.Restore();
    Rebuild();
}

bool DalenACpuMask::IsExtRegisterDualBuffered() const { return (visible_ & (1u << kDalenASecondBufferGroup)) != 0; }

// Gives the value an edit sends along for a unit it does not change itself. A visible cell that
// shows the whole unit comes first, with any digits just typed; otherwise the last read counts, as
// for the second buffer of ext5 while the single registers are shown. Flag, loop size and data
// word rows are passed over, since they do not stand for their whole unit. The result is cut to 16
// bits.
uint16_t DalenACpuMask::ShownUnit(int unit) const {
    const std::vector<Cell>& cells = Cells();
    for (size_t i = cells.size(); i-- > 0;) {
        const DalenARow& row = table_[cells[i].row];
        uint32_t value = 0;
        if (row.field == DalenAField::Whole && row.unit == unit && CellValueOfRow(cells[i].row, value))
            return static_cast<uint16_t>(value);
    }
    return static_cast<uint16_t>(read_[static_cast<size_t>(unit)]);
}

std::vector<RegisterMask::Cell> DalenACpuMask::BuildCells() const {
    std::vector<Cell> cells;
    for (int r = 0; r < table_.Count(); ++r) {
        const DalenARow& row = table_[r];
        if (!(visible_ & (1u << row.group))) continue;
        Cell c;
        c.row = r;
        c.name = row.name;
        if (row.field == DalenAField::DataWord)
            c.name += std::to_string(pointerBank_) + ")";  // the pointer bank the words belong to
        c.grid.label = c.name + "=";
        // Digits, blanks and label add up to 15 characters in each row of the fixed table: "sr="
        // has 4 digits and 2 + 6 blanks, "flag n  =" has 1 digit and 3 + 2 blanks. A changed label
        // length needs a matching change of the trailing blanks.
        c.grid.digits = row.size == 0 ? 1 : 2 * row.size;
        // A one-digit value takes two of the three digit pairs.
        c.grid.blanks = (row.size == 0 ? 3 : kDalenAValueWidth - c.grid.digits) + row.trailing;
        cells.push_back(c);
    }
    return cells;
}

std::vector<std::string> DalenACpuMask::ReadCells(RegisterAccess& access, const std::vector<Cell>& cells) {
    // read_ outlives the call, because ShownUnit falls back on it for units without a cell.
    read_.fill(0);
    access.Read({RegisterSet::DalenARecord}, read_);
    // The record's fields are 16 bits but for A and P.
    read_[du::kSr] &= 0xFFFF;
    const int bank = PointerBankOf(read_[du::kSr]);
    std::vector<std::string> out;
    for (const Cell& c : cells) {
        const DalenARow& row = table_[c.row];
        const uint32_t unit = read_[static_cast<size_t>(row.unit)];
        uint32_t v = 0;
        switch (row.field) {
            case DalenAField::Whole: v = unit & SizeMask(row.size); break;
            case DalenAField::Flag: v = (unit >> row.k) & 1; break;
            case DalenAField::LoopSize: {
                char text[8];
                // Decimal digits in a cell that otherwise holds hex: index 0 shows "0256". The
                // text is complete here, so the loop goes on without passing through Hex.
                std::snprintf(text, sizeof text, "%04d", kLoopSizes[unit & kLoopSizeBits]);
                out.emplace_back(text);
                continue;
            }
            case DalenAField::DataWord:
                // With pointer bank 2, the row for d1 of bank 0 reads unit kBank0 + 4 * 2 + 1 =
                // kBank0 + 9.
                v = read_[static_cast<size_t>(row.unit + kWordsPerPointerBank * bank + row.k)];
                break;
        }
        out.push_back(Hex(v, c.grid.digits));
    }
    // The cells at hand still carry the old bank in their names. Both callers rebuild after the
    // read, and the data words' labels then show the new number.
    if (bank != pointerBank_) pointerBank_ = bank;
    return out;
}

void DalenACpuMask::WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) {
    const DalenARow& row = table_[cell.row];
    const uint32_t value = ParseCellHex(digits);
    std::array<uint32_t, kDalenARecordUnits> units{};
    auto& at = units[static_cast<size_t>(row.unit)];
    uint32_t word = 0;
    // Taken from the shown sr cell if there is one, so that a flag or loop size changes its own
    // bits and sends the others as shown.
    const uint16_t sr = ShownUnit(du::kSr);
    switch (row.field) {
        case DalenAField::Whole:
            for (int u = row.withUnit; u < row.withUnit + row.withCount; ++u)
                units[static_cast<size_t>(u)] = ShownUnit(u);
            // Set after the loop, which for a stack word has filled this row's own unit as well.
            at = value & SizeMask(row.size);
            break;
        case DalenAField::Flag:
            // Any digit but 0 sets the flag: 1 typed for flag z (bit 13) over an sr of 0x0300
            // sends 0x2300.
            at = static_cast<uint16_t>(value ? sr | (1u << row.k) : sr & ~(1u << row.k));
            break;
        case DalenAField::LoopSize: {
            const std::string text = digits.substr(0, digits.find(' '));
            // Base 10, to match how ReadCells prints it: "0064" is found at index 6, which becomes
            // the low three bits of sr.
            const long size = std::strtol(text.c_str(), nullptr, 10);
            const auto found = std::find(std::begin(kLoopSizes), std::end(kLoopSizes), size);
            // Not one of the eight loop sizes: nothing is written.
            if (found == std::end(kLoopSizes)) return;
            at = (sr & ~kLoopSizeBits) | static_cast<uint32_t>(found - std::begin(kLoopSizes));
            break;
        }
        case DalenAField::DataWord:
            // The word the row shows: 4b + k of its bank.
            word = static_cast<uint32_t>(kWordsPerPointerBank * PointerBankOf(sr) + row.k);
            units[static_cast<size_t>(row.unit) + word] = static_cast<uint16_t>(value);
            break;
    }
    const uint32_t mask = 1u << row.modified;
    access.Write({RegisterSet::DalenARecord, word, 0, mask}, units);
    // Flags and the loop size carry the modified bit of sr too, so editing one of them also brings
    // the sr cell up to date.
    refreshAfterWrite_ = mask == 1u << kMaskSr;
}

// ---- memory-mapped masks ----

namespace {
// The size codes that decide a cell's shape: 0 gives four digits, 1 two and 4 eight. Any other
// size makes a byte pair with the next row.
constexpr int kCodeWord = 0, kCodeByte = 1, kCodeLong = 4;
constexpr uint32_t kMemMapVisible = 0x1000003F;
constexpr int kUnitDigits = 2;
}  // namespace

MemMapMask::MemMapMask(int nameWidth, int codeZeroBlanks, const MemMapLink& link, int bank)
    : nameWidth_(nameWidth), codeZeroBlanks_(codeZeroBlanks), link_(link), bank_(bank) {
    visible_ = kMemMapVisible;
}

GridStyle MemMapMask::Style() const {
    GridStyle s;
    s.separator = "    ";
    return s;
}

std::vector<RegisterMask::Cell> MemMapMask::BuildCells() const {
    std::vector<Cell> cells;
    for (int j = 0; j < kMemMapRows; ++j) {
        const RegisterRow& r = rows_[static_cast<size_t>(j)];
        if (!(r.bit & visible_)) continue;
        Cell c;
        c.row = j;
        c.name = r.name;
        c.type = r.type;
        c.grid.label = Padded(r.name, nameWidth_) + "=";
        if (r.size == kCodeWord) {
            c.grid.digits = 4;
            c.grid.blanks = codeZeroBlanks_;
        } else if (r.size == kCodeByte) {
            c.grid.digits = 2;
            c.grid.blanks = 2;
        } else if (r.size == kCodeLong) {
            c.grid.digits = 8;
        } else {
            // A byte pair with the next row; the last row has no partner and shows its byte alone.
            const bool partner = j + 1 < kMemMapRows && (rows_[static_cast<size_t>(j) + 1].bit & visible_);
            // Rows 4 and 5 as a pair make one cell of 4 digits at row 4. With row 5 hidden the
            // cell has 2 digits and 2 blanks but still covers both rows, so a search for row 5
            // ends here.
            c.grid.digits = partner ? 4 : 2;
            c.grid.blanks = partner ? 0 : 2;
            c.rows = j + 1 < kMemMapRows ? 2 : 1;
            // The partner is used up, hidden or not, and must not start a cell of its own.
            ++j;
        }
        cells.push_back(c);
    }
    return cells;
}

MemMapMask::Units MemMapMask::ReadUnits(RegisterAccess& access) { return ReadUnits(access, link_.read); }

// Gives one unit per row, whichever way the set is read. Span reads the address range of the
// listed rows in one transfer and sorts the units to their rows; Block takes the set's first units
// as the rows in order; otherwise each listed row is read by itself, with its own bank.
MemMapMask::Units MemMapMask::ReadUnits(RegisterAccess& access, UnitRead read) {
    Units u;
    if (read == UnitRead::Span) {
        const BankSpan span = SpanOfRows(rows_);
        std::array<uint32_t, targetconn::kMemUnits> units{};
        // With no register listed there is nothing to ask the target for, and the read counts as
        // done.
        const bool ok =
            span.count == 0 || access.Read({link_.set, span.start, bank_}, std::span(units).first(span.count)) > 0;
        for (int j = 0; j < kMemMapRows; ++j) {
            const RegisterRow& r = rows_[static_cast<size_t>(j)];
            const bool listed = r.bit != 0 && r.name != REGISTERDESC::kNoRegister;
            // A row outside what was read shows "??"; a failed read shows zeros.
            const bool inside = listed && r.address >= span.start && r.address - span.start < span.count;
            // SpanOfRows limits the count to kMemUnits, so a register at that distance from the
            // start or beyond is not read and stays unknown. Rows without a register count as
            // known, having no value to miss.
            u.known[static_cast<size_t>(j)] = !listed || inside;
            if (inside && ok) u.value[static_cast<size_t>(j)] = units[r.address - span.start];
        }
        return u;
    }
    u.known.fill(true);
    if (read == UnitRead::Block) {
        // The units go straight into the row values, so blockUnits must not exceed the number of
        // rows.
        access.Read({link_.set, 0, bank_}, std::span(u.value).first(static_cast<size_t>(link_.blockUnits)));
        return u;
    }
    for (int j = 0; j < kMemMapRows; ++j) {
        const RegisterRow& r = rows_[static_cast<size_t>(j)];
        if (r.name == REGISTERDESC::kNoRegister) continue;
        access.Read({link_.set, r.address, r.bank}, std::span(&u.value[static_cast<size_t>(j)], 1));
    }
    return u;
}

std::vector<std::string> MemMapMask::ReadCells(RegisterAccess& access, const std::vector<Cell>& cells) {
    const Units u = ReadUnits(access);
    auto unit = [&u](int row, int digits) {
        return u.known[static_cast<size_t>(row)] ? Hex(u.value[static_cast<size_t>(row)], digits)
                                                 : std::string(static_cast<size_t>(digits), '?');
    };
    std::vector<std::string> out;
    for (const Cell& c : cells) {
        const int size = rows_[static_cast<size_t>(c.row)].size;
        // Two digits also mark a pair without a visible partner; asking for c.row + 1 on the last
        // row would run past the arrays. A full pair with 0x34 in its first row and 0x12 in its
        // second shows "1234".
        if (size == kCodeWord || size == kCodeByte || size == kCodeLong || c.grid.digits == kUnitDigits)
            out.push_back(unit(c.row, c.grid.digits));
        else  // the pair shows the second row's byte first
            out.push_back(unit(c.row + 1, kUnitDigits) + unit(c.row, kUnitDigits));
    }
    return out;
}

void MemMapMask::WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) {
    const int size = rows_[static_cast<size_t>(cell.row)].size;
    // A 16-bit row writes nothing through the register file; a cell writes at most the bytes it shows.
    if (size == kCodeWord || size == kCodeLong) return;
    uint32_t value = ParseCellHex(digits);
    const uint32_t changed = ChangedBytes(cell, value);
    // A pair whose partner is hidden shows two digits and so writes one byte, leaving the hidden
    // register alone.
    const int bytes = std::min(cell.grid.digits / kUnitDigits, cell.rows);
    // Low byte first, the reverse of ReadCells: "1234" puts 0x34 in the cell's first row and 0x12
    // in the next. The shift is made also for a byte that is not sent, or the next row would get
    // the wrong one.
    for (int b = 0; b < bytes && cell.row + b < kMemMapRows; ++b) {
        if (changed & (1u << b)) WriteByte(access, cell.row + b, static_cast<uint8_t>(value & 0xFF));
        value >>= 8;
    }
}

// Bit b of the result says that byte b is to be written. Held 0x1234 and typed 0x1256 differ in
// the low byte only and give 1, so the second register of the pair is not written just because its
// neighbour was edited. Without a known held value all bits are set.
uint32_t MemMapMask::ChangedBytes(const Cell& cell, uint32_t value) const {
    uint32_t held = 0;
    // A one-byte cell is written as typed, also when it equals the value read.
    if (cell.rows < 2 || cell.grid.digits <= kUnitDigits || !HeldValueOfRow(cell.row, held)) return ~0u;
    uint32_t changed = 0;
    for (int b = 0; b < cell.grid.digits / kUnitDigits; ++b)
        if (((held ^ value) >> (8 * b)) & 0xFF) changed |= 1u << b;
    return changed;
}

void MemMapMask::WriteByte(RegisterAccess& access, int row, uint8_t value) {
    const RegisterRow& r = rows_[static_cast<size_t>(row)];
    // Rows read one by one carry their own bank; in the other ways of reading, the whole mask has
    // one.
    const int bank = link_.read == UnitRead::PerRow ? r.bank : bank_;
    WriteUnit(access, {link_.set, r.address, bank, link_.rowBit ? r.bit : 0}, value);
}

// Velk standard registers.

VelkStandardMask::VelkStandardMask(int nameWidth)
    : MemMapMask(nameWidth, 0, {RegisterSet::VelkStandard, UnitRead::Block, kVelkStandardUnits}) {}

void VelkStandardMask::WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) {
    const RegisterRow& first = rows_[static_cast<size_t>(cell.row)];
    uint32_t value = ParseCellHex(digits);
    if (first.index == 0) {
        // The program counter: the whole value in one command.
        WriteUnit(access, {RegisterSet::VelkPc, first.address}, value & 0xFFFF);
        return;
    }
    const uint32_t changed = ChangedBytes(cell, value);
    // A 16-bit row other than the program counter sends nothing.
    const int bytes = first.size == kCodeWord ? 0 : std::min(cell.grid.digits / kUnitDigits, cell.rows);
    for (int b = 0; b < bytes && cell.row + b < kMemMapRows; ++b) {
        const RegisterRow& r = rows_[static_cast<size_t>(cell.row + b)];
        // Index 0 belongs to the program counter, or to a row without a register as RowsFromTable
        // fills it. Neither may be written as the second byte of a pair.
        if (b > 0 && r.index == 0) break;
        if (changed & (1u << b)) WriteUnit(access, {RegisterSet::VelkStandard, r.address}, value & 0xFF);
        value >>= 8;
    }
}

// Velk working registers.

VelkWorkingMask::VelkWorkingMask() : MemMapMask(4, 0, {RegisterSet::VelkWorking, UnitRead::Block, kVelkWorkingUnits}) {
    // These rows come from no table: the row number serves as name, address and visibility bit
    // alike.
    constexpr int kWorking = 16;
    for (int j = 0; j < kWorking; ++j) {
        RegisterRow& r = rows_[static_cast<size_t>(j)];
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        r.name = "r" + std::to_string(j);
        NV_GCC12_IGNORE_END
        r.index = j;
        r.address = static_cast<uint32_t>(j);
        r.size = kCodeByte;
        r.bit = 1u << j;
    }
    // One bit for each of the sixteen registers; the default of MemMapMask would hide r6 to r15.
    visible_ = 0xFFFF;
}


// Banks.

BankSpan SpanOfRows(const MemMapRows& rows) {
    // Finds the lowest and the highest address of the listed rows. Rows at 0x10, 0x12 and 0x1F
    // give start 0x10 and count 0x10, if kMemUnits allows it; the gaps between them are read as
    // well.
    uint32_t low = UINT32_MAX, high = 0;
    for (const RegisterRow& r : rows) {
        if (r.bit == 0 || r.name == REGISTERDESC::kNoRegister) continue;
        low = std::min(low, r.address);
        high = std::max(high, r.address + 1);
    }
    if (low == UINT32_MAX) return {};
    // Limited to the size of the buffer ReadUnits reads into.
    return {low, std::min<uint32_t>(high - low, targetconn::kMemUnits)};
}

OrvoNInternalIoMask::OrvoNInternalIoMask(int bank)
    : MemMapMask(11, 0, {RegisterSet::OrvoNInternalIo, UnitRead::Span, 0, true}, bank) {}

namespace {
bool ByAddress(RegisterAccess& access) {
    return FamilyRowOf(access.EmulatorType()).externalBank == ExternalBank::ExpandedRange;
}
}  // namespace

ExternalBankMask::ExternalBankMask(int bank, int nameWidth)
    : MemMapMask(nameWidth, 0, {RegisterSet::ExternalBank, UnitRead::Block, kMemMapRows}, bank) {}

MemMapMask::Units ExternalBankMask::ReadUnits(RegisterAccess& access) {
    // The family's bank is an address range, or a unit per row.
    return MemMapMask::ReadUnits(access, ByAddress(access) ? UnitRead::Span : UnitRead::Block);
}

// Replaces the byte-wise write of MemMapMask, which sends nothing for 16-bit rows: here the cell's
// value goes out as one unit of up to 16 bits.
void ExternalBankMask::WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) {
    const RegisterRow& r = rows_[static_cast<size_t>(cell.row)];
    // In an address range the index counts from the lowest listed address: with start 0x20, the
    // register at 0x23 has index 3. Otherwise it is the row number.
    const auto index = ByAddress(access) ? r.address - SpanOfRows(rows_).start : static_cast<uint32_t>(cell.row);
    // The row's bit moved to the external registers' place of the modified mask.
    WriteUnit(access, {RegisterSet::ExternalBank, index, bank_, r.bit << targetconn::dalena_mask::kFirstExternal},
              ParseCellHex(digits) & 0xFFFF);
}

// OrvoD.

namespace {
struct OrvoDRow {
    const char* name;
    int size;
};
// Size 0 gives af four digits, size 4 gives the others eight. The four blanks the constructor
// passes for size 0 make the cells equally wide: 5 + 4 + 4 = 5 + 8.
constexpr OrvoDRow kOrvoDRows[] = {{"af  ", 0}, {"bc  ", 4}, {"de  ", 4}, {"hl  ", 4}, {"ix  ", 4},
                                   {"iy  ", 4}, {"sp  ", 4}, {"sr  ", 4}, {"pc  ", 4}};
constexpr int kOrvoDSetRows = 6;
constexpr int kOrvoDSrRow = 7, kOrvoDPcRow = 8;
}  // namespace

OrvoDMask::OrvoDMask(int selector)
    : MemMapMask(4, 4, {RegisterSet::OrvoDSet, UnitRead::Block, kOrvoDRecordUnits}, selector) {
    // The selector is also kept as bank_, which is what the tests for bank 0 below look at. Only
    // selector 0 has sp, sr and pc.
    const int count = selector == 0 ? static_cast<int>(std::size(kOrvoDRows)) : kOrvoDSetRows;
    for (int j = 0; j < count; ++j) {
        RegisterRow& r = rows_[static_cast<size_t>(j)];
        r.name = kOrvoDRows[j].name;
        r.index = j;
        r.size = kOrvoDRows[j].size;
        r.bit = 1u << j;
    }
    // The default mask shows bits 0 to 5, just the six rows of the other selectors; rows 6 to 8
    // need a wider one.
    if (selector == 0) visible_ = 0x3FFFFF;
}

MemMapMask::Units OrvoDMask::ReadUnits(RegisterAccess& access) {
    Units u = MemMapMask::ReadUnits(access);
    u.value[targetconn::kOrvoDAF] &= 0xFFFF;
    // Read after the block, so that this value is the one that stays in the pc row.
    if (bank_ == 0) access.Read({RegisterSet::ProgramCounter}, std::span(&u.value[kOrvoDPcRow], 1));
    return u;
}

// The rows here have sizes 0 and 4 only, for which MemMapMask::WriteCell sends nothing. So sr and
// pc of selector 0 go by transfers of their own, and the others within their whole set.
void OrvoDMask::WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) {
    const uint32_t value = ParseCellHex(digits);
    if (bank_ == 0 && cell.row == kOrvoDSrRow) {
        WriteUnit(access, {RegisterSet::StatusRegister}, value);
        return;
    }
    if (bank_ == 0 && cell.row == kOrvoDPcRow) {
        WriteUnit(access, {RegisterSet::ProgramCounter}, value);
        return;
    }
    const RegisterTransfer set{RegisterSet::OrvoDSet, 0, bank_};
    std::array<uint32_t, kOrvoDRecordUnits> regs{};
    // The set is written as a whole, so the registers not edited must hold what the target has
    // now. After a failed read they would be zeros, and nothing is sent.
    if (access.Read(set, regs) == 0) return;
    if (cell.row < kOrvoDRecordUnits) regs[static_cast<size_t>(cell.row)] = value;
    access.Write(set, regs);
}

// Velk expanded register bank.

std::vector<RegisterMask::Cell> ExpandedBankMask::BuildCells() const {
    std::vector<Cell> cells;
    for (int i = 0; i < kExpandedBankRegisters; ++i) {
        Cell c;
        c.row = i;
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        c.name = "r" + std::to_string(i);
        // The label is just the blank before each byte, which is why Style leaves the separator
        // empty; the name appears only in RowTexts.
        c.grid.label = " ";
        NV_GCC12_IGNORE_END
        c.grid.digits = kUnitDigits;
        cells.push_back(c);
    }
    return cells;
}

GridStyle ExpandedBankMask::Style() const {
    GridStyle s;
    s.separator = "";
    const int perLine = GetCellsPerLine();
    s.linePrefix = [perLine](int line) {
        char text[16];
        std::snprintf(text, sizeof text, "%.6x ", line * perLine);
        return std::string(text);
    };
    return s;
}

int ExpandedBankMask::CellsPerLineFor(int chars) const {
    constexpr int kAddressColumns = 8;
    // Each register takes three columns, a blank and two digits: 56 characters give (56 - 8) / 3 =
    // 16 to a line. A window narrower than the address still gets one.
    return std::max(1, (chars - kAddressColumns) / (kUnitDigits + 1));
}

std::vector<std::string> ExpandedBankMask::ReadCells(RegisterAccess& access, const std::vector<Cell>& cells) {
    std::array<uint32_t, kExpandedBankRegisters> units{};
    access.Read({RegisterSet::ExpandedBank, 0, bank_}, units);
    std::vector<std::string> out;
    for (const Cell& c : cells) out.push_back(Hex(units[static_cast<size_t>(c.row)], kUnitDigits));
    return out;
}

void ExpandedBankMask::WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) {
    // The row number is the register's address within the bank, as BuildCells counts the rows from
    // 0 without gaps.
    WriteUnit(access, {RegisterSet::ExpandedBank, static_cast<uint32_t>(cell.row), bank_}, ParseCellHex(digits) & 0xFFFF);
}

}  // namespace nwb
