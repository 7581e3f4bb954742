// The Xtensa compiler and linker pages in "Settings Options" offscreen:
// every category drawn and named for screen readers, the category switch
// through the sheet's rebuild, the controls' effect on the page states and
// the folder browser's joins.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/required.h"
#include "common/accessible_names.h"
#include "common/pasted_line_breaks.h"
#include "common/screenshot.h"
#include "ide/settings/qt/settings_sheet_window.h"
#include "ide/settings/xtensa_pages.h"

namespace xtensapages {
namespace {

using nwb::CSettingsSheet;
using nwb::SheetPage;
using nwb::SheetPageKind;
using nwb::qt::SettingsSheetWindow;

// Runs the event loop five times instead of once, so that work which one pass queues for later,
// such as the rebuild after a category switch, is also done before the test looks at the window.
void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Holds the two page states, the sheet that lists them and the window built over that sheet. The
// page states outlive each window, so a test can close one with OK, read the record back from the
// page and open another on the same state.
class XtensaPagesTest : public ::testing::Test {
protected:
    XtensaPagesTest() {
        context.projectFolder = "/p/";
        // Stands in for the folder dialog. Each call records its title first and then takes the
        // next entry of folders, so titles also counts the requests that end without a folder.
        context.browseFolder = [this](const std::string& title, const std::string&) -> std::optional<std::string> {
            titles.push_back(title);
            // An empty queue acts as a cancelled dialog, so a test queues one folder fewer than
            // its clicks to cover cancelling.
            if (folders.empty()) return std::nullopt;
            std::string folder = folders.front();
            folders.erase(folders.begin());
            return folder;
        };
        nwb::XtensaCompilerOptions record;  // the driver's defaults
        compiler.SetOptions(&record);
    }
    // Tab 0 the compiler's page, tab 1 the linker's.
    void Open(int tab) {
        // A test may call Open more than once; without this the second call would add both pages
        // again, as tabs 2 and 3.
        sheet.RemoveAllPages();
        sheet.AddPage(compiler);  // the Xtensa form
        SheetPage page;
        page.kind = SheetPageKind::XtensaLinker;
        page.xtensaLinker = &linker;
        sheet.AddPage(page);
        // Must come before the window is built: the sheet remembers the tab, and the window opens
        // on the remembered one.
        sheet.OnTabChanged(tab);
        window = std::make_unique<SettingsSheetWindow>(sheet, "/p/demo.nws", context);
        window->resize(900, 480);
        window->show();
        window->activateWindow();
        // Key presses and focus need an active window, and the paste test depends on both.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Settle();
    }
    // Finds a control by its object name, which is the numeric control id written as text. Call it
    // again after a category switch rather than keeping the pointer, because the rebuild can
    // replace the controls.
    template <class W = QWidget>
    W* Get(const char* id) const {
        return &testreq::Required(window->findChild<W*>(id), std::string("control ") + id);
    }
    // Picks a category as a user would. Don't use combo after Settle, which lets the rebuild run.
    // The ASSERT leaves only this helper, not the calling test.
    void Choose(const char* comboId, int index) {
        auto* combo = Get<QComboBox>(comboId);
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(index);
        // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is emitted
        // by hand. That also covers choosing the index already shown, as the first round of the
        // compiler test does with 0.
        emit combo->activated(index);
        Settle();
    }
    // Types into an edit and leaves it, as the user does.
    void Type(const char* id, const QString& text) {
        auto* edit = Get<QLineEdit>(id);
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        // setText alone never sends editingFinished, so without this line the page would not be
        // told that the user has left the edit.
        emit edit->editingFinished();
    }

