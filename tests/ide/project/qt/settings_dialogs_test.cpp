/*
 * Runs the project dialogs (memory model, project wizard, initial settings, device information,
 * New Project) under a scripted user and checks both what the open dialog shows and what it hands
 * back. A test puts a lambda in runner_.act and calls a method of dialogs_; the lambda gets the
 * open dialog, finds controls by object name, mostly a number, and types, clicks and checks there.
 * Afterwards the test checks the result and the state struct it passed in. runner_, frame_ and ui_
 * are shared within a test, so one that opens several dialogs must replace act, and any screenshot
 * name, before the next call. Later tests cover keyboard focus and accessible names, and walk the
 * device sheets of a copy of the shipped database.
 */
#include <QCheckBox>
#include <QLabel>
#include <QTabBar>
#include <QTreeWidget>

#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <set>

#include "common/accessible_names.h"
#include "common/recording_combo.h"
#include "dialog_fixture.h"
#include "dialog_test_util.h"
#include "ide/project/qt/chip_display_sheet.h"
#include "ide/project/qt/initial_settings_dialogs.h"
#include "ide/project/qt/list_ctrl.h"
#include "ide/project/qt/memory_model_dialog.h"
#include "ide/project/qt/project_wizard_dialog.h"
#include "ide/project/qt/qt_project_dialogs.h"

namespace {

using dlgtest::Click;
using dlgtest::Enabled;
using dlgtest::Text;
using dlgtest::Type;

// dialogs_ works on the base fixture's ui_, db_ and frame_: a test changes frame_ before opening a
// dialog to alter what the dialog finds, and reads message boxes back from ui_.boxes.
class SettingsDialogsTest : public nwbtest::DialogTest {
protected:
    // The runner is installed once, before a test has set act or screenshot, so the tests depend
    // on it looking these members up when a dialog opens, not when Make() is called.
    SettingsDialogsTest() : dialogs_(ui_, db_, frame_) { dialogs_.SetRunner(runner_.Make()); }
    // `db` opened on a copy of the shipped database: its chips, as New Project lists them.
    std::vector<std::string> OpenShipped(nwb::NrMcuDatabase& db) {
        // Working on a copy in dir_ keeps whatever the database code writes out of the shipped
        // file. Without overwrite_existing, copy_file would throw if a copy were already there.
        const std::string shipped = dir_ + "shipped.nvd";
        std::filesystem::copy_file(NV_SHIPPED_DEVICEDB, shipped, std::filesystem::copy_options::overwrite_existing);
        db.SetPath(shipped);
        db.Init();
        std::string column;
        // The call fills in the column name that the next step needs to read the chips, so the two
        // cannot change places.
        EXPECT_TRUE(db.OpenAllChips(column));
        nwbtest::RecordingCombo chips;
        EXPECT_TRUE(db.FillComboFromRecordset(chips, column, false));
        return chips.items;
    }
    // Declared before dialogs_, so it is built first and destroyed last: dialogs_ holds the runner
    // made from this object.
    dlgtest::Runner runner_;
    nwb::qt::QtProjectDialogs dialogs_;
};

// ---- memory model ----

TEST_F(SettingsDialogsTest, MemoryModel) {
    nwb::MemoryModelState state;
    // The dialog opens on 1316 although the state says the model is not small, so OK without
    // touching a radio button gives -Ms. The second run picks 1317 and gets -Ml.
    state.smallModel = false;
    runner_.screenshot = "memory_model_dialog";
    runner_.act = [](QDialog& d) {
        EXPECT_TRUE(dlgtest::Checked(&d, "1316"));
        Click(&d, "1");
    };
    ASSERT_EQ(dialogs_.SelectMemoryModel(state), nwb::DialogResult::Ok);
    EXPECT_STREQ(state.Option(), "-Ms");
    runner_.screenshot = nullptr;
    runner_.act = [](QDialog& d) {
        Click(&d, "1317");
        Click(&d, "1");
    };
    ASSERT_EQ(dialogs_.SelectMemoryModel(state), nwb::DialogResult::Ok);
    EXPECT_STREQ(state.Option(), "-Ml");
}

// ---- project wizard ----

class WizardDialogTest : public SettingsDialogsTest {
protected:
    // Only startup.s and main.c exist on disk, in Lib and Sample; orvon.lib is named in the
    // settings file but has no file behind it.
    WizardDialogTest() {
        frame_.installDir = dir_ + "install";
        nwbtest::WriteFile(dir_ + "install/Lib/startup.s", "");
        nwbtest::WriteFile(dir_ + "install/Sample/main.c", "");
        settings_ = dir_ + "device.ini";
        // startup.s appears twice, as DEF and as USR with different descriptions, so a lookup by
        // name can be told from one by row. main.c has no description, which exercises the label's
        // fallback.
        nwbtest::WriteFile(settings_,
                           "[DEF SETTINGS]\n"
                           "DEF = startup.s;Startup code\n"
                           "USR = main.c\n"
                           "DEF = orvon.lib;Run-time library\n"
                           "USR = startup.s;Again\n"
                           "#end\n");
    }
    static QStringList Listed(const QDialog& d) {
        QStringList names;
        auto* list = dlgtest::Get<QTreeWidget>(&d, "1010");
        for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
        return names;
    }
    // Ticks the first row with this name and stops, so a second row of the same name stays
    // unticked. A missing name fails the test without ending it.
    static void Check(const QDialog& d, const QString& name) {
        auto* list = dlgtest::Get<QTreeWidget>(&d, "1010");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == name) {
                list->topLevelItem(i)->setCheckState(0, Qt::Checked);
                return;
            }
        ADD_FAILURE() << name.toStdString() << " not listed";
    }
    std::string settings_;
};

