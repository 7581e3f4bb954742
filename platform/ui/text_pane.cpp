#include "platform/ui/text_pane.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextCursor>

namespace platform::ui {

TextPane::TextPane(const QString& title, QWidget* parent) : QPlainTextEdit(parent) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    setFont(font);
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setAccessibleName(title);
    setUndoRedoEnabled(false);
}

void TextPane::Append(const QString& text) {
    QString t = text;
    t.remove('\r');
    QScrollBar* bar = verticalScrollBar();
    bool atEnd = bar->value() >= bar->maximum() - 1;
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(t);
    if (atEnd) bar->setValue(bar->maximum());
}

void TextPane::SetAllText(const QString& text) {
    QString t = text;
    t.remove('\r');
    setPlainText(t);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace platform::ui
