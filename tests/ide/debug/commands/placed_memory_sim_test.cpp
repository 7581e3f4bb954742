// The program's memory where the target places it, on the simulators, with a placement that moves
// the program's addresses: the OrvoB's MMU with the C code copied into bank 10h (CBAR C8h, BBR 10h)
// and the OrvoN outside ADL mode in bank 12h (MB 12h), the loaded copy cleared in both (the C
// programs of c_program_gen.h, stopped in main). A read and a write that cross a placement edge
// (the OrvoB's 4 KB page from common area 0 into the bank area at 8000h, the OrvoN's 64 KB bank
// wrapping from FFFFh to 0) take each part from its own place, and the Disassembly's listing of the
// banked C code shows the bytes the processor runs. Every expectation is the simulator's own bytes
// at the physical address, read by the link's plain memory command.
#include "c_program_gen.h"
#include "commands_fixture.h"
#include "common/physical_memory.h"
#include "group_listing_services.h"
#include "ide/debug/commands/disassembly.h"

namespace cmdtest {
namespace {

using simtest::PhysicalCode;

struct PlacedChip {
    SimFamily family;
    CMode mode;
    uint32_t edge;              // the last placement edge below the program's 64 KB
    const char* disassembler;   // the listing's module
};
void PrintTo(const PlacedChip& c, std::ostream* out) { *out << c.family.name; }

class PlacedMemory : public CommandsTest, public testing::WithParamInterface<PlacedChip> {
protected:
    // The C program built and run to main's first line, in the bank.
    void SetUp() override {
        const PlacedChip& c = GetParam();
        const CProgram p(c.mode, 1);
        OpenProject(c.family);
        std::ofstream(dir_ + "prog.c") << p.Source();
        std::ofstream(dir_ + "crt.s") << p.Startup();
        std::ofstream(dir_ + "prog.s") << p.Module();
        std::ofstream(dir_ + "lib.s") << p.NoLinesModule();
        std::ofstream(dir_ + "c.lnk") << p.LinkCommands();
        const std::string qasm = std::string(QASM_PATH) + " -p" + c.family.qasmProcessor;
        for (const char* s : {"crt.s", "lib.s"}) ASSERT_EQ(Run(qasm + " -o " + s), 0) << s;
        ASSERT_EQ(Run(qasm + " -g -o prog.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        ASSERT_EQ(Run(std::string(QLINK_PATH) + " -g -o prog crt.o prog.o lib.o c.lnk"), 0)
            << nwbtest::ReadText(dir_ + "tool.log");
        std::string source = Source();
        project_.AddSourceFile(source);
        // The OrvoN program starts in ADL mode to reach its bank.
        frame_.SetOrvoNMemorySettings(0, 0, c.mode.mb != 0 ? 1 : 0);
        group_.Run(nwb::res::ID_DEBUG_RESET);
        ASSERT_TRUE(group_.Session().IsSessionOpen()) << testing::PrintToString(ui_.Texts());
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        MarkLine(p.Main().open);
        group_.Run(nwb::res::ID_DEBUG_GO);
        ASSERT_TRUE(WaitHalted());
        ASSERT_EQ(LineOfPc(), p.Main().open);
        ForgetStops();
    }
    uint32_t InMemory(uint32_t address) const { return ProgramInMemory(GetParam().mode, address); }
    // The simulator's bytes of the program's `count` addresses from `address`, each where the
    // placement puts it.
    std::vector<uint16_t> PlacedBytes(uint32_t address, uint32_t count) {
        std::vector<uint16_t> units;
        for (uint32_t i = 0; i < count; ++i) {
            const std::vector<uint16_t> one = PhysicalCode(group_, InMemory(address + i), 1);
            if (one.size() != 1) return {};
            units.push_back(one.front());
        }
        return units;
    }
};

// Four units across the edge, two on each side: read, then written and read back, each part in
// its own place and nothing written past the first part where the placement does not hold; then
// the listing of the banked code. One session a chip serves both.
TEST_P(PlacedMemory, ReadsWritesAndTheListingTakeEachAddressFromItsPlace) {
    const uint32_t edge = GetParam().edge;
    const uint32_t from = edge - 2;
    const std::vector<uint16_t> placed = PlacedBytes(from, 4);
    // The row can tell: the first part's place runs on into other bytes than the second part's.
    const std::vector<uint16_t> unsplit = PhysicalCode(group_, InMemory(from), 4);
    ASSERT_NE(placed, unsplit) << "nothing to tell apart at " << std::hex << edge;

    std::vector<uint16_t> read(4);
    ASSERT_TRUE(group_.ReadProgramMemory(read.data(), from, 4, code::kReadCode));
    EXPECT_EQ(read, placed);

    const std::vector<uint16_t> written{0xA1, 0xA2, 0xA3, 0xA4};
    ASSERT_TRUE(group_.WriteProgramMemory(written.data(), from, 4, code::kWriteCode));
    EXPECT_EQ(PlacedBytes(from, 4), written);
    EXPECT_EQ(PhysicalCode(group_, InMemory(from) + 2, 2), std::vector<uint16_t>(unsplit.begin() + 2, unsplit.end()));
    ASSERT_TRUE(simtest::WritePhysicalCode(group_, InMemory(from), {placed[0], placed[1]}));
    ASSERT_TRUE(simtest::WritePhysicalCode(group_, InMemory(edge), {placed[2], placed[3]}));

    // The listing from the banked C code's start: each line's units are the bytes the processor
    // runs there, not those at the bare address (cleared).
    const uint32_t start = SymbolAddress("_f1");
    ASSERT_NE(PhysicalCode(group_, start, 4), PlacedBytes(start, 4)) << "the code is not banked";

    GroupListing view(group_, 8);
    ASSERT_EQ(view.Load(ProgramFolder(), GetParam().disassembler, 0), 1);
    view.List(start, 0x100);
    const nwb::NrCodeMemMask& listing = view.listing;
    ASSERT_GE(listing.Lines().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const nwb::DisassemblyLine& line = listing.Lines()[i];
        SCOPED_TRACE(line.address);
        ASSERT_FALSE(line.code.empty());
        EXPECT_EQ(line.code, PlacedBytes(line.address, static_cast<uint32_t>(line.code.size())));
    }
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

const PlacedChip kChips[] = {
    {{"OrvoB_Bank10", "OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB, "OrvoB", ""},
     {2, false, 0, 0x10},
     kBankAreaStart,
     "qdisorvob"},
    {{"OrvoN_AdlOffBank12", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", ""},
     {2, false, 0x12},
     0x10000,
     "qdisorvon"},
};

INSTANTIATE_TEST_SUITE_P(Placements, PlacedMemory, testing::ValuesIn(kChips),
                         [](const testing::TestParamInfo<PlacedChip>& info) { return std::string(info.param.family.name); });

}  // namespace
}  // namespace cmdtest