TEST_F(WizardDialogTest, ListsInReverseOrderAndReturnsCheckedFiles) {
    runner_.screenshot = "project_wizard_dialog";
    runner_.act = [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "NWB New Project");
        // The file's order is startup.s, main.c, orvon.lib, startup.s. Reversed, the top row is
        // the USR entry described as "Again".
        EXPECT_EQ(Listed(d), (QStringList{"startup.s", "orvon.lib", "main.c", "startup.s"}));
        auto* list = dlgtest::Get<QTreeWidget>(&d, "1010");
        ASSERT_NE(list->currentItem(), nullptr);  // the down-arrow made one current
        // The description of the first entry with the current item's name.
        list->setCurrentItem(list->topLevelItem(2));
        // An entry without a description shows its file name instead.
        EXPECT_EQ(dlgtest::Get<QLabel>(&d, "1307")->text(), "main.c");
        list->setCurrentItem(list->topLevelItem(0));
        // Row 0 comes from the "Again" entry, yet the label shows "Startup code", because the text
        // is looked up by name and the first match in the file wins.
        EXPECT_EQ(dlgtest::Get<QLabel>(&d, "1307")->text(), "Startup code");
        EXPECT_TRUE(dlgtest::Checked(&d, "1322"));
        EXPECT_TRUE(dlgtest::Checked(&d, "1315"));
        Check(d, "startup.s");
        Check(d, "main.c");
        // Both boxes start ticked. This click clears 1315, which makes setLinkerSettings false
        // below; the untouched 1322 leaves addIncludePath true.
        Click(&d, "1315");
        Click(&d, "1");
    };
    nwb::ProjectWizardState state;
    state.settingsFile = settings_;
    state.templateFolder = frame_.installDir;
    ASSERT_EQ(dialogs_.ProjectWizard(state), nwb::DialogResult::Ok);
    // Two ticked rows give three files: the name startup.s brings back both its DEF and its USR
    // entry, and the results follow the order of the settings file, not that of the list.
    ASSERT_EQ(state.files.size(), 3u);
    const std::string install = dir_ + "install/";
    EXPECT_EQ(state.files[0].path, install + "Lib/startup.s");
    EXPECT_EQ(state.files[0].kind, nwb::TFILELIST::kDefault);
    EXPECT_EQ(state.files[1].path, install + "Sample/main.c");
    EXPECT_EQ(state.files[1].kind, nwb::TFILELIST::kUser);
    // The USR entry startup.s also resolves to Lib, the one folder that has such a file; its kind
    // still comes from the entry, not from the folder.
    EXPECT_EQ(state.files[2].path, install + "Lib/startup.s");
    EXPECT_EQ(state.files[2].kind, nwb::TFILELIST::kUser);
    EXPECT_TRUE(state.addIncludePath);
    EXPECT_FALSE(state.setLinkerSettings);
    EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(WizardDialogTest, NothingCheckedAndMissingFile) {
    runner_.act = [](QDialog& d) { Click(&d, "1"); };
    nwb::ProjectWizardState state;
    state.settingsFile = settings_;
    state.templateFolder = frame_.installDir;
    // A leftover entry from an earlier run: OK with nothing ticked must replace the list with an
    // empty one, not add to it.
    state.files = {{"stale", 0}};
    ASSERT_EQ(dialogs_.ProjectWizard(state), nwb::DialogResult::Ok);
    EXPECT_TRUE(state.files.empty());

    runner_.act = [](QDialog& d) {
        EXPECT_TRUE(Listed(d).isEmpty());
        Click(&d, "1");
    };
    // A missing settings file does not stop the wizard. It opens with an empty list, OK is still
    // accepted, and one message names the full path.
    state.settingsFile = dir_ + "absent.ini";
    ASSERT_EQ(dialogs_.ProjectWizard(state), nwb::DialogResult::Ok);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File " + dir_ + "absent.ini not found!"});
}

// ---- initial settings ----

struct Row {
    // True switches the dialog to decimal before typing; false leaves it in the hex it opens in.
    bool decimal;
    // Control name and text, typed in this order. For a row that must fail, the offending control
    // has to be among them, since RunRow looks for the focus there.
    std::vector<std::pair<const char*, const char*>> texts;
    const char* message;  // null: closes
};

// Types the row into a dialog, presses OK and reports whether it closed and the box shown.
void RunRow(QDialog& d, const Row& row, nwbtest::ScriptedUi& ui) {
    // The base is changed before typing, so the switch converts only what the fields held before
    // and the row's text is read as written.
    if (row.decimal) Click(&d, "1220");
    for (const auto& [id, text] : row.texts) Type(&d, id, text);
    // Only boxes raised by OK are to count, not those left from an earlier row.
    ui.boxes.clear();
    Click(&d, "1");
    if (row.message) {
        // A dialog's result is Rejected until it is accepted, so this shows that OK left it open.
        // One dialog can therefore be put through several failing rows.
        EXPECT_EQ(d.result(), QDialog::Rejected);
        // A failed ASSERT leaves this function, not the calling test; it is needed here to keep
        // boxes[0] from being read when no box came up.
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, row.message);
        // The failing edit has the focus.
        const QWidget* focus = d.focusWidget();
        ASSERT_NE(focus, nullptr);
        bool named = false;
        for (const auto& [id, text] : row.texts) named = named || focus->objectName() == id;
        EXPECT_TRUE(named) << focus->objectName().toStdString();
    } else {
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(ui.boxes.empty());
    }
}

