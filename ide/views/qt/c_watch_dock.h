// The C-symbol watch window: a tab window ("59648") of four watch lists
// ("200" to "203", tabs Watch0 to Watch3), each a column tree over a
// CWatchList: names and values edited in place, changed values in red, a
// context menu, Insert and Delete, text dropped as new rows.
#pragma once
#include <QTreeWidget>
#include <array>
#include <memory>

#include "ide/views/window_set_docks.h"
#include "ide/views/watch_window_services.h"
#include "ide/views/watch_tree.h"
#include "platform/ui/dock_bar.h"
#include "platform/ui/key_focus_tree.h"

class QTabWidget;

namespace nwb::qt {

class CSymbolWatchDock;

// The context menu's commands.
namespace watchcmd {
inline constexpr unsigned kAdd = 33023;
inline constexpr unsigned kRemove = 33024;
inline constexpr unsigned kRemoveAll = 33025;
inline constexpr unsigned kEditName = 33026;
inline constexpr unsigned kEditValue = 33027;
inline constexpr unsigned kHexadecimal = 33036;
}  // namespace watchcmd

class WatchTreeWidget final : public platform::ui::KeyFocusTree {
public:
    WatchTreeWidget(CSymbolWatchDock& dock, CWatchList& model, WatchWindowServices& services, int index,
                    QWidget* parent = nullptr);
    // Every item built again from the model.
    void Reload();
    CWatchList& Model() { return model_; }
    WatchRow* RowOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const WatchRow* row) const;
    void RunCommand(unsigned id);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void Fill(QTreeWidgetItem* item, const WatchRow& row);
    void StartEdit(WatchRow* row, int column);
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnEditorClosed();
    void StoreWidths();
    void ApplyWidths();

    CSymbolWatchDock& dock_;
    CWatchList& model_;
    WatchWindowServices& services_;
    bool reloading_ = false;
    // The row whose cell is edited and the column; null when none.
    WatchRow* editing_ = nullptr;
    int editColumn_ = -1;
};

class CSymbolWatchDock final : public platform::ui::DockBar, public CSymbolWatchWindow {
public:
    CSymbolWatchDock(const SlotSpec& spec, WatchWindowServices& services, QWidget* parent = nullptr);
    ~CSymbolWatchDock() override;

    void ClearValues() override {}
    void SetValuesValid(bool) override {}
    void SetOffline(bool offline) override;
    void Refresh() override {}
    void SetShowInDebug(bool show) override { showInDebug_ = show; }
    bool GetShowInDebug() const override { return showInDebug_; }
    // A typed value is written through the watch services, which tell the window set themselves.
    void SetTargetWrites(TargetWrites*) override {}
    void UpdateValues() override;
    void SetExpressions(const CWatchTabTexts& tabs) override;
    CWatchTabTexts GetExpressions() const override;

    // Radix switch of all four lists; no value is marked as changed by it.
    void SwitchRadix();
    bool IsHex() const { return display_.hex; }
    bool IsOffline() const { return offline_; }
    QTabWidget& Tabs() { return *tabs_; }
    WatchTreeWidget& List(int index) { return *lists_[static_cast<size_t>(index)]; }
    // A drop's text, added to the active tab's list once the event has ended.
    void PostDrop(const std::string& text);

private:
    WatchDisplay display_;
    std::array<std::unique_ptr<CWatchList>, kCWatchTabCount> models_;
    std::array<WatchTreeWidget*, kCWatchTabCount> lists_{};
    QTabWidget* tabs_;
    bool offline_ = false;
    bool showInDebug_ = false;
};

}  // namespace nwb::qt
