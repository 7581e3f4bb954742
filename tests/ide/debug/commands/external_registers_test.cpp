// The external-register window's register set, through the windows' face, against a scripted
// connection that keeps the register records: the DSP external registers behind the emulator's bank selector (type 2), the expanded
// banks (type 6) and the peripheral registers (type 8); the commands in order, the bank selected
// for each, what is read and written, the guards and a failed read.
#include "commands_fixture.h"
#include "ide/views/group_register_access.h"

namespace cmdtest {
namespace {

using Access = nwb::DebugCommandsTestAccess;
using Units = std::vector<uint32_t>;

// The emulator's DSP bank selector and register sets: 23 answers the selector, 24 takes the one
// handed over, 9 answers the set of the bank selected at that moment, 68 keeps the record, the
// mask and the bank it went to.
class RegisterComm : public ScriptedRecordComm {
public:
    int SendCommand(int code, int timeoutMs) override {
        const int result = ScriptedComm::SendCommand(code, timeoutMs);
        if (result == 0) return 0;
        if (code == code::kReadDspBank) reported_ = selected;
        if (code == code::kWriteDspBank) selections.push_back(selected = handed_);
        if (code == code::kReadRegisters) answer_ = banks[selected];
        if (code == code::kWriteRegisters) writes.push_back({toWrite_, mask, selected});
        return result;
    }
    using ScriptedComm::SendCommand;
    void SetModifiedFlag(uint32_t m) override { mask = m; }
    void GetRegDalenADsp(targetconn::REGDALENACANON& r) const override { r = answer_; }
    void SetRegDalenADsp(const targetconn::REGDALENACANON* r) override { toWrite_ = *r; }
    int GetDspExternalRegisterBank() const override { return reported_; }
    void SetDspExternalRegisterBank(int bank) override { handed_ = bank; }

    struct Write {
        targetconn::REGDALENACANON regs;
        uint32_t mask;
        int bank;
    };
    int selected = 3;  // the emulator's own selection
    std::vector<int> selections;
    std::map<int, targetconn::REGDALENACANON> banks;
    std::vector<Write> writes;
    uint32_t mask = 0;

private:
    int reported_ = -1, handed_ = -1;
    targetconn::REGDALENACANON answer_, toWrite_;
};

class ExternalRegisters : public CommandsTest {
protected:
    ~ExternalRegisters() override {
        group_.CloseConnection();
        group_.SetConnection(nullptr);
    }
    // Connected, in debug mode and stopped, on the emulator type; the window shows four banks.
    void Use(int emulatorType) {
        OpenProject();
        group_.SetConnection(&comm_);
        ASSERT_TRUE(group_.OnConnect());
        group_.EnterDebugMode();
        comm_.Config().SetEmulatorType(emulatorType);
        views_.bankCount = 4;
        comm_.sent.clear();
    }
    // The window's transfers with its bank 2 selected (the high bits of its selection are not the
    // bank's): `count` units into the front of `out`, one unit written at a row.
    int Read(Units& out, size_t count) {
        nwb::GroupRegisterAccess access(group_);
        return access.Read({nwb::RegisterSet::ExternalBank, 0, kSelection}, std::span(out).first(count));
    }
    bool Write(uint32_t value, uint32_t mask, uint32_t row) {
        nwb::GroupRegisterAccess access(group_);
        return nwb::WriteUnit(access, {nwb::RegisterSet::ExternalBank, row, kSelection, mask}, value);
    }
    static constexpr int kSelection = 0x52;
    RegisterComm comm_;
};

TEST_F(ExternalRegisters, DspBankReadSelectsTheWindowsBankAndRestoresTheEmulators) {
    Use(nwb::emu::kDalenA);
    targetconn::REGDALENACANON regs;
    for (int i = 0; i < targetconn::kDalenAExternals; ++i) regs.ext[i] = static_cast<uint16_t>(0xE000 + i);
    regs.pc = 0x1234;
    comm_.banks[2] = regs;
    comm_.banks[3].ext[0] = 0xBAD;

    Units out(10, 0xFFFF);
    ASSERT_EQ(Read(out, 8), 8);
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{23, 24, 9, 24}));
    EXPECT_EQ(comm_.selections, (std::vector<int>{2, 3}));
    EXPECT_EQ(comm_.selected, 3) << "the emulator's selection is back";
    EXPECT_EQ(out, (Units{0xE000, 0xE001, 0xE002, 0xE003, 0xE004, 0xE005, 0xE006, 0xE007, 0xFFFF, 0xFFFF}))
        << "the window's rows are ext0 onward, as many as asked";

