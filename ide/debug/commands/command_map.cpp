// The group's commands by id: what each runs and its update rule.
#include "ide/debug/commands/debug_commands.h"
#include "ide/project/project.h"

namespace nwb {

bool NrDebugCommands::Execute(unsigned id) {
    switch (id) {
        case dbgid::kConnect: OnConnect(); return true;
        case dbgid::kDisconnect: OnDisconnect(); return true;
        case dbgid::kToggleConnection: OnToggleConnection(); return true;
        case dbgid::kGoF5: OnDebugGo(); return true;
        case dbgid::kGo: OnGo(); return true;
        case dbgid::kStopRunning: OnStopRunning(); return true;
        case dbgid::kStepInto: OnStepInto(); return true;
        case dbgid::kStepOver: OnStepOver(); return true;
        case dbgid::kStepOut: OnStepOut(); return true;
        case dbgid::kRunToCursor: OnRunToCursor(); return true;
        case dbgid::kJumpToCursor: OnJumpToCursor(); return true;
        case dbgid::kReset: OnReset(); return true;
        case dbgid::kUpdateValues: OnUpdateValues(); return true;
        case dbgid::kStopDebugging:
        case dbgid::kStopDebuggingToo: OnStopDebugging(); return true;
        case dbgid::kUnusedA:
        case dbgid::kUnusedB: return true;
        case dbgid::kRemoveAllBreakpoints: OnRemoveAllBreakpoints(); return true;
        case dbgid::kSetBreakpoint:
        case dbgid::kSetBreakPointEditor: OnToggleBreakpoint(); return true;
        case dbgid::kBreakpoints: OnBreakpoints(); return true;
        case dbgid::kDownloadCode: OnDownloadCode(); return true;
        case dbgid::kDownload: OnDownload(); return true;
        case dbgid::kResetGo: OnResetGo(); return true;
        case dbgid::kShowNextStatement: OnShowNextStatement(); return true;
        case dbgid::kShowRawCommandPane: OnShowRawCommandPane(); return true;
        case dbgid::kShowToolPane: OnShowToolPane(); return true;
        case dbgid::kToggleCommLog: OnToggleCommLog(); return true;
        default: return false;
    }
}

bool NrDebugCommands::QueryState(unsigned id, DebugCommandState& state) {
    const DebugProjectState& p = projectState_;
    const bool otp = otpRunning_;
    const bool watch = HasWatchThread();
    const bool halted = halted_;
    const bool running = watch && !halted;
    const int type = project_ && p.projectOpen ? project_->GetProjectType() : -1;
    const bool application = type == kProjectApp;
    const bool otpOnly = type == kProjectOtpOnly;
    const bool library = type == kProjectLib;
    const bool blocked = p.icspOnly || !p.projectOpen || !p.familyDebugger || otp;
    const bool stoppedOrIdle = !watch || halted;
    const bool documentPath = [&] {
        const std::optional<std::string> path = views_.ActiveDocumentPath();
        return path && !path->empty();
    }();
    state = {};
    switch (id) {
        case dbgid::kGoF5: state.enabled = !blocked && application && !(debugMode_ && (!watch || !halted)); break;
        case dbgid::kRunToCursor:
        case dbgid::kStepInto:
        case dbgid::kStepOut:
        case dbgid::kStepOver: state.enabled = !blocked && application && !running; break;
        case dbgid::kReset:
            state.enabled = p.projectOpen && p.familyDebugger && !otp && application && !running;
            break;
        case dbgid::kStopRunning:
            state.enabled = !p.icspOnly && p.projectOpen && watch && !halted && !otp && application;
            break;
        case dbgid::kGo: state.enabled = halted && !otp && !otpOnly; break;
        case dbgid::kStopDebugging:
        case dbgid::kStopDebuggingToo: state.enabled = debugMode_ && !otp && !p.icspOnly && !otpOnly; break;
        case dbgid::kJumpToCursor:
            state.enabled = p.familyDebugger && p.projectOpen && !running && !otp && !otpOnly;
            break;
        case dbgid::kUpdateValues:
            state.enabled = sessionOpen_ && !otp && halted && (watch || otpOnly || p.icspOnly);
            break;
        case dbgid::kUnusedA:
        case dbgid::kUnusedB:
        case dbgid::kNeverA:
        case dbgid::kNeverB:
        case dbgid::kNeverC: break;
        case dbgid::kViewDataBank1:
        case dbgid::kViewDataBank0:
        case dbgid::kViewExternalIo:
        case dbgid::kViewCharGenerator:
        case dbgid::kViewRegisters:
            state.enabled = sessionOpen_;
            state.checked = views_.IsDebugWindowVisible(id);
            break;
        case dbgid::kViewCodeMemory:
            state.enabled = sessionOpen_ || (menusConnected_ && (p.icspOnly || otpOnly));
            state.checked = views_.IsDebugWindowVisible(id);
            break;
        case dbgid::kViewWatch:
            state.enabled = sessionOpen_ && !p.icspOnly && !otpOnly;
            state.checked = views_.IsDebugWindowVisible(id);
            break;
        case dbgid::kConnect:
            state.enabled = p.projectOpen && !connected_ && p.familyDebugger;
            state.checked = connected_;
            break;
        case dbgid::kDisconnect:
            state.enabled = connected_;
            state.checked = p.projectOpen && !connected_;
            break;
        case dbgid::kToggleConnection:
            state.enabled = p.projectOpen && p.familyDebugger && !library;
            state.text = connected_ ? kDisconnectText : kConnectText;
            break;
        case dbgid::kRemoveAllBreakpoints:
            state.enabled = !p.icspOnly && p.familyDebugger && p.projectOpen && !running && !otp && !otpOnly;
            break;
        case dbgid::kSetBreakpoint:
            state.enabled =
                !p.icspOnly && documentPath && p.familyDebugger && p.projectOpen && !running && !otp && !otpOnly;
            break;
        case dbgid::kSetBreakPointEditor: state.enabled = documentPath && p.projectOpen && stoppedOrIdle && !otp; break;
        case dbgid::kBreakpoints: state.enabled = p.projectOpen && application; break;
        case dbgid::kDownloadCode:
            state.enabled = p.familyDebugger && p.projectOpen && stoppedOrIdle && !otp && application;
            break;
        case dbgid::kDownload:
            state.enabled = p.familyDebugger && p.projectOpen && stoppedOrIdle && !otp && !library && type >= 0;
            break;
        case dbgid::kResetGo:
            state.enabled = !p.icspOnly && p.familyDebugger && p.projectOpen && stoppedOrIdle && !otp && application;
            break;
        case dbgid::kShowNextStatement: state.enabled = debugMode_ && !p.icspOnly && !otpOnly; break;
        case dbgid::kShowRawCommandPane:
        case dbgid::kShowToolPane:
        case dbgid::kToggleCommLog: state.enabled = true; break;
        default: return false;
    }
    return true;
}

}  // namespace nwb
