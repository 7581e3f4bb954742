// What the frame's debug side reads and keeps of the project's commands: the
// pad and connection settings, the debug menu record, and the debug windows'
// stored states and watch lists. NrProjectCommands implements it; the debug
// side sees nothing else of the project commands.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/project/project.h"
#include "ide/project/records.h"
#include "ide/shell/project_command_debug.h"

namespace nwb {

// The debug target's connection settings the project commands set.
struct ConnectionSettings {
    std::string port;
    uint32_t baudRate = 0;
    int32_t addressMode = 0;
};

class ProjectDebugRecords {
public:
    virtual ~ProjectDebugRecords() = default;
    virtual const ConnectionSettings& GetConnectionSettings() const = 0;
    virtual const PadSettings& GetPadSettings() const = 0;
    virtual const DEBUGMENUINFO& GetDebugMenu() const = 0;
    virtual WindowStates& WindowStateRecords() = 0;
    virtual const std::vector<std::string>& GetWatchList() const = 0;
    virtual const std::array<std::vector<std::string>, kWatchTabs>& GetWatchTabs() const = 0;
};

}  // namespace nwb