TEST_F(SettingsDialogsTest, PcStackDialogTable) {
    // 100000000 in hex needs 33 bits, one more than fits, while 4294967295 is the largest 32-bit
    // value and passes. With G in both fields the program counter is reported, so it is checked
    // before the stack. 1A fails only because the row is decimal.
    const Row rows[] = {
        {false, {{"1218", "100"}, {"1003", "123456"}}, nullptr},
        {false, {{"1218", "100000000"}}, nwb::kInvalidProgramCounter},
        {false, {{"1218", "G"}, {"1003", "G"}}, nwb::kInvalidProgramCounter},
        {true, {{"1003", "1A"}}, nwb::kInvalidStack},
        {true, {{"1218", "4294967295"}, {"1003", "65536"}}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message ? row.message : "valid");
        runner_.act = [&](QDialog& d) { RunRow(d, row, ui_); };
        nwb::InitialSettingsState state;
        state.chipName = "Velk";
        const auto result = dialogs_.InitialSettings(state);
        EXPECT_EQ(result == nwb::DialogResult::Ok, row.message == nullptr);
        if (!row.message) {
            uint32_t pc = 0, stack = 0;
            // Relies on valid rows giving the program counter first and the stack second. The
            // first row, read in base 16, gives 256 and 1193046.
            nwb::ReadNumber(row.texts[0].second, row.decimal ? 10 : 16, nwb::kNoLimit, pc);
            nwb::ReadNumber(row.texts[1].second, row.decimal ? 10 : 16, nwb::kNoLimit, stack);
            EXPECT_EQ(state.pc, pc);
            EXPECT_EQ(state.stack, stack);
        }
    }
}

TEST_F(SettingsDialogsTest, PcStackDialogBaseDefaultAndConnection) {
    runner_.screenshot = "pc_stack_dialog";
    runner_.act = [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "PC/Stack Initializations");
        // Values are padded to four hex digits when the dialog opens, but not after a change of
        // base: further down 12 shows as C, not 000C.
        EXPECT_EQ(Text(&d, "1218"), "0010");
        EXPECT_EQ(Text(&d, "1003"), "00FF");
        // An empty field must stay empty through a change of base, rather than turn into 0.
        dlgtest::Get<QLineEdit>(&d, "1003")->clear();
        Click(&d, "1220");
        EXPECT_EQ(Text(&d, "1218"), "16");
        EXPECT_EQ(Text(&d, "1003"), "");
        Click(&d, "1289");  // Default, in decimal
        EXPECT_EQ(Text(&d, "1218"), "12");
        EXPECT_EQ(Text(&d, "1003"), "255");
        Click(&d, "1219");
        EXPECT_EQ(Text(&d, "1218"), "C");
        EXPECT_EQ(Text(&d, "1003"), "FF");
        EXPECT_TRUE(Enabled(&d, "1218"));
        Click(&d, "1");
    };
    nwb::InitialSettingsState state;
    state.chipName = "Velk";
    state.pc = 0x10;
    state.stack = 0xFF;
    ASSERT_EQ(dialogs_.InitialSettings(state), nwb::DialogResult::Ok);
    // Default put 12 in the field, the switch to hex made it C, and OK read C back in hex. The
    // 0x10 passed in is gone.
    EXPECT_EQ(state.pc, 12u);

    // The same state is used again, but a connected frame must disable both fields. The lambda
    // presses nothing, so the call is expected to end as Cancel.
    frame_.connected = true;
    runner_.screenshot = nullptr;
    runner_.act = [](QDialog& d) {
        EXPECT_FALSE(Enabled(&d, "1218"));
        EXPECT_FALSE(Enabled(&d, "1003"));
    };
    EXPECT_EQ(dialogs_.InitialSettings(state), nwb::DialogResult::Cancel);
}

// While the target is connected no page offers a value to change: the Target dialog could not
// apply it. Every edit, check box and Default is disabled.
TEST_F(SettingsDialogsTest, WhileConnectedNoPageTakesAValue) {
    // The chip name picks the page, so each case lists control ids that belong to its chip's page.
    struct Case {
        const char* chip;
        std::vector<const char*> controls;
    } cases[] = {
        {"Velk", {"1218", "1003", "1289"}},
        {"OrvoBTL", {"1218", "1003", "1006", "1223", "1004", "1005", "1007", "1288"}},
        {"OrvoNB", {"1218", "1008", "1366", "1370", "1371", "1372", "1376", "1244", "1375", "1379", "1374"}},
    };
    frame_.connected = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        runner_.act = [&](QDialog& d) {
            for (const char* id : c.controls) EXPECT_FALSE(Enabled(&d, id)) << id;
        };
        nwb::InitialSettingsState state;
        state.chipName = c.chip;
        state.ramCtrl1 = 0x80;  // the OrvoN page enabled by a RAM check when not connected
        EXPECT_EQ(dialogs_.InitialSettings(state), nwb::DialogResult::Cancel);
    }
}

