// A read-only text pane of the output window: fixed-pitch 10-point text, an
// append that keeps the end in view, its title as its accessible name.
#pragma once
#include <QPlainTextEdit>

namespace platform::ui {

class TextPane : public QPlainTextEdit {
public:
    TextPane(const QString& title, QWidget* parent = nullptr);
    // Adds text at the end (line ends "\r\n" or "\n"); the view follows the
    // end when it was showing it.
    void Append(const QString& text);
    void SetAllText(const QString& text);
};

}  // namespace platform::ui
