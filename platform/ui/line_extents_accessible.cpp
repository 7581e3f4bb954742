/*
 * Gives a marked QPlainTextEdit an accessible interface that works straight on the widget's
 * document and takes character places from the caret rectangles the edit computes. UseLineExtents
 * installs a factory once and marks the edit with a property; when Qt asks for an interface, the
 * factory builds one for a marked edit and declines other objects. No text or position is cached,
 * so a query sees the edit as it is at that moment. Rectangles leave through ToScreenPixels and
 * points enter through FromScreenPixels, which keeps both directions in the same pixels.
 */
#include "platform/ui/line_extents_accessible.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "platform/ui/screen_pixels.h"

namespace platform::ui {
namespace {

// The dynamic property that marks an edit for this interface.
constexpr const char* kLineExtentsProperty = "nvLineExtents";

// Offsets are document positions, in which a line end counts as one character, so they also index
// toPlainText().
class LineExtentsAccessible : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit LineExtentsAccessible(QPlainTextEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    // The text interfaces are the second and third bases and lie at other addresses than the
    // object itself. The static_cast moves the pointer to the right base before it becomes void*;
    // without it the caller would use the wrong vtable.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.selectableText = true;
        // Both flags are read from the edit at each call, so a switch to read-only shows in the
        // next query.
        s.readOnly = Edit()->isReadOnly();
        s.editable = !Edit()->isReadOnly();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Edit()->toPlainText();
        return QAccessibleWidget::text(t);
    }
    // The edit's place in the same screen pixels as its characters'.
    QRect rect() const override { return ToScreenPixels(Edit(), QAccessibleWidget::rect()); }

    // ---- text ----
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        const QTextCursor c = Edit()->textCursor();
        // The results already hold 0, so a bare caret or an index other than 0 reports an empty
        // range.
        if (index != 0 || !c.hasSelection()) return;
        *start = c.selectionStart();
        *end = c.selectionEnd();
    }
    int selectionCount() const override { return Edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index != 0) return;
        QTextCursor c = Edit()->textCursor();
        // textCursor() returns a copy; the edit changes only when the copy is set back.
        c.clearSelection();
        Edit()->setTextCursor(c);
    }
    // The anchor goes to start and the caret to end: 9 and 4 select characters 4 to 8 with the
    // caret at 4. There is one selection, so addSelection replaces it through here.
    void setSelection(int index, int start, int end) override {
        if (index != 0) return;
        QTextCursor c = Edit()->textCursor();
        c.setPosition(Clamped(start));
        c.setPosition(Clamped(end), QTextCursor::KeepAnchor);
        Edit()->setTextCursor(c);
    }
    int cursorPosition() const override { return Edit()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor c = Edit()->textCursor();
        c.setPosition(Clamped(position));
        Edit()->setTextCursor(c);
    }
    QString text(int start, int end) const override {
        const QString whole = Edit()->toPlainText();
        // A negative end means the end of the text. It is settled before start, which is clamped
        // against it: with 10 characters, text(12, -1) becomes the empty range 10 to 10.
        if (end < 0 || end > whole.size()) end = static_cast<int>(whole.size());
        start = std::clamp(start, 0, end);
        return whole.mid(start, end - start);
    }
    // The document counts a closing paragraph separator that is not part of the text; an empty
    // edit has 1 there and 0 here.
    int characterCount() const override { return Edit()->document()->characterCount() - 1; }

    // Where the edit draws the character, in screen pixels: its line's top and height, from the
    // caret's place before it; its width, up to the caret's place after it (a line end: a blank's
    // width).
    QRect characterRect(int offset) const override {
        // The place after the last character is accepted too, since a caret can stand there.
        if (offset < 0 || offset > characterCount()) return {};
        QTextCursor c(Edit()->document());
        c.setPosition(offset);
        const QRect before = Edit()->cursorRect(c);
        // At the end of the text the minimum keeps the position in range; nothing is selected then
        // and ch stays empty.
        c.setPosition(std::min(offset + 1, characterCount()), QTextCursor::KeepAnchor);
        const QString ch = c.selectedText();
        c.clearSelection();
        const QRect after = Edit()->cursorRect(c);
        // If the next caret place is on another row, as at a wrap, its left edge tells nothing
        // about this width. On one row, left edges 40 and 48 give a width of 8.
        const bool drawn = !ch.isEmpty() && ch != QChar::ParagraphSeparator && after.top() == before.top();
        const int width = drawn ? std::max(1, after.left() - before.left())
                                : Edit()->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        const QRect local(before.left(), before.top(), width, before.height());
        // cursorRect counts from the viewport, not from the edit's frame, so the viewport does the
        // mapping.
        return ToScreenPixels(Edit(), {Edit()->viewport()->mapToGlobal(local.topLeft()), local.size()});
    }
    // `point` in screen pixels.
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint at = Edit()->viewport()->mapFromGlobal(FromScreenPixels(Edit(), point));
        if (!Edit()->viewport()->rect().contains(at)) return -1;
        // This finds the nearest gap between characters: a point in the right half of character 5
        // gives 6, which the test below takes back to 5.
        const int position = Edit()->cursorForPosition(at).position();
        // The nearest caret place may be after the character hit.
        if (position > 0 && !characterRect(position).contains(point) && characterRect(position - 1).contains(point))
            return position - 1;
        return position;
    }
    void scrollToSubstring(int start, int) override {
        // The caret itself moves, dropping any selection, because ensureCursorVisible scrolls to
        // the caret.
        setCursorPosition(start);
        Edit()->ensureCursorVisible();
    }
    QString attributes(int, int* start, int* end) const override {
        // One run without attributes: the cells' colours are not told.
        *start = 0;
        *end = characterCount();
        return {};
    }

    // ---- edits: made on the document, as the toolkit's own interface makes them (an edit that
    // keeps its own text shows it again) ----
    void deleteText(int start, int end) override { Replace(start, end, {}); }
    void insertText(int offset, const QString& text) override { Replace(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override { Replace(start, end, text); }

private:
    QPlainTextEdit* Edit() const { return static_cast<QPlainTextEdit*>(widget()); }
    int Clamped(int position) const { return std::clamp(position, 0, characterCount()); }
    // Uses a cursor of its own, so the user's selection is not what gets replaced. insertText
    // first removes the selected range: empty text only deletes, and an empty range only inserts.
    void Replace(int start, int end, const QString& text) {
        QTextCursor c(Edit()->document());
        c.setPosition(Clamped(start));
        c.setPosition(Clamped(end), QTextCursor::KeepAnchor);
        c.insertText(text);
    }
};

// Null leaves the object to Qt's other factories. Qt takes ownership of an interface returned
// here.
QAccessibleInterface* LineExtentsFactory(const QString&, QObject* object) {
    if (!object || !object->property(kLineExtentsProperty).toBool()) return nullptr;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(object)) return new LineExtentsAccessible(edit);
    return nullptr;
}

}  // namespace

void UseLineExtents(QPlainTextEdit* edit) {
    // The initialiser of a static local runs once, so later edits only receive the property.
    static const bool installed = [] {
        QAccessible::installFactory(&LineExtentsFactory);
        return true;
    }();
    (void)installed;
    // Qt keeps the interface it has made for an object, so a mark set after the first query would
    // have no effect.
    edit->setProperty(kLineExtentsProperty, true);
}

}  // namespace platform::ui
