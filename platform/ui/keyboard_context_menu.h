// The context menu by keyboard: Shift+F10, and the Menu key where the window
// system does not turn it into a menu itself, open the focus widget's context
// menu at its current item or caret, as a right click there would.
#pragma once
#include <QObject>

class QWidget;

namespace platform::ui {

class KeyboardContextMenu : public QObject {
public:
    // Serves the widgets inside `window` (floating docks included); installs itself on the application.
    explicit KeyboardContextMenu(QWidget* window);
    ~KeyboardContextMenu() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* window_;
};

}  // namespace platform::ui
