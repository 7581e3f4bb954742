// What Project > Settings... uses of the main frame: the open project, its
// tool drivers and device data, message boxes, whether a build, the target
// watch or a debug session is in the way, and the device's ROM size as the
// debug group reads it. The frame implements it; the command sees nothing else of the frame.
#pragma once
#include <cstdint>

#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/tool_drivers.h"
#include "ide/project/ui_services.h"
#include "ide/shell/frame_worker.h"

namespace nwb {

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
    // The device's ROM size, as the debug group reads it from the connected target.
    virtual uint32_t DeviceRomSize() = 0;
};

}  // namespace nwb
