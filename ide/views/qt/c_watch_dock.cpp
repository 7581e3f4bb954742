/*
 * Shows watch expressions in tabs, each a tree that is only a picture of its list model. Commands,
 * keys, double clicks and drops change the model, then Reload builds every item anew, and items
 * find their rows through a pointer stored in them. Edits run from StartEdit through the view's
 * editor to OnItemChanged or OnEditorClosed, which put the model change off to the event loop.
 * Actions that may reach the target first ask WindowCommandMayRun. The reloading_ flag keeps the
 * code's own changes to items and widths from being taken for the user's.
 */
#include "ide/views/qt/c_watch_dock.h"

#include <QAbstractItemDelegate>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTimer>

#include "ide/res/commands.h"
#include "ide/views/qt/window_command_gate_qt.h"

namespace nwb::qt {
namespace {

// Object names count up from here by tab index: the list at index 3 is named "203".
constexpr int kFirstListId = 200;
constexpr int kNameColumn = 0, kValueColumn = 1, kAddressColumn = 2;
// Holds the address of the item's WatchRow as an integer, set on the name column only.
constexpr int kRowRole = Qt::UserRole;
const QColor kChanged(255, 0, 0);

}  // namespace

// ---- one list ----

WatchTreeWidget::WatchTreeWidget(CSymbolWatchDock& dock, CWatchList& model, WatchWindowServices& services, int index,
                                 QWidget* parent)
    : KeyFocusTree(parent), dock_(dock), model_(model), services_(services) {
    setObjectName(QString::number(kFirstListId + index));
    setColumnCount(3);
    setHeaderLabels({"Name", "Value", "Address"});
    header()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With no triggers of the view's own, a cell opens for editing only through StartEdit, after
    // the model's checks.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    ApplyWidths();
    // This signal also comes for texts, colours and flags set by code, so OnItemChanged has to
    // sort out the real commits.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) { OnItemChanged(item, column); });
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { OnEditorClosed(); });
    connect(header(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
        // Only a width changed in the focused list is stored. The address column is left out
        // because it has no stored width of its own, and ApplyWidths is kept from storing what it
        // has just read.
        if (!reloading_ && section <= kValueColumn && hasFocus()) StoreWidths();
    });
}

// The pointer is borrowed from the model and is valid only as long as the row lives, so reload
// after any change that removes rows.
WatchRow* WatchTreeWidget::RowOf(const QTreeWidgetItem* item) const {
    return item ? reinterpret_cast<WatchRow*>(item->data(kNameColumn, kRowRole).value<quintptr>()) : nullptr;
}

// Compares addresses and never reads through the pointer, so a row that is already gone may be
// looked up. Null or an unknown row gives null.
QTreeWidgetItem* WatchTreeWidget::ItemOf(const WatchRow* row) const {
    for (QTreeWidgetItemIterator it(const_cast<WatchTreeWidget*>(this)); *it; ++it)
        if (RowOf(*it) == row) return *it;
    return nullptr;
}

// Fills one item and recurses for the children. The item is already in the tree, so each setting
// here can emit itemChanged; call it only under reloading_.
void WatchTreeWidget::Fill(QTreeWidgetItem* item, const WatchRow& row) {
    item->setText(kNameColumn, QString::fromStdString(row.name));
    item->setText(kValueColumn, QString::fromStdString(row.value));
    // A value wider than the shared column is read whole from its tip.
    item->setToolTip(kValueColumn, QString::fromStdString(row.value));
    item->setText(kAddressColumn, QString::fromStdString(row.address));
    item->setData(kNameColumn, kRowRole, QVariant::fromValue(reinterpret_cast<quintptr>(&row)));
    // An empty QVariant takes the colour off again, so the cell falls back to the palette's text
    // colour.
    for (int c : {kValueColumn, kAddressColumn}) {
        if (row.changed)
            item->setForeground(c, kChanged);
        else
            item->setData(c, Qt::ForegroundRole, QVariant());
    }
    // A changed value says so in words too.
    item->setData(kValueColumn, Qt::AccessibleDescriptionRole, row.changed ? QVariant("changed") : QVariant());
    for (const auto& child : row.children) Fill(new QTreeWidgetItem(item), *child);
}

