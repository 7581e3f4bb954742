// "Settings Options" offscreen over plain page states: the source tree pane
// and the sheet's width, the linker's category switch and its rebuild, the
// vetoes of the Memory Map and Ordering pages, every category and every
// directive dialog drawn and named for screen readers, and none of their
// one-line edits taking a pasted line break.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/required.h"
#include "common/accessible_names.h"
#include "common/pasted_line_breaks.h"
#include "common/screenshot.h"
#include "ide/project/text_lines.h"
#include "ide/settings/assembler_page_rules.h"
#include "ide/settings/compiler_pages.h"
#include "ide/settings/debugger_pages.h"
#include "ide/settings/librarian_page.h"
#include "ide/settings/linker_page_rules.h"
#include "ide/settings/qt/linker_edit_dialog.h"
#include "ide/settings/qt/settings_sheet_window.h"
#include "ide/settings/qt/single_line.h"

namespace {

using nwb::CSettingsSheet;
using nwb::LinkerPages;
using nwb::SheetPage;
using nwb::SheetPageKind;
using nwb::qt::LinkerEditDialog;
using nwb::qt::SettingsSheetWindow;

// Turns a numeric control id into the decimal object name that findChild looks up, so 1048 becomes
// "1048".
QString Id(int id) { return QString::number(id); }

// Runs several passes because a handler run in one pass may post further work, such as the rebuild
// that a category switch asks for. It does not wait: a timer that is not yet due stays pending.
void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Answers Ok at once, so a refusal in the sheet cannot block the test on a real message box. The
// texts are kept in the order they came, and the tests read them as proof that a check refused or
// that none did.
class RecordingUi : public nwb::NullUiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon, nwb::MsgButtons) override {
        boxes.push_back(text);
        return nwb::MsgAnswer::Ok;
    }
    std::vector<std::string> boxes;
};

// The linker driver's category swap, as the sheet sees it.
class LinkerTool : public nwb::CategoryPageSource {
public:
    explicit LinkerTool(LinkerPages& pages) : pages_(pages) {}
    // Turns the chosen category's name into an index, where a negative one means the name is
    // unknown and the active page stays as it is. The index is stored in the shared state as well
    // as in the new page, which lets a test reopen the sheet on the last category with
    // Fill(pages.category).
    void AddCategoryPage(const std::string& category, CSettingsSheet& sheet) override {
        const int index = nwb::LnkCategoryOf(category);
        if (index >= 0) {
            pages_.category = index;
            sheet.ReplaceActivePage(Page(pages_, this, index));
        }
        // Asked for even when the name was not recognised. The rebuild is posted, not done here,
        // so a caller has to let the event loop run before it looks for the new page's controls.
        sheet.PostRebuild();
    }
    // The page holds plain pointers to the states and to the tool and owns neither, so both must
    // outlive the sheet it is added to. Replacing a page therefore loses no settings: the new one
    // points at the same states.
    static SheetPage Page(LinkerPages& pages, nwb::CategoryPageSource* tool, int category) {
        SheetPage page;
        page.kind = SheetPageKind::Linker;
        page.linker = &pages;
        page.tool = tool;
        page.category = category;
        return page;
    }

private:
    LinkerPages& pages_;
};

// The assembler driver's category swap.
class AssemblerTool : public nwb::CategoryPageSource {
public:
    explicit AssemblerTool(nwb::AssemblerPages& pages) : pages_(pages) {}
    // Works like the linker's swap: an unknown name leaves the active page in place, yet the
    // rebuild is still posted. The stored index is what Fill later uses to open the assembler on
    // its last category.
    void AddCategoryPage(const std::string& category, CSettingsSheet& sheet) override {
        if (const int index = nwb::AsmCategoryOf(category); index >= 0) {
            pages_.category = index;
            sheet.ReplaceActivePage(Page(pages_, this, index));
        }
        sheet.PostRebuild();
    }
    static SheetPage Page(nwb::AssemblerPages& pages, nwb::CategoryPageSource* tool, int category) {
        SheetPage page;
        page.kind = SheetPageKind::Assembler;
        page.assembler = &pages;
        page.tool = tool;
        page.category = category;
        return page;
    }

private:
    nwb::AssemblerPages& pages_;
};

using StandInCompilerPage = nwb::CompilerPageState<nwb::OrvoNCompilerOptions>;

// Sets the path alone; the other members keep their defaults.
nwb::SRCFILEINFO Entry(const std::string& path) {
    nwb::SRCFILEINFO e;
    e.path = path;
    return e;
}

