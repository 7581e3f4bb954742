// The C compiler pages offscreen on the settings sheet: every category of
// every family drawn, named and reachable by Tab; clicks and typing reach the
// record and the option text; a category change rebuilds the page on its
// template with the record kept; file mode; "Set Default" with the OrvoB
// overlay choice, OK and Escape.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/required.h"
#include "common/accessible_names.h"
#include "common/screenshot.h"
#include "ide/settings/compiler_pages.h"
#include "ide/settings/qt/compiler_page_widget.h"
#include "ide/settings/qt/settings_sheet_window.h"

namespace compiler_widget_test {

using nwb::CSettingsSheet;
using nwb::OptionList;
using nwb::qt::SettingsSheetWindow;

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

OptionList AllSwitches() {
    OptionList all = {"-g", "-V", "-Norvane", "-Zp1", "-Zp2", "-D", "-I", "-Nbss", "-Ndata", "-Ntext", "-HWStack",
                      "-nomac", "-speed", "-c", "-f", "-static", "-src", "-O", "-P", "-Od", "-Ndatae", "-Nbsse",
                      "-Nxbss", "-Nxdata", "-Ml", "-ML", "-Ms", "-MS", "-O0", "-O1", "-O2", "-O3", "-O4"};
    for (const char* w : nwb::kWarningSwitches) all.push_back(w);
    return all;
}

struct LinkerDefaults {
    bool overlay;
    bool keep;
    std::optional<std::string> option;
};

class CompilerPageWidgetTest : public ::testing::Test {
protected:
    CompilerPageWidgetTest() {
        context.runDialog = [this](QDialog& d) {
            d.setResult(QDialog::Rejected);
            d.show();
            Settle();
            if (onDialog) onDialog(d);
            const int result = d.result();
            d.hide();
            return result;
        };
        context.loadDefaultLinkerSettings = [this](bool overlay, bool keep, const std::optional<std::string>& option) {
            defaults.push_back({overlay, keep, option});
            return true;
        };
        context.browseFolder = [this](const std::string& title, const std::string& start) -> std::optional<std::string> {
            browseTitles.push_back(title);
            browseStarts.push_back(start);
            return folder;
        };
    }
    template <class Record>
    void Open(nwb::CompilerPageState<Record>& page, const Record& record, int category = 0) {
        page.SetProjectOptions(record, &supported, &project, 1);
        page.SetCategory(category);
        sheet.RemoveAllPages();
        sheet.AddPage(page);
        window = std::make_unique<SettingsSheetWindow>(sheet, "/p/demo.nws", context);
        window->resize(980, 620);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Settle();
    }
    template <class W = QWidget>
    W* Get(const char* id) const {
        return &testreq::Required(window->findChild<W*>(id), std::string("control ") + id);
    }
    void ChooseCategory(int category) {
        auto* combo = Get<QComboBox>("1248");
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(category);
        emit combo->activated(category);
        Settle();
    }
    QString Template() const { return window->findChild<QComboBox*>("1248")->parentWidget()->objectName(); }
    QString OptionText() const { return window->findChild<QPlainTextEdit*>("1235")->toPlainText(); }

    // Every enabled control of the page takes the focus by Tab.
    void ExpectKeyboardReach() {
        QWidget* page = window->findChild<QComboBox*>("1248")->parentWidget();
        for (QWidget* w : page->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w);
            if (control && w->isVisible() && w->isEnabled()) {
                EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
            }
        }
    }

    // Every category drawn: its template, its controls named, a screenshot.
    template <class Record>
    void DrawEveryCategory(const char* family, const Record& record, const char* caption) {
        nwb::CompilerPageState<Record> page;
        Open(page, record);
        EXPECT_EQ(window->Tabs()->tabText(0), caption);
        const auto categories = page.Categories();
        for (std::size_t i = 0; i < categories.size(); ++i) {
            SCOPED_TRACE(categories[i].name);
            ChooseCategory(static_cast<int>(i));
            EXPECT_EQ(Template(), QString::number(categories[i].templateId));
            EXPECT_EQ(window->Tabs()->tabText(0), caption);
            EXPECT_EQ(a11ytest::UnnamedControls(window.get()), std::vector<std::string>{});
            ExpectKeyboardReach();
            const std::string name = std::string("compiler_") + family + "_" + std::to_string(categories[i].templateId);
            SaveScreenshot(window.get(), name.c_str());
        }
        window.reset();
    }

    OptionList supported = AllSwitches();
    OptionList project;
    CSettingsSheet sheet;
    nwb::qt::SettingsPageContext context;
    std::function<void(QDialog&)> onDialog;
    std::vector<LinkerDefaults> defaults;
    std::vector<std::string> browseTitles;
    std::vector<std::string> browseStarts;
    std::optional<std::string> folder;
    std::unique_ptr<SettingsSheetWindow> window;
};

