#include "ide/shell/nested_loops.h"

#include <array>

#include "ide/res/commands.h"

namespace nwb {
namespace {

struct RoleRow {
    unsigned first, last;
    WaitRole role;
};

// Every command not listed is refused while a command waits for the target.
constexpr std::array kRoles{
    RoleRow{res::ID_DEBUG_STOP_RUNNING, res::ID_DEBUG_STOP_RUNNING, WaitRole::kBreaksWait},
    RoleRow{res::ID_DEBUG_STOP_DEBUGGING, res::ID_DEBUG_STOP_DEBUGGING, WaitRole::kBreaksWait},
    RoleRow{res::ID_TOGGLE_CONNECTION, res::ID_TOGGLE_CONNECTION, WaitRole::kBreaksWait},
    RoleRow{res::ID_FILE_CLOSE_PROJECT, res::ID_FILE_CLOSE_PROJECT, WaitRole::kClosesAfter},
    RoleRow{res::ID_FILE_EXIT, res::ID_FILE_EXIT, WaitRole::kClosesAfter},
    RoleRow{res::ID_RECENT_PROJECT_FIRST, res::ID_RECENT_PROJECT_LAST, WaitRole::kClosesAfter},
    RoleRow{res::ID_APP_ABOUT, res::ID_APP_ABOUT, WaitRole::kShowsOnly},
};

LoopAnswer AnswerOfRole(WaitRole role, NestedLoops loops) {
    // Under a dialog's or box's loop nothing of the main window runs: what the dialog belongs to
    // (a view, a project) stays until it has returned.
    if (loops.modal) return LoopAnswer::kRefuse;
    if (loops.targetWait) {
        switch (role) {
            case WaitRole::kBreaksWait:
            case WaitRole::kShowsOnly: return LoopAnswer::kRun;
            case WaitRole::kClosesAfter: return LoopAnswer::kEndWaitsThenDefer;
            case WaitRole::kOther: break;
        }
        return LoopAnswer::kRefuse;
    }
    // A popup menu's loop may belong to a window the close would destroy: the close waits for it.
    if (loops.menu && role == WaitRole::kClosesAfter) return LoopAnswer::kDefer;
    return LoopAnswer::kRun;
}

}  // namespace

WaitRole WaitRoleOf(unsigned id) {
    for (const RoleRow& row : kRoles)
        if (id >= row.first && id <= row.last) return row.role;
    return WaitRole::kOther;
}

LoopAnswer AnswerInLoops(unsigned id, NestedLoops loops) { return AnswerOfRole(WaitRoleOf(id), loops); }

LoopAnswer AnswerForWindowCommand(NestedLoops loops) { return AnswerOfRole(WaitRole::kOther, loops); }

}  // namespace nwb
