// The commands' update rules as tables: each row a state of the group and
// the commands enabled in it.
#include "commands_fixture.h"

namespace cmdtest {
namespace {

using Access = nwb::DebugCommandsTestAccess;
namespace id = nwb::dbgid;

struct Row {
    const char* name;
    Access::State state;
    int projectType;
    bool icsp;
    std::vector<unsigned> enabled;  // of the commands below
};

const std::vector<unsigned> kCommands = {
    id::kGoF5,        id::kGo,           id::kStepInto,  id::kStepOver,          id::kStepOut,
    id::kRunToCursor, id::kReset,        id::kStopRunning, id::kStopDebugging,   id::kJumpToCursor,
    id::kUpdateValues, id::kRemoveAllBreakpoints, id::kSetBreakpoint, id::kSetBreakPointEditor, id::kBreakpoints,
    id::kDownloadCode, id::kDownload,    id::kResetGo,   id::kShowNextStatement, id::kConnect,
    id::kDisconnect,  id::kUnusedA,      id::kNeverB,    id::kViewWatch,         id::kViewCodeMemory,
    id::kViewRegisters};

class Rules : public CommandsTest, public testing::WithParamInterface<Row> {
protected:
    ~Rules() override { Access::Clear(group_); }
};

TEST_P(Rules, EnabledCommands) {
    const Row& r = GetParam();
    OpenProject();
    project_.SetProjectType(r.projectType);
    group_.ProjectState().icspOnly = r.icsp;
    views_.active = Source();
    Access::Set(group_, r.state);
    std::vector<unsigned> enabled;
    for (unsigned c : kCommands) {
        nwb::DebugCommandState s;
        ASSERT_TRUE(group_.QueryState(c, s)) << c;
        if (s.enabled) enabled.push_back(c);
    }
    EXPECT_EQ(enabled, r.enabled);
}

constexpr int kApp = nwb::kProjectApp, kLib = nwb::kProjectLib, kOtp = nwb::kProjectOtpOnly;

INSTANTIATE_TEST_SUITE_P(
    Table, Rules,
    testing::Values(
        Row{"Disconnected", {}, kApp, false,
            {id::kGoF5, id::kStepInto, id::kStepOver, id::kStepOut, id::kRunToCursor, id::kReset, id::kJumpToCursor,
             id::kRemoveAllBreakpoints, id::kSetBreakpoint, id::kSetBreakPointEditor, id::kBreakpoints,
             id::kDownloadCode, id::kDownload, id::kResetGo, id::kConnect}},
        Row{"Running", {true, true, true, false, true, false, true}, kApp, false,
            {id::kStopRunning, id::kStopDebugging, id::kBreakpoints, id::kShowNextStatement, id::kDisconnect,
             id::kViewWatch, id::kViewCodeMemory, id::kViewRegisters}},
        Row{"Halted", {true, true, true, true, true, false, true}, kApp, false,
            {id::kGoF5, id::kGo, id::kStepInto, id::kStepOver, id::kStepOut, id::kRunToCursor, id::kReset,
             id::kStopDebugging, id::kJumpToCursor, id::kUpdateValues, id::kRemoveAllBreakpoints, id::kSetBreakpoint,
             id::kSetBreakPointEditor, id::kBreakpoints, id::kDownloadCode, id::kDownload, id::kResetGo,
             id::kShowNextStatement, id::kDisconnect, id::kViewWatch, id::kViewCodeMemory, id::kViewRegisters}},
        Row{"HaltedDuringOtp", {true, true, true, true, true, true, true}, kApp, false,
            {id::kBreakpoints, id::kShowNextStatement, id::kDisconnect, id::kViewWatch, id::kViewCodeMemory,
             id::kViewRegisters}},
        // Only Jump To Cursor and the breakpoint commands do not ask for an application.
        Row{"Library", {}, kLib, false,
            {id::kJumpToCursor, id::kRemoveAllBreakpoints, id::kSetBreakpoint, id::kSetBreakPointEditor,
             id::kConnect}},
        Row{"OtpOnlyConnected", {true, true, true, true, false, false, true}, kOtp, false,
            {id::kUpdateValues, id::kSetBreakPointEditor, id::kDownload, id::kDisconnect, id::kViewCodeMemory,
             id::kViewRegisters}},
        Row{"IcspOnlyConnected", {true, true, true, true, false, false, true}, kApp, true,
            {id::kGo, id::kReset, id::kJumpToCursor, id::kUpdateValues, id::kSetBreakPointEditor, id::kBreakpoints,
             id::kDownloadCode, id::kDownload, id::kDisconnect, id::kViewCodeMemory, id::kViewRegisters}}),
    [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

TEST_F(CommandsTest, ConnectAndDisconnectAreCheckedByTheConnection) {
    OpenProject();
    nwb::DebugCommandState connect, disconnect;
    group_.QueryState(id::kConnect, connect);
    group_.QueryState(id::kDisconnect, disconnect);
    EXPECT_FALSE(connect.checked);
    EXPECT_TRUE(disconnect.checked);
    Access::Set(group_, {true});
    group_.QueryState(id::kConnect, connect);
    group_.QueryState(id::kDisconnect, disconnect);
    EXPECT_TRUE(connect.checked);
    EXPECT_FALSE(disconnect.checked);
    Access::Clear(group_);
    nwb::DebugCommandState unknown;
    EXPECT_FALSE(group_.QueryState(32772, unknown));
    EXPECT_FALSE(group_.Execute(32772));
}

}  // namespace
}  // namespace cmdtest
