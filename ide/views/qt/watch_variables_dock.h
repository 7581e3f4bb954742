// The watch variables window: a list ("145") of symbols with their value,
// type, address and section, over a WatchVariableList; its context menu,
// Insert and Delete, the Watch Variables and Edit Symbol dialogs.
#pragma once
#include <QPointer>
#include <QTreeWidget>
#include <optional>

#include "ide/views/window_set_docks.h"
#include "ide/views/watch_window_services.h"
#include "ide/views/qt/watch_dialogs_qt.h"
#include "ide/views/watch_variables.h"
#include "platform/ui/dock_bar.h"
#include "platform/ui/key_focus_tree.h"

namespace nwb::qt {

namespace watchvarcmd {
inline constexpr unsigned kAdd = 32964;
inline constexpr unsigned kRemove = 32965;
inline constexpr unsigned kEditValue = 32966;
inline constexpr unsigned kEditCode = 32967;
inline constexpr unsigned kRemoveAll = 32968;
inline constexpr unsigned kSymbolList = 32969;
inline constexpr unsigned kHexadecimal = 32970;
}  // namespace watchvarcmd

class WatchVariablesDock;

// The list: Insert adds, Delete removes the selected row; the menu's row is the pointer's.
class WatchListCtrl final : public platform::ui::KeyFocusTree {
public:
    WatchListCtrl(WatchVariablesDock& owner, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    WatchVariablesDock& owner_;
};

class WatchVariablesDock final : public platform::ui::DockBar, public WatchVariableWindow {
public:
    WatchVariablesDock(const SlotSpec& spec, WatchWindowServices& services, QWidget* parent = nullptr);
    ~WatchVariablesDock() override;

    void ClearValues() override {}
    void SetValuesValid(bool) override {}
    void SetOffline(bool offline) override {
        model_.SetOffline(offline);
        Reload();
    }
    void Refresh() override { RefreshValues(); }
    void SetShowInDebug(bool show) override { showInDebug_ = show; }
    bool GetShowInDebug() const override { return showInDebug_; }
    // A typed value is written through the watch services, which tell the window set themselves.
    void SetTargetWrites(TargetWrites*) override {}
    int RefreshValues() override;
    void SetSymbolNames(const std::vector<std::string>& names) override;
    std::vector<std::string> GetSymbolNames() const override { return model_.GetSymbolNames(); }

    // A command of the context menu for a row (none: no current row).
    void RunCommand(unsigned id, std::optional<size_t> row);
    // The menu for a row, as the list shows it.
    void ShowMenu(const QPoint& globalPos, std::optional<size_t> row);
    WatchVariableList& Model() { return model_; }
    QTreeWidget& List() { return *list_; }
    WatchEditDialog* EditDialog() const { return edit_; }
    // The Watch Variables dialog's runner (tests answer it): the composed list, or none on Cancel.
    using AddDialogRunner = std::function<std::optional<std::vector<std::string>>(WatchAddDialog&)>;
    void SetAddDialogRunner(AddDialogRunner run) { runAddDialog_ = std::move(run); }

private:
    void Reload();
    void OnItemChanged(QTreeWidgetItem* item, int column);

    WatchWindowServices& services_;
    WatchVariableList model_;
    WatchListCtrl* list_;
    QPointer<WatchEditDialog> edit_;
    AddDialogRunner runAddDialog_;
    std::optional<size_t> adding_;
    bool reloading_ = false;
    bool showInDebug_ = false;
};

}  // namespace nwb::qt
