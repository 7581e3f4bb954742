// The hex dump of one target memory space inside a memory window: rows of an
// address column and value cells over a MaskModel. Only a loaded window of at
// most two pages of rows is in the text; it is read through the window's
// NrCacheMem and moved and reloaded when the user scrolls past it, while the
// scroll bar spans the whole range. A typed digit writes its unit to the
// target at once, whole (nothing typed while a read or write of the dump
// waits is taken), and the unit then shows what the target holds: read
// back, or as before when the target refused the write. Units that changed
// since the last stop show red. The context menu's fill, download and upload
// run through MemoryDialogs and the frame's transfers. The disassembly
// listing derives from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ide/views/cache_mem.h"
#include "ide/views/mask_model.h"
#include "ide/views/memory_dialogs.h"
#include "ide/views/memory_services.h"
#include "ide/views/window_command_gate.h"

namespace nwb {

// Context menu commands of the dump and the display-width commands.
namespace memcmd {
inline constexpr unsigned kFillMemory = 32977;
inline constexpr unsigned kDownloadFile = 32978;
inline constexpr unsigned kUploadFile = 33016;
inline constexpr unsigned kDisplayWord = 4000;
inline constexpr unsigned kDisplayByte = 4001;
inline constexpr unsigned kDisplayNibble = 4002;
}  // namespace memcmd

// The scroll-bar requests of Scroll.
enum class ScrollCode { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumb = 4 };

// The style index of a changed unit (the control shows it red).
inline constexpr uint8_t kChangedStyle = 1;

// The control's text area in pixels and its font's cell, for the layout.
struct DumpMetrics {
    int width = 0;
    int height = 0;
    int charWidth = 0;
    int lineHeight = 0;
};

// What the dump needs of its control and window.
class MemMaskHost {
public:
    virtual ~MemMaskHost() = default;
    virtual DumpMetrics Metrics() = 0;
    // Lines of the loaded text: the first one shown, and showing another first (the control clamps).
    virtual int FirstVisibleLine() = 0;
    virtual void SetFirstVisibleLine(int line) = 0;
    // The whole range's scroll bar: 0 .. max, a page of `page` units, at `position`.
    virtual void SetScrollBar(uint32_t max, uint32_t page, uint32_t position) = 0;
    // The window's address bar shows range start + offset.
    virtual void ShowAddressInBar(uint32_t offset) = 0;
    // The window's values-valid flag (red marks at the next redisplay).
    virtual void SetValuesValid(bool valid) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    // The cell styles changed: the control shows the text anew.
    virtual void Restyle() = 0;
    // A unit the user typed was written to the target: the window tells the others.
    virtual void TargetWritten() = 0;
};

class NrMemMask {
public:
    static constexpr int kMinAddressDigits = 6;

    NrMemMask(MaskModel& model, MemMaskHost& host, MemoryServices& services);
    // The same with the window's units read and written through `units` (the disassembly's code
    // where the program reaches it).
    NrMemMask(MaskModel& model, MemMaskHost& host, MemoryServices& services, TargetMemory& units);
    virtual ~NrMemMask() = default;

    // The dialogs of the context menu; null leaves its commands disabled.
    void SetDialogs(MemoryDialogs* dialogs) { dialogs_ = dialogs; }
    // What says whether the context menu's transfers may run now (null: they may).
    void SetCommandGate(const WindowCommandGate* gate) { gate_ = gate; }

    // ---- configuration ----
    void SetRangeStart(uint32_t address);
    void SetRangeSize(uint32_t size);
    // Characters of the address column with its trailing blank; the column never shrinks below
    // what the range's highest address needs (at least six digits).
    void SetAddressWidth(int width) { addressWidthSet_ = width; }
    void SetUnitWidth(int bytes) { unitWidth_ = bytes; }
    void SetDisplayWidth(int digits) { displayWidth_ = digits; }
    void SetReadCode(int code);
    void SetWriteCode(int code);
    void SetOffline(bool offline);
    void SetWindowStart(uint32_t offset) { windowStart_ = offset; }
    void InvalidateCache() { cache_.Invalidate(); }
    void ClearModified() { modified_ = false; }

    uint32_t GetRangeStart() const { return rangeStart_; }
    uint32_t GetRangeSize() const { return rangeSize_; }
    int GetValueCount() const { return valueCount_; }
    uint32_t WindowStart() const { return windowStart_; }
    uint32_t ScrollPosition() const { return scrollPosition_; }
    int DisplayWidth() const { return displayWidth_; }
    int UnitWidth() const { return unitWidth_; }
    int ReadCode() const { return cache_.ReadCode(); }
    int WriteCode() const { return cache_.WriteCode(); }
    bool IsOffline() const { return offline_; }
    // Address column width in use (digits + the blank).
    int AddressWidth() const;
    int UnitsPerRow() const { return unitsPerRow_; }
    int VisibleRows() const { return visibleRows_; }
    int RowLength() const;  // characters of a row, its line feed included
    int LoadedRows() const { return loadedRows_; }
    const std::string& CurrentValues() const { return currentValues_; }
    NrCacheMem& Cache() { return cache_; }
    MaskModel& Model() { return model_; }
    const FillRecord& Fill() const { return fill_; }
    const DownloadRecord& Download() const { return download_; }
    const UploadRecord& Upload() const { return upload_; }