void WatchTreeWidget::Reload() {
    reloading_ = true;
    // Read before clear() deletes the items. If the row was removed meanwhile, ItemOf finds
    // nothing and no item is made current.
    const WatchRow* current = RowOf(currentItem());
    clear();
    for (const auto& row : model_.Rows()) Fill(new QTreeWidgetItem(this), *row);
    expandAll();
    if (QTreeWidgetItem* item = ItemOf(current)) setCurrentItem(item);
    reloading_ = false;
}

// Opens the editor on a cell. Callers check first that the model allows the edit; a row without an
// item is ignored.
void WatchTreeWidget::StartEdit(WatchRow* row, int column) {
    QTreeWidgetItem* item = ItemOf(row);
    if (!item) return;
    editing_ = row;
    editColumn_ = column;
    // Changing the flags emits itemChanged as well. As editing_ is already set, it could pass for
    // a committed name without this guard.
    reloading_ = true;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    reloading_ = false;
    setCurrentItem(item, column);
    editItem(item, column);
}

void WatchTreeWidget::OnItemChanged(QTreeWidgetItem* item, int column) {
    // Only the cell opened by StartEdit counts; changes from Reload or to other cells are dropped.
    if (reloading_ || !editing_ || RowOf(item) != editing_ || column != editColumn_) return;
    // Cleared here because the editor closes after the commit: OnEditorClosed then finds null and
    // does not treat the edit as cancelled.
    WatchRow* row = std::exchange(editing_, nullptr);
    const std::string text = item->text(column).toStdString();
    // The model changes once the edit has ended, not inside the view's commit.
    QTimer::singleShot(0, this, [this, row, column, text] {
        // An edit ended inside another command's wait is dropped: the name is evaluated and the
        // value written on the target, which the wait holds.
        if (!WindowCommandMayRun(this)) {
            // A row just added has no name yet, so dropping its edit must also end it in the
            // model; a named row keeps its old name.
            if (column == kNameColumn && row->name.empty()) model_.EndNameEdit(row, std::nullopt);
            Reload();
            return;
        }
        if (column == kNameColumn)
            model_.EndNameEdit(row, text);
        else
            model_.EndValueEdit(row, text);
        Reload();
    });
}

// Acts only when no commit came first, that is, when editing_ is still set.
void WatchTreeWidget::OnEditorClosed() {
    WatchRow* row = std::exchange(editing_, nullptr);
    if (!row || editColumn_ != kNameColumn) {
        // An unchanged or cancelled value keeps the row as it was.
        if (row) QTimer::singleShot(0, this, [this] { Reload(); });
        return;
    }
    // A name edit ended without a new text: an empty row goes again.
    QTimer::singleShot(0, this, [this, row] {
        if (row->name.empty()) model_.EndNameEdit(row, std::nullopt);
        Reload();
    });
}

void WatchTreeWidget::RunCommand(unsigned id) {
    // A menu entry or a key inside another command's wait does nothing.
    if (!WindowCommandMayRun(this)) return;
    // Null when no item is current, and passed to the model like that.
    WatchRow* row = RowOf(currentItem());
    switch (id) {
        case watchcmd::kAdd:
            if (const auto added = model_.Add()) {
                // The new row has no item until the reload, and StartEdit does nothing for a row
                // without one.
                Reload();
                StartEdit(model_.Row(*added), kNameColumn);
            }
            break;
        case watchcmd::kRemove:
            if (model_.Remove(row)) Reload();
            break;
        case watchcmd::kRemoveAll:
            model_.RemoveAll();
            Reload();
            break;
        case watchcmd::kEditName:
            if (model_.CanEditName(row)) StartEdit(row, kNameColumn);
            break;
        case watchcmd::kEditValue:
            if (model_.CanEditValue(row)) StartEdit(row, kValueColumn);
            break;
        // The radix belongs to the dock, so the switch reaches the lists of all tabs.
        case watchcmd::kHexadecimal: dock_.SwitchRadix(); break;
        default: break;
    }
}

