/*
 * Shows the watch variables as a five-column list in a dock and runs the commands on it. Keys and
 * the context menu both end in RunCommand, which asks the command gate, changes the model and
 * rebuilds the list through Reload. Adding takes several steps: a row is created and opened for
 * editing, and its index waits in adding_ until either a changed name or the closing of the editor
 * ends it. reloading_ marks changes made by the code, so that they are not taken for a typed name.
 */
#include "ide/views/qt/watch_variables_dock.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include "ide/views/qt/window_command_gate_qt.h"

namespace nwb::qt {
namespace {

constexpr int kListId = 145;
// The one column whose edits are acted on; changes in the others are ignored.
constexpr int kSymbolColumn = 0;

}  // namespace

// A flat, single-selection list. It keeps a reference to the dock, which creates it and runs its
// commands.
WatchListCtrl::WatchListCtrl(WatchVariablesDock& owner, QWidget* parent) : KeyFocusTree(parent), owner_(owner) {
    setObjectName(QString::number(kListId));
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No click or key opens an editor by itself; the Add command does so explicitly.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnCount(5);
    setHeaderLabels({"Symbol", "Value", "Type", "Address", "Section"});
    const QFontMetrics metrics(font());
    // Sample texts measured in the current font, so the column widths follow the font size.
    const char* widths[] = {"Symbol__________", "Value_____________", "Type______", "Address (Hex)_____",
                            "Section_________"};
    for (int c = 0; c < 5; ++c) {
        setColumnWidth(c, metrics.horizontalAdvance(widths[c]));
        if (c > 0) headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
}

// Insert, Delete and the menu keys are handled here and not passed on. While a name is being
// edited every key goes to the base class, so Delete does not remove the row.
void WatchListCtrl::keyPressEvent(QKeyEvent* e) {
    if (state() != QAbstractItemView::EditingState) {
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        // No current row becomes an empty optional, and the command decides what that means: Add
        // ignores it, Remove leaves the model alone.
        const std::optional<size_t> current = row < 0 ? std::nullopt : std::optional<size_t>(static_cast<size_t>(row));
        if (e->key() == Qt::Key_Insert) {
            owner_.RunCommand(watchvarcmd::kAdd, current);
            return;
        }
        if (e->key() == Qt::Key_Delete) {
            owner_.RunCommand(watchvarcmd::kRemove, current);
            return;
        }
        // The menu by keyboard, for the selected row.
        if (e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() & Qt::ShiftModifier)) {
            // Opens at the middle of the selected row. Without one the rectangle is empty and the
            // menu appears near the list's top left corner.
            owner_.ShowMenu(viewport()->mapToGlobal(visualRect(currentIndex()).center()), current);
            return;
        }
    }
    QTreeWidget::keyPressEvent(e);
}

void WatchListCtrl::contextMenuEvent(QContextMenuEvent* e) {
    std::optional<size_t> row;
    if (e->reason() == QContextMenuEvent::Mouse) {
        // A mouse click concerns the row under the pointer, which need not be the selected one; a
        // click below the last row gives no row. indexAt expects viewport coordinates, hence the
        // mapping.
        const QModelIndex at = indexAt(viewport()->mapFromGlobal(e->globalPos()));
        if (at.isValid()) row = static_cast<size_t>(at.row());
    } else if (currentIndex().isValid()) {
        row = static_cast<size_t>(currentIndex().row());
    }
    owner_.ShowMenu(e->globalPos(), row);
}

WatchVariablesDock::WatchVariablesDock(const SlotSpec& spec, WatchWindowServices& services, QWidget* parent)
    : DockBar(static_cast<unsigned>(spec.slot), spec.title, QSize(500, spec.height), parent),
      services_(services),
      model_(services),
      list_(new WatchListCtrl(*this, this)) {
    setAccessibleName(spec.title);
    list_->setAccessibleName(spec.title);
    setWidget(list_);
    // Qt emits itemChanged for changes made by code as well, so OnItemChanged has to sort out the
    // typed ones.
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) { OnItemChanged(item, column); });
    // A changed name is committed before the editor closes, so OnItemChanged has then already
    // emptied adding_ and nothing happens here. The work is put off to the event loop because
    // Reload deletes the items while the view is still closing its editor, and adding_ is tested
    // again when it runs.
    connect(list_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // An Add whose name was not changed ends with the row as it is ("????").
        if (adding_) QTimer::singleShot(0, this, [this] {
                if (!adding_) return;
                model_.EndAdd(*std::exchange(adding_, std::nullopt), {});
                Reload();
            });
    });
    // Held in a member so that the way the dialog is run can be replaced. An empty optional means
    // cancelled, which differs from an accepted empty list.
    runAddDialog_ = [](WatchAddDialog& dialog) -> std::optional<std::vector<std::string>> {
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Result();
    };
}

