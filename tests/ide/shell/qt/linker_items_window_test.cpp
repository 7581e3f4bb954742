// Every field of the linker's item dialogs in the real main window, pasted
// through the clipboard (Ctrl+V) with hostile texts: each text is refused
// where it is pasted, naming the field (also to a screen reader), or refused
// by the dialog's OK with a message, or kept; what was kept comes back the
// same after Save Project and opening the project again. The modules edit
// takes no entry longer than a workspace line keeps, so a Save still succeeds.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../project_frame.h"
#include "ide/project/project.h"
#include "ide/settings/linker_page_rules.h"
#include "ide/settings/qt/settings_sheet_window.h"
#include "main_window_fixture.h"

namespace {

namespace fs = std::filesystem;
using nwb::qt::SettingsSheetWindow;
using windowtest::Settle;

// The texts a user might paste: not hexadecimal, a '%', quotes, a ';', a blank, 300 characters, and plain ones.
const std::vector<std::string>& Hostile() {
    static const std::vector<std::string> texts = {
        "zz", "%100", "a\"b", "a'b", "1;2", "1 2", "100", "0x10", "10h", std::string(300, '7'),
    };
    return texts;
}

// One field of one dialog: the list page, its New button and list, the field
// under test, and the other fields' plain values (`%` in them stands for the row's number).
struct Field {
    const char* name;
    int category;
    const char* newButton;
    const char* list;
    const char* id;
    std::vector<std::pair<const char*, const char*>> others;
    bool atLocation = false;  // the copy's "at a specific location" choice
};

const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {
        {"Assignments section", nwb::kLnkAssignments, "2064", "2070", "1048", {}},
        {"Locating section", nwb::kLnkLocating, "2020", "1381", "1383", {{"1382", "100"}}},
        {"Locating address", nwb::kLnkLocating, "2020", "1381", "1382", {{"1383", "L%"}}},
        {"Symbol Definition name", nwb::kLnkSymbols, "2020", "2019", "234", {{"235", "8"}}},
        {"Symbol Definition value", nwb::kLnkSymbols, "2020", "2019", "235", {{"234", "S%"}}},
        {"Grouping name", nwb::kLnkGrouping, "2020", "1367", "1368", {{"1369", "a,b"}}},
        {"Grouping sections", nwb::kLnkGrouping, "2020", "1367", "1369", {{"1368", "G%"}}},
        {"Noloading sections", nwb::kLnkNoloading, "2020", "1371", "1370", {}},
        {"Copies section", nwb::kLnkCopies, "2028", "2031", "236", {}},
        {"Copies location", nwb::kLnkCopies, "2028", "2031", "241", {{"236", "C%"}}, true},
        {"Overlays section", nwb::kLnkOverlays, "2028", "1086", "236", {{"1084", "BA"}, {"241", "2000"}}},
        {"Overlays bank area", nwb::kLnkOverlays, "2028", "1086", "1084", {{"236", "O%"}, {"241", "2000"}}},
        {"Overlays address", nwb::kLnkOverlays, "2028", "1086", "241", {{"236", "V%"}, {"1084", "BA"}}},
        {"Overlay Areas name", nwb::kLnkOverlayAreas, "1081", "1085", "1084", {{"1066", "0"}, {"1060", "FF"}}},
        {"Overlay Areas start", nwb::kLnkOverlayAreas, "1081", "1085", "1066", {{"1084", "A%"}, {"1060", "7777"}}},
        {"Overlay Areas end or length", nwb::kLnkOverlayAreas, "1081", "1085", "1060", {{"1084", "E%"}, {"1066", "0"}}},
        {"Ranges name", nwb::kLnkRanges, "2067", "2072", "1048", {{"1066", "0"}, {"1060", "FF"}}},
        {"Ranges start", nwb::kLnkRanges, "2067", "2072", "1066", {{"1048", "R%"}, {"1060", "7777"}}},
        {"Ranges end or length", nwb::kLnkRanges, "2067", "2072", "1060", {{"1048", "E%"}, {"1066", "0"}}},
    };
    return fields;
}

