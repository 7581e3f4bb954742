/*
 * Shows read-only text in a fixed-width font, with caret, selection and scrolling. Lines are
 * separate strings beside a table of the offsets at which they start; the table converts between a
 * line with a column and an offset into the whole text, which accessibility events use. Append and
 * SetAllText change the text and then the scroll ranges, while mouse and keys produce places that
 * MoveCaret and Select clamp and store. The vertical bar counts lines and the horizontal one
 * pixels, and painting, hit testing and scrolling all rely on that. Accessibility events are built
 * only while assistive technology is active.
 */
#include "platform/ui/text_pane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "platform/ui/text_pane_accessible.h"

namespace platform::ui {
namespace {

// Pixels left free before column 0; the scroll width counts them on both sides.
constexpr int kMargin = 4;
constexpr int kCaretLineAlpha = 56;  // the shade of the focused caret's line

// The text with its line ends as the pane keeps them: carriage returns dropped.
QString WithoutReturns(const QString& text) {
    // Keeps an announced text as long as what is stored: "a\r\n" adds two characters, not three.
    QString out = text;
    out.remove('\r');
    return out;
}

}  // namespace

TextPane::TextPane(const QString& title, QWidget* parent) : QAbstractScrollArea(parent) {
    // Before anything asks for the pane's accessible face (which Qt then keeps).
    InstallTextPaneAccessibility();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    setFont(font);
    // Measuring uses the pane's font and painting the viewport's, so both get the same one.
    viewport()->setFont(font);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    // There is at least one line, even in an empty pane, and its start is 0. Append, Clamp and
    // PosOf depend on this.
    lines_.emplace_back();
    lineStart_.push_back(0);
    UpdateScrollBars();
}

int TextPane::LineHeight() const { return fontMetrics().lineSpacing(); }
// One width serves all columns, which holds only for a fixed-width font. It is at least 1 because
// PosAt divides by it.
int TextPane::CharWidth() const { return std::max(1, fontMetrics().horizontalAdvance('x')); }

void TextPane::Append(const QString& text) {
    QScrollBar* v = verticalScrollBar();
    // Read before the range grows: the view follows new text only if it stood at the end, so a
    // reader who scrolled up is not pulled away.
    const bool atEnd = v->value() >= v->maximum();
    // The offset at which the new text will begin, taken before any of it is stored.
    const int insertedAt = CharacterCount();
    qsizetype start = 0;
    for (;;) {
        qsizetype nl = text.indexOf('\n', start);
        QString piece = text.mid(start, nl < 0 ? -1 : nl - start);
        piece.remove('\r');
        // The first piece continues the last line: "abc" followed by "d\ne" gives "abcd" and "e".
        // The reference is not used after emplace_back, which may move the strings.
        QString& last = lines_.back();
        last += piece;
        widest_ = std::max(widest_, static_cast<int>(last.size()));
        if (nl < 0) break;
        // The extra 1 is the line feed: a line starting at 10 with 5 characters puts the next
        // start at 16.
        lineStart_.push_back(lineStart_.back() + static_cast<int>(last.size()) + 1);
        lines_.emplace_back();
        start = nl + 1;
    }
    UpdateScrollBars();
    if (atEnd) v->setValue(v->maximum());
    viewport()->update();
    // Only a listening assistive technology pays for the event's copy of the text.
    if (QAccessible::isActive() && !text.isEmpty()) {
        QAccessibleTextInsertEvent inserted(this, insertedAt, WithoutReturns(text));
        QAccessible::updateAccessibility(&inserted);
    }
}

void TextPane::SetAllText(const QString& text) {
    const bool listening = QAccessible::isActive();
    // Copied before the lines are cleared, as the removal event must carry the old text.
    const QString before = listening ? toPlainText() : QString();
    lines_.assign(1, QString());
    lineStart_.assign(1, 0);
    widest_ = 0;
    // The old places may lie beyond the new text.
    anchor_ = cursor_ = {};
    verticalScrollBar()->setValue(0);
    if (listening) {
        // Sent before Append announces the new text, so a listener sees a removal followed by an
        // insertion.
        QAccessibleTextRemoveEvent removed(this, 0, before);
        QAccessible::updateAccessibility(&removed);
    }
    Append(text);
    if (listening) {
        QAccessibleTextCursorEvent caret(this, 0);
        QAccessible::updateAccessibility(&caret);
    }
}

QString TextPane::toPlainText() const { return Text(0, CharacterCount()); }

int TextPane::OffsetOf(Pos p) const {
    p = Clamp(p);
    return lineStart_[static_cast<size_t>(p.line)] + p.column;
}

TextPane::Pos TextPane::PosOf(int offset) const {
    offset = std::clamp(offset, 0, CharacterCount());
    // The last line starting at or before the offset.
    const auto after = std::upper_bound(lineStart_.begin(), lineStart_.end(), offset);
    const int line = static_cast<int>(after - lineStart_.begin()) - 1;
    return {line, offset - lineStart_[static_cast<size_t>(line)]};
}

TextPane::Pos TextPane::Clamp(Pos p) const {
    // The line is settled first because the column's limit is that line's length.
    p.line = std::clamp(p.line, 0, LineCount() - 1);
    p.column = std::clamp(p.column, 0, static_cast<int>(Line(p.line).size()));
    return p;
}

QString TextPane::Text(int from, int to) const {
    // The two offsets may come in either order, and PosOf brings each into the text.
    const Pos s = PosOf(std::min(from, to)), e = PosOf(std::max(from, to));
    QString out;
    out.reserve(OffsetOf(e) - OffsetOf(s));
    for (int line = s.line; line <= e.line; ++line) {
        const QString& text = Line(line);
        const int a = line == s.line ? s.column : 0;
        const int b = line == e.line ? e.column : static_cast<int>(text.size());
        out += QStringView(text).mid(a, b - a);
        // The line feed is not stored with the lines, so it is put back between them, but not
        // after the last one taken.
        if (line != e.line) out += '\n';
    }
    return out;
}

void TextPane::UpdateScrollBars() {
    // Nothing to scroll in an empty pane: its font is not asked for (nor
    // loaded) before it has text to show.
    if (IsEmpty()) {
        verticalScrollBar()->setRange(0, 0);
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    // Whole lines that fit, and at least 1 in a pane lower than a line.
    const int rows = std::max(1, viewport()->height() / LineHeight());
    // The value is the top line: 100 lines with 30 rows give 0 to 70, and at 70 the last line is
    // the bottom row.
    verticalScrollBar()->setRange(0, std::max(0, LineCount() - rows));
    verticalScrollBar()->setPageStep(rows);
    const int width = widest_ * CharWidth() + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(CharWidth());
}

void TextPane::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    QScrollBar* v = verticalScrollBar();
    // Read before the new range is set: a lower pane has a larger maximum, and a view at the end
    // would no longer count as being there.
    const bool atEnd = v->value() >= v->maximum();
    UpdateScrollBars();
    if (atEnd) v->setValue(v->maximum());
}

void TextPane::paintEvent(QPaintEvent*) {
    // An empty pane without the caret draws nothing over its background.
    if (IsEmpty() && !hasFocus()) return;
    QPainter p(viewport());
    const int lh = LineHeight(), cw = CharWidth();
    const int first = verticalScrollBar()->value();
    const int x0 = kMargin - horizontalScrollBar()->value();
    const int ascent = fontMetrics().ascent();
    Pos s = anchor_, e = cursor_;
    // The anchor lies after the caret when the selection was made backwards; only these copies are
    // swapped.
    if (Before(e, s)) std::swap(s, e);
    const bool selection = Before(s, e);
    const QPalette& pal = palette();
    const bool caretShown = hasFocus() && !selection;
    // Only lines that reach into the viewport are drawn, so the cost does not grow with the text.
    for (int row = 0; first + row < LineCount() && row * lh < viewport()->height(); ++row) {
        const int line = first + row;
        const QString& text = Line(line);
        const int y = row * lh;
        // With the focus, the caret's line is shaded across the pane: the line Enter would take.
        if (caretShown && line == cursor_.line) {
            QColor shade = pal.color(QPalette::Highlight);
            shade.setAlpha(kCaretLineAlpha);
            p.fillRect(0, y, viewport()->width(), lh, shade);
        }
        if (selection && line >= s.line && line <= e.line) {
            int from = line == s.line ? s.column : 0;
            // Where the selection runs on to the next line, one more column is filled for the line
            // end, which also makes a selected empty line visible.
            int to = line == e.line ? e.column : static_cast<int>(text.size()) + 1;
            p.fillRect(x0 + from * cw, y, std::max(0, to - from) * cw, lh, pal.highlight());
        }
        p.setPen(pal.color(QPalette::Text));
        p.drawText(x0, y + ascent, text);
        if (selection && line >= s.line && line <= e.line) {
            int from = line == s.line ? s.column : 0;
            // The line end has no glyph, so unlike the fill this stops at the text's length. The
            // selected part is drawn again over the first drawing, in the highlight's text colour.
            int to = std::min(static_cast<int>(text.size()), line == e.line ? e.column : static_cast<int>(text.size()));
            if (to > from) {
                p.setPen(pal.color(QPalette::HighlightedText));
                p.drawText(x0 + from * cw, y + ascent, text.mid(from, to - from));
            }
        }
        // Drawn last, so that neither shade nor text covers it.
        if (caretShown && line == cursor_.line) p.fillRect(x0 + cursor_.column * cw, y, 1, lh, pal.text());
    }
}

QRect TextPane::CharacterRect(Pos p) const {
    p = Clamp(p);
    const int x = kMargin - horizontalScrollBar()->value() + p.column * CharWidth();
    const int y = (p.line - verticalScrollBar()->value()) * LineHeight();
    return {x, y, CharWidth(), LineHeight()};
}

void TextPane::ScrollTo(Pos p) {
    p = Clamp(p);
    QScrollBar* v = verticalScrollBar();
    const int rows = std::max(1, viewport()->height() / LineHeight());
    if (p.line < v->value()) v->setValue(p.line);
    else if (p.line >= v->value() + rows) v->setValue(p.line - rows + 1);
    QScrollBar* h = horizontalScrollBar();
    const int x = p.column * CharWidth();
    // The margin is left out of x, so a column scrolled to from the right still stands a margin
    // away from the edge.
    if (x < h->value()) h->setValue(x);
    else if (x + CharWidth() + 2 * kMargin > h->value() + viewport()->width())
        h->setValue(x + CharWidth() + 2 * kMargin - viewport()->width());
}

void TextPane::MoveCaret(Pos to, bool extend) {
    to = Clamp(to);
    // Compared before Select overwrites the caret.
    const bool moved = to.line != cursor_.line || to.column != cursor_.column;
    // Without extend the anchor goes along with the caret, which drops the selection.
    Select(extend ? anchor_ : to, to);
    ScrollTo(to);
    if (moved && QAccessible::isActive()) {
        QAccessibleTextCursorEvent caret(this, OffsetOf(to));
        QAccessible::updateAccessibility(&caret);
    }
}

TextPane::Pos TextPane::PosAt(QPoint at) const {
    // A point above the viewport counts as its top line.
    int line = verticalScrollBar()->value() + std::max(0, at.y()) / LineHeight();
    line = std::clamp(line, 0, LineCount() - 1);
    int x = at.x() - kMargin + horizontalScrollBar()->value();
    // Half a width is added to find the nearest gap between characters: at 8 pixels each, x 11
    // gives column 1 and x 12 gives column 2.
    int column = std::max(0, (x + CharWidth() / 2) / CharWidth());
    column = std::min(column, static_cast<int>(Line(line).size()));
    return {line, column};
}

void TextPane::Select(Pos anchor, Pos cursor) {
    anchor_ = Clamp(anchor);
    cursor_ = Clamp(cursor);
    viewport()->update();
    if (QAccessible::isActive()) {
        // The event takes the smaller offset first, whichever way the selection was made; equal
        // offsets tell that it is empty.
        QAccessibleTextSelectionEvent selected(this, std::min(OffsetOf(anchor_), OffsetOf(cursor_)),
                                               std::max(OffsetOf(anchor_), OffsetOf(cursor_)));
        QAccessible::updateAccessibility(&selected);
    }
}

QString TextPane::SelectedText() const {
    Pos s = anchor_, e = cursor_;
    if (Before(e, s)) std::swap(s, e);
    if (!Before(s, e)) return {};
    QString out;
    for (int line = s.line; line <= e.line; ++line) {
        const QString& text = Line(line);
        int from = line == s.line ? s.column : 0;
        // Without the extra column of the painting: here the line end is the line feed added
        // below.
        int to = line == e.line ? e.column : static_cast<int>(text.size());
        out += text.mid(from, to - from);
        if (line != e.line) out += '\n';
    }
    return out;
}

void TextPane::copy() const {
    QString text = SelectedText();
    // With nothing selected the clipboard keeps what it had.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TextPane::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // With Shift the anchor stays, so the click extends the selection.
    MoveCaret(PosAt(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
}

void TextPane::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const Pos at = PosAt(e->position().toPoint());
    if (onLineActivated && at.line >= 0 && at.line < LineCount()) onLineActivated(at.line);
}

void TextPane::mouseMoveEvent(QMouseEvent* e) {
    // In a move event the held buttons are in buttons(), not button(). Select leaves the view
    // where it is, so a drag does not scroll.
    if (e->buttons() & Qt::LeftButton) Select(anchor_, PosAt(e->position().toPoint()));
}

void TextPane::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (onLineActivated && cursor_.line < LineCount()) onLineActivated(cursor_.line);
    } else if (e->matches(QKeySequence::SelectAll)) {
        // Select rather than MoveCaret, so the view does not jump to the end of the text.
        Select({0, 0}, {LineCount() - 1, static_cast<int>(lines_.back().size())});
    } else if (!MoveCaretByKey(e)) {
        QAbstractScrollArea::keyPressEvent(e);
    }
}

