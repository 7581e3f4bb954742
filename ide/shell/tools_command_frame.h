// What the tools commands (Find in Files, Options, help) use of the main
// frame: the Find pane and worker, the documents, the file types, the project
// folder and message boxes. The frame implements it; the commands see
// nothing else of the frame.
#pragma once
#include <functional>
#include <string>

#include "ide/project/ui_services.h"
#include "ide/shell/file_type_groups.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/frame_worker.h"

namespace nwb {

class ToolsCommandFrame {
public:
    virtual ~ToolsCommandFrame() = default;
    virtual UiServices& GetUi() = 0;
    virtual bool IsProjectOpen() const = 0;
    virtual std::string GetProjectFolder() const = 0;
    virtual DocumentList& Documents() = 0;
    virtual NrFileTypeGroups& GetFileTypeGroups() = 0;
    // The Find pane (any thread).
    virtual void OutputFind(const std::string& text) = 0;
    virtual void ClearFindOutput() = 0;
    // Starts `body` on the worker's slot (which must be free).
    virtual void StartWorker(Worker which, std::function<void()> body) = 0;
    virtual bool IsWorkerRunning(Worker which) const = 0;
};

}  // namespace nwb