std::string Numbered(const char* value, std::size_t n) {
    std::string text = value;
    if (const std::size_t at = text.find('%'); at != std::string::npos) text.replace(at, 1, std::to_string(n));
    return text;
}

class LinkerItemsWindowTest : public windowtest::MainWindowTest {
protected:
    LinkerItemsWindowTest() : MainWindowTest("nwb-linkitems-", {"qasm32.so", "qlink32.so", "norvanemcu.nvd"}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        workspace = shelltest::WriteTestWorkspace(ui, program, folder, "demo", {}, nwb::kProjectApp, "OrvoNB",
                                                  "OrvoN Simulator");
        ASSERT_TRUE(window->Frame().OpenProject(workspace));
    }
    static void ToLinker(SettingsSheetWindow& sheet) { windowtest::ToLinker(sheet); }
    static void Category(SettingsSheetWindow& sheet, int category) { windowtest::LinkerCategory(sheet, category); }
    // The rows of every list page the table reaches, by list, as the sheet shows them.
    std::map<std::string, std::vector<std::string>> Rows(SettingsSheetWindow& sheet) {
        std::map<std::string, std::vector<std::string>> rows;
        for (const Field& f : Fields()) {
            if (rows.count(f.list)) continue;
            Category(sheet, f.category);
            rows[f.list] = windowtest::ListRows(sheet, f.list);
        }
        return rows;
    }
    static void Paste(QLineEdit* edit, const std::string& text) { windowtest::PasteOver(edit, text); }
    std::string workspace;
};

