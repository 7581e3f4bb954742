// The register windows' masks without a widget: each turns a table of
// register rows into the cells of a grid, reads the rows' values through the
// RegisterAccess face, marks what changed since the last read, and encodes a
// typed value into the family's write. RegisterMask holds what all share
// (offline "?", change marks, type colours, the picture, typing); a family's
// mask gives its cells, its read and its write.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "ide/project/records.h"
#include "ide/views/register_access.h"
#include "ide/views/register_grid.h"
#include "ide/debug/commands/register_sets.h"

namespace nwb {

// One row of a register table, in both the standard form (size in bytes, 0 for a one-digit
// value; trailing blanks) and the memory-mapped form (size code: 0 a 16-bit register, 1 a byte, 4 a
// 32-bit register, any other value the first of a byte pair).
struct RegisterRow {
    std::string name = REGISTERDESC::kNoRegister;
    int index = 0;
    uint32_t address = 0;
    int size = 1;
    uint32_t bit = 0;
    int type = kPlainRegister;
    int bank = 0;
    int trailing = 0;
};

inline constexpr int kMemMapRows = 32;
using MemMapRows = std::array<RegisterRow, kMemMapRows>;

// A device database table as rows: "null" rows never show, whatever their mask says.
MemMapRows RowsFromTable(const RegisterTable& table);

struct ColourRun {
    int position = 0;
    int length = 0;
    uint32_t rgb = 0;
};

class RegisterMask {
public:
    virtual ~RegisterMask() = default;

    void SetOffline(bool offline) { offline_ = offline; }
    bool IsOffline() const { return offline_; }
    void SetRegisterMask(uint32_t mask) { visible_ = mask; }
    uint32_t GetRegisterMask() const { return visible_; }
    // The width of the control in characters; the cells per line follow from it.
    void SetCharsPerRow(int chars);
    int GetCellsPerLine() const { return cellsPerLine_; }
    // Forgets the red marks.
    void ClearChanges();

    // Reads the values (unless offline), marks those that changed since the last read when mark
    // is set, and builds the picture anew. Skipped while a transfer of the mask waits (see Busy).
    void Refresh(RegisterAccess& access, bool mark);
    // The picture anew from the values held (a new width or register mask); while a transfer of
    // the mask waits, once it has returned.
    void Rebuild();
    // A read or write of the mask is under way: the target may be waited for, and the user's
    // input handled meanwhile finds the mask busy. It takes no typing then and no other transfer
    // (nothing is split or read in between), and its cells stay as they are until it returns.
    bool Busy() const { return transfers_ > 0; }

    const GridPicture& Picture() const { return picture_; }
    std::vector<ColourRun> Colours() const;
    // One text per cell for screen readers: name, value, and "changed" or "read-only".
    std::vector<std::string> RowTexts() const;
    const std::vector<std::string>& Values() const { return values_; }

    int CellCount() const { return static_cast<int>(cells_.size()); }
    int RowOfCell(int cell) const;
    // The shown position of the row's cell; -1 when the row is not shown.
    int CellPosFromRow(int row) const;
    // The shown position of the first digit of the row's cell; -1 when the row is not shown.
    int ValuePosFromRow(int row) const;
    // The table row of the cell under a shown position; -1 for none.
    int RowFromCharPos(int position) const;
    // Whether typing at a position may change a value: online, on a digit of a writable cell (whose
    // value is known, in a mask whose failed reads show unknown values), the mask not busy.
    bool Accepts(int position) const;
    // A digit typed at a position: the cell's value with it, written at once, whole. False when
    // refused: the mask is busy, or the target refused the write (a command of its own waits,
    // the session ended), and then the cell shows the value the target held before.
    bool TypeCharacter(RegisterAccess& access, int position, char c);
    // The control's text after an edit (a typed digit, Backspace, Delete, a cut or a paste): every
    // cell whose digits differ from the picture and that takes typing is written as the text shows
    // it, any other cell keeps its value, and the values are read again, so that the picture shows
    // what the target holds (a register narrower than its cell, a port's pins, a write-only
    // control). A cell whose write the target refused shows the value it held before, and then
    // nothing is read (the read would be refused as well). True when a cell was written.
    bool WriteShownCells(RegisterAccess& access, const std::string& shown);

protected:
    struct Cell {
        GridCell grid;
        int row = 0;   // the table row the cell shows (the first of a pair)
        int rows = 1;  // table rows it takes
        int type = kPlainRegister;
        std::string name;
    };
    virtual std::vector<Cell> BuildCells() const = 0;
    // One text per cell, as many characters as its digits.
    virtual std::vector<std::string> ReadCells(RegisterAccess& access, const std::vector<Cell>& cells) = 0;
    virtual void WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) = 0;
    virtual GridStyle Style() const { return {}; }
    virtual int CellsPerLineFor(int chars) const;

    // The value a shown row's cell holds now, parsed as hex; none when the row is not shown.
    bool CellValueOfRow(int row, uint32_t& value) const;
    // The value of the cell of a row as the target held it when last read or written (before the
    // write under way), parsed as hex; none when not known.
    bool HeldValueOfRow(int row, uint32_t& value) const;
    const std::vector<Cell>& Cells() const { return cells_; }

