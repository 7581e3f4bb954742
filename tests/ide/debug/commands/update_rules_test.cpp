// The commands' update rules as tables: each row a state of the group and
// the commands enabled in it.
#include "commands_fixture.h"

namespace cmdtest {
namespace {

using Access = nwb::DebugCommandsTestAccess;
namespace id = nwb::res;

struct Row {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Filled by position in the table; flags left out of the braces keep their defaults.
    Access::State state;
    int projectType;
    bool icsp;
    // Must follow the order of kCommands, since the test compares the two lists element by
    // element.
    std::vector<unsigned> enabled;  // of the commands below
};

// Commands missing from a row's list are thereby expected to be disabled: Quick Watch and the
// Variables window are in no row, so every row checks that they are off. A command added here must
// also go, in the same position, into each row that enables it.
const std::vector<unsigned> kCommands = {
    id::ID_DEBUG_GO_F5,        id::ID_DEBUG_GO,           id::ID_DEBUG_STEP_INTO,  id::ID_DEBUG_STEP_OVER,          id::ID_DEBUG_STEP_OUT,
    id::ID_DEBUG_RUN_TO_CURSOR, id::ID_DEBUG_RESET,        id::ID_DEBUG_STOP_RUNNING, id::ID_DEBUG_STOP_DEBUGGING,   id::ID_DEBUG_JUMP_TO_CURSOR,
    id::ID_DEBUG_UPDATE_VALUES, id::ID_REMOVE_ALL_BREAKPOINTS, id::ID_TOGGLE_BREAKPOINT, id::ID_SET_BREAKPOINT_EDITOR, id::ID_EDIT_BREAKPOINTS,
    id::ID_DEBUG_DOWNLOAD_CODE, id::ID_DEBUG_DOWNLOAD,    id::ID_DEBUG_RESET_GO,   id::ID_DEBUG_SHOW_NEXT_STATEMENT, id::ID_CONNECT,
    id::ID_DISCONNECT,  id::ID_DEBUG_QUICK_WATCH,      id::ID_VIEW_VARIABLES_WINDOW,    id::ID_VIEW_WATCH,         id::ID_VIEW_CODE_MEMORY,
    id::ID_VIEW_REGISTERS};

class Rules : public CommandsTest, public testing::WithParamInterface<Row> {
protected:
    // Runs before the base fixture is torn down, so the group never reaches its own destruction
    // with the forced state. It also runs when an ASSERT leaves the test early.
    ~Rules() override { Access::Clear(group_); }
};

TEST_P(Rules, EnabledCommands) {
    const Row& r = GetParam();
    OpenProject();
    project_.SetProjectType(r.projectType);
    group_.ProjectState().icspOnly = r.icsp;
    // The source view is active in every row, so the rows differ only in state, project type and
    // the ICSP setting.
    views_.active = Source();
    // Forces the state straight into the group; no connection is opened for it.
    Access::Set(group_, r.state);
    std::vector<unsigned> enabled;
    for (unsigned c : kCommands) {
        // A fresh state for each command, so one answer cannot carry over into the next.
        nwb::CommandState s;
        // An id the group does not know ends the row here and is named in the message, instead of
        // passing as a disabled command.
        ASSERT_TRUE(group_.Query(c, s)) << c;
        if (s.enabled) enabled.push_back(c);
    }
    EXPECT_EQ(enabled, r.enabled);
}

// Short names that keep the rows of the table readable.
constexpr int kApp = nwb::kProjectApp, kLib = nwb::kProjectLib, kOtp = nwb::kProjectOtpOnly;

// Neighbouring rows isolate single inputs. Running and Halted differ only in the fourth flag,
// HaltedDuringOtp adds the sixth to Halted, and StepUnderWay adds the eighth, which brings the
// list back to that of Running. Disconnected and Library share an empty state and differ by
// project type; the two "Only" rows share their flags and differ by type and ICSP setting.
INSTANTIATE_TEST_SUITE_P(
    Table, Rules,
    testing::Values(
        Row{"Disconnected", {}, kApp, false,
            {id::ID_DEBUG_GO_F5, id::ID_DEBUG_STEP_INTO, id::ID_DEBUG_STEP_OVER, id::ID_DEBUG_STEP_OUT, id::ID_DEBUG_RUN_TO_CURSOR, id::ID_DEBUG_RESET, id::ID_DEBUG_JUMP_TO_CURSOR,
             id::ID_REMOVE_ALL_BREAKPOINTS, id::ID_TOGGLE_BREAKPOINT, id::ID_SET_BREAKPOINT_EDITOR, id::ID_EDIT_BREAKPOINTS,
             id::ID_DEBUG_DOWNLOAD_CODE, id::ID_DEBUG_DOWNLOAD, id::ID_DEBUG_RESET_GO, id::ID_CONNECT}},
        // Nothing that reads or moves the target while it runs (Show Next Statement neither).
        Row{"Running", {true, true, true, false, true, false, true}, kApp, false,
            {id::ID_DEBUG_STOP_RUNNING, id::ID_DEBUG_STOP_DEBUGGING, id::ID_EDIT_BREAKPOINTS, id::ID_DISCONNECT,
             id::ID_VIEW_WATCH, id::ID_VIEW_CODE_MEMORY, id::ID_VIEW_REGISTERS}},
        // A step between its instructions: the target stands, but it is the step's until it ends.
        Row{"StepUnderWay", {true, true, true, true, true, false, true, true}, kApp, false,
            {id::ID_DEBUG_STOP_RUNNING, id::ID_DEBUG_STOP_DEBUGGING, id::ID_EDIT_BREAKPOINTS, id::ID_DISCONNECT,
             id::ID_VIEW_WATCH, id::ID_VIEW_CODE_MEMORY, id::ID_VIEW_REGISTERS}},
        Row{"Halted", {true, true, true, true, true, false, true}, kApp, false,
            {id::ID_DEBUG_GO_F5, id::ID_DEBUG_GO, id::ID_DEBUG_STEP_INTO, id::ID_DEBUG_STEP_OVER, id::ID_DEBUG_STEP_OUT, id::ID_DEBUG_RUN_TO_CURSOR, id::ID_DEBUG_RESET,
             id::ID_DEBUG_STOP_DEBUGGING, id::ID_DEBUG_JUMP_TO_CURSOR, id::ID_DEBUG_UPDATE_VALUES, id::ID_REMOVE_ALL_BREAKPOINTS, id::ID_TOGGLE_BREAKPOINT,
             id::ID_SET_BREAKPOINT_EDITOR, id::ID_EDIT_BREAKPOINTS, id::ID_DEBUG_DOWNLOAD_CODE, id::ID_DEBUG_DOWNLOAD, id::ID_DEBUG_RESET_GO,
             id::ID_DEBUG_SHOW_NEXT_STATEMENT, id::ID_DISCONNECT, id::ID_VIEW_WATCH, id::ID_VIEW_CODE_MEMORY, id::ID_VIEW_REGISTERS}},
        Row{"HaltedDuringOtp", {true, true, true, true, true, true, true}, kApp, false,
            {id::ID_EDIT_BREAKPOINTS, id::ID_DEBUG_SHOW_NEXT_STATEMENT, id::ID_DISCONNECT, id::ID_VIEW_WATCH, id::ID_VIEW_CODE_MEMORY,
             id::ID_VIEW_REGISTERS}},
        // Only Jump To Cursor and the breakpoint commands do not ask for an application.
        Row{"Library", {}, kLib, false,
            {id::ID_DEBUG_JUMP_TO_CURSOR, id::ID_REMOVE_ALL_BREAKPOINTS, id::ID_TOGGLE_BREAKPOINT, id::ID_SET_BREAKPOINT_EDITOR,
             id::ID_CONNECT}},
        Row{"OtpOnlyConnected", {true, true, true, true, false, false, true}, kOtp, false,
            {id::ID_DEBUG_UPDATE_VALUES, id::ID_SET_BREAKPOINT_EDITOR, id::ID_DEBUG_DOWNLOAD, id::ID_DISCONNECT, id::ID_VIEW_CODE_MEMORY,
             id::ID_VIEW_REGISTERS}},
        Row{"IcspOnlyConnected", {true, true, true, true, false, false, true}, kApp, true,
            {id::ID_DEBUG_GO, id::ID_DEBUG_RESET, id::ID_DEBUG_JUMP_TO_CURSOR, id::ID_DEBUG_UPDATE_VALUES, id::ID_SET_BREAKPOINT_EDITOR, id::ID_EDIT_BREAKPOINTS,
             id::ID_DEBUG_DOWNLOAD_CODE, id::ID_DEBUG_DOWNLOAD, id::ID_DISCONNECT, id::ID_VIEW_CODE_MEMORY, id::ID_VIEW_REGISTERS}}),
    [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

TEST_F(CommandsTest, ConnectAndDisconnectAreCheckedByTheConnection) {
    OpenProject();
    // Both objects are queried again after the state changes, so the second half passes only if
    // Query also clears a check mark it set earlier.
    nwb::CommandState connect, disconnect;
    group_.Query(id::ID_CONNECT, connect);
    group_.Query(id::ID_DISCONNECT, disconnect);
    EXPECT_FALSE(connect.checked);
    EXPECT_TRUE(disconnect.checked);
    // The first flag alone is enough to swap the two check marks; the others keep their defaults.
    Access::Set(group_, {true});
    group_.Query(id::ID_CONNECT, connect);
    group_.Query(id::ID_DISCONNECT, disconnect);
    EXPECT_TRUE(connect.checked);
    EXPECT_FALSE(disconnect.checked);
    // Done by hand because this test uses the plain fixture, without the destructor of Rules that
    // clears the state.
    Access::Clear(group_);
    nwb::CommandState unknown;
    // For an id that is not one of the group's commands, both Query and Run must return false,
    // which tells the caller it was not handled here.
    EXPECT_FALSE(group_.Query(32772, unknown));
    EXPECT_FALSE(group_.Run(32772));
}

}  // namespace
}  // namespace cmdtest
