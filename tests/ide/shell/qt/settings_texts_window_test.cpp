// The settings pages' free texts in the real main window, pasted through the
// clipboard (Ctrl+V): the C compiler's Preprocessor and Code Generation texts
// and the assembler's Preprocessor texts either come back after Save Project
// and a reopen, through the real workspace writer and reader, or are refused
// at the edit, which names the field and the reason in a tool tip and its
// accessible description. A setting no page would take names its page and
// field when the save refuses it, and Exit then Yes with such a project asks
// whether to close without the changes instead of staying open without a word.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../project_frame.h"
#include "common/screenshot.h"
#include "ide/project/project.h"
#include "ide/settings/assembler_pages.h"
#include "ide/settings/qt/settings_sheet_window.h"
#include "ide/shell/project_commands.h"
#include "main_window_fixture.h"

namespace {

namespace fs = std::filesystem;
using nwb::qt::SettingsSheetWindow;
using windowtest::Settle;

constexpr int kCompilerPreprocessor = 3;
constexpr int kCompilerCodeGeneration = 4;

// One text field: where it stands and what a stored text gives back.
struct SettingsText {
    const char* name;  // as its refusal names it
    int tab;           // 0 compiler, 1 assembler
    int category;
    const char* id;
    // The text shown after a reopen for a pasted text it keeps ("," parts a list's entries).
    std::string (*back)(const std::string& pasted);
    // The characters it refuses (a folder only a second double quote; a 300-character text
    // is refused by every field).
    const char* refused;
};

std::string same(const std::string& s) { return s; }
// Definitions are parted by ',', ';' and blanks; the page shows them joined with ','.
std::string definitions(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c == ';' || c == ' ') c = ',';
    return out;
}
// Folders are parted by ',' and ';'.
std::string folders(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c == ';') c = ',';
    return out;
}

const SettingsText kFields[] = {
    {"Preprocessor definitions", 0, kCompilerPreprocessor, "1234", definitions, "\""},
    {"Additional include directories", 0, kCompilerPreprocessor, "1003", folders, "\""},
    {"Section name .BSS", 0, kCompilerCodeGeneration, "1313", same, ","},
    {"Section name .DATA", 0, kCompilerCodeGeneration, "1005", same, ","},
    {"Section name .TEXT", 0, kCompilerCodeGeneration, "1004", same, ","},
    {"Symbols to Define", 1, nwb::kAsmPreprocessor, "232", same, ""},
    {"Include Path", 1, nwb::kAsmPreprocessor, "233", same, ""},
};

// Quotes, ';', ',', '=', '#', a macro, a blank, a 300-character text.
const std::vector<std::string> kPasted = {"q\"a'b\"", "a;b",         "a,b", "A=1",
                                          "a#b",      "$(ROOT)/inc", "a b", std::string(300, 'x')};

class SettingsTextsWindowTest : public windowtest::MainWindowTest {
protected:
    SettingsTextsWindowTest()
        : MainWindowTest("nwb-settingstexts-", {"qasm32.so", "qlink32.so", "norvanemcu.nvd", "orvon.ini"}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        workspace = shelltest::WriteTestWorkspace(ui, program, folder, "demo", {}, nwb::kProjectApp, "OrvoNB",
                                                  "OrvoN Simulator");
        ASSERT_TRUE(window->Frame().OpenProject(workspace));
    }
    // The field's edit on its tab and category; null when it is not there.
    static QLineEdit* EditOf(SettingsSheetWindow& sheet, const SettingsText& f) {
        sheet.Tabs()->setCurrentIndex(f.tab);
        Settle();
        auto* combo = sheet.findChild<QComboBox*>(f.tab == 0 ? "1248" : "1247");
        if (!combo) return nullptr;
        if (combo->currentIndex() != f.category) {
            combo->setCurrentIndex(f.category);
            emit combo->activated(f.category);
            Settle();
        }
        return sheet.findChild<QLineEdit*>(f.id);
    }
    std::string workspace;
};

