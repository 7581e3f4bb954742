// A Velk program whose link put its external data (XDATA) on its own code, in the one memory
// the chip keeps both in, is said in the Debug pane as its session starts: the addresses both
// were written to and what to change, from the debug file and from the hex program with its
// data file alike. Data placed apart from the code says nothing.
#include "commands_fixture.h"

namespace cmdtest {
namespace {

namespace res = nwb::res;

// Code at the Velk reset address that loops, a table of code memory at 100h, and four bytes of
// external data. (A hex program's data file holds no external data below 100h: the link refuses
// it there.)
const char* const kSource =
    "        .text\n"
    "        .org    0Ch\n"
    "start:  nop\n"
    "        nop\n"
    "loop:   jr      loop\n"
    "        .sect   code\n"
    "        .org    100h\n"
    "table:  .byte   1,2,3,4,5,6\n"
    "        .data\n"
    "tab:    .byte   0A1h,0A2h,0A3h,0A4h\n";
constexpr int kLoopLine = 5;

struct Row {
    const char* name;
    const char* chip;
    int processor;
    bool hex;               // the project's load file is the hex program with its data file
    const char* xdata;      // the range command of XDATA
    const char* said;       // the addresses the Debug pane names; null when nothing is said
};

inline void PrintTo(const Row& r, std::ostream* out) { *out << r.name; }

const Row kRows[] = {
    {"VelkDebugFileOnTheCode", "Velk", nwb::kProcessorVelk, false, "range XDATA %E:%FFFF\n", "000Eh-000Fh"},
    {"VelkHexOnTheCode", "Velk", nwb::kProcessorVelk, true, "range XDATA %102:%FFFF\n", "0102h-0105h"},
    {"VelkPlusDebugFileOnTheCode", "VelkPlus", nwb::kProcessorVelkPlus, false, "range XDATA %102:%FFFF\n",
     "0102h-0105h"},
    {"VelkDebugFileApart", "Velk", nwb::kProcessorVelk, false, "", nullptr},
    {"VelkHexApart", "Velk", nwb::kProcessorVelk, true, "range XDATA %106:%FFFF\n", nullptr},
    {"VelkPlusDebugFileApart", "VelkPlus", nwb::kProcessorVelkPlus, false, "range XDATA %8000:%FFFF\n", nullptr},
};

class DataOnCode : public CommandsTest, public testing::WithParamInterface<Row> {
protected:
    void Build(const Row& r) {
        OpenProject(r.chip, r.chip, std::string(r.chip) + " Simulator", r.processor);
        ASSERT_NE(tools_.madeLinker, nullptr);
        tools_.madeLinker->hex = r.hex;
        std::ofstream(dir_ + "prog.s") << kSource;
        std::ofstream(dir_ + "v.lnk") << "prog.o\n" << r.xdata;
        ASSERT_EQ(Run(std::string(QASM_PATH) + " -pVelk -g -o prog.s"), 0);
        ASSERT_EQ(Run(std::string(QLINK_PATH) + (r.hex ? " -a" : " -g") + " -o prog v.lnk"), 0);
        std::string source = dir_ + "prog.s";
        project_.AddSourceFile(source);
        views_.active = source;
        views_.caret = kLoopLine;
    }
};

TEST_P(DataOnCode, IsSaidAsTheSessionStarts) {
    const Row& r = GetParam();
    Build(r);
    group_.Run(res::ID_DEBUG_STEP_INTO);
    dispatcher_.Pump(0);
    ASSERT_TRUE(group_.Session().IsSessionOpen()) << views_.log;
    const size_t downloaded = views_.log.find(Text(res::IDS_APPLICATION_DOWNLOADED));
    ASSERT_NE(downloaded, std::string::npos) << views_.log;
    const std::string opening = "The program's XDATA data was downloaded onto its own code";
    if (r.said == nullptr) {
        EXPECT_EQ(views_.log.find(opening), std::string::npos) << views_.log;
        return;
    }
    const std::string said = opening + " at " + r.said +
                             ", the one memory of the chip both are in: the code there is overwritten and the "
                             "program does not run as built. Set the XDATA range apart from the code's (Project > "
                             "Settings, Linker, Ranges), and build again.\n";
    EXPECT_EQ(OccurrencesIn(views_.log, said), 1u) << views_.log;
    EXPECT_GT(views_.log.find(said), downloaded) << views_.log;
}

INSTANTIATE_TEST_SUITE_P(Programs, DataOnCode, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cmdtest