// A test adjusts the states, calls Fill to describe the tabs and Open to build the window over
// them, then drives the controls by id and compares the states or the recorded boxes. The window
// is null until Open runs.
class SettingsSheetWindowTest : public ::testing::Test {
protected:
    SettingsSheetWindowTest() : tool(pages), asmTool(asmPages) {
        // Each row is a name, a start and a length, not an end. ROM starts at 0 with length
        // 0x20000, so its last address is 0x1FFFF, which is the text the Memory Map page is
        // expected to show.
        pages.memory.rows = {{"ROM", 0, 0x20000}, {"RFILE", 0, 0x100}, {"XDATA", 0x8000, 0x2000}};
        // Both pages get the same caption for a given space. Slots past the three rows keep their
        // default, and the Ordering test relies on that when it expects an empty label for a space
        // that does not exist.
        for (std::size_t i = 0; i < pages.memory.rows.size(); ++i) {
            pages.memory.captions[i] = pages.memory.rows[i].name + ":";
            pages.ordering.captions[i] = pages.memory.rows[i].name + ":";
        }
        context.ui = &ui;
        context.projectFolder = "/p/";
        context.spaceNames = {"ROM", "RFILE", "XDATA"};
        // Replaces a modal run, which would block the test: the dialog is shown, the hook drives
        // it, and whatever result it has by then is returned. Since the result is preset to
        // Rejected, a dialog that the hook leaves open, or that has no hook, counts as cancelled.
        context.runDialog = [this](QDialog& d) {
            d.setResult(QDialog::Rejected);
            d.show();
            Settle();
            if (onDialog) onDialog(d);
            const int result = d.result();
            d.hide();
            return result;
        };
    }
    // Tabs: compiler (stand-in), assembler (stand-in), linker on `category`.
    void Fill(int category, bool compiler = true) {
        // Clearing first lets a test call Fill again on the same sheet to show it a second time.
        sheet.RemoveAllPages();
        // Leaving the compiler out moves the others down by one: the assembler is then tab 0 and
        // the linker tab 1, instead of 1 and 2. The index given to ClickTab has to match this
        // choice.
        if (compiler) sheet.AddPage(compilerPage);
        sheet.AddPage(AssemblerTool::Page(asmPages, &asmTool, asmPages.category));
        sheet.AddPage(LinkerTool::Page(pages, &tool, category));
    }
    void Open() {
        // The new window is built before the assignment destroys the previous one. Call
        // window.reset() first where the old one must be gone before the new one starts.
        window = std::make_unique<SettingsSheetWindow>(sheet, "/p/demo.nws", context);
        // At least what its controls ask for in the machine's fonts.
        window->resize(window->sizeHint().expandedTo(QSize(900, 480)));
        window->show();
        window->activateWindow();
        // Several tests compare QApplication::focusWidget(), which is meaningful only once the
        // window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Settle();
    }
    template <class W = QWidget>
    W* Get(const char* id) const {
        // Matches on both the object name and the widget type, so an id found on another type
        // counts as missing. The lookup is made afresh at each call; a pointer kept from before a
        // category switch must not be used afterwards, because the switch builds a new page.
        return &testreq::Required(window->findChild<W*>(id), std::string("control ") + id);
    }
    // The linker's category chosen as the user chooses it; the rebuild follows from the event loop.
    void ChooseCategory(int category) {
        auto* combo = Get<QComboBox>("1246");
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(category);
        // QComboBox emits activated only when the user picks an entry, not on setCurrentIndex, so
        // the signal is sent by hand. Without it the index would change and the page would not.
        emit combo->activated(category);
        Settle();
    }
    void ClickTab(int index) {
        // Unlike the combo's activated, the tab bar's change signal is also sent for a change made
        // by code. A page may veto being left, so a caller that expects a refusal checks
        // ActiveIndex() afterwards.
        window->Tabs()->setCurrentIndex(index);
        Settle();
    }

    // Declaration order matters. Each tool holds a reference to the states declared before it, the
    // sheet points at states and tools, and the window uses all of them. Members are destroyed in
    // reverse, so the window goes first and the states last.
    LinkerPages pages;
    LinkerTool tool;
    nwb::AssemblerPages asmPages;
    AssemblerTool asmTool;
    StandInCompilerPage compilerPage;
    CSettingsSheet sheet;
    RecordingUi ui;
    nwb::qt::SettingsPageContext context;
    // Called by runDialog with the dialog already shown. While it is empty, a dialog is closed
    // again as rejected.
    std::function<void(QDialog&)> onDialog;
    std::unique_ptr<SettingsSheetWindow> window;
};

TEST_F(SettingsSheetWindowTest, TreePaneAndTheSheetsWidthFollowTheTabs) {
    sheet.SetSourceFiles({Entry("main.C"), Entry("util.Cpp"), Entry("old.c.bak"), Entry("boot.asm"), Entry("main.C")},
                         nullptr, nullptr);
    Fill(nwb::kLnkGeneral);
    Open();
    QTreeWidget* tree = Get<QTreeWidget>("1389");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "/p/demo.nws");
    // Too long for the pane, a path loses its middle, not the workspace's name.
    EXPECT_EQ(tree->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(root->toolTip(0), "/p/demo.nws");
    QStringList children;
    for (int i = 0; i < root->childCount(); ++i) children << root->child(i)->text(0);
    // Of the five entries, old.c.bak and boot.asm are left out, because the last extension
    // decides. Its case does not matter: .C and .Cpp both count. Order is kept and the second
    // main.C is not merged with the first.
    EXPECT_EQ(children, (QStringList{"main.C", "util.Cpp", "main.C"}));
    EXPECT_EQ(tree->currentItem(), root);
    EXPECT_EQ(tree->accessibleName(), "Settings for:");

    EXPECT_TRUE(window->Pane()->isVisible());
    SaveScreenshot(window.get(), "settings_sheet_with_pane");
    const int wide = window->width();
    // Tab 0 is the one tab with the source tree, so leaving it hides the pane and must also narrow
    // the window. The width is compared again on the way back, to catch any drift from repeated
    // switching.
    ClickTab(1);
    EXPECT_FALSE(window->Pane()->isVisible());
    const int narrow = window->width();
    EXPECT_LT(narrow, wide);
    ClickTab(2);
    EXPECT_EQ(window->width(), narrow);  // between two tabs other than 0 nothing moves
    SaveScreenshot(window.get(), "settings_sheet_without_pane");
    ClickTab(0);
    EXPECT_EQ(window->width(), wide);
    EXPECT_TRUE(window->Pane()->isVisible());
}

TEST_F(SettingsSheetWindowTest, CategorySwitchKeepsTheTabAndTheTabSurvivesCancel) {
    Fill(nwb::kLnkGeneral);
    Open();
    ClickTab(2);
    // The switch replaces the page inside the linker's tab and rebuilds the window. The checks
    // that follow make sure the rebuild neither falls back to the first tab nor brings the tree
    // pane back.
    ChooseCategory(nwb::kLnkCopies);
    EXPECT_EQ(window->ActiveIndex(), 2);
    EXPECT_EQ(window->Tabs()->tabText(2), "Linker");
    EXPECT_NE(window->findChild<QTreeWidget*>("2031"), nullptr);  // the Copies list
    EXPECT_EQ(sheet.Pages()[2].category, nwb::kLnkCopies);
    EXPECT_EQ(pages.category, nwb::kLnkCopies);
    EXPECT_FALSE(window->Pane()->isVisible());
    EXPECT_EQ(sheet.RememberedIndex(), 2);
    window->CancelButton()->click();
    EXPECT_EQ(sheet.RememberedIndex(), 2);
    window.reset();
    // Checked once more after destruction, since tearing down the tabs must not overwrite the
    // remembered index either.
    EXPECT_EQ(sheet.RememberedIndex(), 2);

    // Shown again: tab 2, the pane hidden, the linker on Copies.
    Fill(pages.category);
    // No tab is clicked after this: the window has to open on the index the sheet remembered,
    // although Fill removed its pages and added new ones.
    Open();
    EXPECT_EQ(window->ActiveIndex(), 2);
    EXPECT_FALSE(window->Pane()->isVisible());
    EXPECT_NE(window->findChild<QTreeWidget*>("2031"), nullptr);
}

