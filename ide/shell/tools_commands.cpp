#include "ide/shell/tools_commands.h"

#include <strings.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ide/project/help.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/tools_dialogs.h"

namespace nwb {
namespace {

// The find worker's output: the Find pane, and its box sent to the UI thread.
class FramePaneOutput final : public FindOutput {
public:
    explicit FramePaneOutput(CMainFrame& frame) : m_frame(frame) {}
    void Append(const std::string& text) override { m_frame.OutputFind(text); }
    void ReadFailed(const std::string& message) override {
        m_frame.GetUi().MessageBox(message, MsgIcon::None, MsgButtons::Ok);
    }

private:
    CMainFrame& m_frame;
};

// The lowest priority one thread can take, so the search never slows the user interface.
constexpr int kFindWorkerNice = 19;

void LowerThisThread() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kFindWorkerNice);
}

std::string CurrentFolder() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool IsHeaderFile(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    return dot != std::string::npos && ::strcasecmp(name.c_str() + dot + 1, "h") == 0;
}

}  // namespace

NrToolsCommands::NrToolsCommands(CMainFrame& frame) : m_frame(frame) {}
NrToolsCommands::~NrToolsCommands() = default;

bool NrToolsCommands::Query(unsigned id, CommandState& state) {
    switch (id) {
    case res::ID_EDIT_FIND_IN_FILES: {
        const bool running = m_frame.IsWorkerRunning(Worker::Find);
        state = CommandState{m_stopping == 0, false,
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
        DocumentList& docs = m_frame.Documents();
        const int active = docs.ActiveIndex();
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
        if (m_dialogs) m_dialogs->RunCustomize();
        return true;
    case res::ID_HELP_CONTENTS:
    case res::ID_HELP_USING:
    case res::ID_CONTEXT_HELP:
    case res::ID_HELP:
    case res::ID_HELP_TECHNICAL_SUPPORT:
        ShowHelpNotFound(m_frame.GetUi());
        return true;
    case res::ID_WINDOW_NEW:
        return true;  // never enabled
    default:
        return false;
    }
}

void NrToolsCommands::OnFindInFiles() {
    if (m_frame.IsWorkerRunning(Worker::Find)) {
        m_stop = 1;
        m_stopping = 1;
        m_frame.OutputFind(res::LoadString(res::IDS_CANCELING_OPERATION));
        return;
    }
    if (m_params.folder.empty())
        m_params.folder = m_frame.IsProjectOpen() ? m_frame.GetProjectFolder() : CurrentFolder();
    if (m_params.fileTypes.empty()) m_params.fileTypes = res::LoadString(res::IDS_DEFAULT_FIND_TYPES);
    m_params.findWhat = m_app ? m_app->GetSearchText() : std::string();
    const std::string selection = m_frame.Documents().ActiveSelection();
    if (!selection.empty()) m_params.findWhat = selection;
    if (!m_dialog) m_dialog = std::make_unique<NrFindInFileDlgState>(m_params, &m_history);
    if (m_dialogs && m_dialogs->RunFindInFiles(*m_dialog)) {
        m_params = m_dialog->Result();
        m_frame.ClearFindOutput();
        RunFind();
    }
    if (m_app) m_app->SetSearchText(m_params.findWhat);
}

void NrToolsCommands::RunFind() {
    m_stop = 0;
    m_stopping = 0;
    m_frame.StartWorker(Worker::Find, [this, params = m_params] {
        LowerThisThread();
        FramePaneOutput out(m_frame);
        SearchFiles(params, out, m_stop);
        m_stop = 0;
        m_stopping = 0;
        m_dialog->CommitHistory();
    });
}

void NrToolsCommands::OnToolsOptions() {
    if (!m_dialogs || !m_dialogs->RunOptions(m_frame.GetFileTypeGroups())) return;
    ReloadHeaderDocuments();
}

void NrToolsCommands::ReloadHeaderDocuments() {
    DocumentList& docs = m_frame.Documents();
    for (int i = 0; i < docs.Count(); ++i)
        if (IsHeaderFile(docs.PathAt(i))) docs.ReloadSettings(i);
}

}  // namespace nwb
