// What a build-tool driver needs of the main frame for a run: the program
// folder the tool libraries are loaded from, the Build and Tool panes, the
// message boxes and the stop-build flag.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "ide/project/ui_services.h"

namespace nwb {

// The output window's panes as the drivers write to them. Called from the
// worker thread that runs a tool; the implementation posts in order.
class BuildOutput {
public:
    virtual ~BuildOutput() = default;
    virtual void OutputBuild(const std::string& text) = 0;
    // Shown only when the Tool pane exists.
    virtual void OutputToolText(const std::string& text) = 0;
};

struct BuildContext {
    std::string programFolder;  // the folder of the program file, where the tool libraries lie
    BuildOutput& output;
    UiServices& ui;
    // 0 go on, 1 stop; set by Build, Stop Build and closing the workspace, cleared by the next start.
    const std::atomic<int32_t>& stopBuild;
};

}  // namespace nwb
