/*
 * Lets assistive technology read and steer a TextPane through Qt's accessible text interface.
 * Requests arrive as flat character offsets, which the pane turns into lines and columns and back,
 * so no copy of the text or selection is kept here. Character and line queries go straight to the
 * pane, while word and sentence queries run Qt's rules on one line and shift the result back to
 * pane offsets. The factory at the end makes the adapter for a pane and must be installed before
 * Qt can find it.
 */
#include "platform/ui/text_pane_accessible.h"

#include <QAccessibleWidget>
#include <algorithm>

#include "platform/ui/read_only_text.h"
#include "platform/ui/screen_pixels.h"
#include "platform/ui/text_pane.h"

namespace platform::ui {
namespace {

// One line (with its line end) as a text of its own, so that Qt's own word
// and sentence rules run over that line and never copy the whole pane.
class LineText : public ReadOnlyText {
public:
    explicit LineText(QString text) : text_(std::move(text)) {}

protected:
    QString WholeText() const override { return text_; }

private:
    QString text_;
};

class TextPaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextPaneAccessible(TextPane* pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

    // The cast to the text interface matters: with two base classes that part can lie at another
    // address than the object, and the caller takes the void pointer as it comes.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The role given in the constructor is that of editable text, so the read-only flag is what
    // tells a screen reader that typing has no effect.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || selectionCount() == 0) return;
        // The anchor lies after the caret when the selection was made backwards: anchor 12 and
        // caret 5 are reported as 5 to 12.
        const int a = Pane()->OffsetOf(Pane()->Anchor()), c = Pane()->OffsetOf(Pane()->Caret());
        *start = std::min(a, c);
        *end = std::max(a, c);
    }
    int selectionCount() const override {
        return Pane()->OffsetOf(Pane()->Anchor()) != Pane()->OffsetOf(Pane()->Caret()) ? 1 : 0;
    }
    // The pane holds a single selection, so adding one replaces what was selected.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        // Collapses the selection onto the caret, which therefore stays where it is.
        if (index == 0) Pane()->Select(Pane()->Caret(), Pane()->Caret());
    }
    void setSelection(int index, int start, int end) override {
        // The start becomes the anchor and the end the caret; offsets outside the text are clamped
        // by PosOf.
        if (index == 0) Pane()->Select(Pane()->PosOf(start), Pane()->PosOf(end));
    }
    int cursorPosition() const override { return Pane()->OffsetOf(Pane()->Caret()); }
    // MoveCaret is called without extending, so the anchor follows and a selection is dropped.
    void setCursorPosition(int position) override { Pane()->MoveCaret(Pane()->PosOf(position)); }
    QString text(int start, int end) const override { return Pane()->Text(start, end); }
    // Name, description and the like still come from the widget; the range overload above would
    // otherwise hide this one in the class.
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }
    int characterCount() const override { return Pane()->CharacterCount(); }
    // Places in screen pixels, the pane's own as its characters'.
    QRect rect() const override { return ToScreenPixels(Pane(), QAccessibleWidget::rect()); }
    QRect characterRect(int offset) const override {
        const QRect r = Pane()->CharacterRect(Pane()->PosOf(offset));
        return ToScreenPixels(Pane(), {Pane()->viewport()->mapToGlobal(r.topLeft()), r.size()});
    }
    int offsetAtPoint(const QPoint& point) const override {
        // Undoes characterRect's two steps in reverse order: screen pixels first, then global to
        // viewport coordinates.
        const QPoint at = Pane()->viewport()->mapFromGlobal(FromScreenPixels(Pane(), point));
        if (!Pane()->viewport()->rect().contains(at)) return -1;
        return Pane()->OffsetOf(Pane()->PosAt(at));
    }
    void scrollToSubstring(int start, int) override { Pane()->ScrollTo(Pane()->PosOf(start)); }
    QString attributes(int, int* start, int* end) const override {
        // One run without attributes: the pane has a single font and colour.
        *start = 0;
        *end = characterCount();
        return {};
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        return Around(-1, offset, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        return Around(1, offset, type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        return Around(0, offset, type, start, end);
    }

private:
    TextPane* Pane() const { return static_cast<TextPane*>(widget()); }

    // A line with its line end, as Qt's line rule gives it.
    QString LineWithEnd(int line, int* start, int* end) const {
        *start = Pane()->OffsetOf({line, 0});
        *end = line + 1 < Pane()->LineCount() ? Pane()->OffsetOf({line + 1, 0}) : characterCount();
        return Pane()->Text(*start, *end);
    }

    // The unit before (-1), at (0) or after (1) an offset. Lines are found
    // through the pane's line table; words and sentences within their line.
    QString Around(int where, int offset, QAccessible::TextBoundaryType type, int* start, int* end) const {
        *start = *end = -1;
        const int count = characterCount();
        // An offset equal to the count is accepted, since the caret can stand after the last
        // character.
        if (offset < 0 || offset > count) return {};
        switch (type) {
            case QAccessible::NoBoundary:
                if (where != 0) return {};
                *start = 0;
                *end = count;
                return text(0, count);
            case QAccessible::CharBoundary: {
                const int at = offset + where;
                // Stepping before offset 0 gives an empty range at 0, and asking at the end gives
                // one at the count.
                if (at < 0 || at >= count) {
                    *start = *end = std::clamp(at, 0, count);
                    return {};
                }
                *start = at;
                *end = at + 1;
                return text(at, at + 1);
            }
            case QAccessible::LineBoundary:
            case QAccessible::ParagraphBoundary: {
                const int line = Pane()->PosOf(offset).line + where;
                // No such neighbouring line: both ends stay -1.
                if (line < 0 || line >= Pane()->LineCount()) return {};
                return LineWithEnd(line, start, end);
            }
            case QAccessible::WordBoundary:
            case QAccessible::SentenceBoundary:
            default: {
                const TextPane::Pos at = Pane()->PosOf(offset);
                int lineStart = 0, lineEnd = 0;
                LineText line(LineWithEnd(at.line, &lineStart, &lineEnd));
                QString found = where < 0   ? line.textBeforeOffset(at.column, type, start, end)
                                : where > 0 ? line.textAfterOffset(at.column, type, start, end)
                                            : line.textAtOffset(at.column, type, start, end);
                // Ranges found are relative to the line: columns 4 to 7 in a line starting at 20
                // become 24 to 27. A start of -1 means nothing was found and must stay unshifted,
                // or it would pass for a real offset.
                if (*start >= 0) {
                    *start += lineStart;
                    *end += lineStart;
                }
                if (!found.isEmpty() || where == 0) return found;
                // Past the line's first or last unit: the neighbouring line's nearest one.
                const int next = at.line + where;
                if (next < 0 || next >= Pane()->LineCount()) return {};
                // Overwrites lineStart, so that the shift below uses the neighbour's offset.
                LineText other(LineWithEnd(next, &lineStart, &lineEnd));
                // Going back starts at the previous line's last character, its line end: index 2
                // for a range of length 3. Going forward starts at column 0.
                const int from = where < 0 ? std::max(0, lineEnd - lineStart - 1) : 0;
                found = other.textAtOffset(from, type, start, end);
                if (*start >= 0) {
                    *start += lineStart;
                    *end += lineStart;
                }
                return found;
            }
        }
    }
};

QAccessibleInterface* TextPaneFactory(const QString&, QObject* object) {
    // The pane has no meta-object of its own: it is recognised by its type.
    if (auto* pane = dynamic_cast<TextPane*>(object)) return new TextPaneAccessible(pane);
    // Null makes Qt go on to its other factories for this object.
    return nullptr;
}

}  // namespace

void InstallTextPaneAccessibility() {
    // The static's initialiser runs on the first call only, so later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&TextPaneFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace platform::ui
