// The start-up registers written into OrvoNSim and OrvoBSim at a session start and at reset, read
// back from the simulators: program counter and stack pointers, ADL mode, chip selects and memory
// control, the OrvoBT bank registers; the commands of each reset and its Debug-pane texts.
#include "ide/debug/commands/startup_settings.h"
#include "sim_fixture.h"
#include "transfer_fakes.h"

namespace xfertest {
namespace {

using Units = std::vector<uint8_t>;

class StartupTest : public testing::Test {
protected:
    void Start(int simRow) {
        conntest::Configure(sim_, conntest::Sims()[simRow], conntest::FreePort());
        ASSERT_EQ(sim_.StartComm(), 1);
        host_.comm = &sim_;
        host_.sim = &sim_;
    }
    void TearDown() override { sim_.StopComm(); }

    targetconn::REGORVONCANON OrvoNRegisters() {
        EXPECT_EQ(sim_.SendCommand(9, conntest::kWait), 1);
        targetconn::REGORVONCANON regs;
        sim_.GetRegOrvoN(regs);
        return regs;
    }
    targetconn::tagOrvoBRegs OrvoBRegisters() {
        EXPECT_EQ(sim_.SendCommand(9, conntest::kWait), 1);
        targetconn::tagOrvoBRegs regs;
        sim_.GetRegOrvoB(regs);
        return regs;
    }
    Units Io(uint32_t address, uint32_t count) { return conntest::Read(sim_, 106, address, count); }