TEST_F(LinkerItemsWindowTest, EveryItemFieldKeepsWhatWasPastedOrRefusesItWhereItWasPasted) {
    struct Outcome {
        std::string where;
        enum { Edit, Ok, Kept } how;
        std::string shown;  // the field's text as the row shows it, when kept
    };
    std::vector<Outcome> outcomes;
    std::vector<std::string> wrong;
    const std::string longModule = std::string(200, 'm') + ".o";
    std::map<std::string, std::vector<std::string>> before;
    onSheet = [&](SettingsSheetWindow& sheet) {
        ToLinker(sheet);
        std::size_t n = 0;
        for (const Field& f : Fields()) {
            Category(sheet, f.category);
            for (const std::string& text : Hostile()) {
                ++n;
                const std::string where = std::string(f.name) + " <- " + text.substr(0, 12);
                onDialog = [&](QDialog& d) {
                    if (f.atLocation) {
                        auto* at = d.findChild<QRadioButton*>("239");
                        ASSERT_NE(at, nullptr);
                        at->click();
                    }
                    for (const auto& [id, value] : f.others) {
                        auto* e = d.findChild<QLineEdit*>(id);
                        ASSERT_NE(e, nullptr) << id;
                        e->setText(QString::fromStdString(Numbered(value, n)));
                    }
                    auto* edit = d.findChild<QLineEdit*>(f.id);
                    ASSERT_NE(edit, nullptr) << f.id;
                    edit->clear();
                    Paste(edit, text);
                    if (edit->text().isEmpty()) {
                        // Refused where pasted: the edit says which field and why, to a screen reader too.
                        if (!edit->accessibleDescription().startsWith(QString(f.name) + " "))
                            wrong.push_back(where + ": said " + edit->accessibleDescription().toStdString());
                        outcomes.push_back({where, Outcome::Edit, {}});
                        d.reject();
                        return;
                    }
                    if (edit->text().toStdString() != text) wrong.push_back(where + ": pasted as " + edit->text().toStdString());
                    const std::size_t boxes = ui.boxes.size();
                    d.findChild<QPushButton*>("1")->click();
                    Settle();
                    if (d.result() == QDialog::Accepted) {
                        outcomes.push_back({where, Outcome::Kept, edit->text().trimmed().toStdString()});
                        return;
                    }
                    // Refused by OK: a message, and the dialog stays open.
                    if (!d.isVisible()) wrong.push_back(where + ": closed as cancelled");
                    if (ui.boxes.size() != boxes + 1) wrong.push_back(where + ": OK refused without a message");
                    outcomes.push_back({where, Outcome::Ok, {}});
                    d.reject();
                };
                auto* button = sheet.findChild<QPushButton*>(f.newButton);
                ASSERT_NE(button, nullptr) << f.newButton;
                button->click();
                Settle();
                onDialog = nullptr;
                ASSERT_FALSE(outcomes.empty());
                ASSERT_EQ(outcomes.back().where, where);
                if (outcomes.back().how != Outcome::Kept) continue;
                // Kept exactly: the new row (selected) shows the text as pasted, less its outer blanks.
                auto* list = sheet.findChild<QTreeWidget*>(f.list);
                ASSERT_NE(list, nullptr);
                bool shown = false;
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    for (int c = 0; c < list->columnCount(); ++c)
                        shown = shown || list->topLevelItem(i)->text(c).toStdString() == outcomes.back().shown;
                const bool number = std::string(f.name).find("start") != std::string::npos ||
                                    std::string(f.name).find("end or") != std::string::npos;
                if (!shown && !number) wrong.push_back(where + ": no row shows it");
            }
        }
        // The modules: a path a workspace line cannot keep is refused where pasted; a long one that fits is kept.
        Category(sheet, nwb::kLnkGeneral);
        auto* modules = sheet.findChild<QLineEdit*>("1314");
        ASSERT_NE(modules, nullptr);
        Paste(modules, std::string(300, 'p') + ".o");
        EXPECT_EQ(modules->text(), "");
        EXPECT_TRUE(modules->accessibleDescription().startsWith("Object/Library modules takes at most 249 characters"))
            << modules->accessibleDescription().toStdString();
        Paste(modules, longModule);
        EXPECT_EQ(modules->text().toStdString(), longModule);
        before = Rows(sheet);
        sheet.OkButton()->click();
    };
    OpenSettings();
    EXPECT_EQ(wrong, std::vector<std::string>{});
    ASSERT_EQ(outcomes.size(), Fields().size() * Hostile().size());

    // What the issue found, refused where pasted: anything but hexadecimal digits, or more than 8, in an address.
    std::map<std::string, int> how;
    for (const Outcome& o : outcomes) how[o.where] = o.how;
    for (const char* text : {"zz", "%100", "0x10", "10h", "1 2", "a\"b"})
        EXPECT_EQ(how["Locating address <- " + std::string(text)], Outcome::Edit) << text;
    EXPECT_EQ(how["Locating address <- 777777777777"], Outcome::Edit);
    EXPECT_EQ(how["Locating address <- 100"], Outcome::Kept);
    EXPECT_EQ(how["Symbol Definition value <- a\"b"], Outcome::Edit);
    EXPECT_EQ(how["Symbol Definition value <- 1;2"], Outcome::Edit);
    EXPECT_EQ(how["Symbol Definition value <- 1 2"], Outcome::Ok);
    EXPECT_EQ(how["Symbol Definition value <- 777777777777"], Outcome::Edit);  // 300: more than the value keeps
    EXPECT_EQ(how["Symbol Definition value <- 10h"], Outcome::Kept);
    EXPECT_EQ(how["Grouping sections <- 1 2"], Outcome::Ok);  // not section names
    EXPECT_EQ(how["Noloading sections <- zz"], Outcome::Kept);

    // Saved, the project opened again: every row as it was, the modules too.
    ui.boxes.clear();
    ASSERT_TRUE(window->Frame().ProjectCommands().SaveProject());
    EXPECT_TRUE(ui.boxes.empty());
    std::ifstream in(workspace);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    // The address behind the writer's one '%', which the reader takes off again.
    EXPECT_NE(saved.find(" '%100'\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("'%%"), std::string::npos) << saved;
    ASSERT_TRUE(window->Frame().OpenProject(workspace));
    int runs = 0;
    onSheet = [&](SettingsSheetWindow& sheet) {
        ++runs;
        ToLinker(sheet);
        EXPECT_EQ(Rows(sheet), before);
        Category(sheet, nwb::kLnkGeneral);
        auto* modules = sheet.findChild<QLineEdit*>("1314");
        ASSERT_NE(modules, nullptr);
        EXPECT_EQ(modules->text().toStdString(), longModule);
        sheet.CancelButton()->click();
    };
    OpenSettings();
    EXPECT_EQ(runs, 1);
}

}  // namespace
