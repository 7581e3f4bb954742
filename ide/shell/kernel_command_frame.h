// What the kernel configuration command uses of the main frame: the open
// project, its linker and device data, the program folder and message boxes,
// paths made absolute, and the document check posted after the wizard. The
// frame implements it; the command sees nothing else of the frame.
#pragma once
#include <string>

#include "ide/project/frame_dispatcher.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/tool_drivers.h"
#include "ide/project/ui_services.h"

namespace nwb {

class KernelCommandFrame {
public:
    virtual ~KernelCommandFrame() = default;
    virtual NrProject& GetProject() = 0;
    virtual bool IsProjectOpen() const = 0;
    virtual ToolDrivers& GetToolDrivers() = 0;
    virtual NrMcuDatabase& GetMcuDatabase() = 0;
    virtual UiServices& GetUi() = 0;
    virtual const std::string& GetProgramFolder() const = 0;
    // Drive-less paths against the project folder.
    virtual void MakeAbsolutePath(std::string& path) const = 0;
    virtual FrameDispatcher& GetDispatcher() = 0;
    // Asks about the documents changed on disk and reloads the wanted ones.
    virtual void CheckDocumentsOnDisk() = 0;
};

}  // namespace nwb