// A page wrote itself back when it was left: closing the sheet later must not
// write its old values over a change made meanwhile (the compiler page's
// "Set Default" replaces the linker's settings from another tab).
TEST_F(SettingsSheetWindowTest, APageLeftEarlierWritesNothingWhenTheSheetCloses) {
    Fill(nwb::kLnkGeneral);
    Open();
    ClickTab(2);
    // Leaving the linker tab makes its page write itself back. The assignments below then change
    // the state behind a page whose controls still show the old values.
    ClickTab(0);
    pages.general.libraries = "crt.lib";
    pages.general.quiet = 1;
    window.reset();
    EXPECT_EQ(pages.general.libraries, "crt.lib");
    EXPECT_EQ(pages.general.quiet, 1);
    // Shown again, the page shows the new values.
    Fill(nwb::kLnkGeneral);
    Open();
    ClickTab(2);
    auto* banner = Get<QCheckBox>("2018");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isChecked());
    window.reset();
}

TEST_F(SettingsSheetWindowTest, MemoryMapAndOrderingVetoesKeepTheirTabAndBlockOk) {
    Fill(nwb::kLnkMemoryMap);
    Open();
    ClickTab(2);
    auto* end = Get<QLineEdit>("2037");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->text(), "1FFFF");
    EXPECT_FALSE(Get<QLineEdit>("2053")->isVisible());  // no SPACE4
    // Start 0x100 with end 0xFF puts the end below the start, so the page must refuse to be left.
    // Each text is a valid number on its own; only the pair is wrong.
    Get<QLineEdit>("2036")->setText("0100");
    end->setText("00FF");
    ClickTab(0);
    EXPECT_EQ(window->ActiveIndex(), 2);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Error bound range."});
    EXPECT_EQ(QApplication::focusWidget(), end);
    // The refused text is selected, so that typing replaces it at once.
    EXPECT_EQ(end->selectedText(), "00FF");
    SaveScreenshot(window.get(), "settings_memory_map_refused");
    // OK runs the same check as leaving the tab, which is why a second box is recorded and the
    // window stays open.
    window->OkButton()->click();
    Settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ui.boxes.size(), 2u);

    // Decimal then length: the texts follow; the page keeps the choice for the others.
    end->setText("1FFFF");
    // The first click switches to decimal, the second from end to length. Start 0x100 reads 256,
    // and the length is 0x1FFFF - 0x100 + 1 = 0x1FF00, which is 130816.
    Get<QRadioButton>("1043")->click();
    Get<QRadioButton>("1046")->click();
    EXPECT_EQ(Get<QLineEdit>("2036")->text(), "256");
    EXPECT_EQ(end->text(), "130816");
    EXPECT_EQ(Get<QLabel>("1047")->text(), "L&ength:");

    // This leaves the Memory Map page, which succeeds now that its range is valid. Its pointers,
    // end among them, are not used from here on.
    ChooseCategory(nwb::kLnkOrdering);
    auto* order = Get<QLineEdit>("2052");
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(Get<QLabel>("2049")->text(), "ROM:");
    EXPECT_EQ(Get<QLabel>("2057")->text(), "");  // SPACE3 does not exist
    Get<QLineEdit>("2060")->setText("1bad");     // SPACE1 is not checked
    // An empty name before the comma is refused, while "CODE, DATA" with a space after the comma
    // passes further down and is stored exactly as typed.
    order->setText(",CODE");
    window->OkButton()->click();
    Settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ui.boxes.back(), "Order.");
    EXPECT_EQ(QApplication::focusWidget(), order);
    order->setText("CODE, DATA");
    window->OkButton()->click();
    Settle();
    EXPECT_EQ(window->result(), platform::ui::PropertySheet::kResultOk);
    EXPECT_EQ(pages.ordering.orders[0], "CODE, DATA");
    // Radix 1 is the decimal choice and bounds mode 1 is the length choice made above. They affect
    // display only: the row's start is still stored as the number 0x100.
    EXPECT_EQ(pages.memory.radix, 1);
    EXPECT_EQ(pages.memory.boundsMode, 1);
    EXPECT_EQ(pages.memory.rows[0].start, 0x100u);
}

TEST_F(SettingsSheetWindowTest, EveryCategoryIsDrawnAndNamed) {
    // Placed in the state before the window exists, to show at the end that thirteen rebuilds
    // neither lose nor duplicate it.
    nwb::SetField(pages.assign.list.Append()->section, ".text");
    // Without both flags the bank vector controls of the Overlay Areas page stay hidden, and the
    // check for unnamed controls would not cover them as the user sees them.
    pages.bankAreas.overlaySupport = 1;
    pages.bankAreas.bankVectors = 1;
    Fill(nwb::kLnkGeneral, false);
    Open();
    ClickTab(1);
    for (int category = 0; category < 13; ++category) {
        SCOPED_TRACE(category);
        ChooseCategory(category);
        EXPECT_EQ(window->ActiveIndex(), 1);
        EXPECT_EQ(window->Tabs()->tabText(1), "Linker");
        window->activateWindow();
        EXPECT_EQ(a11ytest::UnnamedControls(window.get()), std::vector<std::string>{});
        const std::string name = "settings_linker_" + std::to_string(category);
        SaveScreenshot(window.get(), name.c_str());
    }
    // Every new page is built over the same states: the assignment is still there.
    ChooseCategory(nwb::kLnkAssignments);
    auto* list = Get<QTreeWidget>("2070");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), ".text");
    EXPECT_EQ(list->accessibleName(), "Assign Section, To Address Space");
}

