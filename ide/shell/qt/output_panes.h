// The output window's widgets: the panes in a tab widget, and the Raw
// Command console whose last line always starts with the prompt.
#pragma once
#include <QPlainTextEdit>
#include <QTabWidget>
#include <functional>
#include <map>

#include "ide/shell/output_bar.h"
#include "ide/shell/output_lines.h"
#include "platform/ui/text_pane.h"

namespace nwb::qt {

// Writable, low in volume: a plain text editor whose keys and clicks are held to the last line.
class RawCommandPane : public QPlainTextEdit {
public:
    RawCommandPane(const QString& title, RawCommandSender send, QWidget* parent = nullptr);
    // Keeps the caret on the last line, after the prompt.
    void ConstrainCaret(int pos);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    int LastLineStart() const;
    RawCommandSender send_;
};

class OutputPanes : public QTabWidget, public OutputPaneView {
public:
    OutputPanes(NrOutputBar& bar, RawCommandSender send, QWidget* parent = nullptr);

    void CreatePane(PaneKind kind, bool writable) override;
    void AppendText(PaneKind kind, const std::string& text) override;
    void SetText(PaneKind kind, const std::string& text) override;
    void ShowTab(int index) override;

    // The read-only panes (null for Raw Command and for panes not made yet).
    platform::ui::TextPane* Pane(PaneKind kind) const;
    RawCommandPane* RawPane() const { return raw_; }
    // A double click on a line of the Build or Find pane.
    std::function<void(PaneKind, const std::string& line)> onLineActivated;

private:
    void ShowContextMenu(QWidget* pane, const QPoint& at);
    NrOutputBar& bar_;
    RawCommandSender send_;
    std::map<PaneKind, platform::ui::TextPane*> panes_;
    RawCommandPane* raw_ = nullptr;
};

}  // namespace nwb::qt
