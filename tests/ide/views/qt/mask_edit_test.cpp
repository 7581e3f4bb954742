// The mask control offscreen: keys, typed characters, clicks and the clipboard
// reach the model through real Qt events; Qt's own editing and undo never run;
// cell styles show as character formats; the Edit menu's clipboard commands follow the
// selection and read-only.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <string>
#include <vector>

#include "common/screenshot.h"
#include "window_gate_checks.h"
#include "ide/res/commands.h"
#include "ide/views/qt/mask_edit.h"

namespace {

using nwb::qt::MaskEdit;

class MaskEditTest : public testing::Test {
protected:
    void SetUp() override {
        edit_.SetBeep([this] { ++beeps_; });
        edit_.SetEditedHandler([this] {
            ++edits_;
            edit_.Model().ClearEdited();
        });
        edit_.resize(300, 120);
        edit_.show();
        edit_.setFocus();
        edit_.Model().SetMask("a=HHHH HHHH R b=HHHH HHHH R");
        edit_.Model().PutString("12345678\n9abcdef0\n", 0, false);
    }
    QString Shown() const { return edit_.toPlainText(); }
    int Caret() const { return edit_.textCursor().position(); }

    MaskEdit edit_;
    int beeps_ = 0;
    int edits_ = 0;
};

TEST_F(MaskEditTest, TypingGoesThroughTheMask) {
    EXPECT_EQ(Shown(), "A=1234 5678 \n B=9ABC DEF0 \n");
    EXPECT_EQ(Caret(), 2);
    QTest::keyClicks(&edit_, "f");
    EXPECT_EQ(Shown(), "A=f234 5678 \n B=9ABC DEF0 \n");  // typed cells are upper-cased at the next update
    EXPECT_EQ(Caret(), 3);
    EXPECT_EQ(edits_, 1);
    QTest::keyClicks(&edit_, "g");
    EXPECT_EQ(beeps_, 1);
    QTest::keyClicks(&edit_, "123");  // skips the blank between the cells
    EXPECT_EQ(Shown(), "A=f123 5678 \n B=9ABC DEF0 \n");
    QTest::keyClick(&edit_, Qt::Key_Right);
    EXPECT_EQ(Caret(), 8);
    QTest::keyClick(&edit_, Qt::Key_Down);
    EXPECT_EQ(Caret(), 22);
    QTest::keyClick(&edit_, Qt::Key_Backspace);
    EXPECT_EQ(Shown(), "A=F123 5678 \n B=9ABC 0EF0 \n");
    EXPECT_EQ(Caret(), 21);
    QTest::keyClick(&edit_, Qt::Key_Home);
    EXPECT_EQ(Caret(), 2);
    QTest::keyClick(&edit_, Qt::Key_Delete);
    EXPECT_EQ(Shown(), "A=0123 5678 \n B=9ABC 0EF0 \n");
    EXPECT_EQ(edits_, 6) << "Backspace and Delete are edits to write back, as typed digits are";
}

TEST_F(MaskEditTest, ShiftExtendsAndTypingOverASelectionClearsIt) {
    QTest::keyClick(&edit_, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&edit_, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(edit_.textCursor().selectedText(), "12");
    EXPECT_EQ(edit_.Model().SelStart(), 2);
    EXPECT_EQ(edit_.Model().SelEnd(), 4);
    QTest::keyClicks(&edit_, "7");
    EXPECT_EQ(Shown(), "A=7034 5678 \n B=9ABC DEF0 \n");
    EXPECT_EQ(Caret(), 3);
}

TEST_F(MaskEditTest, PlatformEditingAndUndoNeverRun) {
    QTest::keyClick(&edit_, Qt::Key_Return);  // a carriage return is no cell's character
    EXPECT_EQ(beeps_, 1);
    QTest::keyClick(&edit_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit_, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(&edit_, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&edit_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), "A=1234 5678 \n B=9ABC DEF0 \n");
    EXPECT_FALSE(edit_.document()->isUndoAvailable());
}

TEST_F(MaskEditTest, ClickAvoidsLiteralsAndClipboardUsesCells) {
    // A click on the row's literal "b=" lands on the row's first cell.
    const QRect r = edit_.cursorRect(QTextCursor(edit_.document()->findBlockByNumber(1)));
    QTest::mouseClick(edit_.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 2, r.center().y()));
    EXPECT_EQ(Caret(), 16);
    QTextCursor cursor = edit_.textCursor();
    cursor.setPosition(3);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    edit_.setTextCursor(cursor);
    edit_.MaskCopy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "23456");
    QGuiApplication::clipboard()->setText("ee");
    cursor.setPosition(2);
    edit_.setTextCursor(cursor);
    edit_.MaskPaste();
    // Inserting needs room at the field's end: a full field refuses.
    EXPECT_EQ(Shown(), "A=1234 5678 \n B=9ABC DEF0 \n");
    edit_.Model().PutString("12", 0, false);
    cursor.setPosition(3);
    edit_.setTextCursor(cursor);
    edit_.MaskPaste();
    EXPECT_TRUE(Shown().startsWith("A=1EE2      ")) << Shown().toStdString();
    EXPECT_EQ(Caret(), 3);
}