TEST_F(CompilerPageWidgetTest, EveryCategoryOfEveryFamilyIsDrawnNamedAndReachable) {
    nwb::OrvoNCompilerOptions n;
    n.debugInfo = 1;
    n.warnings = " -W -Wa";
    n.definitions = "DEBUG;LEVEL=2";
    n.includeDirs = "inc, ../common";
    n.bssSection = "mybss";
    DrawEveryCategory("orvon", n, "Compiler");
    nwb::OrvoBCompilerOptions b;
    b.optimisationLevel = 3;
    DrawEveryCategory("orvob", b, "Compiler");
    nwb::OrvoDCompilerOptions d;
    d.alignment = nwb::kAlign16;
    DrawEveryCategory("orvod", d, "C Compiler");
    nwb::DalenACompilerOptions a;
    a.hardwareStack = 1;
    DrawEveryCategory("dalena", a, "C Compiler");
    nwb::VelkCompilerOptions v;
    v.memoryModel = "-MS";
    v.staticFrame = 1;
    v.optimisation = " -Odcse";
    v.textSection = "ptext";
    DrawEveryCategory("velk", v, "C Compiler");
}

TEST_F(CompilerPageWidgetTest, ClicksAndTypingReachTheRecordAndACategoryChangeKeepsIt) {
    nwb::CompilerPageState<nwb::OrvoBCompilerOptions> page;
    Open(page, nwb::OrvoBCompilerOptions{});
    EXPECT_EQ(OptionText(), " -O0");
    EXPECT_EQ(Get<QLabel>("1384")->text(), "Project Options:");
    Get<QCheckBox>("1221")->click();
    EXPECT_EQ(page.GetRecord().debugInfo, 1);
    EXPECT_EQ(OptionText(), " -O0 -g");

    ChooseCategory(3);  // Preprocessor
    EXPECT_EQ(Template(), "297");
    EXPECT_EQ(page.GetRecord().debugInfo, 1);
    auto* include = Get<QLineEdit>("1003");
    include->setFocus();
    QTest::keyClicks(include, " inc ");
    EXPECT_EQ(page.GetRecord().includeDirs, "inc");  // trimmed while typing
    Get<QLineEdit>("1234")->setFocus();
    Settle();
    EXPECT_EQ(page.GetRecord().includeDirs, " inc ");  // as typed when left
    EXPECT_EQ(OptionText(), " -O0 -g -I inc ");

    // The browser appends its folder and the field shows it.
    folder = "/usr/inc";
    Get<QPushButton>("1241")->click();
    EXPECT_EQ(browseTitles, std::vector<std::string>{"Select include directory"});
    EXPECT_EQ(include->text(), " inc  ,/usr/inc");
    // The next browse starts in the folder chosen last; Cancel changes nothing.
    folder.reset();
    Get<QPushButton>("1241")->click();
    EXPECT_EQ(browseStarts, (std::vector<std::string>{"", "/usr/inc"}));
    EXPECT_EQ(include->text(), " inc  ,/usr/inc");
    EXPECT_EQ(page.GetRecord().includeDirs, " inc  ,/usr/inc");

    // A warning box on another category; the text follows.
    ChooseCategory(1);
    Get<QCheckBox>("1306")->click();  // "Unused variable"
    EXPECT_EQ(page.GetRecord().warnings, " -Wd");
    EXPECT_TRUE(OptionText().endsWith(" -Wd"));
    // The radios of a level whose switch is missing all show clear.
    supported = {"-O0", "-O1"};
    page.SetOptions(page.GetRecord(), &supported, 1);
    page.GetRecord().optimisationLevel = 2;
    ChooseCategory(2);
    for (const char* id : {"1239", "1240", "1237", "1138", "1153"})
        EXPECT_FALSE(Get<QRadioButton>(id)->isChecked()) << id;
    EXPECT_FALSE(Get<QRadioButton>("1237")->isEnabled());
    Get<QRadioButton>("1240")->click();
    EXPECT_EQ(page.GetRecord().optimisationLevel, 1);
    window.reset();  // before the page it shows
}