TEST_F(SettingsTextsWindowTest, PastedTextsComeBackAfterSavingOrAreRefusedWhereTyped) {
    std::vector<std::string> wrong;
    for (const std::string& pasted : kPasted) {
        const std::string row = pasted.substr(0, 12);
        std::vector<std::optional<std::string>> kept(std::size(kFields));
        onSheet = [&](SettingsSheetWindow& sheet) {
            for (std::size_t i = 0; i < std::size(kFields); ++i) {
                const SettingsText& f = kFields[i];
                const std::string where = std::string(f.name) + " with " + row;
                QLineEdit* edit = EditOf(sheet, f);
                if (!edit || !edit->isEnabled()) {
                    wrong.push_back(where + ": no edit to paste into");
                    continue;
                }
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit, Qt::Key_Delete);
                QGuiApplication::clipboard()->setText(QString::fromStdString(pasted));
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                const bool refused = pasted.size() > 256 || pasted.find_first_of(f.refused) != std::string::npos;
                const std::string shown = edit->text().toStdString();
                if (refused != shown.empty()) {
                    wrong.push_back(where + (refused ? ": taken as " + shown.substr(0, 20) : ": refused"));
                    continue;
                }
                if (!refused) {
                    kept[i] = f.back(pasted);
                    continue;
                }
                // Said where the user looks and where a screen reader hears it.
                const std::string said = edit->accessibleDescription().toStdString();
                if (said.rfind(std::string(f.name) + " cannot ", 0) != 0) wrong.push_back(where + ": heard " + said);
                if (QToolTip::text().toStdString() != said)
                    wrong.push_back(where + ": the tool tip shows " + QToolTip::text().toStdString());
            }
            if (pasted.size() > 256) SaveScreenshot(&sheet, "settings_texts_refused");
            sheet.OkButton()->click();
        };
        OpenSettings();
        ui.boxes.clear();
        if (!window->Frame().ProjectCommands().SaveProject()) {
            wrong.push_back(row + ": not saved: " + (ui.boxes.empty() ? "" : ui.boxes[0].text));
            continue;
        }
        ASSERT_TRUE(window->Frame().OpenProject(workspace));
        onSheet = [&](SettingsSheetWindow& sheet) {
            for (std::size_t i = 0; i < std::size(kFields); ++i) {
                if (!kept[i]) continue;
                QLineEdit* edit = EditOf(sheet, kFields[i]);
                const std::string back = edit ? edit->text().toStdString() : "(no edit)";
                if (back != *kept[i])
                    wrong.push_back(std::string(kFields[i].name) + " with " + row + ": came back as " + back);
            }
            sheet.CancelButton()->click();
        };
        OpenSettings();
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

// A setting that reached the project another way (a hand-edited workspace the reader
// takes, whose item the writer gives a blank more): the save names the page and the
// field, keeps the old file, and Exit then Yes asks whether to close without the changes.
TEST_F(SettingsTextsWindowTest, AnUnsaveableSettingIsNamedByPageAndFieldAndExitAsksAgain) {
    nwb::CMainFrame& frame = window->Frame();
    ASSERT_TRUE(frame.ProjectCommands().SaveProject());
    std::ifstream in(workspace, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string symbols(248, 's');
    const std::size_t at = text.find("[ASM SETTINGS]\n#begin\n");
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at + std::string("[ASM SETTINGS]\n#begin\n").size(), "ASM = -d \"" + symbols + "\"\n");
    std::ofstream(workspace, std::ios::binary | std::ios::trunc) << text;
    ASSERT_TRUE(frame.OpenProject(workspace));
    frame.GetProject().SetModified(1);

    ui.boxes.clear();
    EXPECT_FALSE(frame.ProjectCommands().SaveProject());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, workspace +
                                    ": not saved: Assembler > Preprocessor > Symbols to Define is too long for a "
                                    "workspace line; change it in Project > Settings.");
    std::ifstream again(workspace, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), text);

    // A compiler switch set from outside is named by the compiler's page.
    nwb::OptionList& switches = *frame.GetProject().GetCOptionList();
    const nwb::OptionList keptSwitches = switches;
    switches = {"-D" + std::string(300, 'd')};
    ui.boxes.clear();
    EXPECT_FALSE(frame.ProjectCommands().SaveProject());
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes[0].text, workspace +
                                    ": not saved: Compiler > Preprocessor > Preprocessor definitions is too long for "
                                    "a workspace line; change it in Project > Settings.");
    switches = keptSwitches;

    // Exit, Yes to saving: the refusal is said, then a question; No keeps nwb open with the project.
    ui.boxes.clear();
    ui.answers = {nwb::MsgAnswer::Yes, nwb::MsgAnswer::Ok, nwb::MsgAnswer::No};
    EXPECT_FALSE(frame.OnClose());
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_NE(ui.boxes[1].text.find("Symbols to Define is too long"), std::string::npos);
    EXPECT_EQ(ui.boxes[2].text,
              "demo was not saved. Close it anyway, losing its changes? Choose No to keep it open "
              "and mend what the save named.");
    EXPECT_EQ(ui.boxes[2].buttons, nwb::MsgButtons::YesNo);
    EXPECT_TRUE(frame.IsProjectOpen());
    EXPECT_EQ(frame.GetProject().IsModified(), 1);
    // Yes closes without the changes; the old file stays.
    ui.boxes.clear();
    ui.answers = {nwb::MsgAnswer::Yes, nwb::MsgAnswer::Ok, nwb::MsgAnswer::Yes};
    EXPECT_TRUE(frame.OnClose());
    EXPECT_EQ(ui.boxes.size(), 3u);
    EXPECT_FALSE(frame.IsProjectOpen());
    std::ifstream last(workspace, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(last)), {}), text);
}

}  // namespace
