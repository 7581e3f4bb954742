/*
 * Drives the New Project dialog, which also serves as Change Target, by control id and checks what
 * it shows, enables and hands back. Open builds a dialog on a prepared project so that a test can
 * work on it directly, while the OK and Cancel tests go through QtProjectDialogs::NewProject and
 * read the NewProjectState it fills. In both cases a dialog that gets run goes to runner_, whose
 * act plays the user and whose seen list records the dialog's type. Message boxes and file
 * questions end up in ui_, where tests queue answers and read what was asked.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "dialog_fixture.h"
#include "dialog_test_util.h"
#include "ide/project/qt/chip_display_sheet.h"
#include "ide/project/qt/initial_settings_dialogs.h"
#include "ide/project/qt/new_project_dialog.h"
#include "ide/project/qt/qt_project_dialogs.h"
#include "ide/res/strings.h"

namespace {

using dlgtest::Checked;
using dlgtest::Choose;
using dlgtest::Click;
using dlgtest::Enabled;
using dlgtest::Items;
using nwb::qt::NrProjectNewDlg;
namespace fs = std::filesystem;

class NewProjectDialogTest : public nwbtest::DialogTest {
protected:
    // The project's target, then a dialog opened on it.
    std::unique_ptr<NrProjectNewDlg> Open(const std::string& chip, const std::string& emulator, bool targetMode = false,
                                          int32_t type = nwb::kProjectApp) {
        // Without a chip the project keeps having no target, the state in which the dialog must
        // choose its own first entries.
        if (!chip.empty()) {
            std::string family;
            // The family is looked up in the database, so a test names just the chip and SetTarget
            // still gets the family belonging to it.
            db_.GetFamilyOfTarget(chip, family);
            project_.SetTarget(chip, family, emulator);
        }
        project_.SetProjectType(type);
        auto dialog = std::make_unique<NrProjectNewDlg>(ui_, db_, frame_, project_);
        dialog->SetTargetMode(targetMode);
        dialog->SetProjectType(type);
        // Mode, type and runner are set before Initialize, which fills the controls from them. The
        // runner function keeps a pointer to runner_ and reads act when a dialog is run, so a test
        // may still change act after Open.
        dialog->SetRunner(runner_.Make());
        dialog->Initialize();
        return dialog;
    }
    dlgtest::Runner runner_;
};

TEST_F(NewProjectDialogTest, OpensWithDefaultsOnAProjectWithoutChip) {
    auto d = Open("", "");
    EXPECT_EQ(d->windowTitle(), "New Project");
    EXPECT_EQ(dlgtest::Text(d.get(), "1058").toStdString(), fs::current_path().string() + "/noname.nws");
    EXPECT_TRUE(Checked(d.get(), "1139"));
    EXPECT_TRUE(Checked(d.get(), "1255"));
    EXPECT_EQ(Items(d.get(), "1056"),
              (QStringList{"Velk", "VelkPlus", "DalenA", "OrvoB", "OrvoD", "OrvoN", "Xtensa", "All"}));
    // The choice cascades from the first family: Velk, then its one chip, then that chip's one
    // emulator.
    EXPECT_EQ(dlgtest::Get<QComboBox>(d.get(), "1056")->currentText(), "Velk");
    EXPECT_EQ(Items(d.get(), "1057"), QStringList{"Velk"});
    EXPECT_EQ(Items(d.get(), "1200"), QStringList{"Velk Simulator"});
    // The first entry is the dialog's choice; the project takes it only when the caller applies OK.
    EXPECT_EQ(d->GetEmulatorName(), "Velk Simulator");
    EXPECT_EQ(project_.GetEmulatorName(), "");
    EXPECT_FALSE(dlgtest::Get<QWidget>(d.get(), "1244")->isVisible());
    d->resize(d->sizeHint());
    d->show();
    dlgtest::Settle();
    SaveScreenshot(d.get(), "new_project_dialog");
    d->hide();
}

// Every control a rule names, for target mode, project type, chip, emulator
// support and the connection.
// Enter in the path field presses OK, in New Project and in Change Target:
// neither "Chip Data" nor "Initial Settings" opens.
TEST_F(NewProjectDialogTest, EnterPressesOk) {
    for (bool targetMode : {false, true}) {
        SCOPED_TRACE(targetMode ? "Change Target" : "New Project");
        // runner_ is shared by both passes, so what the first one recorded must go before the
        // check that no dialog was opened.
        runner_.seen.clear();
        auto d = Open("OrvoNB", "OrvoN Simulator", targetMode);
        d->show();
        d->activateWindow();
        // A focus widget exists just while the window is active. Without this wait focusWidget
        // could return null and the key press would have no target.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // In target mode the path field is disabled and cannot take the focus, so Enter is sent to
        // whichever control has it.
        if (!targetMode) {
            EXPECT_EQ(focus->objectName(), "1058");
            dlgtest::Get<QLineEdit>(d.get(), "1058")->setText(QString::fromStdString(dir_ + "keys.nws"));
        }
        // Qt makes push buttons in a dialog auto-default, and such a button takes Enter when it
        // has the focus or comes first. Hence the check that OK is the default and the Chip Data
        // button is not.
        EXPECT_TRUE(dlgtest::Get<QPushButton>(d.get(), "1")->isDefault());
        EXPECT_FALSE(dlgtest::Get<QPushButton>(d.get(), "1116")->isDefault());
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        // The streamed message is evaluated just when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(runner_.seen.empty()) << runner_.seen.front();
        EXPECT_EQ(dlgtest::Get<QPushButton>(d.get(), "1059")->accessibleName(), "Browse for the project file");
    }
}

TEST_F(NewProjectDialogTest, EnablingTable) {
    // Neighbouring rows isolate the rules. The first two differ in the emulator alone, which
    // decides the RTOS box. The fifth is the first with a connection, which turns off OK and
    // nothing else. The last three are target mode: path, browse, RTOS and startup files are off,
    // application and library can be exchanged for each other, and an OTP-only project keeps its
    // type.
    struct Case {
        const char* chip;
        const char* emulator;
        bool targetMode;
        int32_t type;
        bool connected;
        // enabled: OK, path, browse, RTOS, startup files, Initial Settings, the three type radios
        bool ok, path, browse, rtos, startup, initial, app, lib, otp;
        // In each row this equals type, so the radio that is checked must be the one for the type
        // the dialog was opened with.
        int checkedType;  // 0, 1, 2
    } cases[] = {
        {"OrvoNB", "OrvoN Kernel Probe", false, 0, false, true, true, true, true, true, true, true, true, true, 0},
        {"OrvoNB", "OrvoN Simulator", false, 0, false, true, true, true, false, true, true, true, true, true, 0},
        {"OrvoBTL", "OrvoB Simulator", false, 0, false, true, true, true, false, false, true, true, true, true, 0},
        {"DalenA", "", false, 0, false, true, true, true, false, false, false, true, true, true, 0},
        {"OrvoNB", "OrvoN Kernel Probe", false, 0, true, false, true, true, true, true, true, true, true, true, 0},
        {"OrvoNB", "OrvoN Kernel Probe", true, 0, false, true, false, false, false, false, true, true, true, false, 0},
        {"OrvoNB", "OrvoN Kernel Probe", true, 1, false, true, false, false, false, false, true, true, true, false, 1},
        {"OrvoNB", "OrvoN Kernel Probe", true, 2, false, true, false, false, false, false, true, false, false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + "/" + c.emulator + (c.targetMode ? " target" : " new") + " type " +
                     std::to_string(c.type) + (c.connected ? " connected" : ""));
        // This has to be set before Open, and in each row, because frame_ is shared by all of them
        // and would otherwise keep the value of the row before.
        frame_.connected = c.connected;
        auto d = Open(c.chip, c.emulator, c.targetMode, c.type);
        // A chip without an emulator still has an entry in the list, and its text is also what
        // GetEmulatorName returns.
        EXPECT_EQ(d->GetEmulatorName(), c.emulator[0] ? c.emulator : "Not Available");
        EXPECT_EQ(Enabled(d.get(), "1"), c.ok);
        EXPECT_EQ(Enabled(d.get(), "1058"), c.path);
        EXPECT_EQ(Enabled(d.get(), "1059"), c.browse);
        EXPECT_EQ(Enabled(d.get(), "1244"), c.rtos);
        EXPECT_EQ(Enabled(d.get(), "1323"), c.startup);
        EXPECT_EQ(Enabled(d.get(), "1222"), c.initial);
        EXPECT_EQ(Enabled(d.get(), "1255"), c.app);
        EXPECT_EQ(Enabled(d.get(), "1256"), c.lib);
        EXPECT_EQ(Enabled(d.get(), "1289"), c.otp);
        EXPECT_EQ(Checked(d.get(), "1255"), c.checkedType == 0);
        EXPECT_EQ(Checked(d.get(), "1256"), c.checkedType == 1);
        EXPECT_EQ(Checked(d.get(), "1289"), c.checkedType == 2);
        EXPECT_EQ(d->windowTitle().toStdString(), c.targetMode ? "Change Target" : "New Project");
        EXPECT_TRUE(Enabled(d.get(), "1116"));
        EXPECT_EQ(dlgtest::Get<QComboBox>(d.get(), "1057")->currentText().toStdString(), c.chip);
        // Both answers follow the selected emulator, not the chip: OrvoNB gives true with the
        // Kernel Probe and false with the simulator.
        EXPECT_EQ(d->HasOnChipDebug(), std::string(c.emulator) == "OrvoN Kernel Probe");
        EXPECT_EQ(d->IsIcspOnly(), std::string(c.emulator) == "OrvoN Kernel Probe");
    }
}

// One dialog goes through a chain of choices, and each step starts from the selection the step
// before left. Moving or removing a step changes what the later ones must expect.
TEST_F(NewProjectDialogTest, FamilyApplicationAndAllCascades) {
    auto d = Open("OrvoNB", "OrvoN Simulator");
    EXPECT_EQ(dlgtest::Get<QComboBox>(d.get(), "1056")->currentText(), "OrvoN");
    EXPECT_EQ(Items(d.get(), "1057"), (QStringList{"OrvoNB", "OrvoNA"}));
    EXPECT_EQ(Items(d.get(), "1200"), (QStringList{"OrvoN Simulator", "OrvoN Kernel Probe"}));

    // Another chip: its emulators, its start-up values, the startup box.
    Choose(d.get(), "1057", "OrvoNA");
    // The emulator list is refilled for the new chip. OrvoNA has no Kernel Probe, so one entry
    // remains.
    EXPECT_EQ(Items(d.get(), "1200"), QStringList{"OrvoN Simulator"});
    EXPECT_EQ(d->GetTargetName(), "OrvoNA");

    // "All" lists every chip; the chip stays selected.
    Choose(d.get(), "1056", "All");
    EXPECT_EQ(Items(d.get(), "1057"),
              (QStringList{"DalenA", "OrvoBTL", "OrvoD", "OrvoNA", "OrvoNB", "Velk", "VelkPlus", "XT1040"}));
    EXPECT_EQ(dlgtest::Get<QComboBox>(d.get(), "1057")->currentText(), "OrvoNA");

    // Another family selects its first chip and refills the emulators.
    Choose(d.get(), "1056", "OrvoB");
    // The chip selected until now, OrvoNA, is not in this family, so the selection cannot be kept
    // as it was under "All".
    EXPECT_EQ(Items(d.get(), "1057"), QStringList{"OrvoBTL"});
    EXPECT_EQ(Items(d.get(), "1200"), QStringList{"OrvoB Simulator"});
    EXPECT_EQ(d->GetFamilyName(), "OrvoB");
    EXPECT_FALSE(Enabled(d.get(), "1323"));

    // By application: the applications and "All", the chip's application selected.
    Choose(d.get(), "1056", "OrvoN");
    // The chip list holds just OrvoBTL at this point, so the family has to be changed back before
    // OrvoNA can be chosen. OrvoNA is the one chip under "Networking", which makes the application
    // selected below recognisable.
    Choose(d.get(), "1057", "OrvoNA");
    Click(d.get(), "1140");
    EXPECT_EQ(d->ByApplication(), 1);
    EXPECT_EQ(Items(d.get(), "1056"), (QStringList{"General Purpose", "Networking", "All"}));
    EXPECT_EQ(dlgtest::Get<QComboBox>(d.get(), "1056")->currentText(), "Networking");
    EXPECT_EQ(Items(d.get(), "1057"), QStringList{"OrvoNA"});
    Choose(d.get(), "1056", "General Purpose");
    EXPECT_EQ(Items(d.get(), "1057"),
              (QStringList{"DalenA", "OrvoBTL", "OrvoD", "OrvoNB", "Velk", "VelkPlus", "XT1040"}));
    // OrvoNA is not among the general purpose chips, so the first entry of the new list becomes
    // the chip.
    EXPECT_EQ(d->GetTargetName(), "DalenA");
    Choose(d.get(), "1056", "All");
    // The seven general purpose chips and the one networking chip add up to 8.
    EXPECT_EQ(Items(d.get(), "1057").size(), 8);

    // Back to families: the chip's family is selected again.
    Click(d.get(), "1139");
    EXPECT_EQ(d->ByApplication(), 0);
    // The family shown belongs to the chip now selected, DalenA, and not to the OrvoN family from
    // which the switch to applications was made.
    EXPECT_EQ(dlgtest::Get<QComboBox>(d.get(), "1056")->currentText(), "DalenA");
}

TEST_F(NewProjectDialogTest, TypeAndRtosRulesOfTheStartupBox) {
    // The Kernel Probe is needed here: with the simulator the RTOS box would be disabled and could
    // not be clicked further down.
    auto d = Open("OrvoNB", "OrvoN Kernel Probe");
    ASSERT_TRUE(Enabled(d.get(), "1323"));
    Click(d.get(), "1289");  // OTP Only
    EXPECT_FALSE(Enabled(d.get(), "1323"));
    EXPECT_EQ(d->GetProjectType(), nwb::kProjectOtpOnly);
    Click(d.get(), "1256");
    // The library type gives the startup box back, so it is the OTP type that blocks it, not the
    // mere change of type.
    EXPECT_TRUE(Enabled(d.get(), "1323"));
    // The box is checked before the RTOS click so that the click has something to clear. Choosing
    // the RTOS both unchecks and disables the startup box.
    dlgtest::Get<QCheckBox>(d.get(), "1323")->setChecked(true);
    Click(d.get(), "1244");  // Application uses RTOS
    EXPECT_TRUE(Checked(d.get(), "1244"));
    EXPECT_FALSE(Checked(d.get(), "1323"));
    EXPECT_FALSE(Enabled(d.get(), "1323"));
    Click(d.get(), "1244");
    EXPECT_TRUE(Enabled(d.get(), "1323"));
    // An emulator without kernel support clears the box on a chip change.
    Click(d.get(), "1244");
    // OrvoNA has just the simulator, so the chip change also takes the kernel support away. With
    // the RTOS box cleared by that, the startup box becomes available again.
    Choose(d.get(), "1057", "OrvoNA");
    EXPECT_FALSE(Checked(d.get(), "1244"));
    EXPECT_FALSE(Enabled(d.get(), "1244"));
    EXPECT_TRUE(Enabled(d.get(), "1323"));
}

// Change Target of a kernel application: the RTOS box shows the project's
// choice, never offered; a change of family or chip that selects an emulator
// without kernel support clears it, and OK hands that back.
TEST_F(NewProjectDialogTest, TargetModeKeepsTheRtosBoxUntilTheEmulatorLacksTheKernel) {
    // Choosing "All" keeps the chip but refills the emulator list, whose first entry, the
    // simulator, has no kernel support. OrvoNA does not offer the Kernel Probe at all. Both rows
    // therefore end with the box cleared, while a choice that leaves the Kernel Probe selected
    // keeps it.
    const struct {
        const char* what;
        const char* box;     // the list changed, or null
        const char* choice;  // its new entry
        bool checked;
    } rows[] = {
        {"opened", nullptr, nullptr, true},
        {"another emulator of the chip", "1200", "OrvoN Kernel Probe", true},
        {"family", "1056", "All", false},
        {"chip", "1057", "OrvoNA", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The project's target and type are set again in each pass, so a row does not depend on
        // the choices of the one before.
        project_.SetTarget("OrvoNB", "OrvoN", "OrvoN Kernel Probe");
        project_.SetProjectType(nwb::kProjectApp);
        // The dialog is built here instead of through Open because SetUsesKivo has to come before
        // Initialize, and Open has no parameter for it.
        NrProjectNewDlg d(ui_, db_, frame_, project_);
        d.SetTargetMode(true);
        d.SetProjectType(nwb::kProjectApp);
        d.SetUsesKivo(true);
        d.SetRunner(runner_.Make());
        d.Initialize();
        if (r.box) Choose(&d, r.box, r.choice);
        EXPECT_EQ(Checked(&d, "1244"), r.checked);
        // The box is disabled in each row, whether checked or not: in target mode it displays the
        // choice but does not let the user change it.
        EXPECT_FALSE(Enabled(&d, "1244"));
        EXPECT_EQ(d.UsesKivo(), r.checked);
    }
}

// OK through the command interface: what was typed, the answer to the
// overwrite question, whether the dialog closed, the path it gives and the box.
TEST_F(NewProjectDialogTest, OkPathTable) {
    // Two rows name this file and get the overwrite question. The other names do not exist yet, so
    // they must not cause it.
    nwbtest::WriteFile(dir_ + "exists.nws", "x");
    // The message has a % where the name goes. The expected text is put together from the part
    // before it, "a-b", and the part after it.
    const std::string dash = nwb::res::LoadString(nwb::res::IDS_INVALID_PROJECT_NAME);
    // A folder without a file name and a name with a dash are refused. A blank in the name is
    // allowed, backslashes become slashes, and .nws is added where it is missing. The extension is
    // added before the check for an existing file, so "exists" leads to the same question as
    // "exists.nws".
    struct Case {
        std::string typed;
        nwb::MsgAnswer answer;
        bool closes;
        std::string path;
        std::string box;
    } cases[] = {
        {dir_, nwb::MsgAnswer::Yes, false, "", nwb::res::LoadString(nwb::res::IDS_PROJECT_FILE_NAME_INVALID)},
        {dir_ + "a-b", nwb::MsgAnswer::Yes, false, "", dash.substr(0, dash.find('%')) + "a-b" + dash.substr(dash.find('%') + 1)},
        {dir_ + "my demo", nwb::MsgAnswer::Yes, true, dir_ + "my demo.nws", ""},
        {dir_ + "new\\work\\demo", nwb::MsgAnswer::Yes, true, dir_ + "new/work/demo.nws", ""},
        {dir_ + "exists", nwb::MsgAnswer::Yes, true, dir_ + "exists.nws",
         nwb::res::LoadString(nwb::res::IDS_WORKSPACE_EXISTS_OVERWRITE)},
        {dir_ + "exists.nws", nwb::MsgAnswer::No, false, "", nwb::res::LoadString(nwb::res::IDS_WORKSPACE_EXISTS_OVERWRITE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ui_.boxes.clear();
        // Boxes and answers are reset for each row. An answer left over from a row that asked
        // nothing would otherwise be given to a later question.
        ui_.answers = {c.answer};
        bool focused = false;
        runner_.act = [&](QDialog& d) {
            dlgtest::Get<QLineEdit>(&d, "1058")->setText(QString::fromStdString(c.typed));
            Click(&d, "1");
            // The focus is read inside act, while the dialog is still shown, because the runner
            // hides it as soon as act returns.
            focused = d.focusWidget() == dlgtest::Get<QLineEdit>(&d, "1058");
        };
        nwb::qt::QtProjectDialogs dialogs(ui_, db_, frame_);
        dialogs.SetRunner(runner_.Make());
        nwb::NewProjectState state;
        const auto result = dialogs.NewProject(project_, state);
        EXPECT_EQ(result == nwb::DialogResult::Ok, c.closes);
        if (c.closes) {
            EXPECT_EQ(state.workspacePath, c.path);
        } else {
            // After a refusal the dialog stays open with the focus back in the path field, ready
            // for another name.
            EXPECT_TRUE(focused);
        }
        if (c.box.empty())
            EXPECT_TRUE(ui_.boxes.empty());
        else
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    }
    // The test itself did not create these folders. They come from pressing OK in the row with the
    // backslashes.
    EXPECT_TRUE(fs::is_directory(dir_ + "new/work"));
}

TEST_F(NewProjectDialogTest, OkHandsTheChoicesBack) {
    // The project starts with the Kernel Probe and the user picks the simulator, so the emulator
    // in state can be told apart from the project's own.
    project_.SetTarget("OrvoNB", "OrvoN", "OrvoN Kernel Probe");
    runner_.act = [&](QDialog& d) {
        dlgtest::Get<QLineEdit>(&d, "1058")->setText(QString::fromStdString(dir_ + "p"));
        // The type is chosen before the startup box is checked, since a type can disable that box,
        // as the last part of this test shows.
        Click(&d, "1256");
        dlgtest::Get<QCheckBox>(&d, "1323")->setChecked(true);
        Choose(&d, "1200", "OrvoN Simulator");
        Click(&d, "1");
    };
    nwb::qt::QtProjectDialogs dialogs(ui_, db_, frame_);
    dialogs.SetRunner(runner_.Make());
    nwb::NewProjectState state;
    ASSERT_EQ(dialogs.NewProject(project_, state), nwb::DialogResult::Ok);
    EXPECT_EQ(state.chipName, "OrvoNB");
    EXPECT_EQ(state.familyName, "OrvoN");
    EXPECT_EQ(state.emulatorName, "OrvoN Simulator");
    EXPECT_EQ(state.projectType, nwb::kProjectLib);
    EXPECT_TRUE(state.includeStartupFiles);
    // This follows from the simulator chosen in the dialog. The Kernel Probe the project started
    // with would have given true.
    EXPECT_FALSE(state.onChipDebug);
    EXPECT_EQ(state.startup.pc, 0u);
    // 65535 is 0xFFFF, the chip's own stack value, handed back although the Initial Settings
    // dialog was not opened.
    EXPECT_EQ(state.startup.stack, 65535u);
    EXPECT_FALSE(state.initialSettingsChanged);

    // Cancel leaves the caller's values.
    runner_.act = [](QDialog& d) { Click(&d, "2"); };
    nwb::NewProjectState untouched;
    // The path is filled beforehand so that an overwritten value would show. An empty state could
    // not tell "left alone" from "cleared".
    untouched.workspacePath = "/x/y.nws";
    EXPECT_EQ(dialogs.NewProject(project_, untouched), nwb::DialogResult::Cancel);
    EXPECT_EQ(untouched.workspacePath, "/x/y.nws");
    EXPECT_EQ(untouched.chipName, "");

    // The startup-files box checked, then disabled by the type chosen: no startup files.
    runner_.act = [&](QDialog& d) {
        dlgtest::Get<QLineEdit>(&d, "1058")->setText(QString::fromStdString(dir_ + "otp"));
        dlgtest::Get<QCheckBox>(&d, "1323")->setChecked(true);
        Click(&d, "1289");  // OTP Only
        Click(&d, "1");
    };
    nwb::NewProjectState otp;
    ASSERT_EQ(dialogs.NewProject(project_, otp), nwb::DialogResult::Ok);
    EXPECT_EQ(otp.projectType, nwb::kProjectOtpOnly);
    EXPECT_FALSE(otp.includeStartupFiles);
}

// A database error during OK is shown, and the dialog still closes with OK.
TEST_F(NewProjectDialogTest, DatabaseErrorDuringOkStillCloses) {
    project_.SetTarget("OrvoNB", "OrvoN", "OrvoN Simulator");
    runner_.act = [&](QDialog& d) {
        dlgtest::Get<QLineEdit>(&d, "1058")->setText(QString::fromStdString(dir_ + "p"));
        // The query is removed inside act, after the dialog has been filled. Removed earlier, it
        // could already fail while the dialog opens, and the test would not reach the error during
        // OK.
        nwbtest::BuildDatabase(db_.GetPath(), "DELETE FROM \"Stored Queries\" WHERE Name = 'FamilyNameQuery';");
        Click(&d, "1");
    };
    nwb::qt::QtProjectDialogs dialogs(ui_, db_, frame_);
    dialogs.SetRunner(runner_.Make());
    nwb::NewProjectState state;
    EXPECT_EQ(dialogs.NewProject(project_, state), nwb::DialogResult::Ok);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, "no such stored query: FamilyNameQuery");
    EXPECT_EQ(ui_.boxes[0].icon, nwb::MsgIcon::Warning);
    // The chip name and the path still reach the caller in spite of the failed query. The family
    // name, which that query serves, is not checked here.
    EXPECT_EQ(state.chipName, "OrvoNB");
    EXPECT_EQ(state.workspacePath, dir_ + "p.nws");
}

// "Initial Settings" opens the dialog of the chosen chip; OK brings its values back.
TEST_F(NewProjectDialogTest, InitialSettingsOpensTheChipsDialog) {
    // The dialog column holds typeid names, the same form in which Runner records what it is
    // given. Both OrvoN chips share one dialog class, while OrvoBTL and Velk have their own.
    struct Case {
        const char* chip;
        const char* emulator;
        const char* dialog;
    } cases[] = {
        {"OrvoBTL", "OrvoB Simulator", typeid(nwb::qt::OrvoBTInitialSettingDlg).name()},
        {"OrvoNB", "OrvoN Simulator", typeid(nwb::qt::NrORVONInitialSettingDlg).name()},
        {"OrvoNA", "OrvoN Simulator", typeid(nwb::qt::NrORVONInitialSettingDlg).name()},
        {"Velk", "Velk Simulator", typeid(nwb::qt::NrInitPCStackDialog).name()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        runner_.seen.clear();
        runner_.act = [](QDialog& d) { Click(&d, "1"); };
        auto d = Open(c.chip, c.emulator);
        ASSERT_TRUE(Enabled(d.get(), "1222"));
        Click(d.get(), "1222");
        // The outer dialog is not recorded, because Open just creates it and its button is clicked
        // directly. The one entry is the dialog that the button opened.
        EXPECT_EQ(runner_.seen, std::vector<std::string>{c.dialog});
        // Pressing OK counts as a change even though nothing was typed.
        EXPECT_TRUE(d->InitialSettingsChanged());
    }

    // The OrvoBT dialog starts from the chip's values and hands typed ones back.
    runner_.act = [](QDialog& d) {
        EXPECT_EQ(dlgtest::Text(&d, "1218"), "0000");
        EXPECT_EQ(dlgtest::Text(&d, "1003"), "FFFF");
        EXPECT_EQ(dlgtest::Text(&d, "1004"), "FF");
        EXPECT_EQ(dlgtest::Text(&d, "1006"), "08");
        // The fields hold hexadecimal text, so "1234" comes back as 0x1234, which is 4660 in
        // decimal.
        dlgtest::Type(&d, "1218", "1234");
        dlgtest::Type(&d, "1223", "7");
        Click(&d, "1");
    };
    auto d = Open("OrvoBTL", "OrvoB Simulator");
    Click(d.get(), "1222");
    uint32_t pc = 0, stack = 0;
    d->GetInitialPcStack(pc, stack);
    EXPECT_EQ(pc, 0x1234u);
    // The stack field was not touched, so the chip's FFFF comes back next to the typed program
    // counter.
    EXPECT_EQ(stack, 0xFFFFu);
    EXPECT_EQ(d->GetOrvoBTSettings().rombr, 7);

    // Cancel changes nothing.
    runner_.act = [](QDialog& d) { Click(&d, "2"); };
    auto cancelled = Open("Velk", "Velk Simulator");
    Click(cancelled.get(), "1222");
    EXPECT_FALSE(cancelled->InitialSettingsChanged());
}

TEST_F(NewProjectDialogTest, ChipDataOpensTheSheet) {
    // Starting at 0 makes the last check fail if the button opens nothing, since act would then
    // not run.
    int pages = 0;
    runner_.act = [&](QDialog& d) {
        auto* sheet = dynamic_cast<nwb::qt::NrDisplayChipDlg*>(&d);
        // In a lambda a failed ASSERT leaves just the lambda. That is enough to avoid using a null
        // sheet, and the test then fails on the page count as well.
        ASSERT_NE(sheet, nullptr);
        pages = sheet->PageCount();
        EXPECT_EQ(dlgtest::Get<QLabel>(&d, "1106")->text(), "Velk");
    };
    auto d = Open("Velk", "Velk Simulator");
    Click(d.get(), "1116");
    EXPECT_EQ(pages, 4);
}

TEST_F(NewProjectDialogTest, BrowseAsksForASaveFile) {
    // This is the answer ui_ gives to the save question, so no file dialog appears. The request
    // itself is kept in saveRequests for the checks below.
    ui_.saveAnswer = dir_ + "chosen.nws";
    auto d = Open("Velk", "Velk Simulator");
    Click(d.get(), "1059");
    ASSERT_EQ(ui_.saveRequests.size(), 1u);
    const auto& r = ui_.saveRequests[0];
    EXPECT_EQ(r.title, "New Project Browse");
    EXPECT_EQ(r.defaultExtension, "nws");
    // The count is asserted first because the following lines index the three filters directly.
    ASSERT_EQ(r.filters.size(), 3u);
    EXPECT_EQ(r.filters[0], (std::pair<std::string, std::string>{"Projects(*.nws)", "*.nws"}));
    EXPECT_EQ(r.filters[1], (std::pair<std::string, std::string>{"Nrmasm Projects(*.pmf)", "*.pmf"}));
    EXPECT_EQ(r.filters[2], (std::pair<std::string, std::string>{"All Files(*.*)", "*.*"}));
    // The chosen path is put into the path field, where the user can still edit it before pressing
    // OK.
    EXPECT_EQ(dlgtest::Text(d.get(), "1058").toStdString(), dir_ + "chosen.nws");
}

}  // namespace