// The Edit menu's clipboard commands on the control: Copy needs digits selected; Cut and Paste
// also need a control that takes typing, so a read-only one (a window whose values cannot be
// written) offers Copy alone.
TEST_F(MaskEditTest, EditCommandsFollowTheSelectionAndReadOnly) {
    namespace res = nwb::res;
    const struct Row {
        const char* name;
        bool readOnly, selected;
        bool cut, copy, paste;
    } rows[] = {
        {"writable, digits selected", false, true, true, true, true},
        {"writable, nothing selected", false, false, false, false, true},
        {"read-only, digits selected", true, true, false, true, false},
        {"read-only, nothing selected", true, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        edit_.setReadOnly(row.readOnly);
        QTextCursor cursor(edit_.document());
        cursor.setPosition(3);
        if (row.selected) cursor.setPosition(5, QTextCursor::KeepAnchor);
        edit_.setTextCursor(cursor);
        EXPECT_EQ(edit_.EditCommandEnabled(res::ID_EDIT_CUT), row.cut);
        EXPECT_EQ(edit_.EditCommandEnabled(res::ID_EDIT_COPY), row.copy);
        EXPECT_EQ(edit_.EditCommandEnabled(res::ID_EDIT_PASTE), row.paste);
    }
    EXPECT_EQ(edit_.EditCommandEnabled(res::ID_EDIT_FIND), std::nullopt) << "not the control's";
}

// A key, a typed text or a click that comes while the control still handles an earlier input (its
// write waits for the target, and the wait lets the user's input in) is handled after that input
// has returned, in order; the Edit menu's Cut and Paste are refused meanwhile.
TEST_F(MaskEditTest, InputDuringAnInputsWaitIsTakenAfterIt) {
    std::vector<std::string> seen;
    int depth = 0;
    edit_.SetEditedHandler([&] {
        ++depth;
        seen.push_back("begin " + QString::fromStdString(edit_.Model().TextUtf8().substr(2, 4)).toUpper().toStdString());
        if (seen.size() == 1) {
            // The first digit's write waits: the second digit, a pasted text and a click arrive.
            QTest::keyClick(&edit_, Qt::Key_A, Qt::NoModifier);
            QInputMethodEvent commit;
            commit.setCommitString("b");
            QApplication::sendEvent(&edit_, &commit);
            EXPECT_EQ(edit_.EditCommandEnabled(nwb::res::ID_EDIT_PASTE), false);
            EXPECT_EQ(QString::fromStdString(edit_.Model().TextUtf8().substr(2, 4)).toUpper(), "5234")
                << "nothing taken inside the wait";
        }
        seen.push_back("end depth " + std::to_string(depth));
        --depth;
        edit_.Model().ClearEdited();
    });
    QTest::keyClicks(&edit_, "5");
    EXPECT_EQ(seen, (std::vector<std::string>{"begin 5234", "end depth 1", "begin 5A34", "end depth 1", "begin 5AB4",
                                              "end depth 1"}));
    EXPECT_EQ(edit_.EditCommandEnabled(nwb::res::ID_EDIT_PASTE), true);
}

// A screen reader's edit through the accessibility interface reaches neither the mask nor the
// target: the control shows the model's text again and nothing counts as edited, so the window
// never shows a value that was not written.
TEST_F(MaskEditTest, AnEditThroughTheAccessibilityInterfaceIsRefused) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&edit_);
    ASSERT_NE(face, nullptr);
    QAccessibleEditableTextInterface* editable = face->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    const QString before = Shown();
    editable->insertText(2, "5");
    editable->replaceText(15, 17, "77");
    editable->deleteText(3, 5);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown().toStdString(), before.toStdString());
    EXPECT_EQ(edits_, 0);
    EXPECT_EQ(QString::fromStdU32String(edit_.Model().Text()).toStdString(), before.toStdString());
    // Typing still goes through the mask afterwards.
    QTest::keyClicks(&edit_, "f");
    EXPECT_EQ(Shown(), "A=f234 5678 \n B=9ABC DEF0 \n");
}