// Each list page's New: the dialog is drawn, named and filled; the row appears.
TEST_F(SettingsSheetWindowTest, EveryDialogAddsItsRow) {
    // One round per list page: press newButton, type each text into the dialog's edit with that
    // id, accept, and expect exactly one row. Where a row holds RFILE, no field supplied it; it is
    // the dialog's own initial choice of space. Some texts change on the way, so "%2000h" is
    // listed as "2000".
    const struct Case {
        int category;
        int newButton;
        std::vector<std::pair<int, const char*>> fields;
        int listId;
        QStringList row;
    } cases[] = {
        {nwb::kLnkAssignments, 2064, {{1048, "CODE"}}, 2070, {"CODE", "RFILE"}},
        {nwb::kLnkCopies, 2028, {{236, "CODE"}}, 2031, {"CODE", "", "RFILE"}},
        {nwb::kLnkGrouping, 2020, {{1368, "G1"}, {1369, "A,B"}}, 1367, {"G1", "A,B"}},
        {nwb::kLnkLocating, 2020, {{1383, "CODE"}, {1382, "1000"}}, 1381, {"CODE", "1000"}},
        {nwb::kLnkNoloading, 2020, {{1370, "A,B"}}, 1371, {"A,B"}},
        {nwb::kLnkSymbols, 2020, {{234, "LIMIT"}, {235, "8"}}, 2019, {"LIMIT", "8"}},
        {nwb::kLnkOverlays, 2028, {{236, "OV"}, {1084, "B1"}, {241, "%2000h"}}, 1086, {"OV", "B1", "2000"}},
        {nwb::kLnkOverlayAreas, 1081, {{1084, "B1"}, {1066, "2000"}, {1060, "2FFF"}}, 1085,
         {"B1", "RFILE", "2000h", "2FFFh"}},
        {nwb::kLnkRanges, 2067, {{1048, "CODE"}, {1066, "1000"}, {1060, "1FFF"}}, 2072, {"CODE", "1000h", "1FFFh"}},
    };
    Fill(nwb::kLnkGeneral, false);
    Open();
    ClickTab(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        ChooseCategory(c.category);
        // Set anew for each case, since the expected fields differ. It has to be in place before
        // the New button is clicked, because the dialog is driven as soon as it is shown.
        onDialog = [&](QDialog& d) {
            d.activateWindow();
            EXPECT_EQ(a11ytest::UnnamedControls(&d), std::vector<std::string>{});
            for (const auto& [id, text] : c.fields) {
                auto* e = d.findChild<QLineEdit*>(Id(id));
                // A failed ASSERT inside a lambda leaves only the lambda. The dialog then remains
                // unaccepted, runDialog returns Rejected and no row is added.
                ASSERT_NE(e, nullptr) << id;
                e->setText(text);
            }
            const std::string name = "settings_dialog_" + std::to_string(c.category);
            SaveScreenshot(&d, name.c_str());
            // Id "1" is the dialog's OK button. Accepting changes the preset Rejected result, and
            // the page adds its row.
            d.findChild<QPushButton*>("1")->click();
        };
        Get<QPushButton>(std::to_string(c.newButton).c_str())->click();
        Settle();
        auto* list = Get<QTreeWidget>(std::to_string(c.listId).c_str());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        QStringList row;
        for (int i = 0; i < list->columnCount(); ++i) row << list->topLevelItem(0)->text(i);
        EXPECT_EQ(row, c.row);
    }
    EXPECT_TRUE(ui.boxes.empty());
    // Switching away saves each page: the records hold the rows.
    ChooseCategory(nwb::kLnkGeneral);
    // The dialog was given an end, the record keeps a length: 0x1FFF - 0x1000 + 1 = 0x1000. The
    // bank's address, by contrast, is kept as text, already without the % and the h it was typed
    // with.
    EXPECT_EQ(pages.ranges.list.Head()->length, 0x1000u);
    EXPECT_STREQ(pages.banks.list.Head()->address, "2000");
    EXPECT_TRUE(pages.symbols.modified);
}