void WatchTreeWidget::contextMenuEvent(QContextMenuEvent* e) {
    // Inside another command's wait every entry is shown disabled; while the target runs (the list
    // offline) so are those that would read it.
    const bool mayRun = WindowCommandMayRun(this);
    const WatchRow* current = RowOf(currentItem());
    // Remove, Remove All and the radix switch depend on the wait alone, so they stay enabled while
    // the list is offline.
    const auto enabled = [&](unsigned id) {
        switch (id) {
            case watchcmd::kAdd: return mayRun && !model_.IsOffline();
            case watchcmd::kEditName: return mayRun && model_.CanEditName(current);
            case watchcmd::kEditValue: return mayRun && model_.CanEditValue(current);
            default: return mayRun;
        }
    };
    QMenu menu(this);
    const struct {
        unsigned id;
        const char* text;
    } items[] = {{watchcmd::kAdd, "&Add"},           {watchcmd::kRemove, "&Remove"},
                 {watchcmd::kRemoveAll, "Remove A&ll"}, {watchcmd::kEditName, "Edit &Name"},
                 {watchcmd::kEditValue, "Edit &Value"}, {watchcmd::kHexadecimal, "&Hexadecimal Display"}};
    for (const auto& item : items) {
        QAction* action = menu.addAction(item.text);
        action->setObjectName(QString::number(item.id));
        action->setEnabled(enabled(item.id));
        if (item.id == watchcmd::kHexadecimal) {
            action->setCheckable(true);
            action->setChecked(dock_.IsHex());
        }
        // RunCommand asks the gate again, since its answer may have changed while the menu was
        // open.
        connect(action, &QAction::triggered, this, [this, id = item.id] { RunCommand(id); });
    }
    menu.exec(e->globalPos());
}

void WatchTreeWidget::keyPressEvent(QKeyEvent* e) {
    // While a cell is being edited, Insert, Delete and F2 go to the base class instead of acting
    // on rows.
    if (state() != QAbstractItemView::EditingState) {
        if (e->key() == Qt::Key_Insert) {
            RunCommand(watchcmd::kAdd);
            return;
        }
        if (e->key() == Qt::Key_Delete) {
            RunCommand(watchcmd::kRemove);
            return;
        }
        if (e->key() == Qt::Key_F2) {
            // Any column but the value means the name: F2 on the address column (2) edits the
            // name.
            RunCommand(currentColumn() == kValueColumn ? watchcmd::kEditValue : watchcmd::kEditName);
            return;
        }
    }
    QTreeWidget::keyPressEvent(e);
}

void WatchTreeWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    // The base class is not called on any path, so a double click does not fold or unfold a row.
    if (model_.IsOffline() || !WindowCommandMayRun(this)) return;
    const QPoint at = e->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    if (!item) {
        RunCommand(watchcmd::kAdd);
        return;
    }
    const int column = columnAt(at.x());
    WatchRow* row = RowOf(item);
    if (column == kNameColumn && model_.CanEditName(row)) StartEdit(row, kNameColumn);
    if (column == kValueColumn && model_.CanEditValue(row)) StartEdit(row, kValueColumn);
}

void WatchTreeWidget::StoreWidths() {
    services_.SetWatchColumnWidth(0, columnWidth(kNameColumn));
    services_.SetWatchColumnWidth(1, columnWidth(kValueColumn));
}

// Two stored widths serve three columns: with 120 and 200 stored, the columns become 120, 200 and
// 200. Reading them on each focus-in picks up what another list stored when it lost the focus.
void WatchTreeWidget::ApplyWidths() {
    reloading_ = true;
    setColumnWidth(kNameColumn, services_.WatchColumnWidth(0));
    setColumnWidth(kValueColumn, services_.WatchColumnWidth(1));
    setColumnWidth(kAddressColumn, services_.WatchColumnWidth(1));
    reloading_ = false;
}

void WatchTreeWidget::focusInEvent(QFocusEvent* e) {
    ApplyWidths();
    QTreeWidget::focusInEvent(e);
}

