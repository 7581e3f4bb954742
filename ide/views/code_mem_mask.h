// The disassembly listing inside the disassembly view: the code memory as
// one line per instruction (address, up to ten code units, the text) in
// place of the dump's fixed grid, decoded through the processor's
// disassembler binding (the Xtensa simulator's through the frame), with the
// PC line selected and marked in a column beside it. Only the visible rows
// and a page after them are decoded; the listing never decodes backwards.
// A typed digit writes its unit to the target at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ide/debug/disassembly_line.h"
#include "ide/views/mem_mask.h"

namespace nwb {

class NrDisassembly;

namespace discmd {
inline constexpr unsigned kShowCurrentPcAddress = 33021;
}  // namespace discmd

// What the listing asks of the frame beyond memory.
class DisassemblyServices {
public:
    static constexpr uint32_t kNoPc = 0xFFFFFFFFu;

    virtual ~DisassemblyServices() = default;
    // The stopped target's PC; kNoPc outside a session.
    virtual uint32_t ReadPC() = 0;
    virtual bool IsDebugging() = 0;
    // The connection's emulator type (the Xtensa simulator lists through the debug target).
    virtual int GetEmulatorType() = 0;
    // The Xtensa simulator's listing of the instructions from address on, their units taken from
    // `units`; the number of lines filled, 0 when the target answers nothing.
    virtual int DisassembleXtensa(std::vector<DisassemblyLine>& lines, uint32_t address, const uint16_t* units,
                                  uint32_t count) = 0;
    // The program's code at its own addresses, read and written where the target places them at
    // this stop (a bank register may place them elsewhere in its memory): the listing shows the
    // code the processor runs.
    virtual TargetMemory& ProgramCode() = 0;
};

// What the listing needs of its window beyond the dump's.
class CodeMemMaskHost : public MemMaskHost {
public:
    // The PC marker column's text: a ">" on the PC's row; "" clears it.
    virtual void SetMarkerText(const std::string& text) = 0;
    // Said in the window while the PC lies outside the listed range, which therefore marks no
    // line; "" takes it away.
    virtual void SetPcOutsideText(const std::string& text) = 0;
};

class NrCodeMemMask : public NrMemMask {
public:
    static constexpr int kUnitsPerLine = 10;  // most unit columns of a line, and addresses per scroll step
    static constexpr int kUnitDigits = 4;
    static constexpr int kTextColumns = 60;
    static constexpr int kFullLineWidth = 160;
    static constexpr const char* kUndecodedText = "????";

    NrCodeMemMask(MaskModel& model, CodeMemMaskHost& host, MemoryServices& memory, DisassemblyServices& services);

    // The frame's binding; none before the first connect (the listing is then undecoded lines).
    void SetDisassembly(NrDisassembly* binding) { binding_ = binding; }

    // ---- layout ----
    // The unit columns of a line: as many as the family's longest instruction, as the binding
    // holds it, so that the text stands right after the units (every column without one).
    int UnitColumns() const;
    // Characters of every line, its line feed included.
    int LineLength() const { return AddressWidth() + UnitColumns() * (kUnitDigits + 1) + kTextColumns + 1; }
    // Column of a unit's first digit, and of the last digit of a line's last shown unit.
    int UnitColumn(int unit) const { return AddressWidth() + unit * (kUnitDigits + 1); }
    int LastDigitColumn(int line) const;
    int TextColumn() const { return UnitColumn(UnitColumns()); }
    const std::vector<DisassemblyLine>& Lines() const { return lines_; }
    int FirstVisible() { return host_.FirstVisibleLine(); }
    // The line's text as the control shows it (upper case, without the line feed).
    std::string LineText(int line) const;

    // ---- the dump's steps, for instruction lines ----
    void ComputeRowsColumns() override;
    void ReadValues() override;
    void BuildMask() override;
    void BuildText() override;
    void MarkChanges() override;
    void UpdateScrollRange() override;
    void UpdateScrollPosition() override;
    bool GoToAddress(uint32_t offset) override;
    // A scroll-bar request; the thumb position counts steps of ten addresses.
    void Scroll(ScrollCode code, uint32_t position = 0) override;
    void PlaceCaret() override;
    MaskKeyResult HandleKeyDown(MaskKey key, bool shift) override;
    void HandleChar(char32_t c) override;
    void HandleLButtonDown(int x, int y) override;
    uint32_t GetUnitValue(uint32_t offset) const override;
    void WriteEditedValue() override;

    // The window's refresh: the first loaded line on top, read and shown anew without marks.
    void RefreshListing();
    // Brings the line that starts at the offset into view, moving as little as it can.
    void ShowOffset(uint32_t offset);
    // Index, from the first visible line, of the visible line at the offset; when none is, the
    // number of lines searched.
    int FindVisibleLine(uint32_t offset);
    // Selects the whole line n lines below the first visible one.
    void SelectLine(int n);
    // Draws the PC marker beside the PC's line (see ShowCodeAddress).
    void ShowPcMarker();
    void ClearPcMarker();
    // The window's: an absolute code address into view, then the PC marker; nothing, with
    // onlyIfVisible, outside the visible lines. An address beyond the range is said to lie there.
    void ShowCodeAddress(uint32_t address, bool onlyIfVisible);
    // Takes away the word that the PC lies outside the range (the target runs again).
    void ForgetPcOutside() { codeHost_.SetPcOutsideText({}); }
    // "&Show Current PC Address": nothing while the listing of a session is offline (the target
    // runs or a command has it); greyed then and inside another command's wait.
    void OnShowCurrentPcAddress();
    bool IsShowCurrentPcEnabled() const;
    // The row of the PC marker, from the first visible line; -1 when none is drawn.
    int PcMarkerRow() const { return markerRow_; }

    // The context menu's commands: "&Show Current PC Address" here, the others the dump's.
    bool OnListingCommand(unsigned id);

private:
    // A PC may be read and marked: no session, or the listing online.
    bool PcShowable() const;
    // The visible lines' first and last addresses (offsets); false without lines.
    bool VisibleRange(uint32_t& first, uint32_t& last);
    // The address lies in the listed range.
    bool Lists(uint32_t address) const { return address >= rangeStart_ && address - rangeStart_ < rangeSize_; }
    // The PC's line cannot be shown: no marker, and the window says why.
    void SayPcOutside(uint32_t pc);
    void ReloadAt(uint32_t offset);
    // The Right key's move past a line's last digit: to the next line's first unit.
    void MoveToNextLine(int line);
    // Scrolls down line by line until a loaded line below the visible ones that starts at the
    // offset is the last visible one; false when none does.
    bool ScrollDownTo(uint32_t offset);
    uint32_t OffsetOf(int line) const { return lines_[static_cast<size_t>(line)].address - rangeStart_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    int ShownUnits(int line) const;

    CodeMemMaskHost& codeHost_;
    DisassemblyServices& disServices_;
    NrDisassembly* binding_ = nullptr;
    std::vector<DisassemblyLine> lines_;
    std::vector<DisassemblyLine> previousLines_;
    std::vector<uint16_t> units_;
    int markerRow_ = -1;
    // The exact address a go-to asks for, in place of the thumb's step.
    std::optional<uint32_t> exactTarget_;
};

}  // namespace nwb
