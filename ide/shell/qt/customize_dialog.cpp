/*
 * Builds the dialog from two sources: the names and order come from res::DefaultToolbars(), while
 * the live toolbars and actions are looked up by id in the command binder. A tick on the first
 * page shows or hides its bar at once, which is why the dialog offers Close and no OK or Cancel.
 * On the second page the category box drives ShowButtons, which refills the button list for the
 * chosen toolbar.
 */
#include "ide/shell/qt/customize_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "platform/ui/command_binder.h"

namespace nwb::qt {
namespace {

// A command's name as a list shows it: the menu text without its mnemonic.
QString CommandName(unsigned id) {
    // An id without a command row is shown as its number, so the entry still appears in the list.
    const res::CommandRow* row = res::FindCommand(id);
    QString text = row ? QString::fromUtf8(row->text) : QString::number(id);
    text.remove('&');
    return text;
}

}  // namespace

CustomizeDialog::CustomizeDialog(platform::ui::CommandBinder& binder, QWidget* parent)
    : QDialog(parent), binder_(binder) {
    setObjectName("20538");
    setWindowTitle(QString::fromStdString(res::LoadString(res::IDS_CUSTOMIZE)));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* tabs = new QTabWidget(this);

    auto* toolbarPage = new QWidget;
    toolbarPage->setAccessibleName("Toolbars");
    auto* toolbarLabel = new QLabel("&Toolbars:", toolbarPage);
    toolbars_ = new QListWidget(toolbarPage);
    toolbars_->setObjectName("toolbars");
    toolbars_->setAccessibleName("Toolbars");
    toolbarLabel->setBuddy(toolbars_);
    for (const res::ToolbarDef& t : res::DefaultToolbars()) {
        auto* item = new QListWidgetItem(t.title, toolbars_);
        item->setData(Qt::UserRole, t.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        QToolBar* bar = binder_.Toolbar(t.id);
        // isVisibleTo asks whether the bar would show if its parent were shown, so a bar is not
        // taken for hidden just because the main window is. An id the binder has no toolbar for
        // starts unticked.
        item->setCheckState(bar && bar->isVisibleTo(bar->parentWidget()) ? Qt::Checked : Qt::Unchecked);
    }
    // Connected after the loop above, so that setting the first ticks does not already switch the
    // bars.
    connect(toolbars_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (QToolBar* bar = binder_.Toolbar(item->data(Qt::UserRole).toUInt()))
            bar->setVisible(item->checkState() == Qt::Checked);
    });
    auto* toolbarLayout = new QVBoxLayout(toolbarPage);
    toolbarLayout->addWidget(toolbarLabel);
    toolbarLayout->addWidget(toolbars_);
    tabs->addTab(toolbarPage, "Toolbars");

    auto* commandPage = new QWidget;
    commandPage->setAccessibleName("Commands");
    auto* categoryLabel = new QLabel("&Categories:", commandPage);
    categories_ = new QComboBox(commandPage);
    categories_->setObjectName("categories");
    categoryLabel->setBuddy(categories_);
    for (const res::ToolbarDef& t : res::DefaultToolbars()) categories_->addItem(t.title);
    auto* buttonsLabel = new QLabel("B&uttons:", commandPage);
    buttons_ = new QListWidget(commandPage);
    buttons_->setObjectName("buttons");
    buttons_->setAccessibleName("Buttons");
    buttonsLabel->setBuddy(buttons_);
    // Connected after the box is filled: the first addItem moves the index from -1 to 0 and would
    // otherwise fill the list early. The call of ShowButtons(0) below does that job once instead.
    connect(categories_, &QComboBox::currentIndexChanged, this, [this](int i) { ShowButtons(i); });
    auto* commandLayout = new QVBoxLayout(commandPage);
    commandLayout->addWidget(categoryLabel);
    commandLayout->addWidget(categories_);
    commandLayout->addWidget(buttonsLabel);
    commandLayout->addWidget(buttons_);
    tabs->addTab(commandPage, "Commands");
    ShowButtons(0);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    box->button(QDialogButtonBox::Close)->setObjectName("2");
    // Close has the reject role in a QDialogButtonBox, so its click arrives as rejected.
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(box);
    resize(420, 380);
}

// The index is a position in DefaultToolbars(), the same order the category box was filled in. The
// list is cleared before the range check, so -1 (no category) leaves it empty.
void CustomizeDialog::ShowButtons(int toolbar) {
    buttons_->clear();
    const auto bars = res::DefaultToolbars();
    if (toolbar < 0 || toolbar >= static_cast<int>(bars.size())) return;
    for (unsigned id : bars[static_cast<size_t>(toolbar)].buttons) {
        if (id == 0) continue;  // a separator
        auto* item = new QListWidgetItem(CommandName(id), buttons_);
        // A command the binder has no action for is still listed, just without an icon.
        if (QAction* a = binder_.Action(id)) item->setIcon(a->icon());
        item->setData(Qt::UserRole, id);
    }
}

}  // namespace nwb::qt
