// A memory window: the header text ("3095"), the address bar ("3096") and
// the hex dump ("2789") with the scroll bar that spans the whole range. The
// dump's logic is NrMemMask's; this dock shows it, hands it every key,
// character, click, scroll and menu command, and answers the faces the frame
// drives memory windows through.
#pragma once

#include <QPlainTextEdit>
#include <QScrollBar>
#include <functional>
#include <memory>
#include <string>

#include "ide/views/target_writes.h"
#include "ide/views/window_set_docks.h"
#include "ide/views/address_entry.h"
#include "ide/views/mem_mask.h"
#include "ide/views/qt/mask_edit.h"
#include "platform/ui/dock_bar.h"

class QLabel;
class QMenu;

namespace nwb::qt {

inline constexpr int kMemoryHeaderId = 3095;
inline constexpr int kMemoryAddressBarId = 3096;
inline constexpr int kMemoryDumpId = 2789;

// The address bar: Enter (or Ctrl+Enter) reads the last line typed as a hex address; the line
// break stays in the text.
class AddressEdit : public QPlainTextEdit {
public:
    AddressEdit(std::function<void(uint32_t)> go, std::function<void()> invalid, QWidget* parent = nullptr);
    // "Courier" 10 pt, as the dump's cells.
    void SetCourierFont();
    void ParseAddress();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<void(uint32_t)> go_;
    std::function<void()> invalid_;
};

// The dump's edit control: keys, characters, clicks and the menu go to the NrMemMask.
class DumpEdit : public MaskEdit {
public:
    explicit DumpEdit(QWidget* parent = nullptr) : MaskEdit(parent) {}
    void SetMask(NrMemMask* mask) { mask_ = mask; }
    // Items a derived view puts before the dump's own in the context menu (its commands first).
    void SetMenuPrefix(std::function<void(QMenu&)> prefix) { menuPrefix_ = std::move(prefix); }
    // The text area's origin and line height as the layout counts them.
    DumpMetrics Metrics() const;
    void ShowContextMenu(const QPoint& global);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void Type(const QString& text);
    NrMemMask* mask_ = nullptr;
    std::function<void(QMenu&)> menuPrefix_;
};

// The controls a memory window and the disassembly view share: the header (3095), the address bar
// (3096, Enter goes to the address, a bad one warns), the dump (2789, changes red) and the scroll
// bar, each with its accessible name, made on `body`.
struct DumpWindowControls {
    QLabel* header = nullptr;
    AddressEdit* address = nullptr;
    DumpEdit* dump = nullptr;
    QScrollBar* bar = nullptr;
};
DumpWindowControls MakeDumpWindowControls(const SlotSpec& spec, QWidget* body, std::function<void(uint32_t)> go,
                                          std::function<void()> invalid);
// The header row in the fonts in use: the header as wide as its text in its own font, both a line
// and a half of the dump's font high (the address bar's margins included).
int HeaderRowHeight(const AddressEdit& address, const QFont& dumpFont);
void SizeHeaderRow(QLabel& header, AddressEdit& address, const QFont& dumpFont);

class MemoryDock final : public platform::ui::DockBar, public MemoryWindow, private MemMaskHost {
public:
    MemoryDock(const SlotSpec& spec, MemoryServices& services, MemoryDialogs* dialogs, QWidget* parent = nullptr);
    ~MemoryDock() override;

    // DebugBar
    void ClearValues() override { mask_->ClearModified(); }
    void SetValuesValid(bool valid) override { valuesValid_ = valid; }
    void SetOffline(bool offline) override { mask_->SetOffline(offline); }
    void Refresh() override;
    void SetShowInDebug(bool show) override { showInDebug_ = show; }
    bool GetShowInDebug() const override { return showInDebug_; }
    void SetTargetWrites(TargetWrites* writes) override { writes_ = writes; }
    // MemoryWindow
    void SetAddressMode(int mode) override { addressMode_ = mode; }
    void SetCellSize(int hexDigits) override;
    void SetLength(uint32_t length) override { mask_->SetRangeSize(length); }
    void SetBaseAddress(uint32_t base) override { mask_->SetRangeStart(base); }
    void SetAddressWidth(int digits) override { mask_->SetAddressWidth(digits); }
    void RefreshView() override;
    void Reload() override { mask_->InvalidateCache(); }
    void OnDownloadFile() override { mask_->OnDownloadFile(); }

    // 1 digit, 4 digits, anything else 2.
    void SetDisplayWidth(int kind);
    // Shows memory from the address; the bar then shows it. False when out of range.
    bool GoToAddress(uint32_t address);
    bool ValuesValid() const { return valuesValid_; }
    int AddressMode() const { return addressMode_; }

    NrMemMask& Mask() { return *mask_; }
    DumpEdit& Dump() { return *dump_; }
    AddressEdit& AddressBar() { return *address_; }
    QLabel& Header() { return *header_; }
    QScrollBar& ScrollBar() { return *bar_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // MemMaskHost
    DumpMetrics Metrics() override { return dump_->Metrics(); }
    int FirstVisibleLine() override;
    void SetFirstVisibleLine(int line) override;
    void SetScrollBar(uint32_t max, uint32_t page, uint32_t position) override;
    void ShowAddressInBar(uint32_t offset) override;
    void SetReadOnly(bool readOnly) override;
    void Restyle() override { dump_->Render(); }
    void TargetWritten() override {
        if (writes_) writes_->RefreshAfterTargetWrite(this);
    }

    void LayOut();
    void OnScrollAction(int action);

    MemoryServices& services_;
    QLabel* header_ = nullptr;
    AddressEdit* address_ = nullptr;
    DumpEdit* dump_ = nullptr;
    QScrollBar* bar_ = nullptr;
    std::unique_ptr<NrMemMask> mask_;
    uint32_t barScale_ = 1;  // units per scroll-bar step, for ranges beyond the bar's int
    bool valuesValid_ = false;
    bool showInDebug_ = false;
    TargetWrites* writes_ = nullptr;
    int addressMode_ = 0;
};

}  // namespace nwb::qt