    uint32_t visible_ = 0xFFFF;
    // Set by a write after which the mask reads again at once (DalenA's status rows).
    bool refreshAfterWrite_ = false;
    // Set by a mask whose failed reads show "?": such a cell takes no typing.
    bool refuseUnknown_ = false;

private:
    // Counts the transfers under way; the picture deferred meanwhile is built when the last ends.
    class TransferScope;
    // False when the target refused the cell's write (a family's write may be several
    // transfers: after one refused, no other is sent), the cell showing its held value again.
    bool WriteAt(RegisterAccess& access, int cell);
    // Accepts, busy or not.
    bool TakesTyping(int position) const;
    // The values read again after a write, the marks kept.
    void ReadBack(RegisterAccess& access);
    void RefreshNow(RegisterAccess& access, bool mark);
    void RebuildNow();

    int transfers_ = 0;
    bool rebuildDue_ = false;
    bool offline_ = true;
    int charsPerRow_ = 80;
    int cellsPerLine_ = 1;
    std::vector<Cell> cells_;
    std::vector<std::string> values_;
    std::vector<bool> changed_;
    std::map<int, std::string> previous_;   // by table row: the value of the last online read
    std::map<int, std::string> shownByRow_;  // by table row: the value shown
    std::map<int, std::string> heldByRow_;   // by table row: the value the target holds, as last read or written
    std::set<int> changedRows_;              // rows marked red
    GridPicture picture_;
};

// Hex value of a cell's digits; parsing stops at the first blank.
uint32_t ParseCellHex(const std::string& digits);

// ---- the standard register masks (a cell per row: name, "=", digits, padding, trailing) ----

// A standard mask's register table: its family's fixed rows, or a table set in their place. The
// rows are the table and its layout both (each row's size and trailing blanks make its cell).
template <class Row>
class StandardRowTable {
public:
    explicit StandardRowTable(std::span<const Row> fixed) : fixed_(fixed), rows_(fixed) {}
    int Count() const { return static_cast<int>(rows_.size()); }
    const Row& operator[](int r) const { return rows_[static_cast<size_t>(r)]; }
    void Set(std::span<const Row> rows) { rows_ = rows; }
    void Restore() { rows_ = fixed_; }

private:
    std::span<const Row> fixed_;
    std::span<const Row> rows_;
};

// The standard masks take the connection's emulator type after Connect: each takes its fixed
// table back (the visible-register mask stays as the frame set it).

// A register of a record set (OrvoN, OrvoB): its name, its size in bytes, its selection bit (and
// the modified bit of a write), the blanks after its cell, its unit of the record, and, for a byte
// of an A/F pair, which byte it is (the pair's byte order follows the target).
enum class BytePart { Whole, A, F };
struct RecordRow {
    const char* name;
    int size;
    int bit;
    int trailing;
    int unit;
    BytePart part = BytePart::Whole;
};

// A family's record: the set it travels as, its units, the digit positions of every cell and the
// rows shown at first.
struct RecordLayout {
    RegisterSet set;
    int units;
    int valueWidth;
    uint32_t visible;
};

// A standard mask over a record: a cell per row, the record read whole, one register written.
class RecordRegisterMask : public RegisterMask {
public:
    RecordRegisterMask(const RecordLayout& layout, std::span<const RecordRow> fixed);
    void SetRegisterTable(std::span<const RecordRow> rows);
    void SetEmulatorType(int type);

protected:
    std::vector<Cell> BuildCells() const override;
    std::vector<std::string> ReadCells(RegisterAccess& access, const std::vector<Cell>& cells) override;
    void WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) override;

private:
    RecordLayout layout_;
    StandardRowTable<RecordRow> table_;
};

class OrvoNStandardMask final : public RecordRegisterMask {
public:
    OrvoNStandardMask();
    static std::span<const RecordRow> FixedTable();
};

class OrvoBStandardMask final : public RecordRegisterMask {
public:
    OrvoBStandardMask();
    static std::span<const RecordRow> FixedTable();
};

// A register of the DalenA set: its name, size in bytes (0: a one-digit value), the blanks after
// its cell, its selection bit (the register group), its unit of the set (dalena_unit; a data
// word's bank's first unit) and its bit of the modified mask. How the value sits in the unit:
// the unit's low bytes; one bit of it (a flag of SR); SR's loop-size code shown as the size; or
// a word of the data bank that the pointer bank in use selects. A write also carries the units
// `with` names, each as its shown cell holds it (the other buffer of an ext register, the stack).
enum class DalenAField { Whole, Flag, LoopSize, DataWord };
struct DalenARow {
    const char* name;
    int size;
    int trailing;
    int group;
    int unit;
    int modified;
    DalenAField field = DalenAField::Whole;
    int k = 0;  // a flag's bit; a data word's place among the pointer bank's words
    int withUnit = 0, withCount = 0;
};

