// A register window as a dock: its header line over the mask control of the
// window, or over a tab window ("59648") with a mask control per bank that
// has a tab. The dock shows its model's picture, colours and tabs whenever
// the model changes, and hands a typed digit to the model, which writes it
// to the target at once.
#pragma once
#include <QLabel>
#include <QTabWidget>
#include <vector>

#include "ide/views/qt/mask_edit.h"
#include "ide/views/register_window.h"
#include "ide/views/window_slots.h"
#include "platform/ui/dock_bar.h"

namespace nwb::qt {

class RegisterDock final : public platform::ui::DockBar, public RegisterWindow {
public:
    RegisterDock(const SlotSpec& spec, RegisterWindowKind kind, RegisterAccess& access, QWidget* parent = nullptr);

    QLabel& Header() { return *header_; }
    // The tab window of a banked window; null otherwise.
    QTabWidget* Tabs() { return tabs_; }
    // The mask control of a mask (a bank), and the one in view (null without a tab).
    MaskEdit& Edit(int mask) { return *edits_[static_cast<size_t>(mask)]; }
    MaskEdit* CurrentEdit();

protected:
    void ShowModel() override;
    void resizeEvent(QResizeEvent* e) override;
    // A mask control taking the focus reads its bank again where the window's kind says so.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowMask(int mask);
    void SyncTabs();
    void Typed(int mask);
    // The width of the mask in view in characters; 0 while the font has no width.
    int CharsPerRow();

    QLabel* header_;
    QTabWidget* tabs_ = nullptr;
    std::vector<MaskEdit*> edits_;
    bool syncing_ = false;
};

}  // namespace nwb::qt