void WatchTreeWidget::focusOutEvent(QFocusEvent* e) {
    StoreWidths();
    QTreeWidget::focusOutEvent(e);
}

void WatchTreeWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasText())
        e->acceptProposedAction();
    else
        e->ignore();
}

void WatchTreeWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasText())
        e->acceptProposedAction();
    else
        e->ignore();
}

void WatchTreeWidget::dropEvent(QDropEvent* e) {
    if (!e->mimeData()->hasText()) {
        e->ignore();
        return;
    }
    // The text goes to the dock's active tab, not directly to this list, and the drop is accepted
    // before any row exists.
    dock_.PostDrop(e->mimeData()->text().toStdString());
    e->acceptProposedAction();
}

// ---- the window ----

CSymbolWatchDock::CSymbolWatchDock(const SlotSpec& spec, WatchWindowServices& services, QWidget* parent)
    : DockBar(static_cast<unsigned>(spec.slot), spec.title, QSize(500, spec.height), parent),
      tabs_(new QTabWidget(this)) {
    setAccessibleName(spec.title);
    tabs_->setObjectName(QString::number(res::IDW_FIRST_PANE));
    tabs_->setAccessibleName(spec.title);
    for (int t = 0; t < kCWatchTabCount; ++t) {
        // The model is made first because the list keeps a reference to it.
        models_[static_cast<size_t>(t)] = std::make_unique<CWatchList>(services, display_);
        auto* list = new WatchTreeWidget(*this, *models_[static_cast<size_t>(t)], services, t, tabs_);
        const QString caption = QString("Watch%1").arg(t);
        list->setAccessibleName(caption);
        lists_[static_cast<size_t>(t)] = list;
        tabs_->addTab(list, caption);
    }
    setWidget(tabs_);
}

CSymbolWatchDock::~CSymbolWatchDock() {
    // The lists refer to their models: they go first.
    delete tabs_;
}

void CSymbolWatchDock::SetOffline(bool offline) {
    offline_ = offline;
    for (auto& model : models_) model->SetOffline(offline);
}

void CSymbolWatchDock::UpdateValues() {
    // Offline, the lists keep showing the last values read.
    if (offline_) return;
    for (int t = 0; t < kCWatchTabCount; ++t) {
        models_[static_cast<size_t>(t)]->UpdateValues();
        lists_[static_cast<size_t>(t)]->Reload();
    }
}

void CSymbolWatchDock::SetExpressions(const CWatchTabTexts& tabs) {
    for (int t = 0; t < kCWatchTabCount; ++t) {
        models_[static_cast<size_t>(t)]->AddExpressions(tabs[static_cast<size_t>(t)]);
        lists_[static_cast<size_t>(t)]->Reload();
    }
}

CWatchTabTexts CSymbolWatchDock::GetExpressions() const {
    CWatchTabTexts tabs;
    for (int t = 0; t < kCWatchTabCount; ++t) tabs[static_cast<size_t>(t)] = models_[static_cast<size_t>(t)]->GetExpressions();
    return tabs;
}

void CSymbolWatchDock::SwitchRadix() {
    display_.hex = !display_.hex;
    // Set before the update and cleared after it: the texts differ in the new radix though the
    // values do not.
    display_.noChangeTracking = true;
    UpdateValues();
    display_.noChangeTracking = false;
}

void CSymbolWatchDock::PostDrop(const std::string& text) {
    // Each drop is queued on its own, so two drops before the first is handled both arrive.
    QTimer::singleShot(0, this, [this, text] {
        // The tab is read when the timer fires, so a switch made in between decides where the text
        // lands.
        const int t = tabs_->currentIndex();
        WatchTreeWidget& list = *lists_[static_cast<size_t>(t)];
        const auto first = models_[static_cast<size_t>(t)]->AddDropped(text);
        list.Reload();
        // Looked up after the reload, because the dropped row has no item before it.
        if (first) list.setCurrentItem(list.ItemOf(models_[static_cast<size_t>(t)]->Row(*first)));
    });
}

}  // namespace nwb::qt
