/*
 * Shows the parameters of a text search over files, lets the user edit them and passes them to a
 * state object for checking. The constructor fills the widgets from state_, then connects them so
 * that each change of a text recomputes whether Find is enabled. Controls gathers the widgets into
 * one FindParameters value, used both for that test and for the final check in accept. The state,
 * the message service and the dialogs are references and must outlive this object.
 */
#include "ide/shell/qt/find_in_files_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ide/shell/shell_dialogs.h"

namespace nwb::qt {

NrFindInFileDlg::NrFindInFileDlg(NrFindInFileDlgState& state, UiServices& ui, ShellDialogs& dialogs, QWidget* parent)
    : QDialog(parent), state_(state), ui_(ui), dialogs_(dialogs) {
    setObjectName("191");
    setWindowTitle("Find In Files");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Builds both editable lists alike. NoInsert keeps Enter from adding the typed text as an
    // entry, so the lists hold just what is put in below.
    auto combo = [this](const char* id) {
        auto* c = new QComboBox(this);
        c->setObjectName(id);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->lineEdit()->setMaxLength(kFindTextLimit);
        c->setMinimumWidth(300);
        return c;
    };
    auto* whatLabel = new QLabel("Fi&nd what:", this);
    what_ = combo("1127");
    what_->lineEdit()->setAccessibleName("Find what");
    whatLabel->setBuddy(what_);
    auto* typesLabel = new QLabel("In files/file &types:", this);
    types_ = combo("1126");
    types_->lineEdit()->setAccessibleName("In files/file types");
    typesLabel->setBuddy(types_);
    auto* folderLabel = new QLabel("In f&older:", this);
    folder_ = new QLineEdit(this);
    folder_->setObjectName("1131");
    folder_->setMaxLength(kFindTextLimit);
    folderLabel->setBuddy(folder_);
    auto* browse = new QToolButton(this);
    browse->setObjectName("1131.browse");
    browse->setText("...");
    browse->setToolTip("Browse for the folder");
    browse->setAccessibleName("Browse for the folder");
    browse->setFocusPolicy(Qt::StrongFocus);
    whole_ = new QCheckBox("Match &whole word only", this);
    whole_->setObjectName("1128");
    case_ = new QCheckBox("Match &case", this);
    case_->setObjectName("1129");
    subfolders_ = new QCheckBox("Look in &subfolders", this);
    subfolders_->setObjectName("1130");
    find_ = new QPushButton("&Find", this);
    find_->setObjectName("1");
    find_->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("2");

    auto* grid = new QGridLayout;
    grid->addWidget(whatLabel, 0, 0);
    grid->addWidget(what_, 0, 1, 1, 2);
    grid->addWidget(typesLabel, 1, 0);
    grid->addWidget(types_, 1, 1, 1, 2);
    grid->addWidget(folderLabel, 2, 0);
    grid->addWidget(folder_, 2, 1);
    grid->addWidget(browse, 2, 2);
    auto* checks = new QVBoxLayout;
    checks->addWidget(whole_);
    checks->addWidget(case_);
    checks->addWidget(subfolders_);
    grid->addLayout(checks, 3, 1, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(find_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    // Initialisation: the history newest first, the dialog's values.
    const FindParameters& v = state_.values;
    // v refers to the state's own values and is read after this call, so the widgets show whatever
    // InitDialog leaves there.
    const auto list = state_.InitDialog();
    for (const std::string& item : list.items) what_->addItem(QString::fromStdString(item));
    // The list's select-string rule: the selected entry's text stands in the edit.
    what_->setCurrentIndex(list.selected);
    for (const char* choice : kFindTypeChoices) types_->addItem(choice);
    // Adding the first item to an empty list selects it. The selection is dropped so that the edit
    // can take the stored file types, which need not be among the choices.
    types_->setCurrentIndex(-1);
    types_->setEditText(QString::fromStdString(v.fileTypes));
    folder_->setText(QString::fromStdString(v.folder));
    // The options are integers in FindParameters; a value other than 0 checks the box, and
    // Controls gives back 1 or 0.
    whole_->setChecked(v.wholeWord != 0);
    case_->setChecked(v.matchCase != 0);
    subfolders_->setChecked(v.subfolders != 0);
    // The signals are not connected yet, so the button's first state is set here.
    UpdateFind();

    connect(what_, &QComboBox::editTextChanged, this, [this] { UpdateFind(); });
    connect(types_, &QComboBox::editTextChanged, this, [this] { UpdateFind(); });
    // activated comes only from a choice the user makes in the list. It tells FindEnabled which
    // list that was, while plain edits pass None.
    connect(what_, &QComboBox::activated, this, [this] { UpdateFind(FindCombo::FindWhat); });
    connect(types_, &QComboBox::activated, this, [this] { UpdateFind(FindCombo::FileTypes); });
    connect(folder_, &QLineEdit::textChanged, this, [this] { UpdateFind(); });
    connect(browse, &QToolButton::clicked, this, [this] { Browse(); });
    // The call is virtual and lands in the override below, so Find is checked before the dialog
    // closes.
    connect(find_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    what_->setFocus();
    // With the proposed text selected, typing replaces it at once.
    what_->lineEdit()->selectAll();
}

// Takes a snapshot of the widgets and leaves state_ alone; the values reach the state through
// OnOK.
FindParameters NrFindInFileDlg::Controls() const {
    FindParameters p;
    p.matchCase = case_->isChecked() ? 1 : 0;
    p.wholeWord = whole_->isChecked() ? 1 : 0;
    p.subfolders = subfolders_->isChecked() ? 1 : 0;
    p.fileTypes = types_->currentText().toStdString();
    p.folder = folder_->text().toStdString();
    p.findWhat = what_->currentText().toStdString();
    return p;
}

// Judges the text now in the widgets, not the stored values, so it can run after any change.
void NrFindInFileDlg::UpdateFind(FindCombo selectionChanged) {
    const FindParameters p = Controls();
    find_->setEnabled(NrFindInFileDlgState::FindEnabled(p.findWhat, p.folder, p.fileTypes, selectionChanged));
}

void NrFindInFileDlg::Browse() {
    FolderRequest request;
    request.initialFolder = folder_->text().toStdString();
    // Cancel leaves the field as it was. A chosen folder raises textChanged, which updates the
    // Find button without a further call.
    if (auto chosen = dialogs_.BrowseFolder(request)) folder_->setText(QString::fromStdString(*chosen));
}

// OnOK receives the current input together with the function that tests whether a folder exists.
// If it returns a message, that is shown and the dialog stays open with the input unchanged;
// without one the dialog closes as accepted.
void NrFindInFileDlg::accept() {
    if (auto message = state_.OnOK(Controls(), IsExistingFolder)) {
        ui_.MessageBox(*message, MsgIcon::None, MsgButtons::Ok);
        return;
    }
    QDialog::accept();
}

}  // namespace nwb::qt
