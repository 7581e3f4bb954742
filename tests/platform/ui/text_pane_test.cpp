#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "common/screenshot.h"
#include "platform/ui/text_pane.h"

namespace {

using platform::ui::TextPane;

TEST(TextPane, AppendsJoinLinesAndDropCarriageReturns) {
    TextPane pane("Build");
    EXPECT_EQ(pane.toPlainText(), "");
    pane.Append("a\r\n");
    pane.Append("a\r\n");
    EXPECT_EQ(pane.toPlainText(), "a\na\n");
    EXPECT_EQ(pane.LineCount(), 3);
    pane.Append("par");
    pane.Append("tial\nnext");
    EXPECT_EQ(pane.Line(2), "partial");
    EXPECT_EQ(pane.Line(3), "next");
    pane.SetAllText("");
    EXPECT_EQ(pane.LineCount(), 1);
    EXPECT_EQ(pane.toPlainText(), "");
    EXPECT_EQ(pane.accessibleName(), "Build");
}

TEST(TextPane, EndStaysInViewUnlessScrolledAway) {
    TextPane pane("Build");
    pane.resize(400, 120);
    pane.show();
    for (int i = 0; i < 100; ++i) pane.Append(QString("line %1\n").arg(i));
    QScrollBar* v = pane.verticalScrollBar();
    EXPECT_GT(v->maximum(), 0);
    EXPECT_EQ(v->value(), v->maximum());
    v->setValue(10);  // the user reads earlier lines
    pane.Append("more\n");
    EXPECT_EQ(v->value(), 10);
}

TEST(TextPane, MouseSelectionIsCopied) {
    TextPane pane("Find");
    pane.resize(500, 150);
    pane.show();
    pane.Append("/p/main.c(12): int x;\n/p/util.c(3): y = x;\n");
    // From the start of the first line to inside the second.
    pane.Select({0, 0}, {1, 9});
    EXPECT_EQ(pane.SelectedText(), "/p/main.c(12): int x;\n/p/util.c");
    pane.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "/p/main.c(12): int x;\n/p/util.c");
    // A drag with the mouse over the first line's start.
    const int lh = pane.fontMetrics().lineSpacing();
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, QPoint(2, lh / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(4 + pane.fontMetrics().horizontalAdvance("/p/ma"), lh / 2.0),
                     pane.viewport()->mapToGlobal(QPointF(0, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane.viewport(), &move);
    EXPECT_EQ(pane.SelectedText(), "/p/ma");
    SaveScreenshot(&pane, "text_pane_selection");
}

}  // namespace
