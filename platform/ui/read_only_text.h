// A screen reader's text interface over a text that cannot be selected or
// edited from outside: the derived class gives the whole text, this answers
// the reader's ranges, counts and (empty) selections over it.
#pragma once
#include <QAccessibleInterface>
#include <QRect>
#include <QString>
#include <algorithm>

namespace platform::ui {

class ReadOnlyText : public QAccessibleTextInterface {
public:
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString whole = WholeText();
        if (end < 0 || end > whole.size()) end = static_cast<int>(whole.size());
        start = std::clamp(start, 0, end);
        return whole.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(WholeText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

protected:
    virtual QString WholeText() const = 0;
};

}  // namespace platform::ui