// The linker's free texts refuse, pasted or typed, what their option item or
// their command-file line cannot carry, saying which field and which character;
// what they can carry is taken.
TEST_F(SettingsSheetWindowTest, LinkerTextsRefuseWhatTheirItemCannotCarryAndSaySo) {
    // Characters of the tested set that are absent from refused must be accepted, so each case
    // checks both directions. Grouping sections, for example, refuses = but takes a space, a comma
    // and @, while a Locating address takes none of the eight.
    const struct Case {
        int category;
        int newButton;  // 0: an edit of the page itself
        int textId;
        const char* field;
        std::string refused;  // of "= ,'\";\t@"
    } cases[] = {
        // What the linker reads in a value, a list of section names, a hexadecimal address.
        {nwb::kLnkSymbols, 2020, 235, "Symbol Definition value", "=,'\";\t"},
        {nwb::kLnkGrouping, 2020, 1369, "Grouping sections", "='\";\t"},
        {nwb::kLnkLocating, 2020, 1382, "Locating address", "= ,'\";\t@"},
        {nwb::kLnkNoloading, 2020, 1370, "Noloading sections", "= '\";\t"},
        {nwb::kLnkCopies, 2028, 241, "Copies location", "=,'\";\t@"},
        {nwb::kLnkOverlays, 2028, 241, "Overlays address", "= ,'\";\t@"},
        {nwb::kLnkOrdering, 0, nwb::kLnkOrderEditIds[1], "Ordering sections", "='\";\t"},
        {nwb::kLnkGeneral, 0, 1314, "Object/Library modules", "\""},
    };
    Fill(nwb::kLnkGeneral, false);
    Open();
    ClickTab(1);
    std::vector<std::string> wrong;
    // Tries each of the eight characters on one edit by pasting, then one refused character by
    // typing. Mismatches are collected in wrong instead of stopping the test, so one run lists
    // them all with their field and character.
    const auto check = [&](QWidget& root, const Case& c) {
        auto* edit = root.findChild<QLineEdit*>(Id(c.textId));
        ASSERT_NE(edit, nullptr) << c.field;
        // A disabled edit ignores key events, and the typing checks below would then fail for a
        // reason unrelated to the refusal.
        edit->setEnabled(true);
        const nwb::qt::CharacterRefusal* refusal = nullptr;
        for (const QObject* child : edit->children())
            if (!refusal) refusal = dynamic_cast<const nwb::qt::CharacterRefusal*>(child);
        ASSERT_NE(refusal, nullptr) << c.field;
        for (const char ch : std::string("= ,'\";\t@")) {
            const std::string where = std::string(c.field) + " with " + nwb::text::CharacterName(ch);
            // The starting text tells the outcomes apart: a refused paste leaves "k", and an
            // accepted one gives, for instance, "kA@B". A paste is refused as a whole, so the A
            // and B around the character must not get in either.
            edit->setText("k");
            edit->end(false);
            // Hides the tip of the previous character, so that it cannot pass for this one's.
            QToolTip::hideText();
            QGuiApplication::clipboard()->setText(QString("A") + QChar(ch) + "B");
            edit->paste();
            const bool refused = c.refused.find(ch) != std::string::npos;
            // Compares what was expected with what happened, so it reports a forbidden character
            // that got in as well as an allowed one that was turned away.
            if (refused != (edit->text() == "k")) wrong.push_back(where + (refused ? ": taken" : ": refused"));
            // The field, the character, then the reason.
            const std::string said = refusal->RefusalText().toStdString();
            // rfind with position 0 tests whether the message starts with this text. The reason
            // after the colon is left open here; one complete message is compared at the end of
            // the test.
            if (refused && said.rfind(std::string(c.field) + " cannot hold " + nwb::text::CharacterName(ch) + ": ", 0) != 0)
                wrong.push_back(where + ": said " + said);
            if (refused && edit->accessibleDescription() != refusal->RefusalText())
                wrong.push_back(where + ": a screen reader hears " + edit->accessibleDescription().toStdString());
            // And shown at the edit, where the user typed.
            if (refused && (!QToolTip::isVisible() || QToolTip::text() != refusal->RefusalText()))
                wrong.push_back(where + ": the tip shows \"" + (QToolTip::isVisible() ? QToolTip::text() : "").toStdString() + "\"");
        }
        // Typed as well as pasted.
        const QString refusedChar(QChar(c.refused.front()));
        edit->setText("k");
        edit->end(false);
        QTest::keyClicks(edit, refusedChar + "1");
        if (edit->text() != "k1") wrong.push_back(std::string(c.field) + ": typed gives " + edit->text().toStdString());
        // An older project's value that holds one stays editable; a second one is still refused.
        edit->setText("k" + refusedChar);
        edit->end(false);
        QTest::keyClicks(edit, refusedChar + "1");
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        // With = as the character, the edit starts as "k=". Typing "=1" adds only the 1 and gives
        // "k=1"; Home and Delete then remove the k, which leaves "=1". A filter that judged the
        // whole text instead of the inserted part would have blocked these edits.
        if (edit->text() != refusedChar + "1")
            wrong.push_back(std::string(c.field) + ": an older value edited gives " + edit->text().toStdString());
    };
    size_t checked = 0;  // a New button that opened no dialog would check nothing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ChooseCategory(c.category);
        if (c.newButton == 0) {
            check(*window, c);
            ++checked;
            continue;
        }
        onDialog = [&](QDialog& d) {
            check(d, c);
            ++checked;
            // Closes the dialog without adding a row, so the odd texts typed into it never reach
            // the linker's states.
            d.reject();
        };
        Get<QPushButton>(std::to_string(c.newButton).c_str())->click();
        Settle();
        // The hook refers to this round's case, so it is cleared before the next round begins.
        onDialog = nullptr;
    }
    EXPECT_EQ(checked, std::size(cases));
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_EQ(nwb::qt::RefusedCharacterText("Grouping sections", '='),
              "Grouping sections cannot hold the character '=': the project could not keep it.");
}

TEST_F(SettingsSheetWindowTest, ABoundsDialogsRadixSwitchRewritesEveryRowOnOk) {
    // An existing row, 0x100 to 0x1FF, that the dialog never touches. It shows whether a new radix
    // and bounds mode reach the whole list and not just the row being added.
    auto* range = pages.ranges.list.Append();
    nwb::SetField(range->name, "CODE");
    range->start = 0x100;
    range->length = 0x100;
    Fill(nwb::kLnkRanges, false);
    Open();
    ClickTab(1);
    onDialog = [&](QDialog& d) {
        d.findChild<QLineEdit*>("1048")->setText("DATA");
        d.findChild<QLineEdit*>("1066")->setText("200");
        d.findChild<QLineEdit*>("1060")->setText("2FF");
        // Switching to decimal turns start 200 hex into 512. Switching to length then turns end
        // 2FF into 0x2FF - 0x200 + 1 = 0x100, shown as 256.
        d.findChild<QRadioButton*>("1043")->click();
        EXPECT_EQ(d.findChild<QLineEdit*>("1066")->text(), "512");
        d.findChild<QRadioButton*>("1046")->click();
        EXPECT_EQ(d.findChild<QLineEdit*>("1060")->text(), "256");
        EXPECT_EQ(d.findChild<QLabel*>("1063")->text(), "L&ength:");
        d.findChild<QPushButton*>("1")->click();
    };
    Get<QPushButton>("2067")->click();
    Settle();
    auto* list = Get<QTreeWidget>("2072");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The older row follows the dialog's choice: start 0x100 and length 0x100 both read 256. The
    // column heading changes with them, and the radix lands in the Memory Map state, which the two
    // pages share.
    EXPECT_EQ(list->topLevelItem(0)->text(1), "256");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "256");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "512");
    EXPECT_EQ(Get<QLabel>("1064")->text(), "Length");
    EXPECT_EQ(pages.memory.radix, 1);

    // A dialog that fails its check stays open with the field focused.
    onDialog = [&](QDialog& d) {
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.findChild<QLineEdit*>("1048")->setText("X");
        // The x makes this no plain number, so the start is refused. Focus must go to this field
        // and not to the name or the end.
        d.findChild<QLineEdit*>("1066")->setText("0x1");
        d.findChild<QPushButton*>("1")->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), d.findChild<QLineEdit*>("1066"));
        SaveScreenshot(&d, "settings_dialog_range_refused");
    };
    Get<QPushButton>("2067")->click();
    Settle();
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Error bound beg invalid."});
    // The refused dialog was never accepted, so it returned the preset Rejected and the list is
    // unchanged.
    EXPECT_EQ(list->topLevelItemCount(), 2);
}

