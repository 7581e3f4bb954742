// The frame's Edit > Find in Files, Tools > Options and Customize, the Help
// commands, Window > New Window and the READ indicator: one command group
// the frame asks after its others. Find in Files runs on the frame's Find
// worker; the same command stops it.
#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/res/command_group.h"
#include "ide/shell/find_dialog_state.h"
#include "ide/shell/find_in_files.h"
#include "ide/shell/tools_command_frame.h"

namespace nwb {

class CNwbApp;
class ToolsDialogs;

class NrToolsCommands final : public CommandGroup {
public:
    explicit NrToolsCommands(ToolsCommandFrame& frame);
    ~NrToolsCommands() override;

    void SetDialogs(ToolsDialogs* dialogs) { dialogs_ = dialogs; }
    // The application's shared search text (none: the commands keep none).
    void SetApplication(CNwbApp* app) { app_ = app; }

    bool Query(unsigned id, CommandState& state) override;
    bool Run(unsigned id) override;

    void OnFindInFiles();
    void OnToolsOptions();
    const FindParameters& Parameters() const { return params_; }
    const std::vector<std::string>& History() const { return history_; }
    bool IsStopping() const { return stopping_ != 0; }
    // The frame's end: a search still running stops at its next block.
    void RequestStop() { stop_ = 1; }

private:
    void RunFind();
    void ReloadHeaderDocuments();

    ToolsCommandFrame& frame_;
    ToolsDialogs* dialogs_ = nullptr;
    CNwbApp* app_ = nullptr;
    FindParameters params_;
    std::vector<std::string> history_;
    std::unique_ptr<NrFindInFileDlgState> dialog_;
    // Set by the UI thread, read and cleared by the worker.
    std::atomic<int> stop_{0};
    std::atomic<int> stopping_{0};
};

}  // namespace nwb
