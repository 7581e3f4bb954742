// The OrvoNSim program: mode by command line, console or link session.
#pragma once

namespace orvon {

int RunOrvoNSim(int argc, char** argv);

}  // namespace orvon
