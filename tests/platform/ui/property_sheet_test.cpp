/*
 * Drives a three-page property sheet through its tabs, keys and buttons, and moves values between
 * variables and controls with DataExchange. The pages can refuse to be left, so each way of moving
 * on is tried against a refusal as well as a consent. A move asks the active page through
 * OnKillActive first, and only a consent changes the active index and calls OnSetActive on the new
 * page. The sheet's result code tells which button ended it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include "common/screenshot.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/property_sheet.h"

namespace {

using platform::ui::PropertySheet;

// A page whose consent to being left is switched by the test. It holds a line edit so that the key
// test has a control inside the page to focus.
class VetoPage : public platform::ui::PropertyPage {
public:
    explicit VetoPage(const QString& what) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(what));
        layout->addWidget(new QLineEdit);
    }
    bool allowLeave = true;
    int kills = 0, sets = 0;
    // The sheet asks this before it leaves the page or accepts OK; false keeps the page active and
    // the sheet open.
    bool OnKillActive() override {
        ++kills;
        return allowLeave;
    }
    void OnSetActive() override { ++sets; }
};

// A fresh sheet with three consenting pages. Indexes count from 0 and titles from 1, so pages[2]
// is "Page 3".
struct Sheet {
    Sheet() : sheet("Settings") {
        for (int i = 0; i < 3; ++i) {
            pages[i] = new VetoPage(QString("Settings of page %1").arg(i + 1));
            sheet.AddPage(pages[i], QString("Page %1").arg(i + 1));
        }
    }
    PropertySheet sheet;
    VetoPage* pages[3];
};

TEST(PropertySheet, LeavingAPageCanBeRefused) {
    Sheet s;
    s.sheet.show();
    EXPECT_EQ(s.sheet.ActiveIndex(), 0);
    s.pages[0]->allowLeave = false;
    s.sheet.Tabs()->setCurrentIndex(2);  // as a click on the tab would
    // The tab bar has already moved to 2 when the page refuses, so it must be set back to 0 to
    // agree with the active page.
    EXPECT_EQ(s.sheet.ActiveIndex(), 0);
    EXPECT_EQ(s.sheet.Tabs()->currentIndex(), 0);
    s.pages[0]->allowLeave = true;
    s.sheet.Tabs()->setCurrentIndex(2);
    EXPECT_EQ(s.sheet.ActiveIndex(), 2);
    // Exactly one call: the refused attempt before must not have told page 2 that it was active.
    EXPECT_EQ(s.pages[2]->sets, 1);
    SaveScreenshot(&s.sheet, "property_sheet");
    // OK asks the active page too.
    s.pages[2]->allowLeave = false;
    s.sheet.OkButton()->click();
    EXPECT_TRUE(s.sheet.isVisible());
    s.pages[2]->allowLeave = true;
    s.sheet.OkButton()->click();
    EXPECT_EQ(s.sheet.result(), PropertySheet::kResultOk);
}

// The keys of every property sheet, from whatever control has the focus:
// the next tab and back, round at the ends; a page that refuses keeps its tab.
TEST(PropertySheet, CtrlTabAndCtrlPageKeysChangeTheTab) {
    Sheet s;
    s.sheet.show();
    s.sheet.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, and the key
    // clicks below need it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.sheet));
    // The steps run on from each other: 0 to 1, 2, round to 0, back round to 2, then 1. Changing
    // one row shifts the expected index of those after it.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int after;
    } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, 1},
                 {Qt::Key_PageDown, Qt::ControlModifier, 2},
                 {Qt::Key_Tab, Qt::ControlModifier, 0},
                 {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 2},
                 {Qt::Key_PageUp, Qt::ControlModifier, 1}};
    for (const auto& step : steps) {
        // The key goes to the edit inside the page, not to the sheet, so the sheet has to catch it
        // from a child control.
        s.pages[s.sheet.ActiveIndex()]->findChild<QLineEdit*>()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), step.key, step.mods);
        EXPECT_EQ(s.sheet.ActiveIndex(), step.after) << step.key;
        EXPECT_EQ(s.sheet.Tabs()->currentIndex(), step.after) << step.key;
    }
    // The steps above end on page 1, so that is the page that has to refuse.
    s.pages[1]->allowLeave = false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(s.sheet.ActiveIndex(), 1);
    EXPECT_EQ(s.sheet.Tabs()->currentIndex(), 1);
}

TEST(PropertySheet, ResultCodes) {
    struct Case {
        const char* name;
        bool wizard;
        std::vector<const char*> clicks;  // button object names
        int result;
    };
    // Back on the first page ends the wizard. In "next, back, back" the page goes 0, 1, 0, and the
    // second Back, pressed on page 0, gives kResultWizardBack.
    const Case cases[] = {
        {"cancel", false, {"2"}, PropertySheet::kResultCancel},
        {"ok", false, {"1"}, PropertySheet::kResultOk},
        {"back on the first page", true, {"12323"}, PropertySheet::kResultWizardBack},
        {"next, back, back", true, {"12324", "12323", "12323"}, PropertySheet::kResultWizardBack},
        {"through to finish", true, {"12324", "12324", "12325"}, PropertySheet::kResultWizardFinish},
        {"wizard cancel", true, {"12324", "2"}, PropertySheet::kResultCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        s.sheet.SetWizardMode(c.wizard);
        s.sheet.show();
        // click() does nothing on a disabled button, so Finish counts only after two Next clicks
        // have reached the last page.
        for (const char* b : c.clicks) s.sheet.findChild<QPushButton*>(b)->click();
        EXPECT_EQ(s.sheet.result(), c.result);
        if (c.wizard && std::string(c.name) == "through to finish") SaveScreenshot(&s.sheet, "wizard_last_page");
    }
}

TEST(PropertySheet, WizardButtonsFollowThePage) {
    Sheet s;
    s.sheet.SetWizardMode(true);
    s.sheet.show();
    EXPECT_FALSE(s.sheet.Tabs()->isVisible());
    EXPECT_TRUE(s.sheet.NextButton()->isEnabled());
    EXPECT_FALSE(s.sheet.FinishButton()->isEnabled());
    s.sheet.NextButton()->click();
    s.pages[1]->allowLeave = false;
    // Refused by page 1, so the index stays at 1 and the buttons keep the state of a middle page.
    s.sheet.NextButton()->click();
    EXPECT_EQ(s.sheet.ActiveIndex(), 1);
    s.pages[1]->allowLeave = true;
    s.sheet.NextButton()->click();
    // Page 2 is the last, so Next and Finish swap their enabled states.
    EXPECT_FALSE(s.sheet.NextButton()->isEnabled());
    EXPECT_TRUE(s.sheet.FinishButton()->isEnabled());
}

TEST(DataExchange, LoadsAndSavesByControlId) {
    QWidget dialog;
    auto* layout = new QVBoxLayout(&dialog);
    // The object name serves as the control's id, by which DataExchange and findChild look it up.
    auto add = [&](QWidget* w, const char* id) {
        w->setObjectName(id);
        layout->addWidget(w);
    };
    add(new QLineEdit, "1001");
    add(new QCheckBox("Check"), "1002");
    add(new QRadioButton("A"), "1003");
    add(new QRadioButton("B"), "1004");
    add(new QRadioButton("C"), "1005");
    auto* combo = new QComboBox;
    combo->addItems({"x", "y", "z"});
    add(combo, "1006");
    add(new QLineEdit, "1007");

    std::string text = "hello";
    int check = 1, radio = 2, index = 1, number = 42;
    // The flag gives the direction: false fills the controls from the variables, true reads the
    // controls back into them.
    platform::ui::DataExchange load(&dialog, false);
    load.Text("1001", text);
    load.Check("1002", check);
    // Radio takes the first button's id and an offset from it: 1003 with 2 checks 1005.
    load.Radio(1003, radio);
    load.ComboIndex("1006", index);
    load.Int("1007", number);
    EXPECT_FALSE(load.Failed());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1001")->text(), "hello");
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("1005")->isChecked());

    dialog.findChild<QLineEdit*>("1001")->setText("changed");
    dialog.findChild<QCheckBox*>("1002")->setChecked(false);
    // Radio buttons under one parent exclude each other, so this also unchecks 1005 and the offset
    // read back is 0.
    dialog.findChild<QRadioButton*>("1003")->setChecked(true);
    combo->setCurrentIndex(2);
    dialog.findChild<QLineEdit*>("1007")->setText("7x");
    platform::ui::DataExchange save(&dialog, true);
    save.Text("1001", text);
    save.Check("1002", check);
    save.Radio(1003, radio);
    save.ComboIndex("1006", index);
    save.Int("1007", number);
    EXPECT_EQ(text, "changed");
    EXPECT_EQ(check, 0);
    EXPECT_EQ(radio, 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(number, 42);  // not a number: kept, and the pass fails
    EXPECT_TRUE(save.Failed());

    // A new pass, as the one before has already failed. An id that no control carries makes the
    // pass fail too.
    platform::ui::DataExchange missing(&dialog, true);
    missing.Check("9999", check);
    EXPECT_TRUE(missing.Failed());
}

}  // namespace