    // Fewer rows than registers: only those are filled.
    out.assign(10, 0xFFFF);
    ASSERT_EQ(Read(out, 3), 3);
    EXPECT_EQ(out, (Units{0xE000, 0xE001, 0xE002, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(ExternalRegisters, DspRegisterWriteGoesToTheWindowsBankWithItsMask) {
    Use(nwb::emu::kDalenA);
    const uint32_t mask = 1u << (targetconn::dalena_mask::kFirstExternal + 5);
    ASSERT_TRUE(Write(0xBEEF, mask, 5));
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{23, 24, 68, 24}));
    EXPECT_EQ(comm_.selections, (std::vector<int>{2, 3}));
    ASSERT_EQ(comm_.writes.size(), 1u);
    EXPECT_EQ(comm_.writes[0].bank, 2);
    EXPECT_EQ(comm_.writes[0].mask, mask);
    for (int i = 0; i < targetconn::kDalenAExternals; ++i) EXPECT_EQ(comm_.writes[0].regs.ext[i], i == 5 ? 0xBEEF : 0) << i;

    // A row beyond ext7 writes nothing.
    comm_.sent.clear();
    EXPECT_FALSE(Write(1, mask, targetconn::kDalenAExternals));
    EXPECT_TRUE(comm_.sent.empty());
}

TEST_F(ExternalRegisters, AFailedDspReadStillRestoresTheSelection) {
    Use(nwb::emu::kDalenA);
    comm_.failOn = {code::kReadRegisters};
    Units out(8, 0xFFFF);
    EXPECT_EQ(Read(out, 8), 0);
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{23, 24, 9, 24}));
    EXPECT_EQ(comm_.selected, 3);
    EXPECT_EQ(out, Units(8, 0)) << "a failed read shows no stale units";
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"Error executing communication command."});

    // A lost link closes the connection: nothing more is sent.
    comm_.sent.clear();
    comm_.loseLinkOnFailure = true;
    EXPECT_EQ(Read(out, 8), 0);
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{23, 24, 9}));
    EXPECT_FALSE(group_.Session().IsConnected());
}

TEST_F(ExternalRegisters, PeripheralBankPicksEachRegistersUnitFromTheBlock) {
    Use(nwb::emu::kPeripheral);
    nwb::RegisterTable& regs = group_.Peripherals()[2].registers;
    regs[0].address = 0x10;
    regs[1].address = 0x03;
    regs[2].address = 0xFE;   // the last unit of the block
    regs[3].address = 0x200;  // beyond it
    group_.Peripherals()[3].registers[0].address = 0x20;  // another peripheral
    comm_.memory.count = 255;
    for (uint32_t i = 0; i < 255; ++i) comm_.memory.data[i] = static_cast<uint16_t>(0x100 + i);

    Units out(5, 0xFFFF);
    ASSERT_EQ(Read(out, 4), 4);
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{106}));
    EXPECT_EQ(comm_.asked.address, 0u);
    EXPECT_EQ(comm_.asked.count, 255u);
    EXPECT_EQ(out, (Units{0x110, 0x103, 0x1FE, 0, 0xFFFF}));

    comm_.sent.clear();
    ASSERT_TRUE(Write(0x5A, 0x4, 1));
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{107}));
    EXPECT_EQ(comm_.written.address, 0x03u);
    EXPECT_EQ(comm_.written.count, 1u);
    EXPECT_EQ(comm_.written.data[0], 0x5A);
    EXPECT_EQ(comm_.mask, 0x4u);
}

TEST_F(ExternalRegisters, ExpandedBankReadsAndWritesFromTheBanksStart) {
    Use(nwb::emu::kOrvoB);
    views_.bankRanges[2] = {0x40, 6};
    comm_.memory.count = 6;
    for (uint32_t i = 0; i < 6; ++i) comm_.memory.data[i] = static_cast<uint16_t>(0x70 + i);
    Units out(6, 0xFFFF);
    ASSERT_EQ(Read(out, 6), 6);
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{106}));
    EXPECT_EQ(comm_.asked.address, 0x40u);
    EXPECT_EQ(comm_.asked.count, 6u);
    EXPECT_EQ(out, (Units{0x70, 0x71, 0x72, 0x73, 0x74, 0x75}));

    comm_.sent.clear();
    ASSERT_TRUE(Write(0x99, 0x8, 3));
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{107}));
    EXPECT_EQ(comm_.written.address, 0x43u);
    EXPECT_EQ(comm_.written.data[0], 0x99);
    EXPECT_EQ(comm_.mask, 0x8u);
}

TEST_F(ExternalRegisters, GuardsReadNothing) {
    struct Row {
        const char* name;
        int type;
        bool debugMode, halted;
        int bankCount;
        bool answer;
    };
    const Row rows[] = {
        {"a type without external registers", nwb::emu::kVelkPlus, true, true, 4, false},
        {"DSP banks while running", nwb::emu::kDalenA, true, false, 4, false},
        {"peripherals outside debug mode", nwb::emu::kPeripheral, false, true, 4, false},
        {"expanded banks while running", nwb::emu::kOrvoB, true, false, 4, false},
        {"DSP window without banks", nwb::emu::kDalenA, true, true, 0, true},
        {"peripheral window without banks", nwb::emu::kPeripheral, true, true, 0, true},
        {"expanded window without banks", nwb::emu::kOrvoB, true, true, 0, true},
    };
    Use(nwb::emu::kDalenA);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        comm_.Config().SetEmulatorType(row.type);
        Access::Set(group_, {.connected = true, .debugMode = row.debugMode, .halted = row.halted});
        views_.bankCount = row.bankCount;
        comm_.sent.clear();
        Units out(8, 0xFFFF);
        EXPECT_EQ(Read(out, 8), row.answer ? 8 : 0);
        EXPECT_TRUE(comm_.sent.empty());
        EXPECT_EQ(out, Units(8, 0)) << "nothing read: zeros, never stale units";
    }
    // A type without external registers writes nothing either.
    comm_.Config().SetEmulatorType(nwb::emu::kVelkPlus);
    EXPECT_FALSE(Write(1, 1, 0));
    EXPECT_TRUE(comm_.sent.empty());
    Access::Set(group_, {.connected = true});
}

}  // namespace
}  // namespace cmdtest