WatchVariablesDock::~WatchVariablesDock() {
    // The edit dialog works on model_. Left to the base class, which deletes child widgets, it
    // would go after the members and so outlive the model.
    if (edit_) delete edit_.data();
}

// Rebuilds all rows from the model. Existing item pointers are invalid afterwards, and the guard
// covers the itemChanged signals that filling the cells would send.
void WatchVariablesDock::Reload() {
    reloading_ = true;
    const int current = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
    list_->clear();
    for (const WatchVariableRow& row : model_.Rows()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(row.symbol));
        item->setText(1, QString::fromStdString(row.texts.value));
        item->setText(2, QString::fromStdString(row.texts.type));
        item->setText(3, QString::fromStdString(row.texts.address));
        item->setText(4, QString::fromStdString(row.texts.section));
        for (int c = 1; c < 5; ++c) item->setTextAlignment(c, Qt::AlignCenter);
    }
    // The selection is kept by row number, not by symbol. If row 4 was current and only 4 rows are
    // left, 4 < 4 fails and no row is selected.
    if (current >= 0 && current < list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(current));
    reloading_ = false;
}

int WatchVariablesDock::RefreshValues() {
    const int rows = model_.RefreshValues();
    Reload();
    return rows;
}

void WatchVariablesDock::SetSymbolNames(const std::vector<std::string>& names) {
    model_.SetSymbolNames(names);
    Reload();
}

void WatchVariablesDock::OnItemChanged(QTreeWidgetItem* item, int column) {
    if (reloading_ || column != kSymbolColumn || !adding_) return;
    // Taking the index out of adding_ ends the pending Add at once, so the editor's closing finds
    // nothing to finish and the name is handled a single time.
    const size_t row = *std::exchange(adding_, std::nullopt);
    const std::string name = item->text(column).toStdString();
    // Put off until the signal has returned, because Reload deletes the very item being reported.
    // With the dock as context, the call is dropped if the dock is destroyed first.
    QTimer::singleShot(0, this, [this, row, name] {
        // A name given inside another command's wait is not looked up on the held target.
        model_.EndAdd(row, WindowCommandMayRun(this) ? name : std::string());
        Reload();
    });
}

void WatchVariablesDock::ShowMenu(const QPoint& globalPos, std::optional<size_t> row) {
    // The row is the one the menu was opened for, and the entries' handlers capture it by value,
    // so commands act on it whatever is selected.
    const WatchMenuState state = model_.MenuState(row);
    // Inside another command's wait every entry is shown disabled.
    const bool mayRun = WindowCommandMayRun(this);
    QMenu menu(this);
    const auto add = [&](unsigned id, const char* text, bool enabled = true) {
        QAction* action = menu.addAction(text);
        action->setObjectName(QString::number(id));
        action->setEnabled(enabled && mayRun);
        // The gate is asked again in RunCommand, since it may have changed while the menu was
        // open.
        connect(action, &QAction::triggered, this, [this, id, row] { RunCommand(id, row); });
        return action;
    };
    menu.addSeparator();
    add(watchvarcmd::kAdd, "&Add");
    add(watchvarcmd::kRemoveAll, "Remove A&ll");
    add(watchvarcmd::kSymbolList, "&Symbol List");
    add(watchvarcmd::kEditValue, "Edit &value", state.editValueEnabled);
    QAction* hex = add(watchvarcmd::kHexadecimal, "He&xadecimal");
    hex->setCheckable(true);
    // The check mark is taken from the model each time the menu is built; choosing the entry
    // toggles the model, not a state kept by the action.
    hex->setChecked(state.hexChecked);
    menu.addSeparator();
    add(watchvarcmd::kEditCode, "Edit &code", state.editCodeEnabled);
    add(watchvarcmd::kRemove, "&Remove", state.removeEnabled);
    menu.exec(globalPos);
}

