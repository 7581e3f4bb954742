// The DalenA and OrvoD register windows over the scripted connection: the
// windows' models read and write through the group's register sets and the
// OrvoD debug target; the commands in order, the records and memory words each
// typed value becomes, the external-register bank selected for every access
// and the window's answers to the register face.
#include "../fakes.h"
#include "commands_fixture.h"
#include "ide/debug/processor_debuggers.h"
#include "ide/views/group_register_access.h"
#include "ide/views/register_windows.h"

namespace cmdtest {
namespace {

// DalenA's register record and data-memory words: 9 answers the record, 66 and 67 the banks'
// words, 68 keeps the record written (SR taken as written), 72 and 73 the word written.
class DalenAComm : public ScriptedRecordComm {
public:
    int SendCommand(int code, int timeoutMs) override {
        const int result = ScriptedComm::SendCommand(code, timeoutMs);
        if (result == 0) return 0;
        if (code == code::kReadDataBank0 || code == code::kReadDataBank1) {
            memory = {};
            memory.address = asked.address;
            memory.count = asked.count;
            const uint16_t* bank = code == code::kReadDataBank0 ? bank0 : bank1;
            for (uint32_t i = 0; i < asked.count && i < 16; ++i) memory.data[i] = bank[asked.address + i];
        }
        if (code == code::kWriteRegisters) {
            recordWrites.push_back({toWrite, mask});
            // The status register takes the write, as the emulator's does.
            if (mask & (1u << 10)) regs.sr = toWrite.sr;
        }
        if (code == code::kWriteDataBank0 || code == code::kWriteDataBank1) wordWrites.push_back({code, written, mask});
        return result;
    }
    using ScriptedComm::SendCommand;
    void SetModifiedFlag(uint32_t m) override { mask = m; }
    void GetRegDalenADsp(targetconn::REGDALENACANON& r) const override { r = regs; }
    void SetRegDalenADsp(const targetconn::REGDALENACANON* r) override { toWrite = *r; }
    int GetDspExternalRegisterBank() const override { return 0; }
    void SetDspExternalRegisterBank(int bank) override { selected.push_back(bank); }

