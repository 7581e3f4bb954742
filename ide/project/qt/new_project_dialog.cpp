/*
 * Lets the user choose a project path, a project type, a chip and an emulator, and holds the
 * choices for the caller to read after OK. The lists form a chain: the master entry narrows the
 * chips and the chip decides the emulators, so a change at one level refills the levels below it.
 * The names, flags and start-up values kept as members are then derived from what the lists show.
 * The setters must be called before Initialize, which turns their values into control states and
 * runs at the latest on the first show.
 */
#include "ide/project/qt/new_project_dialog.h"

#include <strings.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ide/project/initial_settings.h"
#include "ide/project/mcu_database.h"
#include "ide/project/new_project_rules.h"
#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/project/qt/chip_display_sheet.h"
#include "ide/project/qt/initial_settings_dialogs.h"
#include "ide/project/text_lines.h"
#include "ide/res/strings.h"

namespace nwb::qt {
namespace {

constexpr const char* kCaption = "New Project";
constexpr const char* kPmfFilter = "Nrmasm Projects(*.pmf)";
constexpr const char* kPmfPattern = "*.pmf";
constexpr const char* kAllFilesFilter = "All Files(*.*)";
constexpr const char* kAllFilesPattern = "*.*";
constexpr int kComboWidth = 200;
constexpr int kPathWidth = 320;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The list wrappers take the box pointers, so the boxes must stay declared before them in the
// class: members are built in declaration order, whatever the order written here.
NrProjectNewDlg::NrProjectNewDlg(UiServices& ui, NrMcuDatabase& db, FrameServices& frame, NrProject& project,
                                 QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      db_(db),
      frame_(frame),
      project_(project),
      masterBox_(Named<QComboBox>("1056")),
      chipBox_(Named<QComboBox>("1057")),
      emulatorBox_(Named<QComboBox>("1200")),
      masterList_(masterBox_),
      chipList_(chipBox_),
      emulatorList_(emulatorBox_),
      workspacePath_(DefaultWorkspacePath()) {
    setWindowTitle(kCaption);
    pathEdit_ = Named<QLineEdit>("1058");
    pathEdit_->setMinimumWidth(kPathWidth);
    browse_ = Named<QPushButton>("1059", "...");
    browse_->setAccessibleName("Browse for the project file");
    startupFiles_ = Named<QCheckBox>("1323", "&Include default startup files for C Compiler");
    startupFiles_->setEnabled(false);
    byFamily_ = Named<QRadioButton>("1139", "&Family");
    byApp_ = Named<QRadioButton>("1140", "A&pplication");
    typeApp_ = Named<QRadioButton>("1255", "&Application");
    typeLib_ = Named<QRadioButton>("1256", "&Library");
    typeOtp_ = Named<QRadioButton>("1289", "&OTP Only");
    chipData_ = Named<QPushButton>("1116", "&Chip Data");
    initialSettings_ = Named<QPushButton>("1222", "Initial &Settings");
    kernel_ = Named<QCheckBox>("1244", "Application uses &RTOS");
    kernel_->setEnabled(false);
    // An explicitly hidden widget stays hidden when the dialog opens. Its check state still
    // matters: Initialize sets it from usesKernel_ and OnOK reads it back.
    kernel_->setVisible(false);
    for (QComboBox* box : {masterBox_, chipBox_, emulatorBox_}) box->setMinimumWidth(kComboWidth);

    // Layout: path, target, type beside the buttons, the check boxes.
    auto* nameGroup = new QGroupBox("Project Name");
    auto* nameRow = new QHBoxLayout(nameGroup);
    nameRow->addWidget(pathEdit_, 1);
    nameRow->addWidget(browse_);

    auto* targetGroup = new QGroupBox("Target");
    auto* targetLayout = new QFormLayout(targetGroup);
    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(byFamily_);
    selectRow->addWidget(byApp_);
    selectRow->addStretch();
    targetLayout->addRow(selectRow);
    // Each list is its label's buddy: a screen reader names it by the label
    // (a list's own name is its current entry), and the mnemonic reaches it.
    for (const auto& [text, box] : {std::pair{"&Master Selection:", masterBox_}, std::pair{"Project &Target:", chipBox_},
                                    std::pair{"&Emulator:", emulatorBox_}}) {
        auto* label = new QLabel(text);
        label->setBuddy(box);
        targetLayout->addRow(label, box);
    }

    auto* typeGroup = new QGroupBox("Project Type");
    auto* typeLayout = new QVBoxLayout(typeGroup);
    typeLayout->addWidget(typeApp_);
    typeLayout->addWidget(typeLib_);
    typeLayout->addWidget(typeOtp_);

    // A row under the fields: in a column Qt's Tab would pass over OK and Cancel.
    QDialogButtonBox* buttons = OkCancelButtons(this, &ok_);
    buttons->addButton(chipData_, QDialogButtonBox::ActionRole);
    buttons->addButton(initialSettings_, QDialogButtonBox::ActionRole);

    auto* left = new QVBoxLayout;
    left->addWidget(nameGroup);
    left->addWidget(targetGroup);
    left->addWidget(typeGroup);
    left->addWidget(startupFiles_);
    left->addWidget(kernel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(buttons);

    // The radio buttons and check boxes use clicked, which only a user's action or click() emits,
    // so the setChecked calls in Initialize and the handlers do not run these handlers again.
    connect(byFamily_, &QRadioButton::clicked, this, [this] { OnSelectBy(false); });
    connect(byApp_, &QRadioButton::clicked, this, [this] { OnSelectBy(true); });
    // activated reports a choice by the user, not setCurrentIndex or a refill, so a handler can
    // rebuild the lists without calling itself. It also fires when the entry already shown is
    // picked again.
    connect(masterBox_, &QComboBox::activated, this, [this] { OnMasterChanged(); });
    connect(chipBox_, &QComboBox::activated, this, [this] { OnChipChanged(); });
    connect(emulatorBox_, &QComboBox::activated, this, [this] { OnEmulatorChanged(); });
    connect(typeApp_, &QRadioButton::clicked, this, [this] { OnType(kProjectApp); });
    connect(typeLib_, &QRadioButton::clicked, this, [this] { OnType(kProjectLib); });
    connect(typeOtp_, &QRadioButton::clicked, this, [this] { OnType(kProjectOtpOnly); });
    connect(kernel_, &QCheckBox::clicked, this, [this] { OnUsesKernel(); });
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(initialSettings_, &QPushButton::clicked, this, [this] { OnInitialSettings(); });
    connect(chipData_, &QPushButton::clicked, this, [this] { OnChipData(); });
    // OK goes through OnOK instead of straight to accept, because a refused path has to keep the
    // dialog open.
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
}

void NrProjectNewDlg::showEvent(QShowEvent* event) {
    // The controls are filled before the base class handles the event. A later show finds
    // initialized_ set and keeps the user's choices.
    Initialize();
    QDialog::showEvent(event);
}

void NrProjectNewDlg::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    // Read once here: OK does not follow a connection that is made or dropped while the dialog is
    // open.
    ok_->setEnabled(!frame_.IsConnected());
    pathEdit_->setText(Q(workspacePath_));
    byFamily_->setChecked(true);
    // Changing the target keeps the project where it is, so the path is locked. The type may move
    // between application and library, but an OTP project stays OTP and the other two cannot
    // become one.
    if (targetMode_) {
        pathEdit_->setEnabled(false);
        browse_->setEnabled(false);
        kernel_->setEnabled(false);
        setWindowTitle(Q(res::LoadString(res::IDS_CHANGE_TARGET)));
        typeApp_->setChecked(projectType_ == kProjectApp);
        typeLib_->setChecked(projectType_ == kProjectLib);
        typeOtp_->setChecked(projectType_ == kProjectOtpOnly);
        if (projectType_ == kProjectOtpOnly) {
            typeApp_->setEnabled(false);
            typeLib_->setEnabled(false);
        } else {
            typeOtp_->setEnabled(false);
        }
    } else {
        projectType_ = kProjectApp;
        typeApp_->setChecked(true);
    }
    kernel_->setChecked(usesKernel_);

    // Both names are read before FillAll, which uses familyName_ as the master selection and
    // overwrites it with the chip's family.
    familyName_ = project_.GetFamilyName();
    emulatorName_ = project_.GetEmulatorName();
    FillAll(project_.GetTarget().chipId);
    // MatchFixedString compares the whole text without regard to case, so a stored name that
    // differs only in case still finds its entry.
    int index = emulatorBox_->findText(Q(emulatorName_), Qt::MatchFixedString);
    // An emulator the chip no longer offers: the first is shown, and taken only at OK.
    if (index < 0 && emulatorBox_->count() > 0) index = 0;
    emulatorBox_->setCurrentIndex(index);
    emulatorName_ = emulatorList_.SelectedText();
    // Needs emulatorName_ to be set already, as the line above does.
    TakeEmulatorFlags();
    LoadStartValues(true);
    UpdateStartupFiles();
    if (!targetMode_) {
        bool kivo = false;
        RunReported(ui_, [&] { kivo = db_.HasKivoSupport(emulatorName_); });
        kernel_->setEnabled(kivo);
    }
    if (usesKernel_) {
        // UpdateStartupFiles has already left the box disabled when the kernel is used; what this
        // adds is clearing its tick.
        startupFiles_->setChecked(false);
        startupFiles_->setEnabled(false);
    }
}

// The three lists for a chip: master entries, the chips of the master
// selection, the chip's emulators.
void NrProjectNewDlg::FillAll(const std::string& startChip) {
    std::string chip = startChip;
    // All three lists are emptied first, so when one step fails the lists after it stay empty and
    // do not show entries of the previous chip.
    masterList_.ResetContent();
    chipList_.ResetContent();
    emulatorList_.ResetContent();
    std::string selection = byApplication_ ? applicationName_ : familyName_;
    bool filled = db_.FillTargetCombo(masterList_, selection, chip, byApplication_ != 0, false);
    // The && stops at the first failure: chips are looked up only after the master entries were
    // filled, and emulators only after the chips.
    filled = filled && db_.FillTargetCombo(chipList_, selection, chip, byApplication_ != 0, true);
    if (filled) db_.FillPandexCombo(emulatorList_, chip);
    (byApplication_ ? applicationName_ : familyName_) = selection;
    // The family is always the chosen chip's, whatever the master list shows ("All", an application).
    chipName_ = SelectedChip();
    RunReported(ui_, [&] { db_.GetFamilyOfTarget(chipName_, familyName_); });
}

// Both flags describe emulatorName_, so a caller must update that name first.
void NrProjectNewDlg::TakeEmulatorFlags() {
    RunReported(ui_, [&] {
        icspOnly_ = db_.IsIcspOnly(emulatorName_);
        onChipDebug_ = db_.HasVexiSupport(emulatorName_);
    });
}

// With chipChanged false this only refreshes the button and leaves startup_ alone, which keeps
// values the user has typed for the same chip.
void NrProjectNewDlg::LoadStartValues(bool chipChanged) {
    const std::string chip = SelectedChip();
    // Stays 0 unless both lookups complete; 0 also stands for a chip that has no initial settings
    // to edit.
    int32_t settings = 0;
    RunReported(ui_, [&] {
        std::string family;
        db_.GetFamilyOfTarget(chip, family);
        settings = db_.GetInitialSettings(chip, family);
    });
    initialSettings_->setEnabled(settings != 0);
    if (settings == 0 || !chipChanged) return;
    // What is in force; another chip (or a new project) starts from its reset
    // values and the default bank registers.
    startup_ = nwb::GetStartupValues(frame_);
    // The frame's values fit only the project's own chip. For a project on "A1", choosing "a1" in
    // target mode keeps them, while "B2" replaces pc, stack, spl and the orvoBT registers. A new
    // project replaces them for every chip.
    if (!targetMode_ || !EqualNoCase(chip, project_.GetTarget().chipId)) {
        RunReported(ui_, [&] { ChipResetValues(db_, chip, startup_.pc, startup_.stack, &startup_.spl); });
        OrvoBTInitialSettingDlg::GetDefaults(startup_.orvoBT);
    }
}

void NrProjectNewDlg::UpdateStartupFiles() {
    // Only the enabled state changes here. A tick may remain on a disabled box, which is why OnOK
    // asks for both enabled and checked.
    startupFiles_->setEnabled(false);
    // These three cases never offer startup files, so the database is not asked.
    if (targetMode_ || projectType_ == kProjectOtpOnly || usesKernel_) return;
    bool available = false;
    RunReported(ui_, [&] { available = StartupFilesAvailable(db_, targetMode_, projectType_, SelectedChip()); });
    startupFiles_->setEnabled(available);
}

// The RTOS box offered only for an emulator with kernel support, never in target mode.
void NrProjectNewDlg::FollowKernelSupport() {
    bool kivo = false;
    RunReported(ui_, [&] { kivo = db_.HasKivoSupport(emulatorName_); });
    // With support present the tick stays as the user left it; the box just becomes available.
    if (kivo && !targetMode_) {
        kernel_->setEnabled(true);
        return;
    }
    // Clearing the box in code does not reach OnUsesKernel, so usesKernel_ is reset by hand below.
    // The caller must run UpdateStartupFiles afterwards, since that reads usesKernel_.
    kernel_->setChecked(false);
    kernel_->setEnabled(false);
    usesKernel_ = false;
}

void NrProjectNewDlg::OnSelectBy(bool byApplication) {
    byApplication_ = byApplication ? 1 : 0;
    // FillAll empties the emulator list, so the position is saved first. Index 2 is restored if
    // the new list has at least three entries; with fewer, the selection made while filling
    // stands.
    const int emulatorIndex = emulatorBox_->currentIndex();
    // SelectedChip returns a string of its own, so the name survives FillAll clearing the chip
    // list it came from.
    FillAll(SelectedChip());
    if (emulatorIndex >= 0 && emulatorIndex < emulatorBox_->count()) emulatorBox_->setCurrentIndex(emulatorIndex);
    emulatorName_ = emulatorList_.SelectedText();
    UpdateStartupFiles();
}

void NrProjectNewDlg::OnMasterChanged() {
    std::string selection = masterList_.SelectedText();
    if (byApplication_) applicationName_ = selection;
    // The old chip may also be listed under the new master entry. Comparing the names after the
    // refill tells whether it really changed, and start values already typed are dropped only
    // then.
    const std::string before = chipName_;
    std::string chip = before;
    chipList_.ResetContent();
    emulatorList_.ResetContent();
    // If the chips cannot be filled, the emulator list stays empty as cleared above, and
    // emulatorName_ becomes empty with it.
    if (db_.FillTargetCombo(chipList_, selection, chip, byApplication_ != 0, true))
        db_.FillPandexCombo(emulatorList_, SelectedChip());
    chipName_ = SelectedChip();
    emulatorName_ = emulatorList_.SelectedText();
    RunReported(ui_, [&] { db_.GetFamilyOfTarget(chipName_, familyName_); });
    TakeEmulatorFlags();
    LoadStartValues(!EqualNoCase(before, chipName_));
    FollowKernelSupport();
    UpdateStartupFiles();
}

void NrProjectNewDlg::OnChipChanged() {
    chipName_ = SelectedChip();
    db_.FillPandexCombo(emulatorList_, chipName_);
    emulatorName_ = emulatorList_.SelectedText();
    RunReported(ui_, [&] { db_.GetFamilyOfTarget(chipName_, familyName_); });
    TakeEmulatorFlags();
    // Picking the same chip again counts as a change too, so it brings back that chip's starting
    // values.
    LoadStartValues(true);
    // The RTOS box first: clearing it may offer the startup files again.
    if (!pathEdit_->text().trimmed().isEmpty()) FollowKernelSupport();
    UpdateStartupFiles();
}

void NrProjectNewDlg::OnEmulatorChanged() {
    emulatorName_ = emulatorList_.SelectedText();
    TakeEmulatorFlags();
}

void NrProjectNewDlg::OnType(int32_t type) {
    projectType_ = type;
    // Whether startup files can be offered depends on the project type, and an OTP project never
    // gets them.
    UpdateStartupFiles();
}

void NrProjectNewDlg::OnUsesKernel() {
    // The kernel and the startup files exclude each other. Ticking the kernel clears the other
    // box; unticking it may enable that box again but does not bring its tick back.
    usesKernel_ = kernel_->isChecked();
    if (usesKernel_) {
        startupFiles_->setChecked(false);
        startupFiles_->setEnabled(false);
    } else {
        UpdateStartupFiles();
    }
}

void NrProjectNewDlg::OnBrowse() {
    SaveFileRequest request;
    request.title = res::LoadString(res::IDS_NEW_PROJECT_BROWSE);
    // The folder comes from the text now in the edit field, because workspacePath_ does not follow
    // typing until OK.
    request.folder = ppath::Folder(ppath::FromStored(pathEdit_->text().toStdString()));
    request.filters = {{res::LoadString(res::IDS_PROJECT_FILTER), res::LoadString(res::IDS_WORKSPACE_FILTER_PATTERN)},
                       {kPmfFilter, kPmfPattern},
                       {kAllFilesFilter, kAllFilesPattern}};
    request.defaultExtension = res::LoadString(res::IDS_WORKSPACE_DEFAULT_EXT);
    // On cancel the field keeps its text. A chosen path is only placed in the field; it is checked
    // in OnOK.
    if (auto chosen = ui_.SaveFileDialog(request)) pathEdit_->setText(Q(*chosen));
}

void NrProjectNewDlg::OnInitialSettings() {
    InitialSettingsState state;
    // The inner dialog works on a copy: only the StartupValues part of the state is filled from
    // startup_, and a cancel returns before anything is copied back.
    static_cast<StartupValues&>(state) = startup_;
    state.chipName = SelectedChip();
    if (!RunInitialSettings(ui_, db_, frame_, runner_, this, state)) return;
    startup_ = state;
    // Set by any OK in the inner dialog, even when the values are the same as before.
    initialSettingsChanged_ = true;
}

void NrProjectNewDlg::OnChipData() {
    ChipDisplay display;
    bool loaded = false;
    RunReported(ui_, [&] { loaded = LoadChipDisplay(db_, SelectedChip(), display); });
    // Without loaded data there is no sheet to show.
    if (!loaded) return;
    NrDisplayChipDlg sheet(display, this);
    RunModal(runner_, sheet);
}

void NrProjectNewDlg::OnOK() {
    workspacePath_ = pathEdit_->text().toStdString();
    // A tick left on a disabled box does not count.
    includeStartup_ = startupFiles_->isEnabled() && startupFiles_->isChecked();
    usesKernel_ = kernel_->isChecked();
    if (!targetMode_) {
        std::string path = workspacePath_;
        // The check works on a local copy, which is stored and shown again only once accepted. On
        // refusal the dialog stays open with the focus in the path field. Target mode skips this,
        // as its path cannot be edited.
        if (AcceptWorkspacePath(path, ui_) != WorkspacePathCheck::Accepted) {
            pathEdit_->setFocus();
            return;
        }
        workspacePath_ = path;
        pathEdit_->setText(Q(path));
    }
    // The names are read from the lists once more, so the caller gets exactly what is on screen at
    // OK.
    chipName_ = SelectedChip();
    emulatorName_ = emulatorList_.SelectedText();
    RunReported(ui_, [&] { db_.GetFamilyOfTarget(chipName_, familyName_); });
    accept();
}

}  // namespace nwb::qt
