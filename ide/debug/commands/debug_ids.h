// Command ids of the debug command group and the state a command's update
// rule answers.
#pragma once
#include <string>

namespace nwb {

struct DebugCommandState {
    bool enabled = false;
    bool checked = false;
    std::string text;  // empty: the menu text stays as it is
};

namespace dbgid {
// Connection.
inline constexpr unsigned kConnect = 32909;
inline constexpr unsigned kDisconnect = 32911;
inline constexpr unsigned kToggleConnection = 32913;
// Run control.
inline constexpr unsigned kGoF5 = 32840;
inline constexpr unsigned kStopRunning = 32841;
inline constexpr unsigned kStepInto = 32842;
inline constexpr unsigned kStepOver = 32855;
inline constexpr unsigned kStepOut = 32856;
inline constexpr unsigned kRunToCursor = 32857;
inline constexpr unsigned kUnusedA = 32858;
inline constexpr unsigned kStopDebugging = 32863;
inline constexpr unsigned kReset = 32864;
inline constexpr unsigned kGo = 32865;
inline constexpr unsigned kJumpToCursor = 32866;
inline constexpr unsigned kUnusedB = 32867;
inline constexpr unsigned kStopDebuggingToo = 32868;
inline constexpr unsigned kUpdateValues = 32933;
inline constexpr unsigned kNeverA = 32810;
inline constexpr unsigned kNeverB = 32813;
inline constexpr unsigned kNeverC = 32815;
// Debug windows of the View menu.
inline constexpr unsigned kViewWatch = 32809;
inline constexpr unsigned kViewCodeMemory = 32811;
inline constexpr unsigned kViewDataBank1 = 32812;
inline constexpr unsigned kViewRegisters = 32814;
inline constexpr unsigned kViewDataBank0 = 32862;
inline constexpr unsigned kViewCharGenerator = 32975;
inline constexpr unsigned kViewExternalIo = 32990;
// Breakpoints.
inline constexpr unsigned kRemoveAllBreakpoints = 32752;
inline constexpr unsigned kSetBreakpoint = 32859;
inline constexpr unsigned kSetBreakPointEditor = 31917;
inline constexpr unsigned kBreakpoints = 32808;
// Further commands.
inline constexpr unsigned kDownloadCode = 32961;
inline constexpr unsigned kDownload = 32962;
inline constexpr unsigned kResetGo = 32976;
inline constexpr unsigned kShowNextStatement = 33050;
inline constexpr unsigned kShowRawCommandPane = 32993;
inline constexpr unsigned kShowToolPane = 33024;
inline constexpr unsigned kToggleCommLog = 32999;
}  // namespace dbgid

// The Connect/Disconnect toggle's texts.
inline constexpr const char* kConnectText = "!Co&nnect";
inline constexpr const char* kDisconnectText = "!Disco&nnect";

}  // namespace nwb

namespace nwb {
// The beep of the run commands' failures (a question's sound).
inline constexpr unsigned kBeepQuestion = 0x20;
}  // namespace nwb
