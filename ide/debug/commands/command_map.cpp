// The group's commands by id: what each runs and its update rule.
#include "ide/debug/commands/debug_commands.h"
#include "ide/project/project.h"

namespace nwb {

bool NrDebugCommands::Run(unsigned id) {
    switch (id) {
        case res::ID_CONNECT: OnConnect(); return true;
        case res::ID_DISCONNECT: OnDisconnect(); return true;
        case res::ID_TOGGLE_CONNECTION: OnToggleConnection(); return true;
        case res::ID_DEBUG_GO_F5: OnDebugGo(); return true;
        case res::ID_DEBUG_GO: OnGo(); return true;
        case res::ID_DEBUG_STOP_RUNNING: OnStopRunning(); return true;
        case res::ID_DEBUG_STEP_INTO: OnStepInto(); return true;
        case res::ID_DEBUG_STEP_OVER: OnStepOver(); return true;
        case res::ID_DEBUG_STEP_OUT: OnStepOut(); return true;
        case res::ID_DEBUG_RUN_TO_CURSOR: OnRunToCursor(); return true;
        case res::ID_DEBUG_JUMP_TO_CURSOR: OnJumpToCursor(); return true;
        case res::ID_DEBUG_RESET: OnReset(); return true;
        case res::ID_DEBUG_UPDATE_VALUES: OnUpdateValues(); return true;
        case res::ID_DEBUG_STOP_DEBUGGING:
        case res::ID_DEBUG_STOP_DEBUGGING_BAR: OnStopDebugging(); return true;
        // Never enabled: nothing to run.
        case res::ID_DEBUG_QUICK_WATCH:
        case res::ID_DEBUG_QUICK_WATCH_BAR:
        case res::ID_VIEW_CALL_STACK_WINDOW:
        case res::ID_VIEW_VARIABLES_WINDOW:
        case res::ID_VIEW_DISASSEMBLY_WINDOW: return true;
        case res::ID_REMOVE_ALL_BREAKPOINTS: OnRemoveAllBreakpoints(); return true;
        case res::ID_TOGGLE_BREAKPOINT:
        case res::ID_SET_BREAKPOINT_EDITOR: OnToggleBreakpoint(); return true;
        case res::ID_EDIT_BREAKPOINTS: OnBreakpoints(); return true;
        case res::ID_DEBUG_DOWNLOAD_CODE: OnDownloadCode(); return true;
        case res::ID_DEBUG_DOWNLOAD: OnDownload(); return true;
        case res::ID_DEBUG_RESET_GO: OnResetGo(); return true;
        case res::ID_DEBUG_SHOW_NEXT_STATEMENT: OnShowNextStatement(); return true;
        case res::ID_SHOW_RAW_COMMAND: OnShowRawCommandPane(); return true;
        case res::ID_SHOW_TOOL_PANE: OnShowToolPane(); return true;
        case res::ID_TOGGLE_COMM_LOG: OnToggleCommLog(); return true;
        default: return false;
    }
}

bool NrDebugCommands::Query(unsigned id, CommandState& state) {
    const DebugProjectState& p = projectState_;
    const bool otp = otpRunning_;
    const bool watch = HasWatchThread();
    const bool halted = session_.IsHalted();
    const bool running = watch && !halted;
    const int type = project_ && p.projectOpen ? project_->GetProjectType() : -1;
    const bool application = type == kProjectApp;
    const bool otpOnly = type == kProjectOtpOnly;
    const bool library = type == kProjectLib;
    const bool blocked = p.icspOnly || !p.projectOpen || !p.familyDebugger || otp;
    const bool stoppedOrIdle = !watch || halted;
    const bool documentPath = [&] {
        const std::optional<std::string> path = faces_.editor->ActiveDocumentPath();
        return path && !path->empty();
    }();
    state = {};
    switch (id) {
        case res::ID_DEBUG_GO_F5:
            state.enabled = !blocked && application && !(session_.IsDebugMode() && (!watch || !halted));
            break;
        case res::ID_DEBUG_RUN_TO_CURSOR:
        case res::ID_DEBUG_STEP_INTO:
        case res::ID_DEBUG_STEP_OUT:
        case res::ID_DEBUG_STEP_OVER: state.enabled = !blocked && application && !running; break;
        case res::ID_DEBUG_RESET:
            state.enabled = p.projectOpen && p.familyDebugger && !otp && application && !running;
            break;
        case res::ID_DEBUG_STOP_RUNNING:
            state.enabled = !p.icspOnly && p.projectOpen && watch && !halted && !otp && application;
            break;
        case res::ID_DEBUG_GO: state.enabled = halted && !otp && !otpOnly; break;
        case res::ID_DEBUG_STOP_DEBUGGING:
        case res::ID_DEBUG_STOP_DEBUGGING_BAR: state.enabled = session_.IsDebugMode() && !otp && !p.icspOnly && !otpOnly; break;
        case res::ID_DEBUG_JUMP_TO_CURSOR:
            state.enabled = p.familyDebugger && p.projectOpen && !running && !otp && !otpOnly;
            break;
        case res::ID_DEBUG_UPDATE_VALUES:
            state.enabled = session_.IsSessionOpen() && !otp && halted && (watch || otpOnly || p.icspOnly);
            break;
        case res::ID_DEBUG_QUICK_WATCH:
        case res::ID_DEBUG_QUICK_WATCH_BAR:
        case res::ID_VIEW_CALL_STACK_WINDOW:
        case res::ID_VIEW_VARIABLES_WINDOW:
        case res::ID_VIEW_DISASSEMBLY_WINDOW: break;
        case res::ID_VIEW_DATA_BANK1:
        case res::ID_VIEW_DATA_BANK0:
        case res::ID_VIEW_EXTERNAL_IO:
        case res::ID_VIEW_CHAR_GENERATOR:
        case res::ID_VIEW_REGISTERS:
            state.enabled = session_.IsSessionOpen();
            state.checked = faces_.windows->IsDebugWindowVisible(id);
            break;
        case res::ID_VIEW_CODE_MEMORY:
            state.enabled = session_.IsSessionOpen() || (menusConnected_ && (p.icspOnly || otpOnly));
            state.checked = faces_.windows->IsDebugWindowVisible(id);
            break;
        case res::ID_VIEW_WATCH:
            state.enabled = session_.IsSessionOpen() && !p.icspOnly && !otpOnly;
            state.checked = faces_.windows->IsDebugWindowVisible(id);
            break;
        case res::ID_CONNECT:
            state.enabled = p.projectOpen && !session_.IsConnected() && p.familyDebugger;
            state.checked = session_.IsConnected();
            break;
        case res::ID_DISCONNECT:
            state.enabled = session_.IsConnected();
            state.checked = p.projectOpen && !session_.IsConnected();
            break;
        case res::ID_TOGGLE_CONNECTION:
            state.enabled = p.projectOpen && p.familyDebugger && !library;
            state.text = session_.IsConnected() ? kDisconnectText : kConnectText;
            break;
        case res::ID_REMOVE_ALL_BREAKPOINTS:
            state.enabled = !p.icspOnly && p.familyDebugger && p.projectOpen && !running && !otp && !otpOnly;
            break;
        case res::ID_TOGGLE_BREAKPOINT:
            state.enabled =
                !p.icspOnly && documentPath && p.familyDebugger && p.projectOpen && !running && !otp && !otpOnly;
            break;
        case res::ID_SET_BREAKPOINT_EDITOR:
            state.enabled = documentPath && p.projectOpen && stoppedOrIdle && !otp;
            break;
        case res::ID_EDIT_BREAKPOINTS: state.enabled = p.projectOpen && application; break;
        case res::ID_DEBUG_DOWNLOAD_CODE:
            state.enabled = p.familyDebugger && p.projectOpen && stoppedOrIdle && !otp && application;
            break;
        case res::ID_DEBUG_DOWNLOAD:
            state.enabled = p.familyDebugger && p.projectOpen && stoppedOrIdle && !otp && !library && type >= 0;
            break;
        case res::ID_DEBUG_RESET_GO:
            state.enabled = !p.icspOnly && p.familyDebugger && p.projectOpen && stoppedOrIdle && !otp && application;
            break;
        case res::ID_DEBUG_SHOW_NEXT_STATEMENT: state.enabled = session_.IsDebugMode() && !p.icspOnly && !otpOnly; break;
        case res::ID_SHOW_RAW_COMMAND:
        case res::ID_SHOW_TOOL_PANE:
        case res::ID_TOGGLE_COMM_LOG: state.enabled = true; break;
        default: return false;
    }
    return true;
}

}  // namespace nwb