TEST_F(SettingsSheetWindowTest, GeneralPageThreeStatesAndBrowsing) {
    pages.general.libraries = "data.lib";
    std::vector<std::string> browsedFrom;
    // Stands in for the file picker: it notes the folder it was asked to start from and returns
    // one file inside the project folder and one outside.
    context.browseFiles = [&](const std::string& folder) -> std::optional<std::vector<std::string>> {
        browsedFrom.push_back(folder);
        return std::vector<std::string>{"/p/lib/a.lib", "/q/B.LIB"};
    };
    Fill(nwb::kLnkGeneral, false);
    Open();
    ClickTab(1);
    auto* suppress = Get<QCheckBox>("2017");
    auto* errors = Get<QCheckBox>("2019");
    ASSERT_NE(errors, nullptr);
    // While warnings are suppressed, ticking the errors box gives the greyed state, and lifting
    // the suppression turns that into a real tick. Under suppression again, one more click clears
    // it, so the greyed state counts as on when clicked.
    suppress->click();
    errors->click();
    EXPECT_EQ(errors->checkState(), Qt::PartiallyChecked);  // greyed while warnings are suppressed
    suppress->click();
    EXPECT_EQ(errors->checkState(), Qt::Checked);
    suppress->click();
    errors->click();
    EXPECT_EQ(errors->checkState(), Qt::Unchecked);

    Get<QPushButton>("1363")->click();
    // The file under /p/ is made relative to the project, the one under /q keeps its full path,
    // and both are appended to the existing text with commas.
    EXPECT_EQ(Get<QLineEdit>("1314")->text(), "data.lib,lib/a.lib,/q/B.LIB");
    Get<QPushButton>("1363")->click();  // the same files again add nothing
    EXPECT_EQ(Get<QLineEdit>("1314")->text(), "data.lib,lib/a.lib,/q/B.LIB");
    // The first browse starts at the project folder. The second starts at the folder of the first
    // file picked, /p/lib, and not at that of the last one.
    EXPECT_EQ(browsedFrom, (std::vector<std::string>{"/p", "/p/lib"}));
    window->OkButton()->click();
    Settle();
    EXPECT_EQ(pages.general.libraries, "data.lib,lib/a.lib,/q/B.LIB");
    EXPECT_EQ(pages.general.suppressWarnings, 1);
    EXPECT_EQ(pages.general.warningsAsErrors, 0);
}

TEST_F(SettingsSheetWindowTest, BankVectorIsCheckedOnlyWithOverlaySupport) {
    pages.bankAreas.overlaySupport = 1;  // the driver can overlay
    pages.bankAreas.bankVectors = 1;
    Fill(nwb::kLnkOverlayAreas, false);
    Open();
    ClickTab(1);
    auto* vector = Get<QLineEdit>("1003");
    ASSERT_NE(vector, nullptr);
    // Refused while both overlay support and the bank vector box are on. The same text stays in
    // the edit below, where clearing the box alone is enough to let OK through.
    vector->setText("3C");
    window->OkButton()->click();
    Settle();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(ui.boxes.size(), 1u);
    // Compares the first 20 characters, which are the fixed opening of the message.
    EXPECT_EQ(ui.boxes[0].substr(0, 20), "Invalid Bank Vector ");
    EXPECT_EQ(QApplication::focusWidget(), vector);
    Get<QCheckBox>("1244")->click();  // off: any text passes
    EXPECT_FALSE(vector->isVisible());
    window->OkButton()->click();
    Settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(pages.bankAreas.bankVectors, 0);

    // A driver that cannot overlay hides the box.
    pages.bankAreas.overlaySupport = 0;
    Fill(nwb::kLnkOverlayAreas, false);
    Open();
    EXPECT_FALSE(Get<QCheckBox>("1244")->isVisible());
}