TEST_F(SettingsDialogsTest, OrvoBTDialogTable) {
    // Limits are one byte for most fields and 16 bits for the program counter: 100 hex is 256 and
    // 10000 hex is 65536, each one too large. The second row shows the program counter checked
    // before 1223, the third shows 1005 checked before 1004.
    const Row rows[] = {
        {false, {{"1223", "100"}}, nwb::kInvalidRombr},
        {false, {{"1218", "10000"}, {"1223", "100"}}, nwb::kInvalidProgramCounter},
        {false, {{"1004", "100"}, {"1005", "100"}}, nwb::kInvalidRamlbr},
        {false, {{"1006", "1FF"}}, nwb::kInvalidScr},
        {true, {{"1007", "256"}}, nwb::kInvalidPcr},
        {true, {{"1218", "65535"}, {"1003", "4660"}, {"1223", "1"}, {"1004", "2"}, {"1005", "3"}, {"1006", "4"},
                {"1007", "255"}},
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message ? row.message : "valid");
        runner_.act = [&](QDialog& d) { RunRow(d, row, ui_); };
        nwb::InitialSettingsState state;
        state.chipName = "OrvoBTL";
        const auto result = dialogs_.InitialSettings(state);
        EXPECT_EQ(result == nwb::DialogResult::Ok, row.message == nullptr);
        if (!row.message) {
            // 65535 is FFFF and 4660 is 1234 in hex. The small values all differ, so two fields
            // stored in each other's place would be noticed.
            EXPECT_EQ(state.pc, 0xFFFFu);
            EXPECT_EQ(state.stack, 0x1234u);
            EXPECT_EQ(state.orvoBT.rombr, 1);
            EXPECT_EQ(state.orvoBT.ramubr, 2);
            EXPECT_EQ(state.orvoBT.ramlbr, 3);
            EXPECT_EQ(state.orvoBT.scr, 4);
            EXPECT_EQ(state.orvoBT.pcr, 255);
        }
    }
}

TEST_F(SettingsDialogsTest, OrvoBTDialogDefaultAndBase) {
    runner_.screenshot = "orvobt_initial_settings";
    runner_.act = [](QDialog& d) {
        // A byte is padded to two hex digits. After 7F is typed, the switch shows 127, so it
        // converts the text in the field and not the 5 that was passed in.
        EXPECT_EQ(Text(&d, "1223"), "05");
        Type(&d, "1223", "7F");
        Click(&d, "1220");
        EXPECT_EQ(Text(&d, "1223"), "127");
        EXPECT_EQ(Text(&d, "1003"), "4660");
        Click(&d, "1288");  // Default: reset 0, stack FFFF, 0, 255, 0, 8, 128 in decimal
        EXPECT_EQ(Text(&d, "1218"), "0");
        EXPECT_EQ(Text(&d, "1003"), "65535");
        EXPECT_EQ(Text(&d, "1223"), "0");
        EXPECT_EQ(Text(&d, "1004"), "255");
        EXPECT_EQ(Text(&d, "1005"), "0");
        EXPECT_EQ(Text(&d, "1006"), "8");
        EXPECT_EQ(Text(&d, "1007"), "128");
        Click(&d, "1");
    };
    nwb::InitialSettingsState state;
    state.chipName = "OrvoBTL";
    state.stack = 0x1234;
    state.orvoBT.rombr = 5;
    ASSERT_EQ(dialogs_.InitialSettings(state), nwb::DialogResult::Ok);
    // OK came while the dialog was in decimal, so 65535 is read in that base; as hex the same
    // digits would mean a far larger number.
    EXPECT_EQ(state.stack, 65535u);
    EXPECT_EQ(state.orvoBT.pcr, 128);
}

class OrvoNDialogTest : public SettingsDialogsTest {
protected:
    OrvoNDialogTest() {
        frame_.startup.pc = 0x100;
        frame_.startup.stack = 0xFFEE;
        frame_.startup.spl = 0xABCDEF;
        // Twelve different values in four groups of three: CS0 has 1 to 3, CS1 has 4 to 6, and so
        // on. Controls 1370, 1371 and 1372 show the three values of the chosen group.
        frame_.startup.chipSelects = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        frame_.startup.ramCtrl1 = 0x80;
        frame_.startup.pageMap = 0x12;
        frame_.startup.adlMode = 1;
    }
    nwb::InitialSettingsState State(const char* chip = "OrvoNB") {
        nwb::InitialSettingsState s;
        // The cast assigns just the StartupValues part of the state, copied from the frame. A test
        // must therefore change frame_.startup before it calls State(), not after.
        static_cast<nwb::StartupValues&>(s) = nwb::GetStartupValues(frame_);
        s.chipName = chip;
        return s;
    }
};

TEST_F(OrvoNDialogTest, ShowsAndHandsBackTheGivenValues) {
    runner_.screenshot = "orvon_initial_settings";
    runner_.act = [](QDialog& d) {
        EXPECT_EQ(Text(&d, "1218"), "100");
        EXPECT_EQ(Text(&d, "1366"), "FFEE");
        EXPECT_EQ(Text(&d, "1008"), "ABCDEF");
        EXPECT_EQ(Text(&d, "1370"), "1");
        EXPECT_EQ(Text(&d, "1376"), "12");
        // 80 hex in ramCtrl1 ticks 1244 and leaves 1375 clear; adlMode 1 ticks 1379.
        EXPECT_TRUE(dlgtest::Checked(&d, "1244"));
        EXPECT_FALSE(dlgtest::Checked(&d, "1375"));
        EXPECT_TRUE(dlgtest::Checked(&d, "1379"));
        EXPECT_TRUE(Enabled(&d, "1376"));
        EXPECT_TRUE(Enabled(&d, "1377"));
        Click(&d, "1220");
        EXPECT_EQ(Text(&d, "1218"), "256");
        EXPECT_EQ(Text(&d, "1376"), "18");
        // Typed after the switch to decimal, so it means 200. Read as hex it would be 512, too
        // large for a chip select value.
        Type(&d, "1370", "200");
        Click(&d, "1379");
        Click(&d, "1");
    };
    // Another chip name, in lower case, must lead to the same page.
    auto state = State("orvona");
    ASSERT_EQ(dialogs_.InitialSettings(state), nwb::DialogResult::Ok);
    EXPECT_EQ(state.pc, 0x100u);
    EXPECT_EQ(state.chipSelects[0], 200);
    EXPECT_EQ(state.ramCtrl1, 0x80);
    EXPECT_EQ(state.pageMap, 0x12);
    EXPECT_EQ(state.adlMode, 0);
    // The frame keeps what it held until the caller applies the values.
    EXPECT_EQ(frame_.startup.pc, 0x100u);
    EXPECT_EQ(frame_.startup.chipSelects[0], 1);
    EXPECT_EQ(frame_.startup.adlMode, 1);
}

