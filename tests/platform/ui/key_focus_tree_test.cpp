// The tree whose current row is told as the focus only while it has the keys: a rebuild that sets
// the current row again, while another widget has the keys, tells no focus; with the keys, the
// current row is told as before (the arrow keys are read).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

#include "common/accessibility_active.h"
#include "platform/ui/key_focus_tree.h"

namespace {

using platform::ui::KeyFocusTree;

struct Told {
    QObject* object;
    int child;
};
std::vector<Told> told;

// The rows built anew and the first row made current again, as a debug window's refresh does.
void Rebuild(KeyFocusTree& tree) {
    tree.clear();
    for (const char* name : {"start", "table", "count"}) new QTreeWidgetItem(&tree, QStringList{name, "0"});
    tree.setCurrentItem(tree.topLevelItem(0));
}

TEST(KeyFocusTree, TellsItsCurrentRowAsTheFocusOnlyWithTheKeys) {
    QWidget window;
    auto* keys = new QLineEdit(&window);
    auto* tree = new KeyFocusTree(&window);
    tree->setColumnCount(2);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(keys);
    layout->addWidget(tree);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    keys->setFocus();
    ASSERT_TRUE(keys->hasFocus());
    told.clear();
    QAccessible::installUpdateHandler([](QAccessibleEvent* e) {
        if (e->type() == QAccessible::Focus) told.push_back({e->object(), e->child()});
    });
    ASSERT_TRUE(SetAccessibilityActive(true));
    // Without the keys: rebuilt twice, the current row set each time, nothing told.
    Rebuild(*tree);
    Rebuild(*tree);
    tree->setCurrentItem(tree->topLevelItem(2));
    const std::vector<Told> withoutKeys = told;
    // With the keys: the arrow moves the current row, which is told.
    tree->setFocus();
    told.clear();
    QTest::keyClick(tree, Qt::Key_Up);
    const QModelIndex current = tree->currentIndex();
    SetAccessibilityActive(false);
    QAccessible::installUpdateHandler(nullptr);
    EXPECT_TRUE(withoutKeys.empty()) << withoutKeys.size() << " focus events from a tree without the keys";
    EXPECT_EQ(current.row(), 1);
    ASSERT_FALSE(told.empty()) << "the arrow's row was not told";
    EXPECT_EQ(told.back().object, tree);
    EXPECT_GE(told.back().child, 0);
}

}  // namespace