// A pasted text the workspace could not give back never reaches the record: a Velk
// name that would read back as a longer section's, a list entry with a quote. The
// edit says why in a tool tip and its accessible description; a browsed folder that
// would not fit is refused and said the same way.
TEST_F(CompilerPageWidgetTest, WhatTheWorkspaceCouldNotGiveBackIsRefusedWhereTyped) {
    nwb::CompilerPageState<nwb::VelkCompilerOptions> page;
    Open(page, nwb::VelkCompilerOptions{}, 5);  // Section Name Generation
    const auto paste = [](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    };
    auto* data = Get<QLineEdit>("1357");
    paste(data, "e1");
    EXPECT_EQ(data->text(), "");
    const QString said =
        "Changed Section name .ndata cannot begin with the character 'e': the project would read it "
        "back as Changed Section name .ndatae.";
    EXPECT_EQ(data->accessibleDescription(), said);
    EXPECT_EQ(QToolTip::text(), said);
    paste(data, "d1");
    EXPECT_EQ(data->text(), "d1");
    EXPECT_EQ(data->accessibleDescription(), "");  // the kept change is no longer described as refused
    Get<QLineEdit>("1358")->setFocus();
    Settle();
    EXPECT_EQ(page.GetRecord().dataSection, "d1");

    ChooseCategory(3);  // Preprocessor
    auto* defines = Get<QLineEdit>("1234");
    paste(defines, "VER=\"1.0\",DEBUG=1");
    EXPECT_EQ(defines->text(), "");
    EXPECT_EQ(page.GetRecord().definitions, "");
    EXPECT_EQ(defines->accessibleDescription(),
              "Preprocessor definitions cannot hold a double quote (\"): the project could not keep it.");
    folder = "/" + std::string(300, 'f');
    Get<QPushButton>("1241")->click();
    auto* include = Get<QLineEdit>("1003");
    EXPECT_EQ(include->text(), "");
    EXPECT_EQ(page.GetRecord().includeDirs, "");
    EXPECT_EQ(include->accessibleDescription(),
              "Additional include directories cannot hold an entry of more than 253 characters: a workspace line "
              "could not keep it.");
    window.reset();
}

TEST_F(CompilerPageWidgetTest, FileModeShowsTheDeltasAndHidesSetDefault) {
    nwb::CompilerPageState<nwb::OrvoNCompilerOptions> page;
    project = {"-O2"};
    Open(page, nwb::OrvoNCompilerOptions{});
    EXPECT_TRUE(Get<QPushButton>("1291")->isVisible());
    // The tree's selection of a file, as the driver runs it.
    OptionList add, sub;
    nwb::OrvoNCompilerOptions file;
    file.optimisationLevel = 2;
    page.SetFileSwitchLists(&add, &sub);
    page.SetOptions(file, &supported, 0);
    page.ShowCategory();
    Settle();
    EXPECT_EQ(Get<QLabel>("1384")->text(), "Source Options:");
    EXPECT_FALSE(Get<QPushButton>("1291")->isVisible());
    EXPECT_EQ(OptionText(), "Project Settings");
    Get<QCheckBox>("1221")->click();
    EXPECT_EQ(OptionText(), "Project Settings,and -g");
    EXPECT_EQ(add, OptionList{"-g"});
    SaveScreenshot(window.get(), "compiler_orvon_file_mode");
    EXPECT_EQ(a11ytest::UnnamedControls(window.get()), std::vector<std::string>{});
    window.reset();
}

TEST_F(CompilerPageWidgetTest, SetDefaultAsksOrvoBForOverlayAndPassesTheVelkModel) {
    nwb::CompilerPageState<nwb::OrvoBCompilerOptions> orvoB;
    Open(orvoB, nwb::OrvoBCompilerOptions{});
    // Escape: nothing changes.
    bool offeredNonOverlay = false;
    onDialog = [&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "314");
        EXPECT_EQ(d.windowTitle(), "Select Linker Default Options for:");
        EXPECT_EQ(a11ytest::UnnamedControls(&d), std::vector<std::string>{});
        EXPECT_EQ(d.findChild<QPushButton*>("2"), nullptr);  // OK only
        offeredNonOverlay = d.findChild<QRadioButton*>("1390")->isChecked();
        QTest::keyClick(&d, Qt::Key_Escape);
    };
    Get<QPushButton>("1291")->click();
    EXPECT_TRUE(offeredNonOverlay);
    EXPECT_TRUE(defaults.empty());
    EXPECT_EQ(orvoB.GetRecord().overlayUsage, 0);

    // Overlay usage, OK: the overlay section's defaults; the next showing offers it again.
    onDialog = [&](QDialog& d) {
        SaveScreenshot(&d, "compiler_orvob_overlay_dialog");
        d.findChild<QRadioButton*>("1391")->click();
        d.findChild<QPushButton*>("1")->click();
    };
    Get<QPushButton>("1291")->click();
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_TRUE(defaults[0].overlay);
    EXPECT_FALSE(defaults[0].keep);
    EXPECT_FALSE(defaults[0].option);
    EXPECT_EQ(orvoB.GetRecord().overlayUsage, 1);
    bool offeredOverlay = false;
    onDialog = [&](QDialog& d) { offeredOverlay = d.findChild<QRadioButton*>("1391")->isChecked(); };
    Get<QPushButton>("1291")->click();
    EXPECT_TRUE(offeredOverlay);
    EXPECT_EQ(defaults.size(), 1u);
    window.reset();

    nwb::CompilerPageState<nwb::VelkCompilerOptions> velk;
    nwb::VelkCompilerOptions v;
    v.memoryModel = "-ML";
    Open(velk, v);
    onDialog = [](QDialog&) { ADD_FAILURE() << "Velk asks nothing"; };
    Get<QPushButton>("1291")->click();
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_FALSE(defaults[1].overlay);
    EXPECT_EQ(defaults[1].option, std::optional<std::string>("-ML"));
    window.reset();
}

}  // namespace compiler_widget_test