TEST_F(SettingsSheetWindowTest, AssemblerCategoriesAndTheirRules) {
    // The family type decides whether check box 2013 on the object page can be used: disabled for
    // 2 here, enabled for 5 at the end of the test.
    context.familyType = 2;
    std::vector<std::string> titles;
    context.browseFolder = [&](const std::string& title, const std::string&) -> std::optional<std::string> {
        titles.push_back(title);
        return std::string("/inc/b");
    };
    asmPages.preprocessor.includePath = "/inc/a";
    Fill(nwb::kLnkGeneral, false);
    Open();
    for (int category = 0; category < 4; ++category) {
        SCOPED_TRACE(category);
        // Looked up again in each round, because choosing a category rebuilds the page and its
        // combo.
        auto* combo = Get<QComboBox>("1247");
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(category);
        emit combo->activated(category);
        Settle();
        EXPECT_EQ(window->ActiveIndex(), 0);
        EXPECT_EQ(window->Tabs()->tabText(0), "Assembler");
        EXPECT_EQ(a11ytest::UnnamedControls(window.get()), std::vector<std::string>{});
        const std::string name = "settings_assembler_" + std::to_string(category);
        SaveScreenshot(window.get(), name.c_str());
        if (category == nwb::kAsmMessages) {
            Get<QCheckBox>("2009")->click();  // warnings suppressed
            Get<QCheckBox>("2011")->click();
            EXPECT_EQ(Get<QCheckBox>("2011")->checkState(), Qt::PartiallyChecked);
        }
        if (category == nwb::kAsmListing) {
            auto* listing = Get<QCheckBox>("2008");
            auto* symbols = Get<QCheckBox>("2006");
            // Ticked while the listing is off, the symbols box shows the greyed state. Turning the
            // listing on makes it a real tick and turning it off greys it again, so the user's
            // wish survives both ways.
            symbols->click();
            EXPECT_EQ(symbols->checkState(), Qt::PartiallyChecked);
            listing->click();
            EXPECT_EQ(symbols->checkState(), Qt::Checked);
            listing->click();
            EXPECT_EQ(symbols->checkState(), Qt::PartiallyChecked);
        }
        if (category == nwb::kAsmObject) {
            EXPECT_FALSE(Get<QCheckBox>("2013")->isEnabled());
        }
        if (category == nwb::kAsmPreprocessor) {
            Get<QPushButton>("1242")->click();
            // The picked folder is appended to the path already there with " ,", the space coming
            // before the comma.
            EXPECT_EQ(Get<QLineEdit>("233")->text(), "/inc/a ,/inc/b");
            Get<QLineEdit>("232")->setText("DEBUG=1");
        }
    }
    EXPECT_EQ(titles, std::vector<std::string>{"Select include directory"});
    // The states store 2 for greyed. Qt's own enum numbers PartiallyChecked 1 and Checked 2, so
    // the two sets of values must not be mixed.
    EXPECT_EQ(asmPages.messages.warningsAsErrors, 2);
    EXPECT_EQ(asmPages.listing.listSymbols, 2);
    // The category chosen last opens again; typed text survived the switches.
    window->OkButton()->click();
    Settle();
    EXPECT_EQ(asmPages.category, nwb::kAsmPreprocessor);
    EXPECT_EQ(asmPages.preprocessor.symbols, "DEBUG=1");
    // Changed between two windows: the new family type has to be picked up by the one opened next.
    context.familyType = 5;
    asmPages.category = nwb::kAsmObject;
    Fill(nwb::kLnkGeneral, false);
    Open();
    EXPECT_TRUE(Get<QCheckBox>("2013")->isEnabled());
}

TEST_F(SettingsSheetWindowTest, LibrarianPage) {
    nwb::LibrarianPage librarian;
    librarian.symbolList = 1;
    sheet.RemoveAllPages();
    sheet.AddPage(AssemblerTool::Page(asmPages, &asmTool, 0));
    SheetPage page;
    page.kind = SheetPageKind::Librarian;
    page.librarian = &librarian;
    sheet.AddPage(page);
    // Sets the sheet's remembered tab before a window exists, so the window opens directly on the
    // second page.
    sheet.OnTabChanged(1);
    Open();
    EXPECT_EQ(window->Tabs()->tabText(1), "Library");
    EXPECT_TRUE(Get<QCheckBox>("1253")->isChecked());
    EXPECT_EQ(a11ytest::UnnamedControls(window.get()), std::vector<std::string>{});
    SaveScreenshot(window.get(), "settings_librarian");
    Get<QCheckBox>("1252")->click();
    window->OkButton()->click();
    Settle();
    // Only the box that was clicked changes. The symbol list keeps its preset 1 and the contents
    // list its 0, which shows that each box is tied to its own member.
    EXPECT_EQ(librarian.showVersion, 1);
    EXPECT_EQ(librarian.symbolList, 1);
    EXPECT_EQ(librarian.contentsList, 0);
    window.reset();  // before the state its page names
}

TEST_F(SettingsSheetWindowTest, DebuggerPages) {
    nwb::DebuggerPages debugger;
    // The value 0x12 is expected as "0012", filled up with zeros to four digits.
    debugger.pad.SetPadSettings({16, 0x12, nwb::kPadOther});
    debugger.external.SetExternalMemory(3000, 1);
    // Consulted when the box that follows the device is ticked further down; 8192 bytes then
    // select the 8K button.
    debugger.external.deviceRomSize = [] { return 8192; };
    sheet.RemoveAllPages();
    sheet.AddPage(AssemblerTool::Page(asmPages, &asmTool, 0));
    sheet.AddPage(debugger.Page());
    sheet.OnTabChanged(1);
    Open();
    EXPECT_EQ(window->Tabs()->tabText(1), "Debugger");
    auto* value = Get<QLineEdit>("1183");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), "0012");
    EXPECT_TRUE(value->isEnabled());
    EXPECT_EQ(Get<QRadioButton>("1202")->text(), "7FFF");
    EXPECT_EQ(a11ytest::UnnamedControls(window.get()), std::vector<std::string>{});
    SaveScreenshot(window.get(), "settings_debugger_pad");

    // Longer than the unit's four digits, a paste is refused whole and said, never cut; four are taken.
    const struct {
        const char* pasted;
        const char* kept;
        const char* said;
    } pastes[] = {{"1FFFF", "0012", "Pad Value (Hex) takes at most 4 characters: the project could not keep more."},
                  {"00FF", "00FF", ""}};
    for (const auto& p : pastes) {
        SCOPED_TRACE(p.pasted);
        QApplication::clipboard()->setText(p.pasted);
        value->setFocus();
        value->selectAll();
        QTest::keyClick(value, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(value->text(), p.kept);
        EXPECT_EQ(value->accessibleDescription(), p.said);
    }

    // An invalid text keeps the page and says so.
    value->setText("1g");
    window->OkButton()->click();
    Settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Value selected not valid. "});
    EXPECT_EQ(value->text(), "1G");
    // A fixed value overwrites the invalid text and locks the edit. This also makes the page
    // valid, without which the category switch below would be refused.
    Get<QRadioButton>("1202")->click();
    EXPECT_EQ(value->text(), "7FFF");
    EXPECT_FALSE(value->isEnabled());

    auto* combo = Get<QComboBox>("1251");
    combo->setCurrentIndex(nwb::kDbgExternalMemory);
    emit combo->activated(nwb::kDbgExternalMemory);
    Settle();
    // 3000 is not one of the sizes on offer, and the button that can hold it, 4K or 4096 bytes, is
    // the one shown.
    EXPECT_TRUE(Get<QRadioButton>("1192")->isChecked());  // 3000 bytes show 4K
    EXPECT_FALSE(Get<QCheckBox>("1198")->isEnabled());
    EXPECT_TRUE(Get<QCheckBox>("1198")->isChecked());
    Get<QCheckBox>("1199")->click();
    EXPECT_TRUE(Get<QRadioButton>("1193")->isChecked());  // the device's 8K
    EXPECT_EQ(a11ytest::UnnamedControls(window.get()), std::vector<std::string>{});
    SaveScreenshot(window.get(), "settings_debugger_external");
    window->OkButton()->click();
    Settle();
    EXPECT_FALSE(window->isVisible());
    // Starts with value 0, so the 7FFF compared below must have come from the debugger's state.
    nwb::PadSettings pad{16, 0, 0};
    debugger.pad.GetPadSettings(pad);
    EXPECT_EQ(pad.value, 0x7FFF);
    EXPECT_EQ(pad.mode, nwb::kPad7F);
    window.reset();  // before the states its pages name
}

