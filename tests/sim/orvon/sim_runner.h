// Runs the OrvoNSim program in a scratch folder with given files and standard input.
#pragma once

#include "common/sim_runner.h"

namespace simtest {

inline SimRun RunSim(const std::vector<std::string>& args, const std::string& input = "") {
  return RunProgram(ORVONSIM_PATH, args, input);
}

}  // namespace simtest