// RAM_CTRL1 from the two checks; neither empties and disables the page.
TEST_F(OrvoNDialogTest, RamChecksCombinations) {
    // 1244 stands for 80 hex and 1375 for 40 hex, and the two add up to C0 when both are ticked.
    struct Case {
        bool internal, macc;
        uint8_t ramCtrl1;
    } cases[] = {{false, true, 0x40}, {true, false, 0x80}, {true, true, 0xC0}, {false, false, 0x00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.ramCtrl1));
        frame_.startup.ramCtrl1 = 0x80;
        runner_.act = [&](QDialog& d) {
            // A click toggles, so it is made only where the box differs from the case. Starting
            // from 80 hex, the first case clears 1244 and then ticks 1375; in between neither is
            // ticked, which empties the page field, and OK must still be accepted afterwards.
            if (dlgtest::Checked(&d, "1244") != c.internal) Click(&d, "1244");
            if (dlgtest::Checked(&d, "1375") != c.macc) Click(&d, "1375");
            EXPECT_EQ(Enabled(&d, "1376"), c.internal || c.macc);
            EXPECT_EQ(Enabled(&d, "1377"), c.internal || c.macc);
            if (!c.internal && !c.macc) {
                EXPECT_EQ(Text(&d, "1376"), "");
            }
            Click(&d, "1");
        };
        auto state = State();
        ASSERT_EQ(dialogs_.InitialSettings(state), nwb::DialogResult::Ok);
        EXPECT_EQ(state.ramCtrl1, c.ramCtrl1);
    }
}

TEST_F(OrvoNDialogTest, ChipSelectSwitchWithAnInvalidBoundKeepsCs0) {
    runner_.act = [&](QDialog& d) {
        auto* select = dlgtest::Get<QComboBox>(&d, "1367");
        EXPECT_EQ(dlgtest::Items(&d, "1367"), (QStringList{"CS0", "CS1", "CS2", "CS3"}));
        // 1FF hex is 511, over one byte. Leaving CS0 checks its fields first, so the combo must go
        // back to index 0, show one message and put the focus on the bad field.
        Type(&d, "1371", "1FF");
        ui_.boxes.clear();
        dlgtest::Choose(&d, "1367", "CS1");
        EXPECT_EQ(select->currentIndex(), 0);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{nwb::kInvalidUpperBound});
        EXPECT_EQ(d.focusWidget(), dlgtest::Get<QWidget>(&d, "1371"));
        // With a valid bound the same choice goes through, and the fields now show the CS1 values
        // 4 and 5.
        Type(&d, "1371", "3F");
        dlgtest::Choose(&d, "1367", "CS1");
        EXPECT_EQ(select->currentIndex(), 1);
        EXPECT_EQ(Text(&d, "1370"), "4");
        EXPECT_EQ(Text(&d, "1371"), "5");
        Type(&d, "1372", "FF");
        Click(&d, "1");
    };
    auto state = State();
    ASSERT_EQ(dialogs_.InitialSettings(state), nwb::DialogResult::Ok);
    // Two positions differ from the start: index 1 took 3F when the combo left CS0, and index 5,
    // the third value of CS1, took FF at OK.
    EXPECT_EQ(state.chipSelects, (nwb::OrvoNChipSelects{1, 0x3F, 3, 4, 5, 0xFF, 7, 8, 9, 10, 11, 12}));
}

TEST_F(OrvoNDialogTest, DefaultAndCheckOrder) {
    runner_.act = [&](QDialog& d) {
        // Default also clears both RAM checks, which is why 1376 ends up empty and disabled.
        Click(&d, "1374");
        EXPECT_EQ(Text(&d, "1218"), "0");
        EXPECT_EQ(Text(&d, "1366"), "FFFF");
        EXPECT_EQ(Text(&d, "1008"), "FFFFFF");
        EXPECT_EQ(Text(&d, "1371"), "3F");
        EXPECT_EQ(Text(&d, "1376"), "");
        EXPECT_FALSE(Enabled(&d, "1376"));
        EXPECT_FALSE(dlgtest::Checked(&d, "1244"));
        // These rows share one open dialog, so text from a refused row stays until it is typed
        // over. 1372 still holds 100 while the next row fails on 1008, which shows 1366 checked
        // first, then 1008, then 1372.
        RunRow(d, {false, {{"1366", "10000"}, {"1372", "100"}}, nwb::kInvalidStackSps}, ui_);
        RunRow(d, {false, {{"1366", "FFFF"}, {"1008", "1000000"}}, nwb::kInvalidStackSpl}, ui_);
        RunRow(d, {false, {{"1008", "0"}, {"1372", "100"}}, nwb::kInvalidControl}, ui_);
        RunRow(d, {false, {{"1372", "8"}}, nullptr}, ui_);
    };
    auto state = State();
    ASSERT_EQ(dialogs_.InitialSettings(state), nwb::DialogResult::Ok);
    // The Default values in groups of three, one for each chip select. Index 2 was typed again as
    // 8 in the last row, the same as its default.
    EXPECT_EQ(state.chipSelects, (nwb::OrvoNChipSelects{0x00, 0x3F, 0x08, 0x40, 0x4F, 0x08, 0x50, 0x7F, 0x08, 0x80,
                                                         0xFF, 0x00}));
    EXPECT_EQ(state.ramCtrl1, 0);
    // The 0 was typed in the third row, which was refused for another field; it is still there
    // when the last row is accepted.
    EXPECT_EQ(state.spl, 0u);
}

