/*
 * Shows two editable lists, device drivers (name and handler) and libraries, and keeps their
 * contents in the tree widgets' rows alone. SetData fills the rows before use, the On... handlers
 * change them, and GetData reads them back in row order. The driver buttons and the context menu's
 * commands lead to the same handlers, so both routes share one set of checks. Handlers that change
 * rows end in UpdateButtons, because a change of rows alone need not raise the selection signal
 * that also calls it.
 */
#include "kernelgen/qt/drivers_page.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "kernelgen/page_rules.h"
#include "kernelgen/qt/driver_dialog.h"
#include "kernelgen/qt/page_frame.h"

namespace kernelgen::qt {
namespace {

// SetUpPage picks from each pair by mode: a wizard page is named 8002, a sheet page 5107, and only
// the wizard shows the introduction.
constexpr PageTemplate kTemplate{
    8002, 5107, "KIVO Wizard - Device Drivers", "Device Drivers",
    "        If you wish to use any device drivers in your application please enter the name and the handler of all "
    "such drivers. You can also include any additional libraries you wish to use."};

// The page's controls and the context menu's commands.
enum : int {
    // These numbers become object names in decimal text, so the drivers list is found as "5009".
    // The menu commands use the same scheme, and MenuAction depends on it.
    kDriverList = 5009,
    kAddButton = 5013,
    kEditButton = 5019,
    kDeleteButton = 5014,
    kDeleteAllButton = 5015,
    kLibraryList = 5024,
    kAddLibraryButton = 5021,
    kDeleteLibraryButton = 5022,
    kDeleteAllLibrariesButton = 5023,
    kMenuId = 5102,
    kMenuAdd = 40001,
    kMenuDelete = 40002,
    kMenuEdit = 40003,
    kMenuDeleteAll = 40004,
};

struct MenuRow {
    int id;
    const char* text;
};
// The order here is the order on screen. The constructor puts its separator in front of kMenuEdit,
// wherever that entry stands.
constexpr std::array<MenuRow, 4> kMenu{
    {{kMenuAdd, "&Add"}, {kMenuDelete, "&Delete"}, {kMenuDeleteAll, "De&lete All"}, {kMenuEdit, "&Edit"}}};

// The id becomes the object name, and the accessible name is the text without its mnemonic mark
// and outer spaces: "Dele&te " is announced as "Delete". The parent owns the button.
QPushButton* MakeButton(QWidget* parent, int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::number(id));
    b->setAccessibleName(Plain(text));
    return b;
}

// Compares object names, so the actions must have been named first, as the NrDriverListCtrl
// constructor does. An id that is not in the menu gives null, and the callers here use the result
// unchecked: pass only ids listed in kMenu.
QAction* MenuAction(QMenu* menu, int id) {
    for (QAction* a : menu->actions())
        if (a->objectName() == QString::number(id)) return a;
    return nullptr;
}

// The rows a list shows, from the last to the first selected.
std::vector<int> SelectedRowsDescending(QTreeWidget* list) {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : list->selectedItems()) rows.push_back(list->indexOfTopLevelItem(item));
    // Sorting through reverse iterators leaves the largest row first. The delete handlers need
    // this: with rows 1 and 3 selected, taking 3 first leaves row 1 where it was, while taking 1
    // first would move the other to row 2.
    std::sort(rows.rbegin(), rows.rend());
    return rows;
}

}  // namespace

// Builds the menu once and names each action by its id. The actions are connected by the page,
// which reaches them through Menu(); the list itself does nothing when one is triggered.
NrDriverListCtrl::NrDriverListCtrl(QWidget* parent) : QTreeWidget(parent) {
    menu_ = new QMenu(tr("&Device Drivers"), this);
    menu_->setObjectName(QString::number(kMenuId));
    menu_->setAccessibleName(tr("Device Drivers"));
    for (size_t i = 0; i < kMenu.size(); ++i) {
        if (kMenu[i].id == kMenuEdit) menu_->addSeparator();
        QAction* a = menu_->addAction(QString::fromUtf8(kMenu[i].text));
        a->setObjectName(QString::number(kMenu[i].id));
    }
}

