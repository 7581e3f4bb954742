// The transfer and OTP commands by id: what each id runs, the update rules as a table, and the
// operations the debug command group's session start and reset reach once they are installed.
#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/null_debug_views.h"
#include "ide/debug/commands/transfer_commands.h"
#include "transfer_fakes.h"

namespace xfertest {
namespace {

class TransferCommandsTest : public testing::Test {
protected:
    TransferCommandsTest() {
        host_.comm = &comm_;
        host_.emulator = &comm_;
        host_.chip.FPGAName = "fpga.bit";
        host_.chip.FirmwarePath = "/fw/";
    }
    ScriptedComm comm_;
    FakeHost host_;
    nwb::NrTransferCommands commands_{host_};
};

TEST_F(TransferCommandsTest, IdsRunTheirCommands) {
    EXPECT_TRUE(commands_.Run(nwb::res::ID_UPGRADE_FIRMWARE));
    EXPECT_EQ(comm_.sent, (std::vector<Sent>{{2, Sent::Started, 0}}));
    EXPECT_EQ(comm_.bscFile, "/fw/fpga.bit");
    EXPECT_TRUE(commands_.Run(nwb::res::ID_OTP_SHEET_STATE));
    EXPECT_TRUE(commands_.Run(nwb::res::ID_OTP_CANCEL));  // nothing runs: nothing to cancel
    EXPECT_FALSE(commands_.Run(nwb::res::ID_OTP_OPTIONS));
    EXPECT_FALSE(commands_.Run(nwb::res::ID_CONNECT));
    EXPECT_EQ(comm_.sent.size(), 1u);
}

TEST_F(TransferCommandsTest, UpdateRules) {
    struct Row {
        unsigned id;
        bool enabled;
        const char* text;
    };
    // Connected, a project open, no session, no sheet, OTP support on an ICSP-only emulator.
    host_.sessionOpen = false;
    host_.chip.OTPSupport = 1;
    host_.chip.ICSPOnly = 1;
    commands_.Download().SetUpgradeFlags(true, false);
    const Row rows[] = {
        {nwb::res::ID_UPGRADE_FIRMWARE, true, ""},    {nwb::res::ID_UPGRADE_BOOT_ROM, false, ""},
        {nwb::res::ID_UPGRADE_ALTERNATIVE_ROM, false, ""}, {nwb::res::ID_OTP_BLANK_CHECK, false, ""},
        {nwb::res::ID_OTP_PROGRAM, false, ""},        {nwb::res::ID_OTP_VERIFY, false, ""},
        {nwb::res::ID_OTP_EXAMINE, false, ""},        {nwb::res::ID_OTP_CANCEL, false, ""},
        {nwb::res::ID_OTP_SHEET_STATE, false, ""},    {nwb::res::ID_OTP_OPTIONS, true, "&OTP..."},
        {nwb::res::ID_DOWNLOAD_PROGRAM_MEMORY, true, ""}, {nwb::res::ID_DOWNLOAD_CGROM_MEMORY, false, ""},
    };
    for (const Row& r : rows) {
        nwb::CommandState state;
        ASSERT_TRUE(commands_.Query(r.id, state)) << r.id;
        EXPECT_EQ(state.enabled, r.enabled) << r.id;
        EXPECT_EQ(state.text, r.text) << r.id;
    }
    nwb::CommandState state;
    EXPECT_FALSE(commands_.Query(nwb::res::ID_CONNECT, state));
}

class NoViews : public nwb::NullDebugViews {
public:
    void DownloadIntoProgramMemory() override { downloads.push_back("program"); }
    void DownloadIntoCgromMemory() override { downloads.push_back("cgrom"); }
    std::vector<std::string> downloads;
};

TEST_F(TransferCommandsTest, TheGroupsSessionStartAndResetGoThroughThem) {
    NoViews views;
    nwb::QueueDispatcher dispatcher;
    nwb::NrDebugCommands group(host_.ui, views, dispatcher);
    commands_.Install(group);
    // The group's reset is the emulator type's sequence of the installed side.
    EXPECT_TRUE(group.ResetTarget());
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{57, 3}));

    nwb::SessionTransfers& session = commands_;
    host_.targetChip = nwb::kOrvoBTChip;
    comm_.sent.clear();
    session.WriteStartupAtSessionStart();
    EXPECT_EQ(comm_.Codes(), (std::vector<int>(6, 107)));
    comm_.Config().SetVectorAddress(0x0100);
    session.SetStartAddress();
    EXPECT_EQ(comm_.Config().GetStartAddress(), 0x0100u);
    ExpectError([&] { session.DownloadProgram(); }, 40, "Error Downloading Application.");  // no debug target
    ExpectError([&] { session.DownloadProjectImage(); }, 42, "Error Downloading file. Filename empty.");

    // Tools > OTP... > Download Program Memory and Download CGROM Memory open their windows' Download.
    EXPECT_TRUE(commands_.Run(nwb::res::ID_DOWNLOAD_PROGRAM_MEMORY));
    EXPECT_TRUE(commands_.Run(nwb::res::ID_DOWNLOAD_CGROM_MEMORY));
    EXPECT_EQ(views.downloads, (std::vector<std::string>{"program", "cgrom"}));

    // The group's flags feed the upgrade rules (none set on a fresh group).
    nwb::CommandState state;
    commands_.Download().SetUpgradeFlags(true, true);
    ASSERT_TRUE(commands_.Query(nwb::res::ID_UPGRADE_FIRMWARE, state));
    EXPECT_FALSE(state.enabled);
}

}  // namespace
}  // namespace xfertest
