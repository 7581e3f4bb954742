// Runs the OrvoBSim program (or a copy of it) in the current scratch folder.
#pragma once

#include <string>
#include <vector>

#include "common/sim_runner.h"

namespace simtest {

inline SimRun RunOrvoB(const std::vector<std::string>& args, const std::string& input = "") {
  return RunProgram(ORVOBSIM_PATH, args, input);
}

}  // namespace simtest
