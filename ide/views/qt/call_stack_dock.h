// The call-stack window: a read-only text pane ("3073") of the stack's lines,
// the line of the function the program stands in green; a double click (or Enter) on a line
// opens its source at its line.
#pragma once
#include <QTextEdit>
#include <functional>
#include <string>
#include <vector>

#include "ide/views/window_set_docks.h"
#include "ide/views/watch_window_services.h"
#include "platform/ui/dock_bar.h"

namespace nwb::qt {

class CallStackPane : public QTextEdit {
public:
    explicit CallStackPane(std::function<void(int line)> open, QWidget* parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<void(int)> open_;
};

class CallStackDock final : public platform::ui::DockBar, public CallStackWindow {
public:
    CallStackDock(const SlotSpec& spec, WatchWindowServices& services, QWidget* parent = nullptr);

    void ClearValues() override {}
    void SetValuesValid(bool) override {}
    void SetOffline(bool offline) override { offline_ = offline; }
    void Refresh() override {}
    void SetShowInDebug(bool show) override { showInDebug_ = show; }
    bool GetShowInDebug() const override { return showInDebug_; }
    // The call stack writes nothing.
    void SetTargetWrites(TargetWrites*) override {}
    void SetText(const CallStackListing& listing) override;

    CallStackPane& Pane() { return *pane_; }
    // The line shown as the current frame (-1 none).
    int CurrentLine() const { return current_; }
    // Opens the source of a line (from 0) as a double click does.
    void OpenLine(int line);

private:
    void ColourLines(int line);

    WatchWindowServices& services_;
    CallStackPane* pane_;
    std::vector<std::string> lines_;
    int current_ = -1;
    bool offline_ = false;
    bool showInDebug_ = false;
};

}  // namespace nwb::qt