    nwb::NrXTPropCompiler compiler;
    nwb::NrXTPropLinker linker;
    CSettingsSheet sheet;
    nwb::qt::SettingsPageContext context;
    std::vector<std::string> titles;
    std::vector<std::string> folders;
    // Declared last and therefore destroyed first, while the sheet, the context and the pages it
    // was built from still exist. Keep it below them.
    std::unique_ptr<SettingsSheetWindow> window;
};

TEST_F(XtensaPagesTest, EveryCompilerCategoryIsDrawnNamedAndEditsTheRecord) {
    // One folder for two clicks on the browse button: the first click adds it, the second finds
    // the queue empty and counts as cancelled.
    folders = {"/opt/xt/include"};
    Open(0);
    EXPECT_EQ(window->Tabs()->tabText(0), "C Compile");
    EXPECT_TRUE(window->Pane()->isVisible());
    // The rows stand in the order of the combo's entries and of kXtCompilerCategories, since the
    // loop uses one index for all three.
    const struct {
        const char* name;
        std::vector<const char*> controls;
    } categories[] = {
        {"General", {"1221", "1222", "1257"}},
        {"Optimizations", {"1239", "1240", "1237", "1138", "1153"}},
        {"Preprocessor", {"1234", "1003", "1241"}},
        {"Warnings", {"1227", "1229", "1230", "1324"}},
        {"Assembly", {"2008"}},
    };
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(categories[index].name);
        Choose("1248", index);
        EXPECT_EQ(window->ActiveIndex(), 0);
        EXPECT_EQ(compiler.Template(), nwb::kXtCompilerCategories[static_cast<std::size_t>(index)].templateId);
        EXPECT_EQ(Get<QComboBox>("1248")->currentText(), categories[index].name);
        for (const char* id : categories[index].controls) EXPECT_NE(window->findChild<QWidget*>(id), nullptr) << id;
        window->activateWindow();
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // the controls that lack a name.
        EXPECT_EQ(a11ytest::UnnamedControls(window.get()), std::vector<std::string>{});
        const std::string shot = std::string("settings_xtensa_compiler_") + categories[index].name;
        SaveScreenshot(window.get(), shot.c_str());

        // Each category is edited only after its screenshot, so the picture shows the page before
        // its own edits. The results are checked together after OK, which proves that an edit made
        // in one category outlives the switches to the later ones.
        switch (index) {
            case 0:
                EXPECT_EQ(Get<QLineEdit>("1257")->accessibleName(), "Extra switches");
                Get<QCheckBox>("1221")->click();
                // The blanks at both ends are deliberate: the record must return this text
                // unchanged, whereas the include directories typed below lose theirs.
                Type("1257", " -mlongcalls ");
                break;
            case 1:
                EXPECT_TRUE(Get<QRadioButton>("1239")->isChecked());
                EXPECT_EQ(Get<QRadioButton>("1138")->accessibleName(), "Level 3 optimization");
                Get<QRadioButton>("1138")->click();
                break;
            case 2:
                EXPECT_EQ(Get<QLineEdit>("1234")->accessibleName(), "Preprocessor definitions");
                EXPECT_EQ(Get<QLineEdit>("1003")->accessibleName(), "Additional include directories");
                Type("1234", "A,B;C");
                Type("1003", " inc ");
                Get<QPushButton>("1241")->click();
                // The typed " inc " has lost its outer blanks, and the folder is joined with a
                // comma and a blank. The linker page joins its folders differently, with the blank
                // before the comma.
                EXPECT_EQ(Get<QLineEdit>("1003")->text(), "inc, /opt/xt/include");
                Get<QPushButton>("1241")->click();  // cancelled: nothing changes
                EXPECT_EQ(Get<QLineEdit>("1003")->text(), "inc, /opt/xt/include");
                break;
            case 3:
                EXPECT_FALSE(Get<QCheckBox>("1227")->isChecked());
                // The two blanks after "all" belong to the expected name; the comparison is exact.
                EXPECT_EQ(Get<QCheckBox>("1227")->accessibleName(), "Disable all  warning messages");
                Get<QCheckBox>("1227")->click();
                break;
            case 4: Get<QCheckBox>("2008")->click(); break;
        }
    }
    // The states survived every rebuild; the sheet reopens on the category shown last.
    window->OkButton()->click();
    Settle();
    nwb::XtensaCompilerOptions record;
    compiler.GetOptions(&record);
    EXPECT_EQ(record.debugInfo, 1);
    EXPECT_EQ(record.extraSwitches, " -mlongcalls ");
    EXPECT_EQ(record.optLevel, 3);
    EXPECT_EQ(record.defines, "A,B;C");
    EXPECT_EQ(record.includeDirs, "inc, /opt/xt/include");
    // The box disables warnings while the field says they are on, so checking it must give 0.
    EXPECT_EQ(record.warningsOn, 0);
    EXPECT_EQ(record.listingFile, 1);
    EXPECT_TRUE(compiler.IsModified());
    // Two titles although only one folder was handed out, because the cancelled request is
    // recorded as well.
    EXPECT_EQ(titles, (std::vector<std::string>{"Select include directory", "Select include directory"}));
    Open(0);
    EXPECT_EQ(Get<QComboBox>("1248")->currentText(), "Assembly");
    EXPECT_TRUE(Get<QCheckBox>("2008")->isChecked());
}

// The compiler's texts take any character (each is kept between quotes), but a pasted text
// longer than its workspace line leaves room for is refused and said; so is a browsed
// folder that would make the include text too long.
TEST_F(XtensaPagesTest, ACompilerTextPastTheWorkspaceLineIsRefusedWhereTyped) {
    // The slash and 200 letters make 201 characters. That fits the limit of 251 alone, but not
    // behind the 60 characters pasted below: 60 + 2 for the separator + 201 = 263.
    folders = {"/" + std::string(200, 'f')};
    Open(0);
    Choose("1248", 2);  // Preprocessor
    auto* defines = Get<QLineEdit>("1234");
    ASSERT_NE(defines, nullptr);
    defines->setFocus();
    QGuiApplication::clipboard()->setText("q\"a'b;c=d@e, f#g $(X)");
    // Pasting with the keyboard takes the edit's own input path, which Type would bypass by
    // calling setText.
    QTest::keyClick(defines, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(defines->text(), "q\"a'b;c=d@e, f#g $(X)");
    QGuiApplication::clipboard()->setText(QString(240, 'x'));
    // The edit already holds 21 characters, so 240 more would make 261, past the limit of 251. The
    // whole paste is refused, not cut to fit, and the earlier text stays.
    QTest::keyClick(defines, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(defines->text(), "q\"a'b;c=d@e, f#g $(X)");
    EXPECT_EQ(defines->accessibleDescription(),
              "Preprocessor definitions cannot hold more than 251 characters: a workspace line could not keep it.");
    auto* include = Get<QLineEdit>("1003");
    include->setFocus();
    QGuiApplication::clipboard()->setText(QString(60, 'i'));
    QTest::keyClick(include, Qt::Key_V, Qt::ControlModifier);
    // Here the text comes from the browser and not from typing, yet it must meet the same limit,
    // leave the edit as it was and give the reason in the accessible description.
    Get<QPushButton>("1241")->click();
    EXPECT_EQ(include->text(), QString(60, 'i'));
    EXPECT_EQ(include->accessibleDescription(),
              "Additional include directories cannot hold more than 251 characters: a workspace line could not keep "
              "it.");
    window->OkButton()->click();
    Settle();
    nwb::XtensaCompilerOptions record;
    compiler.GetOptions(&record);
    EXPECT_EQ(record.defines, "q\"a'b;c=d@e, f#g $(X)");
    EXPECT_EQ(record.includeDirs, std::string(60, 'i'));
}

TEST_F(XtensaPagesTest, BothLinkerCategoriesAreDrawnNamedAndEditTheRecord) {
    folders = {"/opt/a", "/opt/b"};
    Open(1);
    EXPECT_EQ(window->Tabs()->tabText(1), "Linker");
    EXPECT_EQ(Get<QComboBox>("1246")->currentText(), "Output");
    // The check box must sit directly in its group box, because the title is read from its
    // immediate parent.
    auto* group = Get<QCheckBox>("2014")->parentWidget();
    ASSERT_TRUE(qobject_cast<QGroupBox*>(group));
    EXPECT_EQ(qobject_cast<QGroupBox*>(group)->title(), "Debug Information");
    EXPECT_EQ(Get<QCheckBox>("2014")->accessibleName(), "Generate a link map file");
    window->activateWindow();
    EXPECT_EQ(a11ytest::UnnamedControls(window.get()), std::vector<std::string>{});
    SaveScreenshot(window.get(), "settings_xtensa_linker_Output");
    // These two boxes are set on Output, and the record is read only after the switch to Input, so
    // their values have to survive the rebuild.
    Get<QCheckBox>("2014")->click();
    Get<QCheckBox>("2062")->click();

    Choose("1246", 1);
    EXPECT_EQ(window->ActiveIndex(), 1);
    EXPECT_EQ(linker.Template(), nwb::kXtInputTemplate);
    EXPECT_EQ(Get<QLineEdit>("1261")->accessibleName(), "Additional Libraries");
    EXPECT_EQ(Get<QLineEdit>("1260")->accessibleName(), "Additional library directories");
    EXPECT_EQ(Get<QPushButton>("1259")->accessibleName(), "Browse for a library directory");
    window->activateWindow();
    EXPECT_EQ(a11ytest::UnnamedControls(window.get()), std::vector<std::string>{});
    SaveScreenshot(window.get(), "settings_xtensa_linker_Input");
    Type("1261", " libm.a;libc.a ");
    Get<QPushButton>("1259")->click();
    Get<QPushButton>("1259")->click();
    // The linker's separator is a blank followed by a comma, so "/opt/a" and "/opt/b" give "/opt/a
    // ,/opt/b". The record below must hold exactly this text.
    EXPECT_EQ(Get<QLineEdit>("1260")->text(), "/opt/a ,/opt/b");

    window->OkButton()->click();
    Settle();
    nwb::XtensaLinkerOptions record;
    linker.GetOptions(&record);
    // The leading 1, 1 are the two boxes checked on Output. The libraries have lost their outer
    // blanks but keep the semicolon between them.
    EXPECT_EQ(record, (nwb::XtensaLinkerOptions{1, 1, "libm.a;libc.a", "/opt/a ,/opt/b"}));
    EXPECT_TRUE(linker.IsModified());
}

// Every one-line edit of both pages, in every category, keeps pasted line breaks out.
TEST_F(XtensaPagesTest, NoOneLineEditTakesAPastedLineBreak) {
    Open(0);
    std::vector<std::string> wrong;
    std::vector<std::string> seen;
    // The last number is how many categories the page's combo offers. A category added to a page
    // has to be counted here, or its edits go unchecked.
    const struct {
        int tab;
        const char* combo;
        int categories;
    } pages[] = {{0, "1248", 5}, {1, "1246", 2}};
    for (const auto& p : pages) {
        // Unlike the combo's activated, the tab bar's change signal is also sent for a change made
        // by code, so nothing is emitted by hand.
        window->Tabs()->setCurrentIndex(p.tab);
        Settle();
        for (int index = 0; index < p.categories; ++index) {
            Choose(p.combo, index);
            for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
                // Names the place as tab/category/control, for example "0/2/1234" for the
                // definitions edit on the compiler's Preprocessor page, so a failure shows where
                // the break got in.
                const std::string name =
                    std::to_string(p.tab) + "/" + std::to_string(index) + "/" + edit->objectName().toStdString();
                seen.push_back(edit->objectName().toStdString());
                for (std::string& w : pastetest::TakenLineBreaks(edit, name)) wrong.push_back(std::move(w));
            }
        }
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // Guards against an empty pass: if the loop found no edits, wrong would be empty too. These
    // four edits, two from each page, must have been visited.
    for (const char* id : {"1234", "1003", "1261", "1260"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), id), seen.end()) << id;
    window.reset();
}

}  // namespace
}  // namespace xtensapages
