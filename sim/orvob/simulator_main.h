// The OrvoBSim program: the timer plug-in from the program's folder, then the mode by command
// line, console or link session.
#pragma once

namespace orvob {

int RunOrvoBSim(int argc, char** argv);

}  // namespace orvob
