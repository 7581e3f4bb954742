// The debug command group as the Watch window's frame: the window's rows read and written through
// the group, as the program's window does.
#pragma once
#include <string>
#include <vector>

#include "ide/debug/commands/debug_commands.h"
#include "ide/views/watch_variables.h"

namespace cmdtest {

class GroupWatchSource : public nwb::WatchVariableSource {
public:
    explicit GroupWatchSource(nwb::NrDebugCommands& group) : group_(group) {}
    bool ReadWatchVariable(nwb::WATCHVARIABLE* v) override { return group_.ReadWatchVariable(v); }
    bool WriteWatchVariable(const nwb::WATCHVARIABLE& v) override { return group_.WriteWatchVariable(v); }
    void ShowSourceOfAddress(int64_t) override {}
    std::vector<std::string> SymbolNames() override { return {}; }

private:
    nwb::NrDebugCommands& group_;
};

}  // namespace cmdtest
