// A drop-down list as a screen reader reads it: its label's (or its own)
// name, the chosen entry as the value, the entries' list as its child, and
// the action that opens the list.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "common/accessibility_active.h"
#include "platform/ui/combo_box_accessible.h"

namespace {

struct ComboCase {
    const char* what;
    const char* label;           // the buddy label's text, or none
    const char* accessibleName;  // set on the list, or none
    bool editable;
    const char* name;   // read as its name
    const char* value;  // read as its value
};

constexpr ComboCase kCases[] = {
    {"named by its label", "&Master Selection:", nullptr, false, "Master Selection:", "OrvoN"},
    {"its own name before the label's", "Project &Target:", "Target chip", false, "Target chip", "OrvoN"},
    {"no label: the entry, as before", nullptr, nullptr, false, "OrvoN", "OrvoN"},
    {"editable: the typed text as value", "&Emulator:", nullptr, true, "Emulator:", "typed"},
};

TEST(ComboBoxAccessible, ReadByItsLabelWithTheChosenEntryAsValue) {
    platform::ui::InstallComboBoxAccessibility();
    for (const ComboCase& c : kCases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new QComboBox;
        box->addItems({"OrvoN", "Velk"});
        box->setEditable(c.editable);
        if (c.editable) box->lineEdit()->setText("typed");
        if (c.label) {
            auto* label = new QLabel(c.label);
            label->setBuddy(box);
            layout->addWidget(label);
        }
        if (c.accessibleName) box->setAccessibleName(c.accessibleName);
        layout->addWidget(box);
        window.show();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::ComboBox);
        EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), c.value);
        // The entry as a text too: the desktop's bridge hands on no text value.
        ASSERT_NE(iface->textInterface(), nullptr);
        EXPECT_EQ(iface->textInterface()->text(0, -1).toStdString(), c.value);
        // The entries' list first, an editable list's field second.
        ASSERT_EQ(iface->childCount(), c.editable ? 2 : 1);
        QAccessibleInterface* list = iface->child(0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->object(), box->view());
        EXPECT_EQ(iface->indexOfChild(list), 0);
        if (c.editable) {
            EXPECT_EQ(iface->child(1)->object(), box->lineEdit());
        }
        // The list opens and closes by the action a screen reader offers.
        QAccessibleActionInterface* actions = iface->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        EXPECT_TRUE(box->view()->isVisible());
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        EXPECT_FALSE(box->view()->isVisible());
        // Each key the face names for that action opens the list when pressed.
        const QStringList keys = actions->keyBindingsForAction(QAccessibleActionInterface::showMenuAction());
        EXPECT_EQ(keys.contains("Space"), !c.editable) << keys.join(", ").toStdString();
        for (const QString& key : keys) {
            SCOPED_TRACE(key.toStdString());
            const QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::NativeText);
            ASSERT_EQ(sequence.count(), 1);
            box->setFocus();
            QTest::keyClick(box, sequence[0].key(), sequence[0].keyboardModifiers());
            EXPECT_TRUE(box->view()->isVisible());
            box->hidePopup();
        }
    }
}

// The chosen entry is the one selected item of the closed list, whatever
// chose it, and follows a list filled anew; the box reports no highlighted
// entry for it.
TEST(ComboBoxAccessible, TheChosenEntryIsTheListsOneSelectedItem) {
    platform::ui::InstallComboBoxAccessibility();
    // As under a screen reader: the list's items follow its filling only while accessibility is on.
    ASSERT_TRUE(SetAccessibilityActive(true));
    struct Off {
        ~Off() { SetAccessibilityActive(false); }
    } off;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QComboBox;
    box->addItems({"Velk", "OrvoN", "DalenA"});
    box->setCurrentIndex(1);
    layout->addWidget(box);
    window.show();
    int highlighted = 0;
    QObject::connect(box, &QComboBox::highlighted, [&] { ++highlighted; });
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(iface, nullptr);
    const auto selected = [&] {
        QStringList names;
        QAccessibleInterface* list = iface->child(0);
        for (int i = 0; list && i < list->childCount(); ++i)
            if (list->child(i)->state().selected) names << list->child(i)->text(QAccessible::Name);
        return names;
    };
    EXPECT_EQ(selected(), QStringList{"OrvoN"});
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(selected(), QStringList{"DalenA"});
    EXPECT_EQ(iface->textInterface()->text(0, -1), "DalenA");
    // A screen reader reads the entry by ranges too: an end past the text stops at its end.
    EXPECT_EQ(iface->textInterface()->text(2, 4), "le");
    EXPECT_EQ(iface->textInterface()->text(4, 99), "nA");
    EXPECT_EQ(iface->textInterface()->characterCount(), 6);
    box->clear();
    EXPECT_EQ(selected(), QStringList{});
    EXPECT_EQ(iface->textInterface()->characterCount(), 0);
    box->addItems({"OrvoNA", "OrvoNB"});
    box->setCurrentIndex(1);
    EXPECT_EQ(selected(), QStringList{"OrvoNB"});
    EXPECT_EQ(highlighted, 0);
}

}  // namespace