// Edit needs exactly one selected row, Delete at least one, and Delete All any row at all.
// NrDeviceDriversPage::UpdateButtons applies the same conditions to the buttons, so change the two
// together.
void NrDriverListCtrl::UpdateMenu() {
    const auto selected = selectedItems().size();
    MenuAction(menu_, kMenuEdit)->setEnabled(selected == 1);
    MenuAction(menu_, kMenuDelete)->setEnabled(selected > 0);
    MenuAction(menu_, kMenuDeleteAll)->setEnabled(topLevelItemCount() > 0);
    MenuAction(menu_, kMenuAdd)->setEnabled(true);
}

void NrDriverListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is brought up to date only here, just before it opens, so changes to the list need
    // not touch it.
    UpdateMenu();
    menu_->exec(event->globalPos());
}

// Creates the controls in order, then connects them, then sets the buttons' first state. The
// wizard flag changes only the header and the two label texts; the controls and their ids are the
// same in both modes.
NrDeviceDriversPage::NrDeviceDriversPage(bool wizard, QWidget* parent) : PropertyPage(parent) {
    QVBoxLayout* layout = SetUpPage(this, kTemplate, wizard);
    auto* grid = new QGridLayout;
    layout->addLayout(grid, 1);

    drivers_ = new NrDriverListCtrl(this);
    drivers_->setObjectName(QString::number(kDriverList));
    drivers_->setColumnCount(2);
    drivers_->setHeaderLabels({tr("Device Name"), tr("Device Handler")});
    drivers_->setRootIsDecorated(false);
    // Several rows can be selected at once, which is why Edit has to test for exactly one while
    // Delete accepts more.
    drivers_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    drivers_->header()->setSectionResizeMode(QHeaderView::Stretch);
    auto* driversLabel =
        new QLabel(wizard ? tr("&What device drivers would you like to add?") : tr("De&vice Drivers:"), this);
    // With a buddy set, the label's mnemonic key moves the focus to the list.
    driversLabel->setBuddy(drivers_);
    drivers_->setAccessibleName(tr("Device Drivers"));
    add_ = MakeButton(this, kAddButton, "&Add...");
    edit_ = MakeButton(this, kEditButton, "&Edit...");
    delete_ = MakeButton(this, kDeleteButton, "&Delete");
    deleteAll_ = MakeButton(this, kDeleteAllButton, "De&lete All");
    auto* driverButtons = new QVBoxLayout;
    for (QPushButton* b : {add_, edit_, delete_, deleteAll_}) driverButtons->addWidget(b);
    driverButtons->addStretch(1);
    grid->addWidget(driversLabel, 0, 0, 1, 2);
    grid->addWidget(drivers_, 1, 0);
    grid->addLayout(driverButtons, 1, 1);

    libraries_ = new QTreeWidget(this);
    libraries_->setObjectName(QString::number(kLibraryList));
    libraries_->setHeaderHidden(true);
    libraries_->setColumnCount(1);
    libraries_->setRootIsDecorated(false);
    libraries_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    libraries_->setAccessibleName(tr("Libraries"));
    auto* librariesLabel = new QLabel(wizard ? tr("What libraries would you like to &use?") : tr("L&ibraries:"), this);
    librariesLabel->setBuddy(libraries_);
    addLibrary_ = MakeButton(this, kAddLibraryButton, "Add...");
    deleteLibrary_ = MakeButton(this, kDeleteLibraryButton, "Dele&te ");
    deleteAllLibraries_ = MakeButton(this, kDeleteAllLibrariesButton, "Delete All");
    auto* libraryButtons = new QVBoxLayout;
    for (QPushButton* b : {addLibrary_, deleteLibrary_, deleteAllLibraries_}) libraryButtons->addWidget(b);
    libraryButtons->addStretch(1);
    grid->addWidget(librariesLabel, 2, 0, 1, 2);
    grid->addWidget(libraries_, 3, 0);
    grid->addLayout(libraryButtons, 3, 1);

    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(deleteAll_, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
    connect(addLibrary_, &QPushButton::clicked, this, [this] { OnAddLibrary(); });
    connect(deleteLibrary_, &QPushButton::clicked, this, [this] { OnDeleteLibrary(); });
    connect(deleteAllLibraries_, &QPushButton::clicked, this, [this] { OnDeleteAllLibraries(); });
    // The menu's actions exist since the list was constructed, so these lookups find them. Each
    // calls the handler its button calls.
    connect(MenuAction(drivers_->Menu(), kMenuAdd), &QAction::triggered, this, [this] { OnAdd(); });
    connect(MenuAction(drivers_->Menu(), kMenuEdit), &QAction::triggered, this, [this] { OnEdit(); });
    connect(MenuAction(drivers_->Menu(), kMenuDelete), &QAction::triggered, this, [this] { OnDelete(); });
    connect(MenuAction(drivers_->Menu(), kMenuDeleteAll), &QAction::triggered, this, [this] { OnDeleteAll(); });
    // Either list's selection refreshes all the buttons, since UpdateButtons reads both lists.
    connect(drivers_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(libraries_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // No selection signal has been raised yet, so this call is what disables Edit, Delete and
    // Delete All on the empty lists.
    UpdateButtons();
}

// Works out each state afresh from the lists, so it can be called at any time once all the
// controls exist. The Add buttons are never disabled here.
void NrDeviceDriversPage::UpdateButtons() {
    const auto selected = drivers_->selectedItems().size();
    edit_->setEnabled(selected == 1);
    delete_->setEnabled(selected > 0);
    deleteAll_->setEnabled(drivers_->topLevelItemCount() > 0);
    deleteLibrary_->setEnabled(!libraries_->selectedItems().isEmpty());
    deleteAllLibraries_->setEnabled(libraries_->topLevelItemCount() > 0);
}

// Estimates the width as the longest text's character count times the font's average character
// width, but no less than the visible width. With 40 characters at 7 pixels the column is 280 wide
// in a 200 pixel view and 300 in a 300 pixel view. An empty list gets the visible width.
void NrDeviceDriversPage::FitLibraryColumn() {
    int longest = 0;
    for (int i = 0; i < libraries_->topLevelItemCount(); ++i)
        longest = std::max(longest, static_cast<int>(libraries_->topLevelItem(i)->text(0).size()));
    libraries_->setColumnWidth(
        0, std::max(longest * libraries_->fontMetrics().averageCharWidth(), libraries_->viewport()->width()));
}

void NrDeviceDriversPage::AddLibraryRows(const std::vector<std::string>& libraries) {
    for (const std::string& l : libraries)
        libraries_->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(l)}));
}

