// A read-only text pane of the output window: fixed-pitch 10-point text held
// as lines, drawn only where visible, so that appending is cheap however long
// the pane grows. An append keeps the end in view when the end was shown.
// The mouse selects text (Shift extends); the arrow and page keys move a caret
// (Shift extends); Ctrl+C and copy() put the selection on the clipboard; Enter
// activates the caret's line as a double click does. The
// pane's title is its accessible name, and assistive technology reads its
// lines, caret and selection through Qt's accessible text interface.
#pragma once
#include <QAbstractScrollArea>
#include <QString>
#include <functional>
#include <vector>

namespace platform::ui {

class TextPane : public QAbstractScrollArea {
public:
    explicit TextPane(const QString& title, QWidget* parent = nullptr);

    // Adds text at the end: "\n" (or "\r\n") ends a line, text after the last
    // line end continues the last line.
    void Append(const QString& text);
    void SetAllText(const QString& text);
    QString toPlainText() const;
    int LineCount() const { return static_cast<int>(lines_.size()); }
    const QString& Line(int index) const { return lines_[static_cast<size_t>(index)]; }

    struct Pos {
        int line = 0;
        int column = 0;
    };
    void Select(Pos anchor, Pos cursor);
    QString SelectedText() const;
    void copy() const;
    // A double click on a line, or Enter on the caret's line (its index).
    std::function<void(int line)> onLineActivated;

    // The text as one run of characters, a line end counting as one.
    int CharacterCount() const { return lineStart_.back() + static_cast<int>(lines_.back().size()); }
    int OffsetOf(Pos p) const;
    // The line and column of an offset, clamped to the text.
    Pos PosOf(int offset) const;
    QString Text(int from, int to) const;
    Pos Anchor() const { return anchor_; }
    Pos Caret() const { return cursor_; }
    // Moves the caret (and the anchor unless `extend`) and brings it into view.
    void MoveCaret(Pos to, bool extend = false);
    void ScrollTo(Pos p);
    // A character's cell, in the viewport's coordinates.
    QRect CharacterRect(Pos p) const;
    Pos PosAt(QPoint viewportPoint) const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // The caret's cell, where a menu opened by keyboard stands.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void UpdateScrollBars();
    bool MoveCaretByKey(QKeyEvent* e);
    Pos Clamp(Pos p) const;
    int LineHeight() const;
    int CharWidth() const;
    // One line and that one empty: no text at all.
    bool IsEmpty() const { return lines_.size() == 1 && lines_.front().isEmpty(); }
    static bool Before(Pos a, Pos b) { return a.line < b.line || (a.line == b.line && a.column < b.column); }

    std::vector<QString> lines_;
    // The offset of each line's first character: appending keeps earlier entries.
    std::vector<int> lineStart_;
    int widest_ = 0;
    Pos anchor_, cursor_;
};

}  // namespace platform::ui
