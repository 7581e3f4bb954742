// The one rule for every nested loop of the user-interface thread: a command's wait for the
// target (a step's run, a link exchange pumping the window) and a dialog's or box's own loop.
// While one runs, every command of the main window is refused (shown disabled), but for those
// that end or break the wait, which run at once, and those that close the project or the
// program, which end the waits first and then run once every loop has returned (under a popup
// menu's loop they wait for it too). Nothing is destroyed under a call still on the stack.
#pragma once

namespace nwb {

// Which nested loops the user-interface thread stands in when a command comes.
struct NestedLoops {
    bool modal = false;       // a dialog's or box's own loop runs over the main window
    bool targetWait = false;  // a command waits for the target
    bool menu = false;        // a popup menu's own loop runs (a window's context menu)
};

// What becomes of a command given there.
enum class LoopAnswer {
    kRun,                // now, as outside any loop
    kRefuse,             // not at all: the command is shown disabled, a press does nothing
    kEndWaitsThenDefer,  // the waits ended now (the session's question asked), the command run
                         // once every loop has returned
    kDefer,              // nothing ended now, the command run once every loop has returned
};

// How a command stands to a wait for the target.
enum class WaitRole {
    kOther,        // refused while it waits
    kBreaksWait,   // ends or breaks the wait itself (Stop Running, Stop Debugging, Disconnect)
    kClosesAfter,  // closes the project or the program: after the waits it has ended
    kShowsOnly,    // shows something and changes nothing (About)
};

WaitRole WaitRoleOf(unsigned id);
LoopAnswer AnswerInLoops(unsigned id, NestedLoops loops);
// A debugger window's own command (a context menu's, a key's, a modeless dialog's OK): none of
// them ends or breaks a wait, so each is refused inside any loop, as the main window's are.
LoopAnswer AnswerForWindowCommand(NestedLoops loops);

}  // namespace nwb