// Replaces the driver rows. Names and handlers are parallel arrays: handlers is read at every
// index of names, so it must be at least as long.
void NrDeviceDriversPage::SetData(const std::vector<std::string>& libraries, const DriverList& d) {
    drivers_->clear();
    for (size_t i = 0; i < d.names.size(); ++i)
        drivers_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::fromStdString(d.names[i]), QString::fromStdString(d.handlers[i])}));
    AddLibraryRows(libraries);
    FitLibraryColumn();
    UpdateButtons();
}

void NrDeviceDriversPage::GetData(std::vector<std::string>& libraries, DriverList& d) const {
    // Both outputs are emptied before they are filled, so nothing the caller had in them remains.
    // Names and handlers are pushed in pairs and come out equally long.
    d = {};
    for (int i = 0; i < drivers_->topLevelItemCount(); ++i) {
        d.names.push_back(drivers_->topLevelItem(i)->text(0).toStdString());
        d.handlers.push_back(drivers_->topLevelItem(i)->text(1).toStdString());
    }
    libraries.clear();
    for (int i = 0; i < libraries_->topLevelItemCount(); ++i)
        libraries.push_back(libraries_->topLevelItem(i)->text(0).toStdString());
}

size_t NrDeviceDriversPage::GetDriverCount() const { return static_cast<size_t>(drivers_->topLevelItemCount()); }

// Rebuilt from the rows on each call, so a check made with it sees the list as it stands at that
// moment.
std::vector<std::string> NrDeviceDriversPage::Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < drivers_->topLevelItemCount(); ++i)
        names.push_back(drivers_->topLevelItem(i)->text(0).toStdString());
    return names;
}

