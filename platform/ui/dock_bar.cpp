/*
 * Names a dock by its decimal id, which QMainWindow's saveState and restoreState identify docks
 * by.
 */
#include "platform/ui/dock_bar.h"

namespace platform::ui {

DockBar::DockBar(unsigned id, const QString& title, QSize preferred, QWidget* parent)
    : QDockWidget(title, parent), preferred_(preferred) {
    setObjectName(QString::number(id));
    setAllowedAreas(Qt::AllDockWidgetAreas);
}

}  // namespace platform::ui