// ---- device information sheet ----

QStringList Column(const nwb::qt::NrListCtrl* list, int column) {
    QStringList out;
    // A null list gives an empty column, so a page without a list fails the comparison instead of
    // crashing.
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) out << list->Text(i, column);
    return out;
}

TEST_F(SettingsDialogsTest, VelkSheetHasFourPages) {
    runner_.screenshot = "device_sheet_velk";
    runner_.act = [](QDialog& d) {
        auto* sheet = dynamic_cast<nwb::qt::NrDisplayChipDlg*>(&d);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(d.windowTitle(), "Norvane Microcontroller Database");
        ASSERT_EQ(sheet->PageCount(), 4);
        EXPECT_EQ(sheet->Tabs()->tabText(2), "Chip Registers");
        EXPECT_EQ(dlgtest::Get<QLabel>(&d, "1106")->text(), "Velk");
        EXPECT_EQ(dlgtest::Get<QLabel>(&d, "1118")->text(), "Velk, 4 KB ROM, 256-byte register file");
        EXPECT_EQ(Column(sheet->PageList(1), 0), QStringList{"Velk Simulator"});
        // Every control register of the chip, FFh down to F0h.
        EXPECT_EQ(Column(sheet->PageList(2), 1),
                  (QStringList{"SPL", "SPH", "RP", "FLAGS", "IMR", "IRQ", "IPR", "P01M", "P3M", "P2M", "PRE0", "T0",
                               "PRE1", "T1", "TMR", "SIO"}));
        EXPECT_EQ(Column(sheet->PageList(2), 2).first(2), (QStringList{"FF", "FE"}));
        EXPECT_EQ(Column(sheet->PageList(2), 2).last(), "F0");
        EXPECT_EQ(Column(sheet->PageList(2), 0).first(), "Stack Pointer Low Byte");
        // Other page: only "Port 3" of the ports, banks 00 and 02.
        QStringList ports;
        for (const char* id : {"1150", "1183", "1185", "1187", "1182", "1184", "1186", "1188"}) {
            auto* box = dlgtest::Get<QCheckBox>(&d, id);
            // The boxes only display: a ticked one is enabled and an unticked one is disabled.
            EXPECT_EQ(box->isEnabled(), box->isChecked());
            if (box->isChecked()) ports << box->text();
        }
        EXPECT_EQ(ports, QStringList{"Port 3"});
        EXPECT_TRUE(dlgtest::Checked(&d, "1148"));
        EXPECT_FALSE(dlgtest::Checked(&d, "1152"));
        EXPECT_TRUE(dlgtest::Checked(&d, "1154"));
        sheet->SetActivePage(2);
        dlgtest::Settle();
        SaveScreenshot(&d, "device_sheet_velk_registers");
        sheet->SetActivePage(3);
        dlgtest::Settle();
        SaveScreenshot(&d, "device_sheet_velk_other");
    };
    dialogs_.DeviceInformation("Velk");
    // The checks sit in the lambda and run only if a dialog opens. Without this line the test
    // would pass when none did.
    EXPECT_EQ(runner_.seen.size(), 1u);
}

// Every chip of the shipped database whose device sheet lists its control registers: as the
// "Chip Registers" page opens, each row of the list stands whole inside the list's viewport, none
// behind a scroll bar. Judged on the list's own geometry, so any font or scale holds it.
TEST_F(SettingsDialogsTest, EveryChipRegisterShowsWithoutScrolling) {
    nwb::NrMcuDatabase db(ui_);
    const std::vector<std::string> chips = OpenShipped(db);
    // A second dialogs object, because dialogs_ is bound to the fixture's db_. It shares runner_,
    // so act works as in the other tests.
    nwb::qt::QtProjectDialogs dialogs(ui_, db, frame_);
    dialogs.SetRunner(runner_.Make());
    std::vector<std::string> withList;
    for (const std::string& chip : chips) {
        std::string family;
        ASSERT_TRUE(db.GetFamilyOfTarget(chip, family));
        // Chips of other families have no register page, so they are skipped rather than failed.
        if (!nwb::ShowsVelkPages(family)) continue;
        SCOPED_TRACE(chip);
        withList.push_back(chip);
        runner_.act = [&](QDialog& d) {
            auto* sheet = dynamic_cast<nwb::qt::NrDisplayChipDlg*>(&d);
            ASSERT_NE(sheet, nullptr);
            // The page is found by its title, so the test does not depend on the order of the
            // tabs.
            int page = -1;
            for (int i = 0; i < sheet->PageCount(); ++i)
                if (sheet->Tabs()->tabText(i) == "Chip Registers") page = i;
            ASSERT_GE(page, 0) << "no Chip Registers page";
            nwb::qt::NrListCtrl* list = sheet->PageList(page);
            ASSERT_NE(list, nullptr);
            sheet->SetActivePage(page);
            // Row rectangles are only meaningful once the page is shown and laid out, so this has
            // to come before they are measured.
            dlgtest::Settle();
            SaveScreenshot(&d, ("device_sheet_registers_" + chip).c_str());
            ASSERT_GT(list->topLevelItemCount(), 0);
            const QRect shown = list->viewport()->rect();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const QRect row = list->visualItemRect(list->topLevelItem(i));
                // visualItemRect uses viewport coordinates, so it compares directly with the
                // viewport's rect. A row without a visible rectangle comes back empty, and that
                // must count as not shown.
                EXPECT_TRUE(!row.isEmpty() && shown.contains(row))
                    << list->Text(i, 1).toStdString() << " (row " << i + 1 << " of " << list->topLevelItemCount()
                    << ") is not shown whole";
            }
        };
        dialogs.DeviceInformation(chip);
    }
    // Guards against a pass in which every chip was skipped and nothing was measured.
    EXPECT_FALSE(withList.empty()) << "no chip's sheet lists its control registers";
}