// Every one-line edit of every tool's page in every category, and of the linker's
// directive dialogs, keeps pasted line breaks out: the workspace could not keep them.
TEST_F(SettingsSheetWindowTest, NoOneLineEditTakesAPastedLineBreak) {
    // Local to the test while the window belongs to the fixture, so the window has to be reset
    // before this goes out of scope.
    nwb::DebuggerPages debugger;
    debugger.pad.SetPadSettings({16, 0x12, nwb::kPadOther});
    debugger.external.deviceRomSize = [] { return 8192; };
    pages.bankAreas.overlaySupport = 1;
    pages.bankAreas.bankVectors = 1;
    sheet.RemoveAllPages();
    // The order of these four pages fixes the tab numbers in the tools table below: compiler 0,
    // assembler 1, linker 2, debugger 3.
    sheet.AddPage(compilerPage);
    sheet.AddPage(AssemblerTool::Page(asmPages, &asmTool, 0));
    sheet.AddPage(LinkerTool::Page(pages, &tool, 0));
    sheet.AddPage(debugger.Page());
    Open();
    std::set<std::string> seen;
    std::vector<std::string> wrong;
    // Pastes line breaks into each line edit found at any depth under root. Names are built from
    // place and id, such as "Linker/0/1314"; they label the failures and record which edits were
    // reached.
    const auto check = [&](QWidget* root, const std::string& where) {
        for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
            const std::string name = where + "/" + edit->objectName().toStdString();
            seen.insert(name);
            for (std::string& w : pastetest::TakenLineBreaks(edit, name)) wrong.push_back(std::move(w));
        }
    };
    // The linker's list pages and their New buttons.
    const std::map<int, int> newButtons = {
        {nwb::kLnkAssignments, 2064}, {nwb::kLnkCopies, 2028},       {nwb::kLnkGrouping, 2020},
        {nwb::kLnkLocating, 2020},    {nwb::kLnkNoloading, 2020},    {nwb::kLnkSymbols, 2020},
        {nwb::kLnkOverlays, 2028},    {nwb::kLnkOverlayAreas, 1081}, {nwb::kLnkRanges, 2067},
    };
    const struct {
        int tab;
        int combo;
    } tools[] = {{0, nwb::kIdCompilerCategory}, {1, 1247}, {2, 1246}, {3, 1251}};
    for (const auto& t : tools) {
        ClickTab(t.tab);
        auto* first = Get<QComboBox>(std::to_string(t.combo).c_str());
        ASSERT_NE(first, nullptr);
        // Read once before the loop, because the first switch replaces this combo and the pointer
        // must not be used after that.
        const int categories = first->count();
        for (int category = 0; category < categories; ++category) {
            auto* combo = Get<QComboBox>(std::to_string(t.combo).c_str());  // each switch builds the page anew
            ASSERT_NE(combo, nullptr);
            combo->setCurrentIndex(category);
            emit combo->activated(category);
            Settle();
            const std::string where = window->Tabs()->tabText(t.tab).toStdString() + "/" + std::to_string(category);
            check(window.get(), where);
            // The map is keyed by the linker's categories. Other tools use the same small numbers
            // for different pages, so the tab has to be checked as well.
            if (t.tab == 2 && newButtons.count(category)) {
                // The extra part keeps a dialog's edits apart from those of the page behind it,
                // giving names like "Linker/5/dialog/235".
                onDialog = [&](QDialog& d) { check(&d, where + "/dialog"); };
                Get<QPushButton>(std::to_string(newButtons.at(category)).c_str())->click();
                Settle();
                onDialog = nullptr;
            }
        }
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // The walk reached the fields the issue names: the modules, the assembler's two, the
    // ordering, a dialog's value, the pad value and a compiler field.
    for (const char* name : {"Linker/0/1314", "Assembler/3/232", "Assembler/3/233", "Linker/6/2052",
                             "Linker/5/dialog/235", "Debugger/0/1183"})
        EXPECT_EQ(seen.count(name), 1u) << name;
    // A walk that found no edits would leave wrong empty and seem to pass; this lower bound and
    // the names checked above rule that out.
    EXPECT_GT(seen.size(), 20u);
    // No page objected to being left during the walk, so no category was skipped because of a
    // veto.
    EXPECT_TRUE(ui.boxes.empty());
    window->OkButton()->click();
    Settle();
    EXPECT_EQ(pages.general.libraries.find_first_of("\r\n"), std::string::npos);
    window.reset();  // before the states its pages name
}

}  // namespace
