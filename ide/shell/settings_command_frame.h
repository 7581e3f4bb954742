// What Project > Settings... uses of the main frame: the open project, its
// tool drivers and device data, message boxes, whether a build, the target
// watch or a debug session is in the way, and the debug group's device ROM
// size. The frame implements it; the command sees nothing else of the frame.
#pragma once
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/tool_drivers.h"
#include "ide/project/ui_services.h"
#include "ide/shell/frame_worker.h"

namespace nwb {

class NrDebugCommands;

class SettingsCommandFrame {
public:
    virtual ~SettingsCommandFrame() = default;
    virtual NrProject& GetProject() = 0;
    virtual bool IsProjectOpen() const = 0;
    virtual ToolDrivers& GetToolDrivers() = 0;
    virtual NrMcuDatabase& GetMcuDatabase() = 0;
    virtual UiServices& GetUi() = 0;
    virtual bool IsBuildRunning() const = 0;
    virtual bool IsWorkerRunning(Worker which) const = 0;
    virtual bool IsConnected() const = 0;
    virtual bool IsDebugSession() const = 0;
    // The debug group, asked for the device's ROM size.
    virtual NrDebugCommands& DebugCommands() = 0;
};

}  // namespace nwb
