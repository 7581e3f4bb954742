/*
 * Climbs the parent chain from the widget itself and lets the nearest gate answer; a null widget
 * finds none, so its command runs.
 */
#include "ide/views/qt/window_command_gate_qt.h"

namespace nwb::qt {

const WindowCommandGate* CommandGateOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* gate = dynamic_cast<const WindowCommandGate*>(w)) return gate;
    return nullptr;
}

bool WindowCommandMayRun(const QWidget* widget) {
    const WindowCommandGate* gate = CommandGateOf(widget);
    return !gate || gate->WindowCommandMayRun();
}

}  // namespace nwb::qt