// The single entry point for menu and keyboard commands. The row may be empty, and each command
// that needs one tests for it.
void WatchVariablesDock::RunCommand(unsigned id, std::optional<size_t> row) {
    // A menu entry, Insert or Delete inside another command's wait does nothing.
    if (!WindowCommandMayRun(this)) return;
    switch (id) {
        case watchvarcmd::kAdd: {
            const size_t added = model_.Add();
            // The list must be rebuilt before the new item can be fetched by its index.
            Reload();
            QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(added));
            // Clears the placeholder so that typing starts in an empty cell. It runs before
            // adding_ is set, so the resulting itemChanged is ignored.
            item->setText(kSymbolColumn, QString());
            adding_ = added;
            // Changing the flags also emits itemChanged, and adding_ is already set; without the
            // guard the empty cell would be taken as the typed name and end the Add at once.
            reloading_ = true;
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            reloading_ = false;
            list_->setCurrentItem(item);
            list_->editItem(item, kSymbolColumn);
            break;
        }
        case watchvarcmd::kRemove:
            if (row) model_.Remove(*row);
            Reload();
            break;
        case watchvarcmd::kRemoveAll:
            model_.RemoveAll();
            Reload();
            break;
        case watchvarcmd::kSymbolList: {
            // The dialog offers the program's symbols beside the names now watched. Cancelling
            // leaves the list as it was.
            WatchAddDialog dialog(services_.SymbolNames(), model_.GetSymbolNames(), this);
            if (auto result = runAddDialog_(dialog)) SetSymbolNames(*result);
            break;
        }
        case watchvarcmd::kEditValue: {
            // At most one edit dialog is open: choosing the command again closes it instead of
            // opening a second.
            if (edit_) {
                edit_->close();
                break;
            }
            std::string symbol, value;
            bool editable = false;
            // Without a valid row the dialog still opens, with an empty symbol and the value field
            // disabled; a symbol can then be chosen there. The texts are copied, so they do not
            // depend on the row staying in place.
            if (row && *row < model_.Rows().size()) {
                const WatchVariableRow& r = model_.Rows()[*row];
                symbol = r.symbol;
                value = r.texts.value;
                editable = WatchVariableList::IsEditable(r.texts);
            }
            // The dialog offers the watched names rather than all the program's symbols, and
            // starts in the list's current radix. Its messages go through the window services.
            edit_ = new WatchEditDialog(model_, model_.GetSymbolNames(), symbol, value, editable, !model_.IsHex(),
                                        [this](const std::string& text) { services_.ShowMessage(text); }, this);
            // Writes refresh the windows; the list shows what the target holds afterwards.
            connect(edit_, &QDialog::finished, this, [this] { Reload(); });
            // show returns at once, so the list is refreshed from the finished signal. That comes
            // after Cancel too, when Apply may already have written a value.
            edit_->show();
            break;
        }
        case watchvarcmd::kHexadecimal:
            model_.ToggleHex();
            Reload();
            break;
        case watchvarcmd::kEditCode:
            if (row) model_.EditCode(*row);
            break;
        default: break;
    }
}

}  // namespace nwb::qt
