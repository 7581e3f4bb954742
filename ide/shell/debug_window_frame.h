// What the debugger windows' host and services use of the main frame: the
// project, message boxes, the Debug pane, the user's profile, paths made absolute against
// the project folder and the watch columns' widths. The frame implements it;
// they see nothing else of the frame.
#pragma once
#include <string>

#include "ide/project/project.h"
#include "ide/project/ui_services.h"
#include "platform/profile_store.h"

namespace nwb {

class DebugWindowFrame {
public:
    virtual ~DebugWindowFrame() = default;
    virtual NrProject& GetProject() = 0;
    virtual bool IsProjectOpen() const = 0;
    virtual UiServices& GetUi() = 0;
    // Appends to the Debug pane.
    virtual void OutputDebug(const std::string& text) = 0;
    virtual platform::ProfileStore& Profile() = 0;
    virtual void MakeAbsolutePath(std::string& path) const = 0;
    virtual int GetWatchColumnWidth(int index) const = 0;
    virtual void SetWatchColumnWidth(int index, int width) = 0;
};

}  // namespace nwb