    targetconn::NrPandexComm sim_;
    FakeHost host_;
    nwb::StartupSettings startup_{host_};
};

const nwb::OrvoNChipSelects kSelects = {0x01, 0x3E, 0x08, 0x41, 0x4E, 0x28, 0x51, 0x7E, 0x48, 0x81, 0xFE, 0x60};

TEST_F(StartupTest, OrvoNSessionStartWritesAdlChipSelectsStackAndPc) {
    Start(0);
    host_.frame.SetPcStackSettings(0x000123, 0x7FF0, 0x00EFF0);
    host_.frame.SetOrvoNChipSelects(kSelects);
    host_.frame.SetOrvoNMemorySettings(0xC0, 0x12, 1);
    startup_.WriteAtSessionStart();
    EXPECT_EQ(host_.commands, (std::vector<int>{68, 107, 107, 68}));
    const targetconn::REGORVONCANON regs = OrvoNRegisters();
    EXPECT_EQ(regs.reg[targetconn::orvon_mask::kPc], 0x000123u);
    EXPECT_EQ(regs.reg[targetconn::orvon_mask::kSps], 0x7FF0u);
    EXPECT_EQ(regs.reg[targetconn::orvon_mask::kSpl], 0x00EFF0u);
    EXPECT_EQ(regs.reg[targetconn::orvon_mask::kMode] & 1, 1u);
    EXPECT_EQ(Io(0xA8, 12), Units(kSelects.begin(), kSelects.end()));
    EXPECT_EQ(Io(0xB4, 2), (Units{0xC0, 0x12}));
    EXPECT_EQ(host_.debugText, "");
}

TEST_F(StartupTest, OrvoNResetPerConnectionAndMemoryControl) {
    Start(0);
    struct Row {
        const char* name;
        bool simulator;
        uint8_t ramCtrl1;
        std::vector<int> commands;
    };
    const Row rows[] = {
        {"simulator: no 57", true, 0x80, {3, 68, 107, 107, 68}},
        {"emulator: 57 first", false, 0x40, {57, 3, 68, 107, 107, 68}},
        {"no memory control: only the chip selects", true, 0x00, {3, 68, 107, 68}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(conntest::Write(sim_, 107, 0xB4, {0x33, 0x44}));
        host_.commands.clear();
        host_.debugText.clear();
        host_.simulator = row.simulator;
        host_.frame.SetPcStackSettings(0x000200, 0x6000, 0x00D000);
        host_.frame.SetOrvoNChipSelects(kSelects);
        host_.frame.SetOrvoNMemorySettings(row.ramCtrl1, 0x05, 0);
        startup_.ResetTarget();
        EXPECT_EQ(host_.commands, row.commands);
        EXPECT_EQ(host_.debugText, "Initializing the ADL bit\nStack Initialized\nProgram Counter Initialized\n");
        const targetconn::REGORVONCANON regs = OrvoNRegisters();
        EXPECT_EQ(regs.reg[targetconn::orvon_mask::kPc], 0x000200u);
        EXPECT_EQ(regs.reg[targetconn::orvon_mask::kSpl], 0x00D000u);
        EXPECT_EQ(regs.reg[targetconn::orvon_mask::kMode] & 1, 0u);
        EXPECT_EQ(Io(0xA8, 12), Units(kSelects.begin(), kSelects.end()));
        EXPECT_EQ(Io(0xB4, 2), row.ramCtrl1 != 0 ? (Units{row.ramCtrl1, 0x05}) : (Units{0x33, 0x44}));
    }
}

TEST_F(StartupTest, OrvoBTRegistersAndStackAndPcOnOrvoB) {
    Start(1);
    host_.targetChip = nwb::kOrvoBTChip;
    host_.frame.SetPcStackSettings(0x0150, 0xFF00, 0);
    nwb::OrvoBTRegisters bt;
    bt.rombr = 0x1F;
    bt.ramubr = 0xEE;
    bt.ramlbr = 0x20;
    bt.scr = 0x0C;
    bt.pcr = 0x81;
    host_.frame.SetOrvoBTInitialSettings(bt);
    startup_.ResetTarget();
    EXPECT_EQ(host_.commands, (std::vector<int>{57, 3, 107, 107, 107, 107, 107, 107, 68, 68}));
    EXPECT_EQ(host_.debugText,
              "ROMBR Initialized\nRAMUBR Initialized\nRAMLBR Initialized\nSCR Initialized\n"
              "Stack Initialized\nProgram Counter Initialized\n");
    const targetconn::tagOrvoBRegs regs = OrvoBRegisters();
    EXPECT_EQ(regs.pc, 0x0150);
    EXPECT_EQ(regs.sp, 0xFF00);
    EXPECT_EQ(Io(0x6C, 3), (Units{0x1F, 0x20, 0xEE}));  // ROMBR, RAMLBR, RAMUBR
    EXPECT_EQ(Io(0x7E, 2), (Units{0x81, 0x0C}));        // PCR, SCR (0x65 reads back as 0 on OrvoB)

    // Another chip on type 6: stack and PC only.
    host_.targetChip = "OrvoB0";
    host_.commands.clear();
    host_.debugText.clear();
    host_.frame.SetPcStackSettings(0x0280, 0xFE00, 0);
    startup_.ResetTarget();
    EXPECT_EQ(host_.commands, (std::vector<int>{57, 3, 68, 68}));
    EXPECT_EQ(host_.debugText, "Stack Initialized\nProgram Counter Initialized\n");
    EXPECT_EQ(OrvoBRegisters().pc, 0x0280);
}

TEST_F(StartupTest, OrvoBTChipOnOrvoNGetsItsRegistersAtSessionStartOnly) {
    Start(0);
    host_.targetChip = nwb::kOrvoBTChip;
    host_.frame.SetOrvoNMemorySettings(0, 0, 0);
    startup_.WriteAtSessionStart();
    EXPECT_EQ(host_.commands, (std::vector<int>{107, 107, 107, 107, 107, 107, 68, 107, 68}));
    EXPECT_EQ(Io(0x65, 1), (Units{0x0B}));
    host_.commands.clear();
    startup_.ResetTarget();
    EXPECT_EQ(host_.commands, (std::vector<int>{3, 68, 107, 68}));
}

TEST(StartupFailure, AFailedWriteSurfacesAs37) {
    ScriptedComm comm;
    comm.Config().SetEmulatorType(9);
    comm.results[107] = 0;
    FakeHost host;
    host.comm = &comm;
    nwb::StartupSettings startup(host);
    try {
        startup.WriteOrvoNChipSelects();
        FAIL() << "no exception";
    } catch (const nwb::NrErrorHandling& e) {
        EXPECT_EQ(e.GetCode(), 37);
        EXPECT_EQ(e.GetErrorText(), "Error Sending Command.");
    }
    EXPECT_EQ(comm.Codes(), (std::vector<int>{107}));  // nothing after the failure
    // Other emulator types reset with 57 and 3 only.
    comm.Config().SetEmulatorType(1);
    comm.sent.clear();
    startup.ResetTarget();
    EXPECT_EQ(comm.sent, (std::vector<Sent>{{57, Sent::Waiting, 20000}, {3, Sent::Waiting, 40000}}));
}

}  // namespace
}  // namespace xfertest
