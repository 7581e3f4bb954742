// Who told of a write to the target, in order: a window's typed digit tells the others to read the
// target again.
#pragma once

#include <vector>

#include "ide/views/target_writes.h"

namespace viewtest {

class WriteRecorder final : public nwb::TargetWrites {
public:
    void RefreshAfterTargetWrite(const nwb::DebugBar* writer) override { writers.push_back(writer); }
    std::vector<const nwb::DebugBar*> writers;
};

}  // namespace viewtest
