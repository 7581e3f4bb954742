// The start-up registers written into OrvoNSim and OrvoBSim at a session start and at reset, read
// back from the simulators: program counter and stack pointers, ADL mode, chip selects and memory
// control, the OrvoBT bank registers; the commands of each reset and its Debug-pane texts; the
// OrvoD stack and PC through its debug target on a scripted connection.
#include <set>

#include "ide/debug/commands/startup_settings.h"
#include "ide/debug/debug_host.h"
#include "ide/debug/processor_debuggers.h"
#include "ide/debug/target_comm.h"
#include "sim_fixture.h"
#include "transfer_fakes.h"

namespace xfertest {
namespace {

using Units = std::vector<uint8_t>;

// Runs the writer against a live simulator. The writer sees only host_, which holds the frame's
// settings, records the command codes and collects the pane text; the tests then read the results
// back through sim_ itself, so a command that was recorded but had no effect still fails.
class StartupTest : public testing::Test {
protected:
    // Row 0 is the OrvoN simulator and row 1 the OrvoB one in the tests below. The host gets its
    // two pointers, both to the same connection, only once StartComm has answered 1.
    void Start(int simRow) {
        conntest::Configure(sim_, conntest::Sims()[simRow], conntest::FreePort());
        ASSERT_EQ(sim_.StartComm(), 1);
        host_.comm = &sim_;
        host_.sim = &sim_;
    }
    // gtest calls this after a failed assertion too, so a simulator does not outlive its test.
    void TearDown() override { sim_.StopComm(); }

    // Command 9 has to be sent and waited for before the record is copied out; the getter takes no
    // part in talking to the simulator here. OrvoBRegisters keeps the same order.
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
    // Reads `count` bytes from `address` on with command 106, the counterpart of the 107 that
    // writes them.
    Units Io(uint32_t address, uint32_t count) { return conntest::Read(sim_, 106, address, count); }

