// A debugger window's widgets find the gate of their commands among their ancestors (the main
// window holding the docks); a widget with none (a window shown on its own) runs every command.
#pragma once
#include <QWidget>

#include "ide/views/window_command_gate.h"

namespace nwb::qt {

const WindowCommandGate* CommandGateOf(const QWidget* widget);
// The gate's answer for a command given in `widget`.
bool WindowCommandMayRun(const QWidget* widget);

}  // namespace nwb::qt