// ---- keyboard and screen reader ----

// Tab pressed where the keys are until `target` has them, or a round of a dialog's controls.
bool TabTo(QWidget* target) {
    // Bounds the loop, so a target that Tab never reaches gives false instead of hanging. If the
    // target already has the keys, no Tab is sent at all.
    constexpr int kRound = 20;
    for (int i = 0; i < kRound && QApplication::focusWidget() != target; ++i) {
        QWidget* keys = QApplication::focusWidget();
        // When no widget has the keys, Tab goes to the target's window, which then starts its
        // focus chain.
        QTest::keyClick(keys ? keys : target->window(), Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

// A dialog as a keyboard user and a screen reader meet it: every visible
// control is named; the focus opens on a field, not on a button that Enter
// would press in place of OK (OK is the default); Tab goes round every
// control, OK and Cancel included (of a group of radio buttons, Tab visits
// one: the arrows move within it).
void CheckKeysAndNames(QDialog& d) {
    // QApplication::focusWidget() is null while no window of the program is active, so the
    // activation must be waited for before the focus is read.
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(a11ytest::UnnamedControls(&d), std::vector<std::string>{});
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qobject_cast<QPushButton*>(first), nullptr) << "opens on " << first->objectName().toStdString();
    auto* ok = dlgtest::Get<QPushButton>(&d, nwb::qt::kIdOk);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    std::set<QWidget*> visited;
    // The limit ends a chain that never returns to its start; the check after the loop then
    // reports it. Each widget is recorded before Tab is pressed, so the starting one is included.
    for (int i = 0; i < 200; ++i) {
        visited.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first) break;
    }
    EXPECT_EQ(QApplication::focusWidget(), first) << "Tab never came round";
    for (QWidget* w : d.findChildren<QWidget*>()) {
        // Leaves out what Tab is not meant to stop at: hidden or disabled widgets, those without
        // Tab focus, and those whose focus proxy takes the keys for them.
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
        if (qobject_cast<QRadioButton*>(w)) {
            bool groupVisited = false;
            // Radio buttons with the same parent count as one group, and it is enough that one of
            // them was visited.
            for (QWidget* v : visited) groupVisited |= qobject_cast<QRadioButton*>(v) && v->parent() == w->parent();
            EXPECT_TRUE(groupVisited) << "radio group of " << w->objectName().toStdString();
            continue;
        }
        EXPECT_TRUE(visited.count(w)) << w->metaObject()->className() << " " << w->objectName().toStdString()
                                      << " not reached by Tab";
    }
    EXPECT_TRUE(visited.count(ok));
    EXPECT_TRUE(visited.count(dlgtest::Get<QPushButton>(&d, nwb::qt::kIdCancel)));
}

TEST_F(SettingsDialogsTest, EveryDialogNamedAndGoneRoundByTab) {
    struct Case {
        const char* dialog;
        std::function<void()> open;
    } cases[] = {
        {"New Project", [&] {
             nwb::NewProjectState state;
             dialogs_.NewProject(project_, state);
         }},
        {"Change Target", [&] {
             std::string family;
             db_.GetFamilyOfTarget("OrvoNB", family);
             // Change Target needs a project that already has a target, and the family has to be
             // looked up first because SetTarget takes it. targetMode then opens the same dialog
             // in its other form.
             project_.SetTarget("OrvoNB", family, "OrvoN Simulator");
             nwb::NewProjectState state;
             state.targetMode = true;
             dialogs_.NewProject(project_, state);
         }},
        {"memory model", [&] {
             nwb::MemoryModelState state;
             dialogs_.SelectMemoryModel(state);
         }},
        {"PC/Stack", [&] {
             nwb::InitialSettingsState state;
             state.chipName = "Velk";
             dialogs_.InitialSettings(state);
         }},
        {"OrvoBT", [&] {
             nwb::InitialSettingsState state;
             state.chipName = "OrvoBTL";
             dialogs_.InitialSettings(state);
         }},
        {"OrvoN", [&] {
             nwb::InitialSettingsState state;
             state.chipName = "OrvoNB";
             dialogs_.InitialSettings(state);
         }},
        {"device information", [&] { dialogs_.DeviceInformation("Velk"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        // Emptied for each case, so the count below shows that this case opened exactly one
        // dialog.
        runner_.seen.clear();
        runner_.act = [](QDialog& d) {
            CheckKeysAndNames(d);
            d.reject();
        };
        c.open();
        EXPECT_EQ(runner_.seen.size(), 1u);
    }
}

// Enter in a field of Initializations presses OK: the typed value is taken,
// not reset by "Default".
TEST_F(SettingsDialogsTest, EnterInInitializationsKeepsTheFields) {
    struct Case {
        const char* chip;
        uint32_t typed;
    } cases[] = {{"Velk", 0x1234}, {"OrvoBTL", 0xABCD}, {"OrvoNB", 0x4321}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        runner_.act = [&](QDialog& d) {
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            // The focus opens on the first field, the program counter.
            auto* pc = dlgtest::Get<QLineEdit>(&d, "1218");
            ASSERT_EQ(QApplication::focusWidget(), pc);
            // Selecting the old text first makes the typed digits replace it instead of being
            // added to it.
            pc->selectAll();
            QTest::keyClicks(pc, QString::number(c.typed, 16).toUpper());
            QTest::keyClick(pc, Qt::Key_Return);
        };
        nwb::InitialSettingsState state;
        state.chipName = c.chip;
        // The starting value differs from both the typed one and the default, so whichever of the
        // three comes back shows what Enter did.
        state.pc = 0x10;
        frame_.startup.pc = 0x10;
        ASSERT_EQ(dialogs_.InitialSettings(state), nwb::DialogResult::Ok);
        // Had Enter pressed Default instead, the result would be 12 for Velk and 0 for the other
        // two chips.
        EXPECT_EQ(state.pc, c.typed);
    }
}

TEST_F(SettingsDialogsTest, OtherFamilySheetHasTwoPagesAndARowPerEmulator) {
    runner_.act = [](QDialog& d) {
        auto* sheet = dynamic_cast<nwb::qt::NrDisplayChipDlg*>(&d);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->PageCount(), 2);
        auto* emulators = sheet->PageList(1);
        EXPECT_EQ(Column(emulators, 0), (QStringList{"OrvoN Simulator", "OrvoN Kernel Probe"}));
        EXPECT_EQ(Column(emulators, 1), (QStringList{"", "kp.bin"}));
        EXPECT_EQ(emulators->headerItem()->text(3), "FPGA File Name");
        EXPECT_GE(Column(sheet->PageList(0), 0).size(), 1);
        sheet->SetActivePage(1);
        dlgtest::Settle();
        SaveScreenshot(&d, "device_sheet_emulators");
        // A click on a row of the read-only list selects nothing.
        const QRect row = emulators->visualItemRect(emulators->topLevelItem(1)).intersected(emulators->viewport()->rect());
        ASSERT_FALSE(row.isEmpty()) << "the row out of view";
        // Item views take mouse events on their viewport, so the clicks go there and not to the
        // list itself.
        QTest::mouseClick(emulators->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(emulators->viewport(), Qt::LeftButton, {}, row.center());
        EXPECT_TRUE(emulators->selectedItems().isEmpty());
        EXPECT_EQ(emulators->currentItem(), nullptr);
        // By the keys: Tab reaches the list on its first row, Down moves to the next.
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        ASSERT_TRUE(TabTo(emulators)) << "Tab never reaches the list";
        // The clicks left no current row, so it is the arrival of the focus that makes the first
        // row current.
        EXPECT_EQ(emulators->currentItem(), emulators->topLevelItem(0));
        QTest::keyClick(emulators, Qt::Key_Down);
        EXPECT_EQ(emulators->currentItem(), emulators->topLevelItem(1));
        EXPECT_TRUE(emulators->selectedItems().isEmpty());
        SaveScreenshot(&d, "device_sheet_emulators_keys");
    };
    dialogs_.DeviceInformation("OrvoNB");
    EXPECT_EQ(runner_.seen.size(), 1u);
}

// Every list of every chip's device sheet in the shipped database, as a keyboard user meets it:
// with its page shown, Tab reaches the list on its first row, and Down moves the current row to
// the next, selecting nothing (the lists are read-only).
TEST_F(SettingsDialogsTest, EveryListOfEveryChipsSheetIsReachedByTabAndMovedByDown) {
    nwb::NrMcuDatabase db(ui_);
    const std::vector<std::string> chips = OpenShipped(db);
    ASSERT_FALSE(chips.empty());
    nwb::qt::QtProjectDialogs dialogs(ui_, db, frame_);
    dialogs.SetRunner(runner_.Make());
    for (const std::string& chip : chips) {
        SCOPED_TRACE(chip);
        // Counts the pages with a list on this chip's sheet. It stays 0 if no dialog opens, so the
        // check after the call covers that too.
        int lists = 0;
        runner_.act = [&](QDialog& d) {
            auto* sheet = dynamic_cast<nwb::qt::NrDisplayChipDlg*>(&d);
            ASSERT_NE(sheet, nullptr);
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            for (int page = 0; page < sheet->PageCount(); ++page) {
                nwb::qt::NrListCtrl* list = sheet->PageList(page);
                if (!list) continue;
                SCOPED_TRACE(sheet->Tabs()->tabText(page).toStdString());
                ++lists;
                // A list on a hidden page cannot take the focus, so its page has to be shown
                // before Tab is tried.
                sheet->SetActivePage(page);
                dlgtest::Settle();
                if (!TabTo(list)) {
                    // Adds a failure and goes on, where an ASSERT would leave the lambda and skip
                    // this chip's other pages.
                    ADD_FAILURE() << "Tab never reaches the list";
                    continue;
                }
                // An empty list must still be reachable by Tab, but it has no row to check.
                if (list->topLevelItemCount() == 0) continue;
                EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
                QTest::keyClick(list, Qt::Key_Down);
                // With a single row, Down has nowhere to go and the current row stays at 0; with
                // two or more it moves to row 1.
                EXPECT_EQ(list->currentItem(), list->topLevelItem(std::min(1, list->topLevelItemCount() - 1)));
                EXPECT_TRUE(list->selectedItems().isEmpty());
            }
        };
        dialogs.DeviceInformation(chip);
        EXPECT_GT(lists, 0) << "a sheet without a list";
    }
}

}  // namespace