    struct RecordWrite {
        targetconn::REGDALENACANON regs;
        uint32_t mask;
    };
    struct WordWrite {
        int code;
        targetconn::MEMSTR word;
        uint32_t mask;
    };
    targetconn::REGDALENACANON regs, toWrite;
    uint16_t bank0[16] = {}, bank1[16] = {};
    uint32_t mask = 0;
    std::vector<RecordWrite> recordWrites;
    std::vector<WordWrite> wordWrites;
    std::vector<int> selected;
};

class RegisterWindows : public CommandsTest {
protected:
    ~RegisterWindows() override {
        group_.CloseConnection();
        group_.SetConnection(nullptr);
    }
    void Use(targetconn::NrCommonComm& comm, int emulatorType) {
        OpenProject();
        group_.SetConnection(&comm);
        ASSERT_TRUE(group_.OnConnect());
        group_.EnterDebugMode();
        comm_ = &comm;
        comm.Config().SetEmulatorType(emulatorType);
    }
    static void Type(nwb::RegisterMask& mask, nwb::RegisterAccess& access, int row, const std::string& text) {
        const int at = mask.ValuePosFromRow(row);
        ASSERT_GE(at, 0) << row;
        for (size_t i = 0; i < text.size(); ++i) ASSERT_TRUE(mask.TypeCharacter(access, at + static_cast<int>(i), text[i]));
    }
    targetconn::NrCommonComm* comm_ = nullptr;
    DalenAComm dalenA_;
    ScriptedComm scripted_;
};

TEST_F(RegisterWindows, DalenACpuRegistersReadAndWriteTheRecordAndTheDataWords) {
    DalenAComm& comm = dalenA_;
    comm.regs.sr = 0x0010;  // pointer bank 2
    comm.regs.pc = 0x0123;
    for (uint16_t i = 0; i < 16; ++i) comm.bank0[i] = static_cast<uint16_t>(0x100 + i), comm.bank1[i] = i;
    Use(comm, nwb::emu::kDalenA);
    nwb::GroupRegisterAccess access(group_);
    nwb::RegisterWindowModel window(nwb::RegisterWindowKind::DalenACpu);
    window.SetOffline(false);
    comm.sent.clear();
    window.Refresh(access);
    EXPECT_EQ(comm.Codes(), (std::vector<int>{9, 66, 67}));
    nwb::RegisterMask& mask = *window.CurrentMask();
    EXPECT_EQ(mask.Values()[4], "0123");
    EXPECT_NE(mask.Picture().shown.find("d0:0(%2)=0108"), std::string::npos) << mask.Picture().shown;

    // "lp size" 16: SR bits 0-2 become 4 with the rest of SR as shown; the mask reads again at once.
    comm.sent.clear();
    Type(mask, access, 19, "0016");
    ASSERT_FALSE(comm.recordWrites.empty());
    EXPECT_EQ(comm.recordWrites.back().regs.sr, 0x0014);
    EXPECT_EQ(comm.recordWrites.back().mask, 1u << 10);
    const std::vector<int> codes = comm.Codes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(std::vector<int>(codes.end() - 4, codes.end()), (std::vector<int>{68, 9, 66, 67}));

    // A data word of pointer bank 2: the word the row shows, 4 * 2 + k, alone with command 72.
    comm.sent.clear();
    Type(mask, access, 41, "beef");
    ASSERT_FALSE(comm.wordWrites.empty());
    EXPECT_EQ(comm.wordWrites.back().code, code::kWriteDataBank0);
    EXPECT_EQ(comm.wordWrites.back().word.address, 9u);
    EXPECT_EQ(comm.wordWrites.back().word.count, 1u);
    EXPECT_EQ(comm.wordWrites.back().word.data[0], 0xbeef);
    EXPECT_EQ(comm.wordWrites.back().mask, 1u << 22);
    EXPECT_EQ(comm.Count(code::kWriteRegisters), 0) << "the record is not sent for a data word";
    EXPECT_FALSE(window.IsExtRegisterDualBuffered());
    EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(RegisterWindows, DalenAExternalRegistersSelectTheWindowsBankForEveryAccess) {
    DalenAComm& comm = dalenA_;
    comm.regs.ext[2] = 0x4242;
    Use(comm, nwb::emu::kDalenA);
    views_.bankCount = 3;
    nwb::GroupRegisterAccess access(group_);
    nwb::RegisterWindowModel window(nwb::RegisterWindowKind::DalenAExternal);
    nwb::RegisterWindowConfig config;
    config.expandedBankMask = 0x0016;  // banks 1, 2 and 4
    window.Configure(config);
    // The register face's answers come from the window's tabs.
    EXPECT_EQ(window.ExternalRegisterBankCount(), 3);
    window.SetOffline(false);
    window.Tabs().SetActiveIndex(window.Tabs().IndexOfBank(4));
    comm.sent.clear();
    window.Refresh(access);
    EXPECT_EQ(comm.Codes(), (std::vector<int>{23, 24, 9, 24}));
    EXPECT_EQ(comm.selected.front(), 4);
    EXPECT_EQ(window.CurrentMask()->Values()[2], "4242");
    // Another bank read between the read and the write: the write selects the window's bank again.
    std::vector<uint32_t> other(targetconn::kDalenAExternals);
    access.Read({nwb::RegisterSet::ExternalBank, 0, 1}, other);
    comm.selected.clear();
    Type(*window.CurrentMask(), access, 2, "1");
    EXPECT_EQ(comm.selected.front(), 4);
    EXPECT_EQ(comm.recordWrites.back().regs.ext[2], 0x1242);
    EXPECT_EQ(comm.recordWrites.back().mask, 1u << (12 + 2));
}

TEST_F(RegisterWindows, DalenAExternalRegistersReadAgainOnFocusAndEveryBankOnResize) {
    DalenAComm& comm = dalenA_;
    Use(comm, nwb::emu::kDalenA);
    views_.bankCount = 3;
    nwb::GroupRegisterAccess access(group_);
    nwb::RegisterWindowModel window(nwb::RegisterWindowKind::DalenAExternal);
    nwb::RegisterWindowConfig config;
    config.expandedBankMask = 0x0016;  // banks 1, 2 and 4
    window.Configure(config);
    window.SetOffline(false);
    window.Tabs().SetActiveIndex(window.Tabs().IndexOfBank(2));

    // Focus on bank 2's mask, after another bank's read: its bank selected for the access, the
    // emulator's own selection restored after it, the value the target holds now shown.
    comm.regs.ext[5] = 0x5151;
    std::vector<uint32_t> other(targetconn::kDalenAExternals);
    access.Read({nwb::RegisterSet::ExternalBank, 0, 1}, other);
    comm.sent.clear();
    comm.selected.clear();
    ASSERT_TRUE(window.FocusMask(access, 2));
    EXPECT_EQ(comm.Codes(), (std::vector<int>{23, 24, 9, 24}));
    EXPECT_EQ(comm.selected, (std::vector<int>{2, 0}));
    EXPECT_EQ(window.Mask(2).Values()[5], "5151");

    // A resize reads every bank with a tab, each selected before its read.
    comm.sent.clear();
    comm.selected.clear();
    window.Resize(access, 100);
    EXPECT_EQ(comm.selected, (std::vector<int>{1, 0, 2, 0, 4, 0}));
    EXPECT_EQ(comm.Count(code::kReadRegisters), 3);
    for (const int bank : {1, 2, 4}) EXPECT_EQ(window.Mask(bank).Values()[5], "5151") << bank;
    EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(RegisterWindows, OrvoDWindowsGoThroughTheDebugTargetsRegisterSets) {
    OpenProject();
    group_.SetConnection(&scripted_);
    ASSERT_TRUE(group_.OnConnect());
    group_.EnterDebugMode();
    auto owned = std::make_unique<debugtest::FakeComm>();
    debugtest::FakeComm& target = *owned;
    nwb::NrNorvaneOrvoDDebugger orvoD(group_, std::move(owned));
    group_.SetDebugger(&orvoD);
    target.orvoD.fields[0] = 0xffff1234;
    target.orvoD.fields[1] = 0x00001111;
    target.pc = 0x4000;
    nwb::GroupRegisterAccess access(group_);

    nwb::RegisterWindowModel working(nwb::RegisterWindowKind::OrvoDWorking);
    working.SetOffline(false);
    working.Refresh(access);
    nwb::RegisterMask& mask = *working.CurrentMask();
    EXPECT_EQ(mask.Values()[0], "1234") << "AF in its low 16 bits";
    EXPECT_EQ(mask.Values()[8], "00004000");
    EXPECT_EQ(target.commands, (std::vector<int>{119, 56}));

    // "sr  " and "pc  " never rewrite the record.
    target.commands.clear();
    Type(mask, access, 7, "00000080");
    Type(mask, access, 8, "00000200");
    EXPECT_EQ(std::count(target.commands.begin(), target.commands.end(), 120), 0);
    EXPECT_EQ(target.status, 0x80u);
    EXPECT_EQ(target.pc, 0x200u);
    // A register: the record as read, the one field replaced, written with 120.
    target.commands.clear();
    Type(mask, access, 2, "0000abcd");
    EXPECT_EQ(target.commands.back(), 120);
    EXPECT_EQ(target.orvoD.fields[2], 0xabcdu);
    EXPECT_EQ(target.orvoD.fields[1], 0x1111u);

    // Auxiliary 1 (tab 4): banked set 3 read with 121 and written with 128.
    nwb::RegisterWindowModel sets(nwb::RegisterWindowKind::OrvoDSets);
    nwb::RegisterWindowConfig config;
    config.registerMask = 0x7;
    sets.Configure(config);
    sets.SetOffline(false);
    sets.Tabs().SetActiveIndex(4);
    EXPECT_EQ(sets.Caption(4), "Auxiliary 1");
    target.commands.clear();
    Type(*sets.CurrentMask(), access, 1, "00000077");
    EXPECT_EQ(target.bank, 3);
    EXPECT_EQ(target.commands.back(), 128);
    // The register mask shows "af  ", "bc  " and "de  " on every tab.
    EXPECT_EQ(sets.Mask(8).CellCount(), 3);
    // Each banked tab shows the set it names: tab n is bank n - 1, read with 121.
    for (int bank = 0; bank < 8; ++bank) target.orvoDBanks[bank].fields[1] = 0x100u + static_cast<uint32_t>(bank);
    target.commands.clear();
    sets.Refresh(access);
    EXPECT_EQ(std::count(target.commands.begin(), target.commands.end(), debugtest::FakeComm::kReadOrvoDBank), 8);
    for (int tab = 1; tab < sets.MaskCount(); ++tab)
        EXPECT_EQ(sets.Mask(tab).Values()[1], "0000010" + std::to_string(tab - 1)) << tab;
    group_.SetDebugger(nullptr);
}

}  // namespace
}  // namespace cmdtest
