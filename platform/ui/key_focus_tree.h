// A tree list whose current row is told to a screen reader as the focus only
// while the list has the keyboard focus. The toolkit's tree tells every change
// of its current row as the focus, whether or not the list has the keys, so a
// window that rebuilds its rows and sets the current row again (a debug window
// at each stop) would take a screen reader away from where the keys are.
#pragma once
#include <QTreeWidget>

namespace platform::ui {

class KeyFocusTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

}  // namespace platform::ui