    // ---- display (the disassembly listing replaces these) ----
    virtual void ComputeRowsColumns();
    virtual void ReadValues();
    virtual void BuildMask();
    virtual void BuildText();
    virtual void MarkChanges();
    virtual void ReloadView();
    virtual void Redisplay(bool markChanges);
    virtual void UpdateScrollRange();
    virtual void UpdateScrollPosition();
    virtual int SetValueString(const std::string& text);
    // The window's refresh: back to the loaded window's first line, scroll position 0, no marks.
    void Refresh();
    // After a stop: the cache dropped, read and shown, changes red when `valuesValid`.
    void ReloadAndShow(bool valuesValid);

    // ---- navigation ----
    virtual bool GoToAddress(uint32_t offset);
    bool ShowAddress(uint32_t address) { return GoToAddress(address - rangeStart_); }
    virtual void Scroll(ScrollCode code, uint32_t position = 0);
    // The user's scroll by the bar. Inside another command's wait it is refused and the bar put
    // back (a move reads the target, which answers only that command); false then.
    bool UserScroll(ScrollCode code, uint32_t position = 0);
    virtual void PlaceCaret();
    virtual MaskKeyResult HandleKeyDown(MaskKey key, bool shift);
    virtual void HandleChar(char32_t c);
    // A press at (x, y) pixels of the text area.
    virtual void HandleLButtonDown(int x, int y);
    // The unit shown for a loaded offset, read back from the text.
    virtual uint32_t GetUnitValue(uint32_t offset) const;
    virtual void WriteEditedValue();
    // A read or a unit's write of the dump is under way (its wait for the target lets the user's
    // input in): typing then is not taken.
    bool Busy() const { return transfers_ > 0; }

    // ---- commands ----
    bool IsCommandEnabled(unsigned id) const;
    bool OnCommand(unsigned id);
    void OnFillMemory();
    virtual void OnDownloadFile();
    void OnUploadFile();

protected:
    // Whether the window's own commands may run now (the gate's answer).
    bool CommandsMayRun() const { return !gate_ || gate_->WindowCommandMayRun(); }
    // Counts a transfer of the dump for Busy while it lives.
    class TransferScope {
    public:
        explicit TransferScope(NrMemMask& mask) : mask_(mask) { ++mask_.transfers_; }
        ~TransferScope() { --mask_.transfers_; }
        TransferScope(const TransferScope&) = delete;
        TransferScope& operator=(const TransferScope&) = delete;

    private:
        NrMemMask& mask_;
    };
    // Writes a unit: what the target holds after it (read back, or the unit as before when the
    // write was refused); none when that is not known. A write the target took is told to the
    // host once the unit's transfers are over.
    std::optional<uint16_t> WriteUnit(uint32_t offset, uint16_t value);
    // A loaded unit's cell shows the value.
    void ShowUnit(uint32_t offset, uint16_t unit);
    // A loaded unit as the window last read it; none when not loaded or not known.
    std::optional<uint16_t> UnitAsRead(uint32_t offset) const;
    // The offset of the first visible row.
    uint32_t FirstVisibleOffset();
    std::string FormatAddress(uint32_t offset) const;

    MaskModel& model_;
    MemMaskHost& host_;
    MemoryServices& services_;
    MemoryDialogs* dialogs_ = nullptr;
    const WindowCommandGate* gate_ = nullptr;
    NrCacheMem cache_;

    int displayWidth_ = 4;
    int unitWidth_ = 2;
    int addressWidthSet_ = 7;
    uint32_t rangeStart_ = 0;
    uint32_t rangeSize_ = 256;
    uint32_t windowStart_ = 0;
    uint32_t lastRowStart_ = 0;
    uint32_t scrollPosition_ = 0;
    int rowCorrection_ = 0;
    int valueCount_ = 1024;
    int digitsPerRow_ = 0;
    int charsPerRow_ = 0;
    int unitsPerRow_ = 0;
    int visibleRows_ = 0;
    int loadedRows_ = 0;
    bool textBuilt_ = false;
    bool offline_ = true;
    bool modified_ = false;
    int transfers_ = 0;
    std::string maskString_;
    std::string previousValues_;
    std::string currentValues_;
    FillRecord fill_;
    DownloadRecord download_;
    UploadRecord upload_;
};

}  // namespace nwb