class DalenACpuMask final : public RegisterMask {
public:
    DalenACpuMask();
    static std::span<const DalenARow> FixedTable();
    void SetRegisterTable(std::span<const DalenARow> rows);
    void SetEmulatorType(int type);
    // Whether the second buffers of ext5-ext7 are shown.
    bool IsExtRegisterDualBuffered() const;

protected:
    std::vector<Cell> BuildCells() const override;
    std::vector<std::string> ReadCells(RegisterAccess& access, const std::vector<Cell>& cells) override;
    void WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) override;

private:
    // A unit as the last shown cell of a row holding it whole has it; the last read's otherwise.
    uint16_t ShownUnit(int unit) const;
    StandardRowTable<DalenARow> table_;
    std::array<uint32_t, kDalenARecordUnits> read_{};
    int pointerBank_ = 0;
};

// ---- the memory-mapped register masks (32 rows, size codes, byte pairs) ----

// How a memory-mapped mask's rows travel: the set, how its units are read (each named row alone
// at its address and in its bank; the set's first units, a unit per row; the units over the
// span of the rows' addresses), and whether a write carries the row's bit as its modified mask.
enum class UnitRead { PerRow, Block, Span };
struct MemMapLink {
    RegisterSet set = RegisterSet::RegisterFile;
    UnitRead read = UnitRead::PerRow;
    int blockUnits = 0;
    bool rowBit = false;
};

class MemMapMask : public RegisterMask {
public:
    // nameWidth: names are padded to it, so the "=" of every cell lines up. The bank goes with
    // every transfer of a set read as a block or a span (a row read alone takes its row's bank).
    explicit MemMapMask(int nameWidth, int codeZeroBlanks = 0, const MemMapLink& link = {}, int bank = 0);
    void SetRows(const MemMapRows& rows) { rows_ = rows; }
    const MemMapRows& Rows() const { return rows_; }

    // A unit per row; known false shows "?" digits (not read).
    struct Units {
        std::array<uint32_t, kMemMapRows> value{};
        std::array<bool, kMemMapRows> known{};
    };

protected:
    std::vector<Cell> BuildCells() const override;
    std::vector<std::string> ReadCells(RegisterAccess& access, const std::vector<Cell>& cells) override;
    void WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) override;
    GridStyle Style() const override;

    // The rows' units, as the link reads them.
    virtual Units ReadUnits(RegisterAccess& access);
    Units ReadUnits(RegisterAccess& access, UnitRead read);
    // One byte of a cell to its row.
    void WriteByte(RegisterAccess& access, int row, uint8_t value);
    // The bytes of a cell of several rows that an edit changes: the bit of byte b is set when its
    // value differs from what the target held (every byte when that is not known). The others
    // are not written, so that a copy older than the target's byte is never written back.
    uint32_t ChangedBytes(const Cell& cell, uint32_t value) const;

    MemMapRows rows_;
    int nameWidth_;
    int codeZeroBlanks_;
    MemMapLink link_;
    int bank_;
};

// Velk's standard registers: PC pair, control registers, ports read as one block; the PC cell
// written with one command.
class VelkStandardMask final : public MemMapMask {
public:
    explicit VelkStandardMask(int nameWidth);

protected:
    void WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) override;
};

// r0-r15 of the register group the register pointer selects.
class VelkWorkingMask final : public MemMapMask {
public:
    VelkWorkingMask();
};

// The address span of a bank's listed rows: the first address and the units up to the end of the
// last (at most one read's worth).
struct BankSpan {
    uint32_t start = 0;
    uint32_t count = 0;
};
BankSpan SpanOfRows(const MemMapRows& rows);

// One OrvoN internal I/O bank: its listed rows read over their address span (106), a row written
// alone (107).
class OrvoNInternalIoMask final : public MemMapMask {
public:
    explicit OrvoNInternalIoMask(int bank);
};

// One bank of the external-register windows (DalenA's ext0-ext7, the OrvoB and OrvoD internal
// I/O): the bank selected before every transfer; the family says whether units are indexed by
// address or by row.
class ExternalBankMask final : public MemMapMask {
public:
    ExternalBankMask(int bank, int nameWidth);

protected:
    Units ReadUnits(RegisterAccess& access) override;
    void WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) override;
};

// OrvoD: selector 0 the working registers (with SR and PC), n the banked set n - 1.
class OrvoDMask final : public MemMapMask {
public:
    explicit OrvoDMask(int selector);

protected:
    Units ReadUnits(RegisterAccess& access) override;
    void WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) override;
};

// One bank of Velk's expanded register file as a dump: six-digit addresses, two-digit cells.
class ExpandedBankMask final : public RegisterMask {
public:
    explicit ExpandedBankMask(int bank) : bank_(bank) {}

protected:
    std::vector<Cell> BuildCells() const override;
    std::vector<std::string> ReadCells(RegisterAccess& access, const std::vector<Cell>& cells) override;
    void WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) override;
    GridStyle Style() const override;
    int CellsPerLineFor(int chars) const override;

private:
    int bank_;
};

inline constexpr int kExpandedBankRegisters = 16;

}  // namespace nwb
