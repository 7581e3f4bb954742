// The Breakpoints dialog's list copy over the command group and a project
// halted in the OrvoN simulator: a chain line no longer valid is moved with
// its message and reaches the chain only on OK, a breakpoint removed and added
// again in one run is set in the target again, and Edit Code opens the file
// at the chosen line through the group's Breakpoints command.
#include "commands_fixture.h"
#include "ide/views/breakpoints_dialog.h"

namespace cmdtest {
namespace {

class DialogOverGroup : public CommandsTest {
protected:
    void SetUp() override {
        OpenProject();
        BuildProgram();
        MarkLine(kMainFirstLine);
        group_.Run(nwb::res::ID_DEBUG_GO);
        ForgetStops();
        ASSERT_TRUE(WaitHalted());
        views_.marks[Source()].clear();
        group_.SyncBreakpoints(0);
        MarkLine(kAssignLine);
        group_.SyncBreakpoints(0);
        ui_.boxes.clear();
    }
    std::vector<uint32_t> Held() {
        std::vector<uint32_t> held;
        group_.SendCommand(code::kReadBreakpoints);
        group_.GetComm()->ReceiveBreakPoint(held);
        std::sort(held.begin(), held.end());
        return held;
    }
    std::vector<int> ChainLines() {
        std::vector<int> lines;
        for (const nwb::BREAKPOINTFILE* f = group_.Breakpoints().GetBreakpointFiles(); f; f = f->next)
            for (const auto& b : f->breakpoints)
                if (b.state != nwb::kBreakpointDeleted) lines.push_back(b.line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(DialogOverGroup, AMovedLineReachesTheChainOnlyOnOk) {
    group_.AddBreakpoint(Source(), 7, 0, true);  // an empty line
    const int valid = group_.GetDebugger()->NextValidLine(Source(), 7);
    ASSERT_NE(valid, 7);
    nwb::GroupBreakpointSource source(group_);
    nwb::BreakpointsDialogModel model(source, group_.ChipInfo().PandexRomSize);
    model.FillList();
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{nwb::kBreakpointMoved});
    ASSERT_EQ(model.Count(), 2);
    EXPECT_EQ(model.Rows().front().line, std::to_string(valid));
    EXPECT_EQ(ChainLines(), (std::vector<int>{7, kAssignLine}));
    model.ApplyChanges();
    EXPECT_EQ(ChainLines(), (std::vector<int>{7, valid, kAssignLine}));
    EXPECT_EQ(views_.marks[Source()].count(valid), 1u);
    EXPECT_EQ(group_.Breakpoints().GetBreakpointCount(), 2);
}

TEST_F(DialogOverGroup, RemovedAndAddedAgainIsSetInTheTargetAgain) {
    ASSERT_EQ(Held(), std::vector<uint32_t>{LineAddress(kAssignLine)});
    nwb::GroupBreakpointSource source(group_);
    nwb::BreakpointsDialogModel model(source, group_.ChipInfo().PandexRomSize);
    model.FillList();
    ASSERT_EQ(model.Count(), 1);
    model.Remove({0});
    model.AddFromSheet({Source(), kAssignLine, false, 0});
    model.ApplyChanges();
    group_.SyncBreakpoints(0);
    EXPECT_EQ(Held(), std::vector<uint32_t>{LineAddress(kAssignLine)});
    EXPECT_EQ(views_.marks[Source()], std::set<int>{kAssignLine});

    // Removed without adding it again: the target lets it go.
    nwb::BreakpointsDialogModel again(source, group_.ChipInfo().PandexRomSize);
    again.FillList();
    again.RemoveAll();
    again.ApplyChanges();
    group_.SyncBreakpoints(0);
    EXPECT_TRUE(Held().empty());
    EXPECT_TRUE(views_.marks[Source()].empty());
}

TEST_F(DialogOverGroup, EditCodeOpensTheChosenLine) {
    views_.dialog = [](nwb::NrDebugCommands& group, std::string& file, int& line) {
        nwb::GroupBreakpointSource source(group);
        nwb::BreakpointsDialogModel model(source, group.ChipInfo().PandexRomSize);
        model.FillList();
        model.EditCode({0});
        model.ApplyChanges();
        file = model.EditFile();
        line = model.EditLine();
        return true;
    };
    group_.Run(nwb::res::ID_EDIT_BREAKPOINTS);
    EXPECT_EQ(views_.opened.back(), Source());
    EXPECT_EQ(views_.goneTo, kAssignLine - 1);
}

}  // namespace
}  // namespace cmdtest
