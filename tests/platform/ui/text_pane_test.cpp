/*
 * Drives a read-only, line-based text pane by appended text, scrolling, mouse and key events, the
 * clipboard and Qt's accessibility interfaces. Positions take two forms: a {line, column} pair for
 * the pane's own methods, and one running character offset for the accessibility text interface,
 * where a line end counts as one character. Several tests act through one form and check through
 * the other, so both must describe the same stored text, the one left after carriage returns are
 * dropped. Tests that depend on geometry or focus size and show the pane first.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "common/accessibility_active.h"
#include "common/screen_scale.h"
#include "common/screenshot.h"
#include "platform/ui/keyboard_context_menu.h"
#include "platform/ui/text_pane.h"

namespace {

using platform::ui::TextPane;

TEST(TextPane, AppendsJoinLinesAndDropCarriageReturns) {
    TextPane pane("Build");
    EXPECT_EQ(pane.toPlainText(), "");
    pane.Append("a\r\n");
    pane.Append("a\r\n");
    EXPECT_EQ(pane.toPlainText(), "a\na\n");
    // Text that ends in a line end has an empty last line, so two line ends make three lines. The
    // next append fills that empty line: "par" and "tial" join at index 2, and "next" starts index
    // 3.
    EXPECT_EQ(pane.LineCount(), 3);
    pane.Append("par");
    pane.Append("tial\nnext");
    EXPECT_EQ(pane.Line(2), "partial");
    EXPECT_EQ(pane.Line(3), "next");
    pane.SetAllText("");
    // An emptied pane still holds one empty line, so the count goes back to 1, not 0.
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
    // Proves that the text overflows the pane; otherwise the next check would pass as 0 == 0.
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
    // The end column is exclusive: "/p/util.c" is nine characters, columns 0 to 8, so {1, 9} stops
    // just before the parenthesis.
    EXPECT_EQ(pane.SelectedText(), "/p/main.c(12): int x;\n/p/util.c");
    pane.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "/p/main.c(12): int x;\n/p/util.c");
    // A drag with the mouse over the first line's start.
    const int lh = pane.fontMetrics().lineSpacing();
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, QPoint(2, lh / 2));
    // A move is caused by no button but happens while the left one is held, hence NoButton
    // followed by LeftButton. The x position is just past the width of "/p/ma", so the drag ends
    // at column 5.
    QMouseEvent move(QEvent::MouseMove, QPointF(4 + pane.fontMetrics().horizontalAdvance("/p/ma"), lh / 2.0),
                     pane.viewport()->mapToGlobal(QPointF(0, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane.viewport(), &move);
    // No release has been sent, so the selection has to follow the drag while the button is still
    // down.
    EXPECT_EQ(pane.SelectedText(), "/p/ma");
    SaveScreenshot(&pane, "text_pane_selection");
}

// Gives null when the pane has no accessible interface or that interface has no text part, so
// callers assert before use. Qt's accessibility cache owns the result; don't delete it.
QAccessibleTextInterface* TextOf(TextPane& pane) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&pane);
    return iface ? iface->textInterface() : nullptr;
}

// What a screen reader asks of a pane: its name and role, its characters and
// lines around an offset (a line with its line end), and its caret.
TEST(TextPane, AssistiveTechnologyReadsTheLines) {
    TextPane pane("Build");
    pane.resize(400, 120);
    pane.show();
    pane.Append("Building...\r\nmain.s\r\n0 error(s), 0 warning(s)\n");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&pane);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), "Build");
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_TRUE(iface->state().multiLine);
    QAccessibleTextInterface* text = TextOf(pane);
    ASSERT_NE(text, nullptr);
    const QString all = "Building...\nmain.s\n0 error(s), 0 warning(s)\n";
    EXPECT_EQ(text->characterCount(), all.size());
    EXPECT_EQ(text->text(0, text->characterCount()), all);
    EXPECT_EQ(text->text(12, 18), "main.s");

    // One boundary query and the piece it must give, with an exclusive end. Offset 14 lies in
    // "main.s", so the line before is 0 to 12 and the line after 19 to 44. A range of -1, -1 means
    // there is no such piece, while 44, 44 is a line that exists but is empty.
    struct Case {
        int offset;
        QAccessible::TextBoundaryType type;
        int where;  // -1 before, 0 at, 1 after
        const char* expected;
        int start, end;
    } cases[] = {
        {0, QAccessible::LineBoundary, 0, "Building...\n", 0, 12},
        {11, QAccessible::LineBoundary, 0, "Building...\n", 0, 12},  // on the line end
        {14, QAccessible::LineBoundary, 0, "main.s\n", 12, 19},
        {14, QAccessible::LineBoundary, -1, "Building...\n", 0, 12},
        {14, QAccessible::LineBoundary, 1, "0 error(s), 0 warning(s)\n", 19, 44},
        {0, QAccessible::LineBoundary, -1, "", -1, -1},
        {44, QAccessible::LineBoundary, 0, "", 44, 44},  // the empty last line
        {44, QAccessible::LineBoundary, 1, "", -1, -1},
        {12, QAccessible::CharBoundary, 0, "m", 12, 13},
        {12, QAccessible::CharBoundary, -1, "\n", 11, 12},
        {14, QAccessible::WordBoundary, 0, "main", 12, 16},
        {21, QAccessible::WordBoundary, 0, "error", 21, 26},
        {0, QAccessible::NoBoundary, 0, "Building...\nmain.s\n0 error(s), 0 warning(s)\n", 0, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " type " << c.type << " where " << c.where);
        int start = -1, end = -1;
        const QString got = c.where < 0   ? text->textBeforeOffset(c.offset, c.type, &start, &end)
                            : c.where > 0 ? text->textAfterOffset(c.offset, c.type, &start, &end)
                                          : text->textAtOffset(c.offset, c.type, &start, &end);
        EXPECT_EQ(got.toStdString(), c.expected);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }

    // The caret starts at the top; the keys move it line by line.
    EXPECT_EQ(text->cursorPosition(), 0);
    pane.setFocus();
    QTest::keyClick(&pane, Qt::Key_Down);
    EXPECT_EQ(text->cursorPosition(), 12);
    // End stops before the line's end character, at 18; 19 would already be the next line.
    QTest::keyClick(&pane, Qt::Key_End);
    EXPECT_EQ(text->cursorPosition(), 18);
    QTest::keyClick(&pane, Qt::Key_Home, Qt::ShiftModifier);
    int start = -1, end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), "main.s");
    // Without Shift the move also drops the selection made above.
    QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(text->cursorPosition(), 44);
    EXPECT_EQ(text->selectionCount(), 0);
    // A reader may place the caret and the selection itself.
    text->setCursorPosition(19);
    EXPECT_EQ(pane.Caret().line, 2);
    text->setSelection(0, 21, 26);
    EXPECT_EQ(pane.SelectedText(), "error");
    // Characters sit where the pane draws them.
    const QRect m = text->characterRect(12);
    // Both calls work in screen coordinates, so the rectangle's centre goes back in unconverted.
    EXPECT_EQ(text->offsetAtPoint(m.center()), 12);
}

// At any scale of the screen, a click where the pane tells a reader a character stands (in the
// screen's pixels) puts the caret before that character, on every line.
TEST(TextPane, AClickWhereACharacterIsToldLandsOnItAtEveryScale) {
    for (const qreal scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        // Must come before the pane: the pane is then created under this scale and destroyed
        // before the scale object is.
        const ScreenScale scaled(scale);
        TextPane pane("Build");
        for (int i = 0; i < 12; ++i) pane.Append(QString("line %1: a message\n").arg(i, 2, 10, QChar('0')));
        // Sized from the font so that it fits at each scale: twelve lines overflow eight line
        // heights and make the pane scroll, while the five lines clicked below stay in view.
        pane.resize(pane.fontMetrics().horizontalAdvance("line 00: a message") * 2, pane.fontMetrics().height() * 8);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        // Appending kept the end in view.
        pane.verticalScrollBar()->setValue(0);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&pane);
        ASSERT_NE(face, nullptr);
        QAccessibleTextInterface* text = face->textInterface();
        ASSERT_NE(text, nullptr);
        for (int line = 0; line < 5; ++line) {
            SCOPED_TRACE("line " + std::to_string(line));
            const int offset = pane.OffsetOf({line, 6});
            const QRect r = text->characterRect(offset);
            ASSERT_GT(r.width(), 0);
            EXPECT_TRUE(face->rect().contains(r));
            // A quarter of the way in is nearer the character's left edge, so a caret set at the
            // nearest gap lands before it, not after.
            const QPoint at(r.x() + r.width() / 4, r.y() + r.height() / 2);
            EXPECT_EQ(text->offsetAtPoint(at), offset);
            ClickAtScreenPixel(pane, at);
            // The offset differs from line to line, so a click that did nothing would leave the
            // old caret and fail here.
            EXPECT_EQ(text->cursorPosition(), offset);
        }
    }
}

// A listening reader hears of appended text, a cleared pane and caret moves.
TEST(TextPane, ChangesAreAnnounced) {
    // Copies what is needed from an event, since the handler gets only a pointer to it.
    struct Heard {
        QAccessible::Event type;
        int position;
        QString text;
    };
    // Static because a lambda that captures nothing is needed for a plain function pointer;
    // cleared because it outlives a run of the test.
    static std::vector<Heard> heard;
    heard.clear();
    TextPane pane("Build");
    pane.resize(400, 120);
    pane.show();
    QAccessible::installUpdateHandler([](QAccessibleEvent* e) {
        switch (e->type()) {
            case QAccessible::TextInserted: {
                auto* t = static_cast<QAccessibleTextInsertEvent*>(e);
                heard.push_back({e->type(), t->changePosition(), t->textInserted()});
                break;
            }
            case QAccessible::TextRemoved: {
                auto* t = static_cast<QAccessibleTextRemoveEvent*>(e);
                heard.push_back({e->type(), t->changePosition(), t->textRemoved()});
                break;
            }
            case QAccessible::TextCaretMoved:
                heard.push_back({e->type(), static_cast<QAccessibleTextCursorEvent*>(e)->cursorPosition(), {}});
                break;
            // Other events, such as the one for focus, are left out so that the count below stays
            // exact.
            default: break;
        }
    });
    ASSERT_TRUE(SetAccessibilityActive(true));
    pane.Append("one\r\ntw");
    pane.Append("o\n");
    pane.setFocus();
    QTest::keyClick(&pane, Qt::Key_Down);
    // Replacing the text is heard as three events: the whole old text removed, the new text
    // inserted, and the caret going from 4 back to 0.
    pane.SetAllText("new");
    SetAccessibilityActive(false);
    // The handler is process-wide, so it is removed before the checks, where a failed ASSERT would
    // leave the test early.
    QAccessible::installUpdateHandler(nullptr);
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[0].type, QAccessible::TextInserted);
    EXPECT_EQ(heard[0].position, 0);
    EXPECT_EQ(heard[0].text, "one\ntw");
    // "one\ntw" is six characters once the carriage return is gone, so the second append starts at
    // 6.
    EXPECT_EQ(heard[1].position, 6);
    EXPECT_EQ(heard[1].text, "o\n");
    EXPECT_EQ(heard[2].type, QAccessible::TextCaretMoved);
    EXPECT_EQ(heard[2].position, 4);
    EXPECT_EQ(heard[3].type, QAccessible::TextRemoved);
    EXPECT_EQ(heard[3].text, "one\ntwo\n");
    EXPECT_EQ(heard[4].type, QAccessible::TextInserted);
    EXPECT_EQ(heard[4].text, "new");
    EXPECT_EQ(heard[5].type, QAccessible::TextCaretMoved);
    EXPECT_EQ(heard[5].position, 0);
}

// By keyboard: Enter takes the caret's line as a double click would; Shift+F10
// and the Menu key ask for the context menu at the caret's cell.
TEST(TextPane, EnterActivatesTheCaretsLineAndShiftF10AsksForTheMenuThere) {
    QWidget window;
    auto* pane = new TextPane("Build", &window);
    pane->resize(400, 200);
    platform::ui::KeyboardContextMenu menus(&window);
    pane->Append("first\nsecond\nthird\n");
    std::vector<int> activated;
    pane->onLineActivated = [&](int line) { activated.push_back(line); };
    std::vector<QPoint> asked;
    // With this policy Qt emits the signal recorded below instead of calling the widget's own
    // context menu handler.
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(pane, &QWidget::customContextMenuRequested, [&](const QPoint& at) { asked.push_back(at); });
    window.show();
    window.activateWindow();
    // Keyboard focus takes effect only in an active window, so wait before setting it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_Down);
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClick(pane, Qt::Key_Down);
    // Key_Return is the main key and Key_Enter the keypad's; both must activate, with line indexes
    // counted from 0.
    QTest::keyClick(pane, Qt::Key_Enter);
    EXPECT_EQ(activated, (std::vector<int>{1, 2}));
    QTest::keyClick(pane, Qt::Key_F10, Qt::ShiftModifier);
    QTest::keyClick(pane, Qt::Key_Menu);
    ASSERT_EQ(asked.size(), 2u);
    // The character's rectangle is relative to the viewport but the signal's point to the pane, so
    // the viewport's position is added before comparing.
    const QRect caret = pane->CharacterRect(pane->Caret()).translated(pane->viewport()->pos());
    EXPECT_TRUE(caret.contains(asked[0])) << asked[0].x() << "," << asked[0].y();
    EXPECT_EQ(asked[1], asked[0]);
    // Plain F10 is no menu key.
    QTest::keyClick(pane, Qt::Key_F10);
    EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
