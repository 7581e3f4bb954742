#include "platform/ui/text_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace platform::ui {
namespace {

constexpr int kMargin = 4;

}  // namespace

TextPane::TextPane(const QString& title, QWidget* parent) : QAbstractScrollArea(parent) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    setFont(font);
    viewport()->setFont(font);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    lines_.emplace_back();
    UpdateScrollBars();
}

int TextPane::LineHeight() const { return fontMetrics().lineSpacing(); }
int TextPane::CharWidth() const { return std::max(1, fontMetrics().horizontalAdvance('x')); }

void TextPane::Append(const QString& text) {
    QScrollBar* v = verticalScrollBar();
    const bool atEnd = v->value() >= v->maximum();
    qsizetype start = 0;
    for (;;) {
        qsizetype nl = text.indexOf('\n', start);
        QString piece = text.mid(start, nl < 0 ? -1 : nl - start);
        piece.remove('\r');
        QString& last = lines_.back();
        last += piece;
        widest_ = std::max(widest_, static_cast<int>(last.size()));
        if (nl < 0) break;
        lines_.emplace_back();
        start = nl + 1;
    }
    UpdateScrollBars();
    if (atEnd) v->setValue(v->maximum());
    viewport()->update();
}

void TextPane::SetAllText(const QString& text) {
    lines_.assign(1, QString());
    widest_ = 0;
    anchor_ = cursor_ = {};
    verticalScrollBar()->setValue(0);
    Append(text);
}

QString TextPane::toPlainText() const {
    QString out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += '\n';
        out += lines_[i];
    }
    return out;
}

void TextPane::UpdateScrollBars() {
    const int rows = std::max(1, viewport()->height() / LineHeight());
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
    const bool atEnd = v->value() >= v->maximum();
    UpdateScrollBars();
    if (atEnd) v->setValue(v->maximum());
}

void TextPane::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int lh = LineHeight(), cw = CharWidth();
    const int first = verticalScrollBar()->value();
    const int x0 = kMargin - horizontalScrollBar()->value();
    const int ascent = fontMetrics().ascent();
    Pos s = anchor_, e = cursor_;
    if (Before(e, s)) std::swap(s, e);
    const bool selection = Before(s, e);
    const QPalette& pal = palette();
    for (int row = 0; first + row < LineCount() && row * lh < viewport()->height(); ++row) {
        const int line = first + row;
        const QString& text = Line(line);
        const int y = row * lh;
        if (selection && line >= s.line && line <= e.line) {
            int from = line == s.line ? s.column : 0;
            int to = line == e.line ? e.column : static_cast<int>(text.size()) + 1;
            p.fillRect(x0 + from * cw, y, std::max(0, to - from) * cw, lh, pal.highlight());
        }
        p.setPen(pal.color(QPalette::Text));
        p.drawText(x0, y + ascent, text);
        if (selection && line >= s.line && line <= e.line) {
            int from = line == s.line ? s.column : 0;
            int to = std::min(static_cast<int>(text.size()), line == e.line ? e.column : static_cast<int>(text.size()));
            if (to > from) {
                p.setPen(pal.color(QPalette::HighlightedText));
                p.drawText(x0 + from * cw, y + ascent, text.mid(from, to - from));
            }
        }
    }
}

TextPane::Pos TextPane::PosAt(QPoint at) const {
    int line = verticalScrollBar()->value() + std::max(0, at.y()) / LineHeight();
    line = std::clamp(line, 0, LineCount() - 1);
    int x = at.x() - kMargin + horizontalScrollBar()->value();
    int column = std::max(0, (x + CharWidth() / 2) / CharWidth());
    column = std::min(column, static_cast<int>(Line(line).size()));
    return {line, column};
}

void TextPane::Select(Pos anchor, Pos cursor) {
    anchor_ = anchor;
    cursor_ = cursor;
    viewport()->update();
}

QString TextPane::SelectedText() const {
    Pos s = anchor_, e = cursor_;
    if (Before(e, s)) std::swap(s, e);
    if (!Before(s, e)) return {};
    QString out;
    for (int line = s.line; line <= e.line; ++line) {
        const QString& text = Line(line);
        int from = line == s.line ? s.column : 0;
        int to = line == e.line ? e.column : static_cast<int>(text.size());
        out += text.mid(from, to - from);
        if (line != e.line) out += '\n';
    }
    return out;
}

void TextPane::copy() const {
    QString text = SelectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TextPane::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    Pos at = PosAt(e->position().toPoint());
    Select(e->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
}

void TextPane::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const Pos at = PosAt(e->position().toPoint());
    if (onLineDoubleClick && at.line >= 0 && at.line < LineCount()) onLineDoubleClick(at.line);
}

void TextPane::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) Select(anchor_, PosAt(e->position().toPoint()));
}

void TextPane::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if (e->matches(QKeySequence::SelectAll)) {
        Select({0, 0}, {LineCount() - 1, static_cast<int>(lines_.back().size())});
    } else {
        QAbstractScrollArea::keyPressEvent(e);
    }
}

}  // namespace platform::ui