// Cancelling or a refused entry leaves the list unchanged. After a refusal the handler ends,
// unlike OnEdit, which opens the dialog again.
void NrDeviceDriversPage::OnAdd() {
    NrDeviceDriverDlg dialog({}, {}, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string name = dialog.Name().toStdString(), handler = dialog.Handler().toStdString();
    // The position passed is the row count, the place the new row would take: with three drivers
    // listed it is 3, one past the last row. A returned message means the entry was refused.
    if (const auto message = ValidateDriverEntry(Names(), GetDriverCount(), name, handler)) {
        Box(this, *message, platform::ui::BoxIcon::None);
        return;
    }
    drivers_->addTopLevelItem(new QTreeWidgetItem(QStringList{dialog.Name(), dialog.Handler()}));
    // A new row does not alter the selection, so no signal would enable Delete All after the first
    // driver is added.
    UpdateButtons();
}

// Changes the selected row in place, so its position and the selection stay as they were and the
// buttons need no refresh.
void NrDeviceDriversPage::OnEdit() {
    const auto selected = drivers_->selectedItems();
    // Edit acts on one row only; with none or several selected nothing happens.
    if (selected.size() != 1) return;
    QTreeWidgetItem* item = selected.front();
    // The checked position is the edited row itself, because Names() still contains that row's
    // present name.
    const auto row = static_cast<size_t>(drivers_->indexOfTopLevelItem(item));
    // Repeats until an entry is accepted or the dialog is cancelled. Each round builds a new
    // dialog from the row's stored texts, which change only after the check has passed.
    while (true) {
        NrDeviceDriverDlg dialog(item->text(0), item->text(1), this);
        if (dialog.exec() != QDialog::Accepted) return;
        if (const auto message =
                ValidateDriverEntry(Names(), row, dialog.Name().toStdString(), dialog.Handler().toStdString())) {
            Box(this, *message, platform::ui::BoxIcon::None);
            continue;
        }
        item->setText(0, dialog.Name());
        item->setText(1, dialog.Handler());
        return;
    }
}

// Removes the selected rows without asking. takeTopLevelItem hands the item over to the caller, so
// it must be deleted here.
void NrDeviceDriversPage::OnDelete() {
    for (int row : SelectedRowsDescending(drivers_)) delete drivers_->takeTopLevelItem(row);
    UpdateButtons();
}

void NrDeviceDriversPage::OnDeleteAll() {
    // An empty list returns before the question, so the user is not asked about nothing.
    if (drivers_->topLevelItemCount() == 0) return;
    if (Box(this, kDeleteAllDrivers, platform::ui::BoxIcon::Question, platform::ui::BoxButtons::YesNo) !=
        platform::ui::BoxAnswer::Yes)
        return;
    // clear() deletes the items itself, unlike takeTopLevelItem.
    drivers_->clear();
    UpdateButtons();
}

// Runs the merge on a copy of the listed texts, then brings the widget into line by inserting only
// what was added.
void NrDeviceDriversPage::OnAddLibrary() {
    QFileDialog dialog(this, tr("Browse for Libraries"), {}, tr("Library Files (*.lib)"));
    dialog.setObjectName("BrowseLibraries");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDefaultSuffix("lib");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<std::string> chosen, listed;
    for (const QString& f : dialog.selectedFiles()) chosen.push_back(f.toStdString());
    for (int i = 0; i < libraries_->topLevelItemCount(); ++i)
        listed.push_back(libraries_->topLevelItem(i)->text(0).toStdString());
    std::optional<std::string> message;
    // The growth of listed is the number of new entries, and they stand at its front. Going from 2
    // to 5 entries, the loop below takes indexes 2, 1 and 0 and inserts each at row 0, so the rows
    // end in the order 0, 1, 2 above the old ones.
    const size_t before = listed.size();
    const bool all = AddLibraries(listed, chosen, message);
    // The new ones went on top: insert them there, in that order.
    for (size_t i = listed.size() - before; i-- > 0;)
        libraries_->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QString::fromStdString(listed[i])}));
    // What could be added is already in the list by now; the message concerns the rest. It is read
    // unchecked, so AddLibraries must set it whenever it returns false.
    if (!all) {
        Box(this, *message, platform::ui::BoxIcon::None);
        UpdateButtons();
        return;
    }
    FitLibraryColumn();
    UpdateButtons();
}

void NrDeviceDriversPage::OnDeleteLibrary() {
    for (int row : SelectedRowsDescending(libraries_)) delete libraries_->takeTopLevelItem(row);
    // The removed row may have been the longest, so the column is measured again.
    FitLibraryColumn();
    UpdateButtons();
}

// Any answer but Yes keeps the rows.
void NrDeviceDriversPage::OnDeleteAllLibraries() {
    if (Box(this, kDeleteAllLibraries, platform::ui::BoxIcon::Question, platform::ui::BoxButtons::YesNo) !=
        platform::ui::BoxAnswer::Yes)
        return;
    libraries_->clear();
    UpdateButtons();
}

}  // namespace kernelgen::qt
