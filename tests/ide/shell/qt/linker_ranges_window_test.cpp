// The linker's address ranges in the real main window: a range of the Ranges
// and Overlay Areas pages and an entry of the Memory Map, in the end and in
// the length form, at the top of the 32-bit space, is either kept exactly
// through Save Project and opening the project again, or refused where it is
// entered with the reason. A workspace item the reader cannot take is named
// by its page, once. A refused paste (the real clipboard, Ctrl+V) leaves the
// field holding what it held, and OK takes only what the fields show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <string>
#include <vector>

#include "../project_frame.h"
#include "ide/project/project.h"
#include "ide/settings/linker_page_rules.h"
#include "ide/settings/qt/settings_sheet_window.h"
#include "ide/shell/project_commands.h"
#include "main_window_fixture.h"

namespace {

using nwb::qt::SettingsSheetWindow;
using windowtest::Settle;

enum class Page { Ranges, OverlayAreas, MemoryMap };
enum Form { kEnd = 0, kLength = 1 };

// A range at the top of the space: its start and length, and whether a link could place it.
struct Bounds {
    const char* start;
    uint64_t startValue;
    uint64_t length;
    bool fits;
};
const Bounds kBounds[] = {
    {"FFFFFFFF", 0xFFFFFFFF, 0x1, true},
    {"FFFFFF00", 0xFFFFFF00, 0x100, true},
    {"FFFFFF00", 0xFFFFFF00, 0x101, false},
};

std::string Hex(uint64_t v, bool suffix) {
    char text[24];
    std::snprintf(text, sizeof text, suffix ? "%04llXh" : "%04llX", static_cast<unsigned long long>(v));
    return text;
}

// The second text as the user types it in the form: the end, or the length.
std::string SecondText(const Bounds& b, Form form) {
    return Hex(form == kLength ? b.length : b.startValue + b.length - 1, false);
}

const char* PageName(Page page) {
    switch (page) {
    case Page::Ranges: return "Ranges";
    case Page::OverlayAreas: return "Overlay Areas";
    case Page::MemoryMap: return "Memory Map";
    }
    return "";
}

class LinkerRangesWindowTest : public windowtest::MainWindowTest {
protected:
    LinkerRangesWindowTest() : MainWindowTest("nwb-linkranges-", {"qasm32.so", "qlink32.so", "norvanemcu.nvd"}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        workspace = shelltest::WriteTestWorkspace(ui, program, folder, "demo", {}, nwb::kProjectApp, "OrvoNB",
                                                  "OrvoN Simulator");
        ASSERT_TRUE(window->Frame().OpenProject(workspace));
    }
    static void Category(SettingsSheetWindow& sheet, int category) {
        windowtest::ToLinker(sheet);
        windowtest::LinkerCategory(sheet, category);
    }
    static std::vector<std::string> Rows(SettingsSheetWindow& sheet, const char* list) {
        return windowtest::ListRows(sheet, list);
    }
    static void Type(QLineEdit* edit, const std::string& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    static void Paste(QLineEdit* edit, const std::string& text) { windowtest::PasteOver(edit, text); }
    void SaveAndReopen() {
        ui.boxes.clear();
        ASSERT_TRUE(window->Frame().ProjectCommands().SaveProject());
        ASSERT_TRUE(window->Frame().OpenProject(workspace));
        EXPECT_EQ(ui.boxes.size(), 0u) << ui.boxes[0].text;
    }
    std::string workspace;
};

// Ranges, Overlay Areas and the Memory Map, each in both forms, with a range that
// ends at FFFFFFFF and one that would end past it.
TEST_F(LinkerRangesWindowTest, ARangeIsKeptThroughAReopenOrRefusedAtOk) {
    std::vector<std::string> wrong;
    int n = 0;
    for (const Page page : {Page::Ranges, Page::OverlayAreas, Page::MemoryMap})
        for (const Form form : {kEnd, kLength})
            for (const Bounds& b : kBounds) {
                ++n;
                const std::string second = SecondText(b, form);
                const std::string where = std::string(PageName(page)) + (form == kLength ? " length " : " end ") +
                                          b.start + " + " + Hex(b.length, false);
                const std::string name = "R" + std::to_string(n);
                std::string space;
                std::string refusal;  // the message OK gave
                bool kept = false;
                ui.boxes.clear();
                if (page != Page::MemoryMap) {
                    const bool ranges = page == Page::Ranges;
                    onDialog = [&, ranges](QDialog& d) {
                        d.findChild<QRadioButton*>(form == kLength ? "1046" : "1045")->click();
                        Type(d.findChild<QLineEdit*>(ranges ? "1048" : "1084"), name);
                        if (!ranges) space = d.findChild<QComboBox*>("1070")->currentText().toStdString();
                        Type(d.findChild<QLineEdit*>("1066"), b.start);
                        Type(d.findChild<QLineEdit*>("1060"), second);
                        d.findChild<QPushButton*>("1")->click();
                        Settle();
                        kept = d.result() == QDialog::Accepted;
                        if (!kept) {
                            if (!d.isVisible()) wrong.push_back(where + ": closed without the range");
                            refusal = ui.boxes.empty() ? "" : ui.boxes.back().text;
                            d.reject();
                        }
                    };
                    onSheet = [&, ranges](SettingsSheetWindow& sheet) {
                        Category(sheet, ranges ? nwb::kLnkRanges : nwb::kLnkOverlayAreas);
                        sheet.findChild<QPushButton*>(ranges ? "2067" : "1081")->click();
                        Settle();
                        sheet.OkButton()->click();
                    };
                } else {
                    onSheet = [&](SettingsSheetWindow& sheet) {
                        Category(sheet, nwb::kLnkMemoryMap);
                        sheet.findChild<QRadioButton*>(form == kLength ? "1046" : "1045")->click();
                        Type(sheet.findChild<QLineEdit*>("2036"), b.start);
                        Type(sheet.findChild<QLineEdit*>("2037"), second);
                        sheet.OkButton()->click();
                        Settle();
                        kept = !sheet.isVisible() || sheet.result() == QDialog::Accepted;
                        if (!kept) {
                            refusal = ui.boxes.empty() ? "" : ui.boxes.back().text;
                            sheet.CancelButton()->click();
                        }
                    };
                }
                OpenSettings();
                onDialog = nullptr;
                if (kept != b.fits) {
                    wrong.push_back(where + (kept ? ": taken" : ": refused: " + refusal));
                    continue;
                }
                if (!kept) {
                    // The reason: the end form cannot even hold the end; the length form says where it ends.
                    const std::string reason = form == kLength ? nwb::LnkMessageText(nwb::kLnkMsgPastAddressEnd)
                                                               : nwb::LnkMessageText(nwb::kLnkMsgBoundRange);
                    if (refusal != reason) wrong.push_back(where + ": refused saying \"" + refusal + "\"");
                    continue;
                }
                ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
                // Shown again exactly as entered, in the form it was entered in.
                onSheet = [&](SettingsSheetWindow& sheet) {
                    std::string shown;
                    const std::string start = Hex(b.startValue, page != Page::MemoryMap);
                    const std::string end = page == Page::MemoryMap ? second : Hex(std::stoull(second, nullptr, 16), true);
                    if (page == Page::MemoryMap) {
                        Category(sheet, nwb::kLnkMemoryMap);
                        shown = sheet.findChild<QLineEdit*>("2036")->text().toStdString() + "\t" +
                                sheet.findChild<QLineEdit*>("2037")->text().toStdString();
                        if (shown != start + "\t" + end) wrong.push_back(where + ": came back as " + shown);
                    } else {
                        const bool ranges = page == Page::Ranges;
                        Category(sheet, ranges ? nwb::kLnkRanges : nwb::kLnkOverlayAreas);
                        const std::string row = ranges ? name + "\t" + start + "\t" + end
                                                       : name + "\t" + space + "\t" + start + "\t" + end;
                        bool found = false;
                        for (const std::string& r : Rows(sheet, ranges ? "2072" : "1085")) {
                            if (r.rfind(name + "\t", 0) == 0 && r != row) wrong.push_back(where + ": came back as " + r);
                            found = found || r == row;
                        }
                        if (!found) wrong.push_back(where + ": gone after the reopen");
                    }
                    Category(sheet, nwb::kLnkMemoryMap);
                    if (!sheet.findChild<QRadioButton*>(form == kLength ? "1046" : "1045")->isChecked())
                        wrong.push_back(where + ": the form is lost");
                    sheet.CancelButton()->click();
                };
                OpenSettings();
            }
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

// What an earlier program wrote and this reader cannot take is named, page and item, in one box.
TEST_F(LinkerRangesWindowTest, AnUnreadableLinkerItemIsNamedByItsPageOnce) {
    nwb::CMainFrame& frame = window->Frame();
    ASSERT_TRUE(frame.ProjectCommands().SaveProject());
    std::ifstream in(workspace, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string begin = "[LNK SETTINGS]\n#begin\n";
    const std::size_t at = text.find(begin);
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at + begin.size(),
                "LNK = -R .data %FFFFFF00 , %1000\n"
                "LNK = -R .text %100 , %100\n"
                "LNK = -B BA1 ROM %FFFFF000 , %2000\n");
    std::ofstream(workspace, std::ios::binary | std::ios::trunc) << text;
    ui.boxes.clear();
    ASSERT_TRUE(frame.OpenProject(workspace));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, workspace +
                                    ": these linker settings could not be read and were left out; set them again in "
                                    "Project > Settings:\n"
                                    "Linker > Ranges: -R .data %FFFFFF00 , %1000\n"
                                    "Linker > Overlay Areas: -B BA1 ROM %FFFFF000 , %2000");
    // What it could read is there.
    onSheet = [&](SettingsSheetWindow& sheet) {
        Category(sheet, nwb::kLnkRanges);
        EXPECT_EQ(Rows(sheet, "2072"), std::vector<std::string>{".text\t0100h\t01FFh"});
        sheet.CancelButton()->click();
    };
    OpenSettings();
}

// A paste the field refuses leaves it holding its value. OK does not take the
// field over a refusal the user has not changed it since: it says it once more.
TEST_F(LinkerRangesWindowTest, ARefusedPasteKeepsTheFieldsValueAndOkSaysItAgain) {
    std::vector<std::string> rows;
    std::vector<std::string> wrong;
    const QString refusedH = "Overlays address cannot hold the character 'h': it takes hexadecimal digits only.";
    // Overlays address: 2000, then "8000h" pasted (hexadecimal digits only); or nothing before the paste.
    const auto overlay = [&](const std::string& section, const std::string& before, bool thenClear) {
        return [&, section, before, thenClear](QDialog& d) {
            Type(d.findChild<QLineEdit*>("236"), section);
            Type(d.findChild<QLineEdit*>("1084"), "BA1");
            auto* address = d.findChild<QLineEdit*>("241");
            Type(address, before);
            Paste(address, "8000h");
            const std::string where = "Overlays address " + before + " <- 8000h";
            if (address->text().toStdString() != before) wrong.push_back(where + ": " + address->text().toStdString());
            auto* ok = d.findChild<QPushButton*>("1");
            ok->click();
            Settle();
            if (d.result() == QDialog::Accepted || !d.isVisible()) {
                wrong.push_back(where + ": OK took the field over its refusal");
                return;
            }
            if (address->accessibleDescription() != refusedH || QApplication::focusWidget() != address)
                wrong.push_back(where + ": OK did not say the refusal at the field");
            if (thenClear) {
                d.reject();
                return;
            }
            // Said once: the next OK takes what the field shows.
            ok->click();
            Settle();
            if (d.result() != QDialog::Accepted) wrong.push_back(where + ": the second OK refused");
        };
    };
    onSheet = [&](SettingsSheetWindow& sheet) {
        Category(sheet, nwb::kLnkOverlays);
        onDialog = overlay("OV", "2000", false);
        sheet.findChild<QPushButton*>("2028")->click();
        Settle();
        onDialog = overlay("OW", "", true);
        sheet.findChild<QPushButton*>("2028")->click();
        Settle();
        rows = Rows(sheet, "1086");
        // Copies at a given place: E000, then "E0;0" pasted (';' would end the item).
        Category(sheet, nwb::kLnkCopies);
        onDialog = [&](QDialog& d) {
            Type(d.findChild<QLineEdit*>("236"), "CP");
            d.findChild<QRadioButton*>("239")->click();
            auto* at = d.findChild<QLineEdit*>("241");
            Type(at, "E000");
            Paste(at, "E0;0");
            if (at->text() != "E000") wrong.push_back("Copies location: " + at->text().toStdString());
            // Mended by the user: OK takes it at once.
            Type(at, "E001");
            d.findChild<QPushButton*>("1")->click();
        };
        sheet.findChild<QPushButton*>("2028")->click();
        Settle();
        for (const std::string& r : Rows(sheet, "2031")) rows.push_back(r);
        // A given place without an address is said, not turned into the linker's choice.
        onDialog = [&](QDialog& d) {
            Type(d.findChild<QLineEdit*>("236"), "CQ");
            d.findChild<QRadioButton*>("239")->click();
            ui.boxes.clear();
            d.findChild<QPushButton*>("1")->click();
            Settle();
            if (d.result() == QDialog::Accepted || !d.isVisible()) wrong.push_back("Copies location: empty taken");
            if (ui.boxes.empty() || ui.boxes.back().text != nwb::LnkMessageText(nwb::kLnkMsgNoLocation))
                wrong.push_back("Copies location: empty refused without its reason");
            d.reject();
        };
        sheet.findChild<QPushButton*>("2028")->click();
        Settle();
        onDialog = nullptr;
        for (const std::string& r : Rows(sheet, "2031"))
            if (r.rfind("CP\t", 0) != 0) wrong.push_back("Copies: kept " + r);
        sheet.OkButton()->click();
    };
    OpenSettings();
    EXPECT_EQ(wrong, std::vector<std::string>{});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "OV\tBA1\t2000");
    EXPECT_EQ(rows[1].substr(0, 8), "CP\tE001\t");
}

// The Memory Map's start and end or length refuse a letter where it is typed, saying so.
TEST_F(LinkerRangesWindowTest, TheMemoryMapRefusesATypedLetter) {
    std::vector<std::string> wrong;
    onSheet = [&](SettingsSheetWindow& sheet) {
        Category(sheet, nwb::kLnkMemoryMap);
        for (const Form form : {kEnd, kLength}) {
            sheet.findChild<QRadioButton*>(form == kLength ? "1046" : "1045")->click();
            for (const char* id : {"2036", "2037"}) {
                auto* edit = sheet.findChild<QLineEdit*>(id);
                const QString before = edit->text();
                edit->setFocus();
                edit->end(false);
                QTest::keyClick(edit, Qt::Key_G);
                const std::string where = edit->accessibleName().toStdString();
                if (edit->text() != before) wrong.push_back(where + ": took the g: " + edit->text().toStdString());
                if (!edit->accessibleDescription().startsWith(edit->accessibleName() + " cannot hold the character 'g'"))
                    wrong.push_back(where + ": said " + edit->accessibleDescription().toStdString());
            }
        }
        sheet.CancelButton()->click();
    };
    OpenSettings();
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

}  // namespace
