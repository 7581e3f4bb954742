// The further debug commands: the Debug pane, the raw command, the hex-output
// test, the breakpoints dialog, Download Code, Download, Reset+Go, Show Next
// Statement, the image download of an OTP-only project, the hidden panes and
// the communication log.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/link_lost.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/project/build_service.h"
#include "ide/project/error.h"
#include "ide/project/project.h"
#include "ide/project/text_lines.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"

namespace nwb {
namespace code = targetconn::code;

namespace {

constexpr int kResetGoWaitMs = 1000;
constexpr const char* kCommLogFile = "cmdfile.txt";
// Written in lower case because IsHexOutput lowers the project's extension before it compares.
constexpr const char* kHexExtensions[] = {".hex", ".ihx", ".pgm"};

}  // namespace

void NrDebugCommands::ClearDebugOutput() {
    faces_.panes->ClearDebug();
    if (rawCommandPane_) faces_.panes->ResetRawCommand();
}

// One record carries both directions: it goes out with the caller's bytes, and after the send its
// data and count are read back as the answer. A missing connection and a failed send throw the
// same error.
int NrDebugCommands::SendRawCommand(const uint8_t* data, int length, uint8_t* answer, int answerSize) {
    targetconn::RawCommand raw;
    raw.data = data;
    raw.count = length;
    if (!GetComm() || !GetComm()->SendCommand(code::kRawCommand, &raw, static_cast<int>(sizeof raw), kDefaultTimeoutMs))
        throw NrErrorHandling(res::IDS_ERR_SEND_COMMAND);
    // The count is held to the caller's buffer: 20 bytes for an answerSize of 16 copy 16, and a
    // negative count copies nothing and returns 0. answerSize must not be negative.
    const int n = std::clamp(raw.count, 0, answerSize);
    if (n > 0) std::memcpy(answer, raw.data, static_cast<size_t>(n));
    return n;
}

bool NrDebugCommands::IsHexOutput() const {
    if (!project_) return false;
    const std::string extension = LowerCase(project_->GetLoadFileExtension());
    return std::any_of(std::begin(kHexExtensions), std::end(kHexExtensions),
                       [&](const char* e) { return extension == e; });
}

void NrDebugCommands::OnBreakpoints() {
    try {
        SyncBreakpoints(0);
        std::string goFile;
        int goLine = 0;
        if (faces_.dialogs->RunBreakpointsDialog(*this, chip_.PandexRomSize, goFile, goLine) && !goFile.empty() &&
            faces_.editor->OpenSourceFile(goFile))
            faces_.editor->GoToLine(goLine - 1);
        SyncBreakpoints(0);
    } catch (const NrErrorHandling& e) {
        ShowCommandError(ui_, e);
    }
}

void NrDebugCommands::OnDownloadCode() {
    try {
        // The breakpoints are cleared and set again before the program is transferred, and the
        // start address is set only after the transfer and before the reset.
        ClearTargetBreakpoints();
        SyncBreakpoints(1);
        Transfers().DownloadProgram();
        session_.TakeTemporaryBreakpoint();
        Transfers().SetStartAddress();
        ResetTarget();
        faces_.windows->RefreshDebugWindows();
        if (!projectState_.icspOnly && !IsOtpOnly()) OnShowPcLine(0, ReadPC());
    } catch (const NrErrorHandling& e) {
        ShowCommandError(ui_, e);
    }
}

// An OTP-only project skips the build and transfers its image, or just connects when there is no
// connection. Other projects build first: a negative result ends the command silently, and build
// errors hide the debug windows.
void NrDebugCommands::OnDownload() {
    if (build_ && !build_->HasLinker()) {
        ui_.MessageBox(res::LoadString(res::IDS_NO_LINKER_SUPPORT), MsgIcon::None, MsgButtons::Ok);
        return;
    }
    if (build_ && !build_->HasAssembler()) {
        ui_.MessageBox(res::LoadString(res::IDS_NO_ASSEMBLER_SUPPORT), MsgIcon::None, MsgButtons::Ok);
        return;
    }
    // Taken before the build, and handed with the build's result to MayStartSession, which can
    // refuse a new session.
    const CommandOrigin origin = OriginOfCommand();
    WaitCursor busy(ui_);
    try {
        if (IsOtpOnly()) {
            if (session_.IsConnected())
                DownloadProjectImage();
            else
                OnConnect();
        } else {
            const int r = BuildIfOutOfDate();
            if (r >= 0) {
                if (BuildHadErrors()) {
                    HideDebugWindows();
                } else if (projectState_.icspOnly) {
                    if (session_.IsConnected()) {
                        Transfers().DownloadProgram();
                        ShowDebugWindows();
                    } else if (MayStartSession(origin, r) && OnConnect()) {
                        ShowDebugWindows();
                    }
                } else {
                    bool go = true;
                    // A result of 1 starts the session anew even when one is open. With a result
                    // of 0 and an open session the target is only reset, with no new transfer from
                    // here.
                    if (r == 1 || !session_.IsSessionOpen()) {
                        if (!MayStartSession(origin, r) || !StartDebugSession()) {
                            go = false;
                        } else {
                            // The session's start planted every breakpoint.
                            if (r == 1 && build_) build_->ClearSourceMarkers();
                            SyncBreakpoints(0);
                            session_.RunBegan();
                        }
                    } else {
                        if (build_) build_->ClearSourceMarkers();
                        ResetTarget();
                    }
                    if (go) {
                        EnterDebugMode();
                        session_.TargetStopped();
                        faces_.windows->ClearDebugWindowValues();
                        faces_.windows->SetDebugWindowsOffline(false);
                        OnShowPcLine(0, ReadPC());
                        faces_.windows->RefreshDebugWindows();
                    }
                }
            }
        }
    } catch (const NrErrorHandling& e) {
        ShowCommandError(ui_, e);
    }
}

// resetGo_ chooses between a single reset-and-go command sent to the target and a reset followed
// by a separate Go from this side.
void NrDebugCommands::OnResetGo() {
    try {
        if (resetGo_)
            ResetGoInTarget();
        else
            ResetAndGo();
    } catch (const NrErrorHandling& e) {
        ShowCommandError(ui_, e);
    }
}

// Returns true once the command is sent, and false when the build gives a negative result or has
// errors, or when a needed session is refused or does not start.
bool NrDebugCommands::ResetGoInTarget() {
    const CommandOrigin origin = OriginOfCommand();
    const int r = BuildIfOutOfDate();
    if (r < 0) return false;
    if (BuildHadErrors()) {
        HideDebugWindows();
        return false;
    }
    if (!session_.IsConnected() && MayStartSession(origin, r)) OnConnect();
    // After a new build the target of an open session is stopped before its breakpoints are
    // replaced below.
    if (r == 1 && session_.IsSessionOpen()) SendCommand(code::kStop, kDefaultTimeoutMs);
    // Without a watch thread a session has to be started; past the next line, started therefore
    // means that this call started one. With a thread present and r at 1, built is true and
    // started false, so the breakpoints are cleared and set anew; with r at 0 both are false and a
    // plain sync is enough.
    const bool started = !session_.HasWatchThread();
    if (started && (!MayStartSession(origin, r) || !StartDebugSession())) return false;
    const bool built = started || r == 1;
    if (built && build_) build_->ClearSourceMarkers();
    // A session just started holds every breakpoint already (StartDebugSession).
    if (built && !started) {
        ClearTargetBreakpoints();
        SyncBreakpoints(1);
    } else {
        SyncBreakpoints(0);
    }
    faces_.windows->SetDebugWindowsOffline(true);
    session_.RunBegan();
    faces_.windows->ClearDebugWindowValues();
    // Drained before the command goes out, so that a stop reported by the new run is not thrown
    // away with the old ones.
    session_.DrainStops();
    SendCommand(code::kResetAndGo, kDefaultTimeoutMs);
    OutputDebug(res::LoadString(res::IDS_RESET_GO_RUNNING));
    lastStopText_.clear();
    if (built) EnterDebugMode();
    return true;
}

bool NrDebugCommands::ResetAndGo() {
    const std::shared_ptr<platform::NamedEvent> inBreak = platform::NamedEvent::Open(kDebugInBreakEvent);
    // Reset before OnReset, so that a break signalled during the reset still counts when the wait
    // below begins.
    inBreak->Reset();
    // One command: a link lost under its reset ends it before its Go could start a session.
    const unsigned linksLost = session_.LinksLost();
    // Cleared here so that the check after OnReset sees only a failure from this reset.
    startLoadFailed_ = false;
    OnReset();
    // A program the reset's session could not download is not downloaded again by the Go.
    if (session_.LinksLost() != linksLost || startLoadFailed_) return false;
    // Waits at most kResetGoWaitMs; the outcome is not looked at, so Go follows a timeout too. The
    // link count is compared once more because the link can also drop during this wait: 2 before
    // and 3 now means no Go.
    breakWait_(*inBreak, kResetGoWaitMs);
    if (session_.LinksLost() != linksLost) return false;
    OnGo();
    return true;
}

void NrDebugCommands::OnShowNextStatement() { OnShowPcLine(0, ReadPC()); }

// Errors are shown here and go no further, so OnDownload does not report them a second time.
void NrDebugCommands::DownloadProjectImage() {
    try {
        Transfers().DownloadProjectImage();
    } catch (const NrErrorHandling& e) {
        ShowCommandError(ui_, e);
    }
}

// The pane is shown on the first call only. The flag also makes ClearDebugOutput reset the raw
// command pane from then on.
void NrDebugCommands::OnShowRawCommandPane() {
    if (rawCommandPane_) return;
    rawCommandPane_ = true;
    faces_.panes->ShowRawCommandPane();
}

void NrDebugCommands::OnShowToolPane() { faces_.panes->ShowToolPane(); }

// Without a connection the toggle does nothing and commLog_ keeps its value, so the next call with
// one still takes the same branch.
void NrDebugCommands::OnToggleCommLog() {
    if (!GetComm()) return;
    if (!commLog_) {
        commLog_ = true;
        GetComm()->StartLog(kCommLogFile);
    } else {
        commLog_ = false;
        GetComm()->StopLog();
    }
}

}  // namespace nwb
