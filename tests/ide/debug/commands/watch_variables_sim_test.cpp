// The watch variables window's rows against the simulators: a BYTE, a WORD and a LONG of a
// program assembled for the family read as assembled, written as typed and read back so,
// through the debug command group's reader and writer.
#include "commands_fixture.h"
#include "group_watch_source.h"
#include "ide/views/watch_variables.h"

namespace cmdtest {
namespace {

// The family's text: a jump to itself.
using WatchFamily = SimFamily;

using GroupSource = GroupWatchSource;

class WatchVariablesOnSimulator : public CommandsTest, public testing::WithParamInterface<WatchFamily> {};

TEST_P(WatchVariablesOnSimulator, ValuesReadAsAssembledAndWrittenValuesReadBack) {
    const WatchFamily& f = GetParam();
    OpenProject(f);
    std::ofstream(dir_ + "watch.s") << "        .global start, vbyte, vword, vlong\n"
                                       "        .text\n"
                                       "start:  "
                                    << f.text
                                    << "\n"
                                       "vbyte:  .byte 12h\n"
                                       "vword:  .int 1234h\n"
                                       "vlong:  .long 12345678h\n";
    ASSERT_EQ(Run(std::string(QASM_PATH) + " -p" + f.qasmProcessor + " -g -o watch.s"), 0) << f.name;
    ASSERT_EQ(Run(std::string(QLINK_PATH) + " -g -o prog watch.o"), 0) << f.name;
    ASSERT_TRUE(group_.OnConnect()) << testing::PrintToString(ui_.Texts());
    ASSERT_TRUE(target_->Load(dir_ + "prog.ld"));
    ASSERT_TRUE(PumpUntil([&] { return !group_.GetComm()->IsBusy(); }));
    // A stopped session: the reader reads target memory only then.
    nwb::DebugCommandsTestAccess::Set(group_, {true, true, true, true, false, false, true});

    GroupSource source(group_);
    nwb::WatchVariableList list(source);
    list.SetSymbolNames({"vlong", "vword", "vbyte"});
    ASSERT_EQ(list.GetSymbolNames(), (std::vector<std::string>{"vbyte", "vword", "vlong"}));
    const auto value = [&](size_t row) { return list.Rows()[row].texts.value; };
    EXPECT_EQ(list.Rows()[0].texts.type, "BYTE");
    EXPECT_EQ(list.Rows()[1].texts.type, "WORD");
    EXPECT_EQ(list.Rows()[2].texts.type, "LONG");
    EXPECT_EQ(value(0), "18");
    EXPECT_EQ(value(1), "4660");
    EXPECT_EQ(value(2), "305419896");

    EXPECT_EQ(list.WriteValue("vbyte", "200", true), nwb::WatchWrite::kWritten);
    EXPECT_EQ(list.WriteValue("vword", "65001", true), nwb::WatchWrite::kWritten);
    EXPECT_EQ(list.WriteValue("vlong", "-2", true), nwb::WatchWrite::kWritten);
    // Read back from the target, not from the rows' texts.
    nwb::WatchVariableList fresh(source);
    fresh.SetSymbolNames({"vlong", "vword", "vbyte"});
    EXPECT_EQ(fresh.Rows()[0].texts.value, "200");
    EXPECT_EQ(fresh.Rows()[1].texts.value, "65001");
    EXPECT_EQ(fresh.Rows()[2].texts.value, "-2");
    // In hexadecimal too.
    EXPECT_EQ(fresh.WriteValue("vword", "BEEF", false), nwb::WatchWrite::kWritten);
    fresh.ToggleHex();
    fresh.RefreshValues();
    EXPECT_EQ(fresh.Rows()[1].texts.value, "BEEF");
    EXPECT_EQ(fresh.Rows()[2].texts.value, "FFFFFFFE");
    nwb::DebugCommandsTestAccess::Set(group_, {true, false, false, true, false, false, true});
    group_.OnDisconnect();
}

INSTANTIATE_TEST_SUITE_P(
    Families, WatchVariablesOnSimulator,
    testing::Values(WatchFamily{"OrvoN", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", "jr start"},
                    WatchFamily{"OrvoB", "OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB, "OrvoB", "jr start"},
                    WatchFamily{"Velk", "Velk", "Velk", "Velk Simulator", nwb::kProcessorVelk, "Velk", "jr start"}),
    [](const testing::TestParamInfo<WatchFamily>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cmdtest
