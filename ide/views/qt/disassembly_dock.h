// The disassembly view: the memory window's header ("3095") and address bar
// ("3096") above the instruction listing ("2789"), with the PC marker column
// ("3097") and a filler above it on the left and the scroll bar over the
// whole code range on the right. The listing's logic is NrCodeMemMask's; this
// dock shows it, hands it every key, character, click, scroll and menu
// command, and answers the faces the frame drives the view through.
#pragma once

#include <QPlainTextEdit>
#include <QScrollBar>
#include <memory>

#include "ide/views/code_mem_mask.h"
#include "ide/views/target_writes.h"
#include "ide/views/window_set_docks.h"
#include "ide/views/qt/memory_dock.h"
#include "platform/ui/dock_bar.h"

class QLabel;

namespace nwb::qt {

inline constexpr int kPcMarkerId = 3097;

class DisassemblyDock final : public platform::ui::DockBar, public CodeListingWindow, private CodeMemMaskHost {
public:
    DisassemblyDock(const SlotSpec& spec, MemoryServices& memory, DisassemblyServices& services,
                    MemoryDialogs* dialogs, QWidget* parent = nullptr);
    ~DisassemblyDock() override;

    // DebugBar (also the listing's: taking the values as valid or not clears the PC marker)
    void ClearValues() override { mask_->ClearModified(); }
    void SetValuesValid(bool valid) override;
    void SetOffline(bool offline) override;
    void Refresh() override;
    void SetShowInDebug(bool show) override { showInDebug_ = show; }
    bool GetShowInDebug() const override { return showInDebug_; }
    void SetTargetWrites(TargetWrites* writes) override { writes_ = writes; }
    // MemoryWindow (the listing's units are always four digits)
    void SetAddressMode(int mode) override { addressMode_ = mode; }
    void SetCellSize(int) override {}
    void SetLength(uint32_t length) override { mask_->SetRangeSize(length); }
    void SetBaseAddress(uint32_t base) override { mask_->SetRangeStart(base); }
    void SetAddressWidth(int digits) override { mask_->SetAddressWidth(digits); }
    void RefreshView() override;
    void Reload() override { mask_->InvalidateCache(); }
    void OnDownloadFile() override { mask_->OnDownloadFile(); }
    // CodeListingWindow
    void SetDisassembly(NrDisassembly* binding) override;
    uint32_t GetStartAddress() const override { return mask_->GetRangeStart(); }
    uint32_t GetRangeSize() const override { return mask_->GetRangeSize(); }
    void ShowCodeAddress(uint32_t address, bool onlyIfVisible) override;
    void ShowCurrentPcAddress() override;

    // The address bar's Enter: the listing from the address; false when it is out of range.
    bool GoToAddress(uint32_t address);
    bool ValuesValid() const { return valuesValid_; }

    // The size that shows `rows` whole lines of the family's widest row in the listing's font,
    // the scroll bars, the header row and the dock's title included; the view opens at a dozen.
    QSize SizeFor(int rows) const;
    QSize sizeHint() const override;

    NrCodeMemMask& Mask() { return *mask_; }
    DumpEdit& Listing() { return *listing_; }
    AddressEdit& AddressBar() { return *address_; }
    QLabel& Header() { return *header_; }
    QPlainTextEdit& Marker() { return *marker_; }
    QScrollBar& ScrollBar() { return *bar_; }
    // Below the listing while the PC lies outside it; hidden otherwise.
    QLabel& PcOutside() { return *pcOutside_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // CodeMemMaskHost
    DumpMetrics Metrics() override { return listing_->Metrics(); }
    int FirstVisibleLine() override;
    void SetFirstVisibleLine(int line) override;
    void SetScrollBar(uint32_t max, uint32_t page, uint32_t position) override;
    void ShowAddressInBar(uint32_t offset) override;
    void SetReadOnly(bool readOnly) override;
    void Restyle() override { listing_->Render(); }
    void TargetWritten() override {
        if (writes_) writes_->RefreshAfterTargetWrite(this);
    }
    void SetMarkerText(const std::string& text) override;
    void SetPcOutsideText(const std::string& text) override;

    void LayOut();
    int MarkerWidth() const;
    QSize BodySizeFor(int rows) const;
    void OnScrollAction(int action);

    DisassemblyServices& services_;
    MemoryServices& memory_;
    QLabel* header_ = nullptr;
    AddressEdit* address_ = nullptr;
    DumpEdit* listing_ = nullptr;
    QPlainTextEdit* filler_ = nullptr;
    QPlainTextEdit* marker_ = nullptr;
    QScrollBar* bar_ = nullptr;
    QLabel* pcOutside_ = nullptr;
    std::unique_ptr<NrCodeMemMask> mask_;
    bool valuesValid_ = false;
    bool showInDebug_ = false;
    TargetWrites* writes_ = nullptr;
    int addressMode_ = 0;
};

}  // namespace nwb::qt
