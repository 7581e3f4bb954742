// A dockable bar: its object name is its control id, its first size the one
// its creator asks for.
#pragma once
#include <QDockWidget>

namespace platform::ui {

class DockBar : public QDockWidget {
public:
    DockBar(unsigned id, const QString& title, QSize preferred, QWidget* parent = nullptr);
    QSize sizeHint() const override { return preferred_; }

private:
    QSize preferred_;
};

}  // namespace platform::ui
