// The group's commands by id: one row per command with what it runs and its
// update rule, so an id's handler and rule can never be listed apart.
#include <algorithm>
#include <iterator>

#include "ide/debug/commands/debug_commands.h"
#include "ide/project/project.h"

namespace nwb {

// What the update rules read, taken once per query.
struct NrDebugCommands::RuleInputs {
    const DebugProjectState& p;
    bool otp = false;
    bool watch = false;
    bool halted = false;
    bool running = false;  // the watch thread runs and the target is not halted
    bool debugMode = false;
    bool sessionOpen = false;
    bool connected = false;
    bool menusConnected = false;
    int type = -1;  // the project's type; -1 without an open project
    bool application = false;
    bool otpOnly = false;
    bool library = false;
    bool blocked = false;  // ICSP only, no project, no debugger for the family, or OTP running
    bool stoppedOrIdle = false;
    bool documentPath = false;  // the active document has a path
};

namespace {

using Inputs = NrDebugCommands::RuleInputs;

// What a command's menu item shows besides being enabled.
enum class Shows {
    Plain,
    WindowOpen,         // checked while its debugger window is visible
    Connected,          // checked while connected
    OfflineProject,     // checked while a project is open and not connected
    ConnectionToggle,   // the text says what a click does
};

struct CommandRow {
    unsigned id;
    // What the command runs: `kRunsNothing` for a command that is never enabled; null for one
    // whose rule is the group's but whose window command the window set runs.
    void (*run)(NrDebugCommands&);
    bool (*enabled)(const Inputs&);
    Shows shows = Shows::Plain;
};

void RunsNothing(NrDebugCommands&) {}
constexpr auto kRunsNothing = &RunsNothing;
bool Never(const Inputs&) { return false; }
bool Always(const Inputs&) { return true; }

bool CanStep(const Inputs& in) { return !in.blocked && in.application && !in.running; }
bool SessionOpen(const Inputs& in) { return in.sessionOpen; }
bool StopDebuggingRule(const Inputs& in) { return in.debugMode && !in.otp && !in.p.icspOnly && !in.otpOnly; }

}  // namespace

// The id table: its rows reach the commands the group keeps to itself.
struct CommandRows {
    static const CommandRow kRows[];
};

const CommandRow CommandRows::kRows[] = {
    {res::ID_CONNECT, [](NrDebugCommands& g) { g.OnConnect(); },
     [](const Inputs& in) { return in.p.projectOpen && !in.connected && in.p.familyDebugger && !in.running; },
     Shows::Connected},
    {res::ID_DISCONNECT, [](NrDebugCommands& g) { g.OnDisconnect(); }, [](const Inputs& in) { return in.connected; },
     Shows::OfflineProject},
    {res::ID_TOGGLE_CONNECTION, [](NrDebugCommands& g) { g.OnToggleConnection(); },
     [](const Inputs& in) { return in.p.projectOpen && in.p.familyDebugger && !in.library; }, Shows::ConnectionToggle},
    {res::ID_DEBUG_GO_F5, [](NrDebugCommands& g) { g.OnDebugGo(); },
     [](const Inputs& in) { return !in.blocked && in.application && !(in.debugMode && (!in.watch || !in.halted)); }},
    {res::ID_DEBUG_GO, [](NrDebugCommands& g) { g.OnGo(); },
     [](const Inputs& in) { return in.halted && !in.otp && !in.otpOnly; }},
    {res::ID_DEBUG_STOP_RUNNING, [](NrDebugCommands& g) { g.OnStopRunning(); },
     [](const Inputs& in) {
         return !in.p.icspOnly && in.p.projectOpen && in.watch && !in.halted && !in.otp && in.application;
     }},
    {res::ID_DEBUG_STEP_INTO, [](NrDebugCommands& g) { g.OnStepInto(); }, CanStep},
    {res::ID_DEBUG_STEP_OVER, [](NrDebugCommands& g) { g.OnStepOver(); }, CanStep},
    {res::ID_DEBUG_STEP_OUT, [](NrDebugCommands& g) { g.OnStepOut(); }, CanStep},
    {res::ID_DEBUG_RUN_TO_CURSOR, [](NrDebugCommands& g) { g.OnRunToCursor(); }, CanStep},
    {res::ID_DEBUG_JUMP_TO_CURSOR, [](NrDebugCommands& g) { g.OnJumpToCursor(); },
     [](const Inputs& in) {
         return in.p.familyDebugger && in.p.projectOpen && !in.running && !in.otp && !in.otpOnly;
     }},
    {res::ID_DEBUG_RESET, [](NrDebugCommands& g) { g.OnReset(); },
     [](const Inputs& in) {
         return in.p.projectOpen && in.p.familyDebugger && !in.otp && in.application && !in.running;
     }},
    {res::ID_DEBUG_UPDATE_VALUES, [](NrDebugCommands& g) { g.OnUpdateValues(); },
     [](const Inputs& in) {
         return in.sessionOpen && !in.otp && in.halted && (in.watch || in.otpOnly || in.p.icspOnly);
     }},
    {res::ID_DEBUG_STOP_DEBUGGING, [](NrDebugCommands& g) { g.OnStopDebugging(); }, StopDebuggingRule},
    {res::ID_DEBUG_STOP_DEBUGGING_BAR, [](NrDebugCommands& g) { g.OnStopDebugging(); }, StopDebuggingRule},
    {res::ID_DEBUG_QUICK_WATCH, kRunsNothing, Never},
    {res::ID_DEBUG_QUICK_WATCH_BAR, kRunsNothing, Never},
    {res::ID_VIEW_CALL_STACK_WINDOW, kRunsNothing, Never},
    {res::ID_VIEW_VARIABLES_WINDOW, kRunsNothing, Never},
    {res::ID_VIEW_DISASSEMBLY_WINDOW, kRunsNothing, Never},
    {res::ID_VIEW_DATA_BANK1, nullptr, SessionOpen, Shows::WindowOpen},
    {res::ID_VIEW_DATA_BANK0, nullptr, SessionOpen, Shows::WindowOpen},
    {res::ID_VIEW_EXTERNAL_IO, nullptr, SessionOpen, Shows::WindowOpen},
    {res::ID_VIEW_CHAR_GENERATOR, nullptr, SessionOpen, Shows::WindowOpen},
    {res::ID_VIEW_REGISTERS, nullptr, SessionOpen, Shows::WindowOpen},
    {res::ID_VIEW_CODE_MEMORY, nullptr,
     [](const Inputs& in) { return in.sessionOpen || (in.menusConnected && (in.p.icspOnly || in.otpOnly)); },
     Shows::WindowOpen},
    {res::ID_VIEW_WATCH, nullptr, [](const Inputs& in) { return in.sessionOpen && !in.p.icspOnly && !in.otpOnly; },
     Shows::WindowOpen},
    {res::ID_REMOVE_ALL_BREAKPOINTS, [](NrDebugCommands& g) { g.OnRemoveAllBreakpoints(); },
     [](const Inputs& in) {
         return !in.p.icspOnly && in.p.familyDebugger && in.p.projectOpen && !in.running && !in.otp && !in.otpOnly;
     }},
    {res::ID_TOGGLE_BREAKPOINT, [](NrDebugCommands& g) { g.OnToggleBreakpoint(); },
     [](const Inputs& in) {
         return !in.p.icspOnly && in.documentPath && in.p.familyDebugger && in.p.projectOpen && !in.running &&
                !in.otp && !in.otpOnly;
     }},
    {res::ID_SET_BREAKPOINT_EDITOR, [](NrDebugCommands& g) { g.OnToggleBreakpoint(); },
     [](const Inputs& in) { return in.documentPath && in.p.projectOpen && in.stoppedOrIdle && !in.otp; }},
    {res::ID_EDIT_BREAKPOINTS, [](NrDebugCommands& g) { g.OnBreakpoints(); },
     [](const Inputs& in) { return in.p.projectOpen && in.application; }},
    {res::ID_DEBUG_DOWNLOAD_CODE, [](NrDebugCommands& g) { g.OnDownloadCode(); },
     [](const Inputs& in) {
         return in.p.familyDebugger && in.p.projectOpen && in.stoppedOrIdle && !in.otp && in.application;
     }},
    {res::ID_DEBUG_DOWNLOAD, [](NrDebugCommands& g) { g.OnDownload(); },
     [](const Inputs& in) {
         return in.p.familyDebugger && in.p.projectOpen && in.stoppedOrIdle && !in.otp && !in.library &&
                in.type >= 0;
     }},
    {res::ID_DEBUG_RESET_GO, [](NrDebugCommands& g) { g.OnResetGo(); },
     [](const Inputs& in) {
         return !in.p.icspOnly && in.p.familyDebugger && in.p.projectOpen && in.stoppedOrIdle && !in.otp &&
                in.application;
     }},
    // The next statement is where a stopped program stands: none while it runs.
    {res::ID_DEBUG_SHOW_NEXT_STATEMENT, [](NrDebugCommands& g) { g.OnShowNextStatement(); },
     [](const Inputs& in) { return in.debugMode && !in.running && !in.p.icspOnly && !in.otpOnly; }},
    {res::ID_SHOW_RAW_COMMAND, [](NrDebugCommands& g) { g.OnShowRawCommandPane(); }, Always},
    {res::ID_SHOW_TOOL_PANE, [](NrDebugCommands& g) { g.OnShowToolPane(); }, Always},
    {res::ID_TOGGLE_COMM_LOG, [](NrDebugCommands& g) { g.OnToggleCommLog(); }, Always},
};

namespace {

const CommandRow* FindRow(unsigned id) {
    const auto& rows = CommandRows::kRows;
    const auto row = std::find_if(std::begin(rows), std::end(rows), [id](const CommandRow& r) { return r.id == id; });
    return row == std::end(rows) ? nullptr : row;
}

}  // namespace

bool NrDebugCommands::Run(unsigned id) {
    const CommandRow* row = FindRow(id);
    if (!row || !row->run) return false;
    // While a command waits for the target the user's input is taken: a key or click that
    // reaches a command its rule disables (a state asked before the command began) starts
    // nothing on top of it.
    if ((session_.IsCommandUnderWay() || session_.IsLinkWaiting()) && !row->enabled(TakeRuleInputs())) return true;
    row->run(*this);
    return true;
}

NrDebugCommands::RuleInputs NrDebugCommands::TakeRuleInputs() const {
    const DebugProjectState& p = projectState_;
    RuleInputs in{p};
    in.otp = otpRunning_;
    in.watch = session_.HasWatchThread();
    // A command under way (a step waiting for the target) counts as a run: between its runs the
    // target stands, but only Stop Running and Stop Debugging may start then.
    in.halted = session_.IsHaltedAndIdle();
    // So does an exchange that waits for the target while the window is pumped.
    in.running = (in.watch && !in.halted) || session_.IsCommandUnderWay() || session_.IsLinkWaiting();
    in.debugMode = session_.IsDebugMode();
    in.sessionOpen = session_.IsSessionOpen();
    in.connected = session_.IsConnected();
    in.menusConnected = menusConnected_;
    in.type = project_ && p.projectOpen ? project_->GetProjectType() : -1;
    in.application = in.type == kProjectApp;
    in.otpOnly = in.type == kProjectOtpOnly;
    in.library = in.type == kProjectLib;
    in.blocked = p.icspOnly || !p.projectOpen || !p.familyDebugger || in.otp;
    in.stoppedOrIdle = !in.watch || in.halted;
    const std::optional<std::string> path = faces_.editor->ActiveDocumentPath();
    in.documentPath = path && !path->empty();
    return in;
}

bool NrDebugCommands::Query(unsigned id, CommandState& state) {
    const CommandRow* row = FindRow(id);
    if (!row) return false;
    const RuleInputs in = TakeRuleInputs();
    state = {};
    state.enabled = row->enabled(in);
    switch (row->shows) {
        case Shows::Plain: break;
        case Shows::WindowOpen: state.checked = faces_.windows->IsDebugWindowVisible(id); break;
        case Shows::Connected: state.checked = in.connected; break;
        case Shows::OfflineProject: state.checked = in.p.projectOpen && !in.connected; break;
        case Shows::ConnectionToggle: state.text = in.connected ? kDisconnectText : kConnectText; break;
    }
    return true;
}

}  // namespace nwb