    targetconn::NrPandexComm sim_;
    FakeHost host_;
    // Declared after host_ because it is built from it; members are constructed in declaration
    // order.
    nwb::StartupSettings startup_{host_};
};

// Twelve different bytes, so that a swapped, shifted or dropped one shows up in the comparison at
// 0xA8.
const nwb::OrvoNChipSelects kSelects = {0x01, 0x3E, 0x08, 0x41, 0x4E, 0x28, 0x51, 0x7E, 0x48, 0x81, 0xFE, 0x60};

TEST_F(StartupTest, OrvoNSessionStartWritesAdlChipSelectsStackAndPc) {
    Start(0);
    // Program counter, then SPS, then SPL. All three differ, so a mix-up of the two stack pointers
    // would be seen.
    host_.frame.SetPcStackSettings(0x000123, 0x7FF0, 0x00EFF0);
    host_.frame.SetOrvoNChipSelects(kSelects);
    host_.frame.SetOrvoNMemorySettings(0xC0, 0x12, 1);
    startup_.WriteAtSessionStart();
    // The first 107 carries the chip selects and the second the memory control, between two 68s.
    // Neither 57 nor 3 appears: a session start writes the settings without resetting the target.
    EXPECT_EQ(host_.commands, (std::vector<int>{68, 107, 107, 68}));
    const targetconn::REGORVONCANON regs = OrvoNRegisters();
    EXPECT_EQ(regs.reg[targetconn::orvon_mask::kPc], 0x000123u);
    EXPECT_EQ(regs.reg[targetconn::orvon_mask::kSps], 0x7FF0u);
    EXPECT_EQ(regs.reg[targetconn::orvon_mask::kSpl], 0x00EFF0u);
    // Only bit 0, the ADL bit, is compared; the other mode bits are left open.
    EXPECT_EQ(regs.reg[targetconn::orvon_mask::kMode] & 1, 1u);
    EXPECT_EQ(Io(0xA8, 12), Units(kSelects.begin(), kSelects.end()));
    // The two memory control bytes lie right behind the chip selects: 0xA8 + 12 = 0xB4.
    EXPECT_EQ(Io(0xB4, 2), (Units{0xC0, 0x12}));
    // The same writes at a reset do report themselves in the pane, as the next test shows.
    EXPECT_EQ(host_.debugText, "");
}

TEST_F(StartupTest, OrvoNResetPerConnectionAndMemoryControl) {
    Start(0);
    struct Row {
        const char* name;
        bool simulator;
        // Zero leaves the memory control unwritten, which drops the second 107 from the expected
        // commands.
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
        // Known bytes are put at 0xB4 first. The first two rows must replace them, and the last
        // must leave 0x33, 0x44 standing, which proves that nothing was written rather than that a
        // zero was.
        ASSERT_TRUE(conntest::Write(sim_, 107, 0xB4, {0x33, 0x44}));
        host_.commands.clear();
        host_.debugText.clear();
        // This flag alone makes the emulator case; the connection behind it is the same running
        // simulator in every row.
        host_.simulator = row.simulator;
        host_.frame.SetPcStackSettings(0x000200, 0x6000, 0x00D000);
        host_.frame.SetOrvoNChipSelects(kSelects);
        // The second byte is 0x05 in the last row too, so it is the zero first byte alone that
        // suppresses the write. The final 0 asks for ADL off, checked in the mode bit below.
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
    // Six 107s but only four register texts: the writes of PCR and of 0x65 are silent. The 57 is
    // sent here with the host's simulator flag at its default, under which the OrvoN reset in the
    // next test sends none.
    EXPECT_EQ(host_.commands, (std::vector<int>{57, 3, 107, 107, 107, 107, 107, 107, 68, 68}));
    EXPECT_EQ(host_.debugText,
              "ROMBR Initialized\nRAMUBR Initialized\nRAMLBR Initialized\nSCR Initialized\n"
              "Stack Initialized\nProgram Counter Initialized\n");
    const targetconn::tagOrvoBRegs regs = OrvoBRegisters();
    EXPECT_EQ(regs.pc, 0x0150);
    EXPECT_EQ(regs.sp, 0xFF00);
    // The bytes come back in address order, 0x6C to 0x6E, which is not the order of the texts
    // above: RAMLBR (0x20) lies before RAMUBR (0xEE).
    EXPECT_EQ(Io(0x6C, 3), (Units{0x1F, 0x20, 0xEE}));  // ROMBR, RAMLBR, RAMUBR
    EXPECT_EQ(Io(0x7E, 2), (Units{0x81, 0x0C}));        // PCR, SCR (0x65 reads back as 0 on OrvoB)

    // Another chip on type 6: stack and PC only.
    host_.targetChip = "OrvoB0";
    // The bank register settings are still in the frame, so the chip name alone decides that the
    // six 107s and their texts disappear.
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
    // A zero first byte keeps the memory control out, so the lists below hold a single 107 for the
    // chip selects besides those of the bank registers.
    host_.frame.SetOrvoNMemorySettings(0, 0, 0);
    startup_.WriteAtSessionStart();
    // Six bank register writes come first, then the usual OrvoN sequence 68, 107, 68. The reset
    // further down sends that sequence behind its 3, without the six.
    EXPECT_EQ(host_.commands, (std::vector<int>{107, 107, 107, 107, 107, 107, 68, 107, 68}));
    // The test sets no bank registers, so 0x0B is a default. This is the place to check 0x65,
    // since the OrvoB simulator reads it back as 0.
    EXPECT_EQ(Io(0x65, 1), (Units{0x0B}));
    host_.commands.clear();
    startup_.ResetTarget();
    EXPECT_EQ(host_.commands, (std::vector<int>{3, 68, 107, 68}));
}

TEST(StartupFailure, AFailedWriteSurfacesAs37) {
    ScriptedComm comm;
    comm.Config().SetEmulatorType(9);
    // Makes every 107 fail, so the very first write of the chip selects has to raise the error.
    comm.results[107] = 0;
    FakeHost host;
    host.comm = &comm;
    nwb::StartupSettings startup(host);
    ExpectError([&] { startup.WriteOrvoNChipSelects(); }, 37, "Error Sending Command.");
    EXPECT_EQ(comm.Codes(), (std::vector<int>{107}));  // nothing after the failure
    // Other emulator types reset with 57 and 3 only.
    comm.Config().SetEmulatorType(1);
    comm.sent.clear();
    startup.ResetTarget();
    // The reset command 3 is given twice the wait of 57. A 107 would still fail here, so the reset
    // returning normally also shows that none was needed.
    EXPECT_EQ(comm.sent, (std::vector<Sent>{{57, Sent::Waiting, 20000}, {3, Sent::Waiting, 40000}}));
}

// The OrvoD debug target's connection as a script: the commands it is sent, in order, with the
// PC or register record each carries; 119 answers the record set up here.
class OrvoDLink : public nwb::NrPandexComm {
public:
    // A snapshot taken at each send, whatever the code: `pc` and `regs` are what the caller had
    // set by then, and count as sent data only for the codes that write them.
    struct Event {
        int code;
        uint32_t pc;
        nwb::tagOrvoDRegs regs;
    };
    std::vector<Event> events;
    std::set<int> failing;
    nwb::tagOrvoDRegs held;  // the target's register set

    std::vector<int> Codes() const {
        std::vector<int> out;
        for (const Event& e : events) out.push_back(e.code);
        return out;
    }
    // The event is recorded before the failure check, so a failing command still shows in Codes().
    // A failure returns 0 before either copy: the answer and the target's registers stay as they
    // were. A read fills answer_ from held, a write replaces held with written_, so a caller sees
    // the target's registers only after sending the read.
    int SendCommand(int code, int) override {
        events.push_back({code, pc_, written_});
        if (failing.count(code)) return 0;
        if (code == targetconn::code::kReadOrvoDRegisters) answer_ = held;
        if (code == targetconn::code::kWriteOrvoDRegisters) held = written_;
        return 1;
    }
    // Goes through the overload above, so that no command escapes the record.
    int SendCommand(int code) override { return SendCommand(code, 0); }
    void SetTaskStatus(int) override {}
    void SetProgressStatus(int) override {}
    void SetProgressSize(int) override {}
    uint32_t GetPCAddress() override { return pc_; }
    void SetPCAddress(uint32_t pc) override { pc_ = pc; }
    uint32_t GetStatusRegister() override { return 0; }
    void SetStatusRegister(uint32_t) override {}
    void SetMemoryParams(const nwb::MEMSTR&) override {}
    void GetMemory(nwb::MEMSTR& out) override { out = {}; }
    void SetMemory(const nwb::MEMSTR&) override {}
    void SetApplicationName(const std::string&) override {}
    void GetRegOrvoN(nwb::REGORVONCANON& out) override { out = {}; }
    void GetRegOrvoB(nwb::tagOrvoBRegs& out) override { out = {}; }
    void GetOrvoBRegStruture(nwb::OrvoBRegStructure& out) override { out = {}; }
    void GetOrvoDRegStruture(nwb::tagOrvoDRegs& out) override { out = answer_; }
    void SetOrvoDRegStruture(const nwb::tagOrvoDRegs& in) override { written_ = in; }
    void SetOrvoDRegBank(int) override {}
    void GetRegDalenADsp(nwb::REGDALENACANON& out) override { out = {}; }
    void GetOrvoBIORegisters(nwb::REGIOORVOB& out) override { out = {}; }
    uint32_t TranslateLogicalToPhysical(uint16_t logical, const nwb::REGIOORVOB&) override { return logical; }
    void SetDownloadCoff(const nwb::NrCoffDownloadStructure*) override {}

private:
    uint32_t pc_ = 0;
    // Kept apart from `held`, so that setting a record changes nothing on the target until the
    // write command is sent.
    nwb::tagOrvoDRegs answer_, written_;
};

// The least a debugger needs from its host: a connection of the peripheral type, with no project
// data and with memory access that fails.
class NoProjectHost : public nwb::DebugHost {
public:
    // Success with an empty list, as opposed to a failed query.
    bool GetCoffMagicNumbers(std::vector<uint16_t>& ids) override {
        ids.clear();
        return true;
    }
    bool GetLibHelperImmediateBytes(const std::string&, const std::string&, int32_t&) override { return false; }
    int GetEmulatorType() override { return nwb::emu::kPeripheral; }
    bool ReadTargetMemory(uint16_t*, uint32_t, uint32_t, int) override { return false; }
    bool WriteTargetMemory(const uint16_t*, uint32_t, uint32_t, int) override { return false; }
    bool HasCompilerSwitch(const std::string&) override { return false; }
    bool LinkerOverlaySupport() override { return false; }
    std::vector<std::pair<std::string, std::string>> LinkerSymbolDefinitions() override { return {}; }
    void MoveBreakpointMarker(const std::string&, int, int) override {}
    bool IsConnected() override { return true; }
};

// The OrvoD stack and PC at reset: the PC through the debug target, then the register set read,
// its stack pointer replaced whole and written back, the other registers as the target held them.
class OrvoDStartup : public testing::Test {
protected:
    OrvoDStartup() {
        comm_.Config().SetEmulatorType(nwb::emu::kPeripheral);
        auto link = std::make_unique<OrvoDLink>();
        // The raw pointer is taken before the link is moved into the debugger; the tests use it to
        // script and inspect the link, and must not delete it.
        link_ = link.get();
        target_ = std::make_unique<nwb::NrNorvaneOrvoDDebugger>(debugHost_, std::move(link));
        host_.comm = &comm_;
        host_.target = target_.get();
        // Each field gets its own value, 0x1111 for field 0, 0x2222 for field 1 and so on, so that
        // a field written to the wrong place is noticed.
        for (int i = 0; i < nwb::kOrvoDFields; ++i) link_->held.fields[i] = 0x1111u * static_cast<uint32_t>(i + 1);
        // The stack value uses all 32 bits, top bit included, so a cut to 16 or 24 bits would
        // fail. The third value must not turn up in any register.
        host_.frame.SetPcStackSettings(0x00012345, 0x89ABCDEF, 0x00FFFF00);
    }
    ScriptedComm comm_;  // the group's connection: nothing of this writer goes through it
    // Declared before target_, which refers to it, and therefore destroyed after it.
    NoProjectHost debugHost_;
    OrvoDLink* link_ = nullptr;
    std::unique_ptr<nwb::NrNorvaneOrvoDDebugger> target_;
    FakeHost host_;
    nwb::StartupSettings startup_{host_};
};

TEST_F(OrvoDStartup, ResetWritesPcThenTheStackIntoTheRegisterSetReadBack) {
    // Copied beforehand, because the write command replaces `held`.
    const nwb::tagOrvoDRegs before = link_->held;
    startup_.ResetTarget();
    EXPECT_EQ(link_->Codes(), (std::vector<int>{targetconn::code::kWritePcToo, targetconn::code::kReadOrvoDRegisters, targetconn::code::kWriteOrvoDRegisters}));
    EXPECT_EQ(link_->events[0].pc, 0x00012345u);
    const nwb::tagOrvoDRegs& written = link_->events[2].regs;
    for (int i = 0; i < nwb::kOrvoDFields; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(written.fields[i], i == nwb::kOrvoDStackPointer ? 0x89ABCDEFu : before.fields[i]);
    }
    EXPECT_TRUE(comm_.sent.empty()) << "no reset command of its own on this type";
    EXPECT_TRUE(host_.commands.empty());
    EXPECT_EQ(host_.debugText, "");
    EXPECT_EQ(host_.reports, 0);
}

TEST_F(OrvoDStartup, AFailedTransferIsReportedAndSurfacesAs37) {
    struct Row {
        int failing;
        std::vector<int> sent;  // nothing after the failure
    };
    const Row rows[] = {
        {targetconn::code::kWritePcToo, {targetconn::code::kWritePcToo}},
        {targetconn::code::kReadOrvoDRegisters, {targetconn::code::kWritePcToo, targetconn::code::kReadOrvoDRegisters}},
        {targetconn::code::kWriteOrvoDRegisters, {targetconn::code::kWritePcToo, targetconn::code::kReadOrvoDRegisters, targetconn::code::kWriteOrvoDRegisters}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failing);
        link_->events.clear();
        // Replaces the whole set, so exactly one command fails in each row and those before it
        // succeed.
        link_->failing = {row.failing};
        host_.reports = 0;
        ExpectError([&] { startup_.WriteOrvoDStackAndPc(); }, 37, "Error Sending Command.");
        EXPECT_EQ(link_->Codes(), row.sent);
        // One report to the host per failure, in addition to the error thrown.
        EXPECT_EQ(host_.reports, 1);
    }
}

// A missing target or connection is no error: the call answers false, sends nothing and reports
// nothing.
TEST_F(OrvoDStartup, NothingWithoutAnOrvoDTargetOrAConnection) {
    host_.target = nullptr;
    EXPECT_FALSE(startup_.WriteOrvoDStackAndPc());
    // The target is put back, so that the missing connection is the only reason for the second
    // refusal.
    host_.target = target_.get();
    host_.comm = nullptr;
    EXPECT_FALSE(startup_.WriteOrvoDStackAndPc());
    EXPECT_TRUE(link_->events.empty());
    EXPECT_EQ(host_.reports, 0);
}

}  // namespace
}  // namespace xfertest
