/*
 * Answers state queries for a group of frame commands and runs them, chiefly a text search over
 * files. The search command is a toggle: when idle it fills the parameters, runs the dialog and
 * starts SearchFiles on the frame's Find worker; while that runs it raises two atomic flags. One
 * flag is handed to the search, the other keeps the command disabled until the worker clears it.
 * The worker has its own copy of the parameters but reaches the frame, the dialog state and the
 * flags through this object, which must therefore outlive it.
 */
#include "ide/shell/tools_commands.h"

#include <strings.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ide/project/help.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/tools_dialogs.h"

namespace nwb {
namespace {

// The find worker's output: the Find pane, and its box sent to the UI thread.
class FramePaneOutput final : public FindOutput {
public:
    explicit FramePaneOutput(ToolsCommandFrame& frame) : frame_(frame) {}
    void Append(const std::string& text) override { frame_.OutputFind(text); }
    void ReadFailed(const std::string& message) override {
        frame_.GetUi().MessageBox(message, MsgIcon::None, MsgButtons::Ok);
    }

private:
    ToolsCommandFrame& frame_;
};

// The lowest priority one thread can take, so the search never slows the user interface.
constexpr int kFindWorkerNice = 19;

// On Linux the nice value belongs to a thread, so passing the thread id from gettid lowers only
// the caller. It must be called on the worker itself; from the UI thread it would slow the
// interface instead.
void LowerThisThread() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kFindWorkerNice);
}

std::string CurrentFolder() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Cuts the path to its last component first, so a dot in a folder name is not taken for an
// extension: "a.h/readme" gives "readme" and false. Without a slash, npos + 1 wraps to 0 and the
// whole path is the name.
bool IsHeaderFile(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    return dot != std::string::npos && ::strcasecmp(name.c_str() + dot + 1, "h") == 0;
}

}  // namespace

NrToolsCommands::NrToolsCommands(ToolsCommandFrame& frame) : frame_(frame) {}
NrToolsCommands::~NrToolsCommands() = default;

bool NrToolsCommands::Query(unsigned id, CommandState& state) {
    switch (id) {
    case res::ID_EDIT_FIND_IN_FILES: {
        const bool running = frame_.IsWorkerRunning(Worker::Find);
        state = CommandState{stopping_ == 0, false,
                             res::LoadString(running ? res::IDS_STOP_FIND_IN_FILES_MENU : res::IDS_FIND_IN_FILES_MENU)};
        return true;
    }
    case res::ID_TOOLS_OPTIONS:
    case res::ID_TOOLS_CUSTOMIZE:
    case res::ID_HELP_CONTENTS:
    case res::ID_HELP_USING:
    case res::ID_CONTEXT_HELP:
    case res::ID_HELP:
    case res::ID_HELP_TECHNICAL_SUPPORT:
        state = CommandState{true, false};
        return true;
    case res::ID_WINDOW_NEW:
        state = CommandState{false, false};
        return true;
    case res::ID_INDICATOR_READ: {
        DocumentList& docs = frame_.Documents();
        const int active = docs.ActiveIndex();
        // The index is negative when no document is active, so it is tested before it reaches
        // IsReadOnly.
        state = CommandState{active >= 0 && docs.IsReadOnly(active), false};
        return true;
    }
    default:
        return false;
    }
}

bool NrToolsCommands::Run(unsigned id) {
    switch (id) {
    case res::ID_EDIT_FIND_IN_FILES:
        OnFindInFiles();
        return true;
    case res::ID_TOOLS_OPTIONS:
        OnToolsOptions();
        return true;
    case res::ID_TOOLS_CUSTOMIZE:
        if (dialogs_) dialogs_->RunCustomize();
        return true;
    case res::ID_HELP_CONTENTS:
    case res::ID_HELP_USING:
    case res::ID_CONTEXT_HELP:
    case res::ID_HELP:
    case res::ID_HELP_TECHNICAL_SUPPORT:
        ShowHelpNotFound(frame_.GetUi());
        return true;
    case res::ID_WINDOW_NEW:
        return true;  // never enabled
    default:
        return false;
    }
}

void NrToolsCommands::OnFindInFiles() {
    if (frame_.IsWorkerRunning(Worker::Find)) {
        // stop_ asks the search to end; stopping_ greys the command in Query, so a second request
        // cannot follow before the worker is done.
        stop_ = 1;
        stopping_ = 1;
        frame_.OutputFind(res::LoadString(res::IDS_CANCELING_OPERATION));
        return;
    }
    if (params_.folder.empty())
        params_.folder = frame_.IsProjectOpen() ? frame_.GetProjectFolder() : CurrentFolder();
    if (params_.fileTypes.empty()) params_.fileTypes = res::LoadString(res::IDS_DEFAULT_FIND_TYPES);
    // The search text is chosen afresh each time: the application's shared text first, then a
    // non-empty selection in the active document replaces it. Folder and file types are filled in
    // only while empty.
    params_.findWhat = app_ ? app_->GetSearchText() : std::string();
    const std::string selection = frame_.Documents().ActiveSelection();
    if (!selection.empty()) params_.findWhat = selection;
    if (!dialog_) dialog_ = std::make_unique<NrFindInFileDlgState>(params_, &history_);
    if (dialogs_ && dialogs_->RunFindInFiles(*dialog_)) {
        params_ = dialog_->Result();
        frame_.ClearFindOutput();
        RunFind();
    }
    // Reached after a cancelled dialog too, so a selection taken as the search text becomes the
    // shared text either way.
    if (app_) app_->SetSearchText(params_.findWhat);
}

void NrToolsCommands::RunFind() {
    // Cleared before the worker starts, since a stop request left over from earlier would end the
    // new search at once.
    stop_ = 0;
    stopping_ = 0;
    frame_.StartWorker(Worker::Find, [this, params = params_] {
        LowerThisThread();
        FramePaneOutput out(frame_);
        try {
            SearchFiles(params, out, stop_);
        } catch (const std::exception&) {
            // Only the pane itself failing gets here; the menu must still come back.
        }
        stop_ = 0;
        stopping_ = 0;
        dialog_->CommitHistory();
    });
}

void NrToolsCommands::OnToolsOptions() {
    if (!dialogs_ || !dialogs_->RunOptions(frame_.GetFileTypeGroups())) return;
    ReloadHeaderDocuments();
}

void NrToolsCommands::ReloadHeaderDocuments() {
    DocumentList& docs = frame_.Documents();
    for (int i = 0; i < docs.Count(); ++i)
        if (IsHeaderFile(docs.PathAt(i))) docs.ReloadSettings(i);
}

}  // namespace nwb
