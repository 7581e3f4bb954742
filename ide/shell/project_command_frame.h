// What the project commands use of the main frame: its project and open flag,
// database and chip record, tool drivers, documents, build pane and threads,
// the debug group's state and the user's profile. The frame implements it;
// the commands see nothing else of the frame.
#pragma once
#include <string>
#include <vector>

#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/records.h"
#include "ide/project/tool_drivers.h"
#include "ide/project/ui_services.h"
#include "ide/shell/file_type_groups.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/shell_frame_services.h"
#include "platform/profile_store.h"

namespace nwb {

class ProjectCommandFrame {
public:
    virtual ~ProjectCommandFrame() = default;

    // ---- the project ----
    virtual NrProject& GetProject() = 0;
    virtual bool IsProjectOpen() const = 0;
    // The open flag, and the build and debug sides told of the open project.
    virtual void SetProjectOpen(bool open) = 0;
    // Whether the workspace may close now: a build or a debug session in the way is asked
    // about; on OK the build is stopped, and the target stopped and its session ended, before
    // the answer. The one door of every close.
    virtual bool CanCloseWorkspace() = 0;
    virtual ToolDrivers& GetToolDrivers() = 0;
    virtual ShellFrameServices& GetFrameServices() = 0;

    // ---- the device ----
    virtual NrMcuDatabase& GetMcuDatabase() = 0;
    virtual CHIPINFO& GetChipInfo() = 0;
    virtual int HasWebSupport() const = 0;

    // ---- program, user and file types ----
    virtual UiServices& GetUi() = 0;
    virtual const std::string& GetProgramFolder() const = 0;
    virtual platform::ProfileStore& Profile() = 0;
    virtual NrFileTypeGroups& GetFileTypeGroups() = 0;

    // ---- documents and focus ----
    virtual DocumentList& Documents() = 0;
    // Saves every modified document; answers those whose edits stay unsaved
    // (the user cancelled, or the write failed: then why).
    virtual std::vector<UnsavedDocument> SaveModifiedDocuments() = 0;
    virtual bool CloseAllDocuments() = 0;
    virtual bool OpenSourceFile(std::string& path) = 0;
    // Which pane holds the keyboard focus (none without a window).
    virtual FocusOwner GetFocusOwner() const = 0;

    // ---- build ----
    virtual void OutputBuild(const std::string& text) = 0;
    virtual void ClearBuildOutput() = 0;
    virtual bool IsBuildRunning() const = 0;
    // UI thread: pumps until the build threads have ended, then joins them.
    virtual void WaitForBuild() = 0;

    // ---- the debug group's state ----
    virtual bool IsConnected() const = 0;
    virtual bool IsDebugSession() const = 0;
};

}  // namespace nwb
