// A plain-text edit that asks for line extents, as assistive technology reads it in the process:
// the first character of each line stands at its own height, one line under the other, inside
// the edit, also when the edit is scrolled; the offset at a character's place is that character;
// its caret, selection and edits go through the interface as through the toolkit's own. At any
// scale of the screen and size of the font, a press where a character is told to stand (in the
// screen's pixels, as the window system hands a press on) lands on that character.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "common/screen_scale.h"
#include "platform/ui/line_extents_accessible.h"

namespace {

QAccessibleInterface* FaceOf(QPlainTextEdit& edit) { return QAccessible::queryAccessibleInterface(&edit); }

TEST(LineExtents, EachLineStandsWhereItIsDrawn) {
    QPlainTextEdit edit;
    platform::ui::UseLineExtents(&edit);
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    QString text;
    for (int i = 0; i < 40; ++i) text += QString("%1 =00000000\n").arg(i, 3, 10, QChar('0'));
    edit.setPlainText(text);
    edit.resize(300, 150);
    edit.show();
    QApplication::processEvents();
    QAccessibleInterface* face = FaceOf(edit);
    ASSERT_NE(face, nullptr);
    QAccessibleTextInterface* t = face->textInterface();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(face->editableTextInterface(), nullptr);
    EXPECT_EQ(t->characterCount(), text.size());
    const int lineLength = static_cast<int>(text.indexOf('\n')) + 1;
    const QRect inside(edit.viewport()->mapToGlobal(QPoint(0, 0)), edit.viewport()->size());
    for (const int scrolled : {0, 5}) {
        SCOPED_TRACE(scrolled);
        edit.verticalScrollBar()->setValue(scrolled);
        QApplication::processEvents();
        QRect previous;
        for (int line = scrolled; line < scrolled + 4; ++line) {
            SCOPED_TRACE(line);
            const int offset = line * lineLength;
            const QRect r = t->characterRect(offset);
            EXPECT_GT(r.height(), 0);
            EXPECT_TRUE(inside.contains(r)) << r.y() << " in " << inside.y() << "+" << inside.height();
            if (line > scrolled) {
                EXPECT_GE(r.top(), previous.bottom());
            }
            EXPECT_EQ(t->offsetAtPoint(r.center()), offset);
            EXPECT_EQ(t->offsetAtPoint(t->characterRect(offset + 6).center()), offset + 6);
            previous = r;
        }
    }
    // A place outside the edit has no character.
    EXPECT_EQ(t->offsetAtPoint(inside.topLeft() - QPoint(5, 5)), -1);
    // Caret and selection.
    t->setSelection(0, lineLength + 1, lineLength + 4);
    EXPECT_EQ(edit.textCursor().selectedText(), "01 ");
    int start = 0, end = 0;
    t->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(lineLength + 1, lineLength + 4));
    t->setCursorPosition(3);
    EXPECT_EQ(t->cursorPosition(), 3);
    EXPECT_EQ(t->selectionCount(), 0);
    // An edit reaches the document.
    face->editableTextInterface()->replaceText(0, 3, "ABC");
    EXPECT_TRUE(edit.toPlainText().startsWith("ABC =00000000\n"));
}

}  // namespace

namespace {

TEST(LineExtents, AClickWhereACharacterIsToldLandsOnItAtEveryScaleAndFontSize) {
    QString text;
    for (int i = 0; i < 40; ++i) text += QString("%1 =00000000\n").arg(i, 3, 10, QChar('0'));
    const int lineLength = static_cast<int>(text.indexOf('\n')) + 1;
    constexpr int kColumn = 7;  // a digit of the line's cells
    // Fractional sizes give fractional line heights, whose rounding could add up line by line.
    for (const qreal scale : {1.0, 1.25, 1.5, 2.0}) {
        for (const qreal points : {7.5, 10.0, 13.3, 21.0}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", " + std::to_string(points) + " pt");
            const ScreenScale scaled(scale);
            QPlainTextEdit edit;
            platform::ui::UseLineExtents(&edit);
            edit.setLineWrapMode(QPlainTextEdit::NoWrap);
            QFont font = edit.font();
            font.setPointSizeF(points);
            edit.setFont(font);
            edit.setPlainText(text);
            edit.resize(QFontMetrics(font).horizontalAdvance(text.left(lineLength)) * 3 / 2, QFontMetrics(font).height() * 9);
            edit.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
            QAccessibleInterface* face = FaceOf(edit);
            ASSERT_NE(face, nullptr);
            QAccessibleTextInterface* t = face->textInterface();
            ASSERT_NE(t, nullptr);
            const QRect box = face->rect();
            for (const int scrolled : {0, 7}) {
                edit.verticalScrollBar()->setValue(scrolled);
                QApplication::processEvents();
                QRect previous;
                for (int line = scrolled; line < scrolled + 5; ++line) {
                    SCOPED_TRACE("line " + std::to_string(line));
                    const int offset = line * lineLength + kColumn;
                    const QRect r = t->characterRect(offset);
                    ASSERT_GT(r.height(), 0);
                    ASSERT_GT(r.width(), 0);
                    EXPECT_TRUE(box.contains(r)) << r.y() << "+" << r.height() << " in " << box.y() << "+" << box.height();
                    if (line > scrolled) {
                        EXPECT_GE(r.top(), previous.top() + previous.height());
                    }
                    previous = r;
                    const QPoint at(r.x() + r.width() / 4, r.y() + r.height() / 2);
                    EXPECT_EQ(t->offsetAtPoint(at), offset);
                    ClickAtScreenPixel(edit, at);
                    EXPECT_EQ(edit.textCursor().position(), offset);
                    EXPECT_FALSE(edit.textCursor().hasSelection());
                }
            }
        }
    }
}

}  // namespace
