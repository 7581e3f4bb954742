// What the new-project dialog decides without drawing: the checks and steps of
// its OK button on the workspace path, and whether the startup-files box may
// be offered for a chip.
#pragma once
#include <cstdint>
#include <string>

#include "ide/project/error.h"
#include "ide/project/sqlite_store.h"
#include "ide/project/ui_services.h"

namespace nwb {

class NrMcuDatabase;

// Why OK keeps the dialog open (the path edit gets the focus).
enum class WorkspacePathCheck { Accepted, NoFileName, InvalidName, FolderFailed, NotOverwritten };

// OK's path steps: a file name must be given and hold none of the characters
// a workspace name may not have; the folder is created with every level; a
// missing extension becomes ".nws"; an existing file needs a Yes to be
// overwritten. Each refusal shows its box. `path` may be typed with "\"; on
// success it is the native path of the new workspace.
WorkspacePathCheck AcceptWorkspacePath(std::string& path, UiServices& ui);

// Whether "Include default startup files for C Compiler" may be enabled: never
// in target mode or for an OTP-only project, otherwise when the chip's family
// has a C compiler library.
bool StartupFilesAvailable(NrMcuDatabase& db, bool targetMode, int32_t projectType, const std::string& chip);

}  // namespace nwb

namespace nwb {

// A dialog handler's database work: a store error shows its text in a warning
// box, the project's own error was already handled and is dropped. False
// when either stopped the work.
template <class F>
bool RunReported(UiServices& ui, F&& work) {
    try {
        work();
        return true;
    } catch (const DbError& e) {
        ui.MessageBox(e.what(), MsgIcon::Warning, MsgButtons::Ok);
    } catch (const NrErrorHandling&) {
    }
    return false;
}

}  // namespace nwb