// The caret keys of a read-only text: a reader moves through the lines with them.
bool TextPane::MoveCaretByKey(QKeyEvent* e) {
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    const bool whole = e->modifiers() & Qt::ControlModifier;
    const int rows = std::max(1, viewport()->height() / LineHeight());
    Pos to = cursor_;
    switch (e->key()) {
        case Qt::Key_Up: --to.line; break;
        case Qt::Key_Down: ++to.line; break;
        case Qt::Key_PageUp: to.line -= rows; break;
        case Qt::Key_PageDown: to.line += rows; break;
        case Qt::Key_Home: to = whole ? Pos{} : Pos{to.line, 0}; break;
        case Qt::Key_End:
            to.line = whole ? LineCount() - 1 : to.line;
            // The line is clamped here already because its length is read before MoveCaret is
            // reached.
            to.column = static_cast<int>(Line(std::clamp(to.line, 0, LineCount() - 1)).size());
            break;
        // Stepping by offset crosses line ends: left from column 0 goes to the end of the line
        // above, and at offset 0 PosOf turns -1 back into 0.
        case Qt::Key_Left: to = PosOf(OffsetOf(to) - 1); break;
        case Qt::Key_Right: to = PosOf(OffsetOf(to) + 1); break;
        // Nothing has changed yet, so the base class can still handle the key.
        default: return false;
    }
    MoveCaret(to, extend);
    return true;
}

QVariant TextPane::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The query is answered in the pane's coordinates, while CharacterRect counts from the
    // viewport. KeyboardContextMenu places its menu by this rectangle.
    if (query == Qt::ImCursorRectangle) return CharacterRect(cursor_).translated(viewport()->pos());
    return QAbstractScrollArea::inputMethodQuery(query);
}

void TextPane::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // The caret and its line's shade are drawn only with the focus, so gaining or losing it needs
    // a repaint.
    viewport()->update();
}

void TextPane::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

}  // namespace platform::ui