TEST_F(MaskEditTest, StylesShowAsCharacterFormats) {
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    edit_.SetStyleFormat(1, red);
    edit_.Model().SetStyle(7, 11, 1);
    edit_.Render();
    auto colourAt = [this](int position) {
        QTextCursor c(edit_.document());
        c.setPosition(position + 1);
        return c.charFormat().foreground().color();
    };
    EXPECT_EQ(colourAt(7), QColor(255, 0, 0));
    EXPECT_EQ(colourAt(10), QColor(255, 0, 0));
    EXPECT_NE(colourAt(2), QColor(255, 0, 0));
    // A typed cell keeps its style.
    QTextCursor cursor = edit_.textCursor();
    cursor.setPosition(7);
    edit_.setTextCursor(cursor);
    QTest::keyClicks(&edit_, "c");
    EXPECT_EQ(colourAt(7), QColor(255, 0, 0));
    EXPECT_EQ(edit_.font().pointSize(), 10);
    // The cells line up: every character a register or dump row shows is as wide as the next
    // (what matters, whatever font the machine gives for the family and its fixed-pitch flag).
    const QFontMetrics metrics(edit_.font());
    for (const QChar c : QString("0123456789ABCDEFabcdef=?:. -_[]()"))
        EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance('0')) << QString(c).toStdString();
    SaveScreenshot(&edit_, "mask_edit");
}

// Inside another command's wait (the window's gate refuses) the cells take no key, character or
// paste, and the context menu shows every entry disabled; let through, they take them again.
TEST(MaskEditGate, InputAndCommandsAskTheWindowsGate) {
    GatedWindow<QWidget> window;
    auto* edit = new MaskEdit(&window);
    int edits = 0;
    edit->SetEditedHandler([&] {
        ++edits;
        edit->Model().ClearEdited();
    });
    window.resize(300, 120);
    edit->resize(300, 120);
    window.show();
    edit->setFocus();
    edit->Model().SetMask("a=HHHH HHHH R");
    edit->Model().PutString("12345678\n", 0, false);
    QApplication::clipboard()->setText("9");
    window.mayRun = false;
    QTest::keyClicks(edit, "f");
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QInputMethodEvent typed;
    typed.setCommitString("e");
    QApplication::sendEvent(edit, &typed);
    EXPECT_EQ(edit->toPlainText(), "A=1234 5678 \n");
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(edit->EditCommandEnabled(nwb::res::ID_EDIT_PASTE), false);
    ExpectContextMenuDisabled(edit);
    window.mayRun = true;
    QTest::keyClicks(edit, "f");
    EXPECT_EQ(edit->toPlainText(), "A=f234 5678 \n");
    EXPECT_EQ(edits, 1);
}

}  // namespace
