/*
 * Connects the widgets of a page for editing file groups, and of the small dialog that names a new
 * group, to a state object that holds the data. User actions copy the patterns field into state_,
 * call the matching state method and then redraw everything through Show. Show raises showing_
 * while it fills the widgets, so that their change signals do not run the handlers again. Where
 * the state refuses an action it returns a message, which is shown here while the user stays at
 * the input.
 */
#include "ide/shell/qt/file_types_page.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/project/help.h"
#include "ide/res/strings.h"

namespace nwb::qt {

NrAddFileGrpDlg::NrAddFileGrpDlg(UiServices& ui, const std::string& name, QWidget* parent)
    : QDialog(parent), ui_(ui) {
    setObjectName("3938");
    setWindowTitle("Add File Group");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* label = new QLabel("&Name:", this);
    name_ = new QLineEdit(QString::fromStdString(name), this);
    name_->setObjectName("1377");
    // Caps typing at the length limit; the remaining checks on the name wait until accept.
    name_->setMaxLength(static_cast<int>(kMaxGroupNameLength));
    label->setBuddy(name_);
    auto* box = new QDialogButtonBox(this);
    ok_ = box->addButton("OK", QDialogButtonBox::AcceptRole);
    ok_->setObjectName("1");
    ok_->setDefault(true);
    box->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("2");
    QPushButton* help = box->addButton("Help", QDialogButtonBox::HelpRole);
    help->setObjectName("9");
    // accept is virtual, so this connection reaches the override below and its check of the name.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpNotFound(ui_); });
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) { ok_->setEnabled(!t.isEmpty()); });
    // The text was set before the connection existed, so the first state of OK has to be worked
    // out here: an empty name starts with OK disabled.
    ok_->setEnabled(!name_->text().isEmpty());
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(name_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(box);
    resize(360, sizeHint().height());
    name_->setFocus();
}

std::string NrAddFileGrpDlg::Name() const { return name_->text().toStdString(); }

// Closes only with a valid group name. Otherwise the message appears and the dialog stays open
// with the text as typed. Duplicates are not looked for here; OnAdd does that through the state.
void NrAddFileGrpDlg::accept() {
    if (!IsValidGroupName(Name())) {
        ui_.MessageBox(kInvalidGroupName, MsgIcon::None, MsgButtons::Ok);
        name_->setFocus();
        return;
    }
    QDialog::accept();
}

NrFileTypesPP::NrFileTypesPP(UiServices& ui, QWidget* parent) : PropertyPage(parent), ui_(ui) {
    setObjectName("3937");
    setAccessibleName("File Types");
    auto* folderLabel = new QLabel("File &Folder:", this);
    folder_ = new QComboBox(this);
    folder_->setObjectName("1374");
    // The position in this list is the folder number that OnFolderChanged receives and Show sets
    // from Folder(), so the order of the two items matters.
    folder_->addItem(QString::fromStdString(res::LoadString(res::IDS_WEB_FILES)));
    folder_->addItem(QString::fromStdString(res::LoadString(res::IDS_OTHER_FILES)));
    folderLabel->setBuddy(folder_);
    auto* groupsLabel = new QLabel("File &Groups:", this);
    groups_ = new QListWidget(this);
    groups_->setObjectName("1010");
    groups_->setAccessibleName("File Groups");
    groupsLabel->setBuddy(groups_);
    auto* patternsLabel = new QLabel("File &types included in file group:", this);
    patterns_ = new QLineEdit(this);
    patterns_->setObjectName("1003");
    patternsLabel->setBuddy(patterns_);
    auto* add = new QPushButton("A&dd", this);
    add->setObjectName("3");
    auto* remove = new QPushButton("D&elete", this);
    remove->setObjectName("1176");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(folderLabel, 0, 0);
    grid->addWidget(folder_, 0, 1);
    grid->addWidget(groupsLabel, 1, 0, 1, 2);
    grid->addWidget(groups_, 2, 0, 1, 2);
    grid->addLayout(buttons, 2, 2);
    grid->addWidget(patternsLabel, 3, 0, 1, 2);
    grid->addWidget(patterns_, 4, 0, 1, 3);

    connect(folder_, &QComboBox::currentIndexChanged, this, [this](int f) {
        // This signal also fires when Show sets the index; without the guard Show would call
        // itself through the handler.
        if (showing_) return;
        // The field still holds the text of the group being left, so it is handed over before the
        // state switches.
        state_.patterns = patterns_->text().toStdString();
        state_.OnFolderChanged(f);
        Show();
    });
    connect(groups_, &QListWidget::currentRowChanged, this, [this](int g) {
        // Clearing and refilling the list in Show changes the current row as well, and those
        // changes are not the user's.
        if (showing_) return;
        state_.patterns = patterns_->text().toStdString();
        state_.OnGroupChanged(g);
        Show();
    });
    // textEdited fires for the user's edits only, so setText in Show does not come back here.
    connect(patterns_, &QLineEdit::textEdited, this, [this](const QString& t) { state_.patterns = t.toStdString(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    state_.RefreshGroups();
    Show();
}

void NrFileTypesPP::SetGroups(const NrFileTypeGroups& groups) {
    state_.SetGroups(groups);
    state_.RefreshGroups();
    Show();
}

// Redraws all widgets from state_ and never writes to it. Text that has not been copied into
// state_.patterns before the call is overwritten.
void NrFileTypesPP::Show() {
    showing_ = true;
    folder_->setCurrentIndex(state_.Folder());
    groups_->clear();
    for (const FileTypeEntry& e : state_.Groups()) groups_->addItem(QString::fromStdString(e.name));
    // Must follow the refill, as clear() drops the current row.
    groups_->setCurrentRow(state_.Group());
    patterns_->setText(QString::fromStdString(state_.patterns));
    patterns_->setEnabled(state_.PatternsEnabled());
    showing_ = false;
}

void NrFileTypesPP::OnAdd() {
    state_.patterns = patterns_->text().toStdString();
    // The current group's patterns are stored before a new group is added, and they stay stored if
    // the user then cancels.
    state_.StorePatterns();
    std::string name;
    // Repeats until the name is accepted or the user cancels. If "Docs" is refused, the message
    // appears and a new dialog opens with "Docs" already filled in, because name lives outside the
    // loop.
    for (;;) {
        NrAddFileGrpDlg dlg(ui_, name, this);
        if (dlg.exec() != QDialog::Accepted) return;
        name = dlg.Name();
        auto duplicate = state_.AddGroup(name);
        if (!duplicate) break;
        ui_.MessageBox(*duplicate, MsgIcon::None, MsgButtons::Ok);
    }
    Show();
    patterns_->setFocus();
}

// Needs no copy of the field first, since textEdited has kept state_.patterns up to date.
void NrFileTypesPP::OnDelete() {
    state_.OnDelete();
    Show();
}

// Gives true when the state accepts the input. On failure it shows the message, redraws from the
// state, puts the focus in the patterns field and returns false.
bool NrFileTypesPP::OnKillActive() {
    state_.patterns = patterns_->text().toStdString();
    auto failure = state_.OnKillActive();
    if (!failure) return true;
    ui_.MessageBox(*failure, MsgIcon::None, MsgButtons::Ok);
    Show();
    patterns_->setFocus();
    return false;
}

}  // namespace nwb::qt
