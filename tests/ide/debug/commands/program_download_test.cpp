// Program downloads and firmware upgrades: the download kind, the summary and its padding line,
// the progress of a transfer, a program sent to OrvoNSim through its debug target (padding,
// cancel), the start address per emulator type, and the firmware images on a scripted emulator
// connection (folder, modes, status-bar progress, failures, the update rules).
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "coff/coff.h"
#include "common/scratch_folder.h"
#include "common/sim_runner.h"
#include "ide/debug/commands/link_lost.h"
#include "ide/debug/commands/memory_transfer.h"
#include "ide/debug/commands/program_download.h"
#include "ide/debug/connection/debug_comm_adapter.h"
#include "ide/debug/processor_debuggers.h"
#include "held_link_server.h"
#include "sim_fixture.h"
#include "transfer_fakes.h"

namespace xfertest {
namespace {

TEST(DownloadKind, HexFormsInAnyCaseAreKindZero) {
    const std::pair<const char*, int> rows[] = {{"a.hex", 0},     {"a.IHX", 0},   {"/p/prog.PGM", 0}, {"a.Hex", 0},
                                                {"/p/prog.ld", 2}, {"a.bin", 2}, {"noext", 2},       {"a.hex.ld", 2}};
    for (const auto& [path, kind] : rows) EXPECT_EQ(nwb::DownloadKindOf(path), kind) << path;
}

TEST(DownloadSummary, PaddingLineFollowsModeAndWidth) {
    struct Row {
        nwb::PadSettings pad;
        const char* line;
    };
    const Row rows[] = {{{8, 0xFF, 0}, "Memory padding: None\n"},
                        {{8, 0xFF, 1}, "Memory padding: 0xFF\n"},
                        {{16, 0xFF, 1}, "Memory padding: 0x00FF\n"},
                        {{16, 0x7FFF, 4}, "Memory padding: 0x7FFF\n"}};
    for (const Row& r : rows)
        EXPECT_EQ(nwb::DownloadSummary(0xAB, 12, r.pad),
                  std::string("Application downloaded.\nRom Checksum:   0x00ABh, Rom Byte Count:   0012\n") + r.line);
}

TEST(FirmwareFolder, RelativePathsLieBesideTheProgramFolder) {
    EXPECT_EQ(nwb::FirmwareFolder("firmware\\", "/opt/nwb/bin"), "/opt/nwb/firmware/");
    EXPECT_EQ(nwb::FirmwareFolder("fw", "/opt/nwb/bin/"), "/opt/nwb/fw/");
    EXPECT_EQ(nwb::FirmwareFolder("..\\images\\", "/opt/nwb/bin"), "/opt/images/");
    EXPECT_EQ(nwb::FirmwareFolder("/srv/firmware/", "/opt/nwb/bin"), "/srv/firmware/");
    EXPECT_EQ(nwb::FirmwareFolder("firmware\\", ""), "");
}

TEST(TrackDownloadProgress, PercentFromStatusOverSizeNeverGoingDown) {
    struct Row {
        const char* name;
        uint32_t size;
        std::vector<uint32_t> statuses;
        std::vector<int> positions;
    };
    const Row rows[] = {
        // size - 1 = 1000: one percent is 10 units; a smaller status later keeps the bar.
        {"step 10", 1001, {0, 250, 100, 600, 2000}, {0, 25, 25, 60, 100, 100}},
        // 50 units give a step of 0: the bar stays at 0 until the end.
        {"step 0", 50, {10, 30, 49}, {0, 0, 0, 100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedComm comm;
        FakeHost host;
        host.comm = &comm;
        comm.progressSize = row.size;
        comm.taskPolls = static_cast<int>(row.statuses.size());
        comm.progressStatusScript.assign(row.statuses.begin(), row.statuses.end());
        nwb::ProgramDownload download(host);
        DialogLog log;
        RecordingDialog dialog(log, 0);
        EXPECT_EQ(download.TrackDownloadProgress(dialog), nwb::TransferEnd::kWhole);
        EXPECT_EQ(log.positions, row.positions);
        EXPECT_EQ(comm.externalBreak, 0);
    }
}

TEST(TrackDownloadProgress, ACancelBreaksOffAndLeavesOnceTheLinkHas) {
    // The size known, or not yet (the link still reading the file): Cancel counts either way.
    for (uint32_t size : {1001u, 0u}) {
        SCOPED_TRACE(size);
        ScriptedComm comm;
        FakeHost host;
        host.comm = &comm;
        comm.progressSize = size;
        comm.taskPolls = 10;  // the link goes on for a while after the break
        nwb::ProgramDownload download(host);
        DialogLog log;
        RecordingDialog dialog(log, 1);
        EXPECT_EQ(download.TrackDownloadProgress(dialog), nwb::TransferEnd::kCancelled);
        EXPECT_EQ(comm.externalBreak, 1);
        EXPECT_EQ(comm.taskPolls, 0) << "left before the link had left its task";
        EXPECT_TRUE(log.positions.empty());
    }
}

// The transfer's worker can meet a lost link and take the session offline before the caller's
// first poll: with no connection left the download ends as the link gone, and nothing is touched.
TEST(TrackDownloadProgress, ALinkLostBeforeTheFirstPollEndsItNotCompleted) {
    FakeHost host;
    host.comm = nullptr;
    nwb::ProgramDownload download(host);
    DialogLog log;
    RecordingDialog dialog(log, 0);
    EXPECT_EQ(download.TrackDownloadProgress(dialog), nwb::TransferEnd::kLinkGone);
    EXPECT_TRUE(log.positions.empty());
}

// A hex file of the bytes at an address, in the tests' temporary folder.
std::string HexFile(const std::string& name, uint32_t at, const std::vector<uint8_t>& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 16)
        text += simtest::HexRecord(static_cast<uint16_t>(at + i),
                                   std::vector<uint8_t>(bytes.begin() + i, bytes.begin() + std::min(i + 16, bytes.size())));
    const std::string path = ProgramTempDir() + "xfer_" + name;
    std::ofstream(path) << text << ":00000001FF\n";
    return path;
}

// A program sent over an OrvoN link by the project's debug target.
class ProgramOverLinkTest : public testing::Test {
protected:
    // The debug target and the host over the link, once it stands.
    void JoinTarget() {
        target_ = nwb::CreateNorvaneDebugger(nwb::kProcessorOrvoN, debugHost_,
                                             std::make_unique<targetconn::DebugCommAdapter>(sim_));
        ASSERT_NE(target_, nullptr);
        host_.comm = &sim_;
        host_.sim = &sim_;
        host_.target = target_.get();
    }
    void TearDown() override { sim_.StopComm(); }

    targetconn::NrPandexComm sim_;
    targetconn::ConnectionDebugHost debugHost_{sim_, {coff::kProcOrvoB}};
    std::unique_ptr<nwb::NrNorvaneDebugger> target_;
    FakeHost host_;
    nwb::ProgramDownload download_{host_};
};

// A program sent to OrvoNSim.
class ProgramOnSimulatorTest : public ProgramOverLinkTest {
protected:
    void SetUp() override {
        conntest::Configure(sim_, conntest::Sims()[0], conntest::FreePort());
        ASSERT_EQ(sim_.StartComm(), 1);
        JoinTarget();
    }
};

TEST_F(ProgramOnSimulatorTest, DownloadsTheLoadFileAndReportsItsSums) {
    std::vector<uint8_t> bytes(40);
    uint16_t sum = 0;
    for (size_t i = 0; i < bytes.size(); ++i) sum = static_cast<uint16_t>(sum + (bytes[i] = static_cast<uint8_t>(0x30 + i)));
    host_.loadFile = HexFile("prog.PGM", 0x0100, bytes);
    download_.DownloadProgram();
    char summary[128];
    std::snprintf(summary, sizeof summary,
                  "Application downloaded.\nRom Checksum:   0x%.4Xh, Rom Byte Count:   0040\nMemory padding: None\n", sum);
    EXPECT_EQ(host_.debugText, summary);
    EXPECT_EQ(conntest::Read(sim_, 65, 0x0100, 40), bytes);
    EXPECT_EQ(host_.reloads, 1);
    EXPECT_EQ(host_.functionTreeFills, 0);  // a hex file has no functions
    ASSERT_EQ(host_.ui.dialogs.size(), 1u);
    EXPECT_EQ(host_.ui.dialogs[0]->caption, "Download");
    EXPECT_EQ(host_.ui.dialogs[0]->status, "Downloading " + host_.loadFile + "...");
    // The status bar named the download while it ran, and names it no longer.
    EXPECT_EQ(host_.ui.statusTexts, (std::vector<std::string>{"Downloading " + host_.loadFile + "...", ""}));
}

TEST_F(ProgramOnSimulatorTest, PaddingFillsTheRestOfTheRom) {
    host_.pad = {8, 0xA5, 1};
    host_.chip.RomSize = 0x200;
    ASSERT_TRUE(conntest::Write(sim_, 71, 0x1F0, std::vector<uint8_t>(16, 0)));
    host_.loadFile = HexFile("padded.hex", 0x0000, {1, 2, 3});
    download_.DownloadProgram();
    EXPECT_EQ(conntest::Read(sim_, 65, 0x0000, 4), (std::vector<uint8_t>{1, 2, 3, 0xA5}));
    EXPECT_EQ(conntest::Read(sim_, 65, 0x01FF, 1), (std::vector<uint8_t>{0xA5}));
    EXPECT_NE(host_.debugText.find("Memory padding: 0xA5\n"), std::string::npos);
}

// A linked program with debug information: its chain goes through the debug target, the function
// view is filled again, and the same file downloaded from a code-memory window sets the start.
TEST_F(ProgramOnSimulatorTest, ACoffProgramGoesThroughItsDebugTarget) {
    ScratchFolder scratch("xfercoff");
    std::filesystem::copy_file(std::string(SAMPLES_DIR) + "/counter.s", "counter.s");
    ASSERT_EQ(std::system((std::string(QASM_PATH) + " -pOrvoN -g -o counter.s > qasm.log 2>&1").c_str()), 0);
    ASSERT_EQ(std::system((std::string(QLINK_PATH) + " -g -o prog counter.o > qlink.log 2>&1").c_str()), 0);
    host_.loadFile = (std::filesystem::current_path() / "prog.ld").string();
    download_.DownloadProgram();
    EXPECT_EQ(host_.functionTreeFills, 1);
    EXPECT_TRUE(target_->HasLineInfo());
    EXPECT_EQ(host_.debugText.rfind("Application downloaded.\nRom Checksum:   0x", 0), 0u);
    EXPECT_GT(sim_.GetByteCount(), 0u);

    nwb::MemoryTransfer transfer(host_, download_);
    nwb::MemoryDownloadRequest r;
    r.path = host_.loadFile;
    r.form = nwb::kFileFormCoff;
    r.writeCode = 71;
    sim_.Config().SetVectorAddress(0x0123);
    transfer.DownloadFileToMemory(r);
    EXPECT_TRUE(host_.ui.boxes.empty());
    EXPECT_EQ(host_.functionTreeFills, 2);
    EXPECT_EQ(sim_.Config().GetStartAddress(), 0x0123u);
}

// A download refused because its link was found lost already (the simulator ended, a command met
// the loss) ends as the loss, which tells itself: no "cannot download" box after the loss's own,
// and no progress box for a transfer that never began.
TEST_F(ProgramOnSimulatorTest, ADownloadRefusedOnALinkFoundLostAlreadyIsTheLoss) {
    host_.loadFile = HexFile("refused.hex", 0x0100, {1, 2, 3});
    ASSERT_EQ(kill(sim_.SimulatorPid(), SIGKILL), 0);
    // The next command meets the loss (the ended simulator's link closes or says nothing).
    for (int tries = 0; tries < 1000 && sim_.SendCommand(targetconn::code::kHello, conntest::kWait) != 0; ++tries) {
    }
    ASSERT_NE(sim_.GetLinkLoss(), targetconn::LinkLoss::kNone);
    try {
        download_.DownloadProgram();
        ADD_FAILURE() << "no exception";
    } catch (const nwb::NrErrorHandling& e) {
        EXPECT_TRUE(nwb::IsToldError(e)) << e.GetErrorText();
    }
    EXPECT_TRUE(host_.ui.boxes.empty());
    EXPECT_TRUE(host_.ui.dialogs.empty());
    EXPECT_EQ(host_.debugText, "");
}

// The same program sent to a peer that holds its answer to the first write until the test lets
// it go: Cancel is pressed while that write is surely under way.
class ProgramOnHeldLinkTest : public ProgramOverLinkTest {
protected:
    void SetUp() override {
        sim_.Config().SetEmulatorType(conntest::Sims()[0].emulatorType);
        ASSERT_EQ(sim_.AttachToServer(server_.Port()), 1);
        JoinTarget();
    }
    // Its link closes at TearDown, before the peer goes.
    conntest::HeldLinkServer server_;
};

TEST_F(ProgramOnHeldLinkTest, ACancelledDownloadBreaksOffAndIsToldOnce) {
    host_.loadFile = HexFile("big.hex", 0, std::vector<uint8_t>(0x6000, 0x77));
    // Between the first look at Cancel and the second (which says yes) the first write is
    // waiting for its answer; the answer goes only once the break was asked for.
    host_.ui.cancelAtCheck = 2;
    host_.dispatcher.Post([&] { ASSERT_TRUE(server_.WaitUntilHolding()); });
    std::function<void()> releaseAfterTheBreak = [&] {
        if (sim_.GetExternalBreak() != 0)
            server_.Release();
        else
            host_.dispatcher.Post(releaseAfterTheBreak);
    };
    host_.dispatcher.Post(releaseAfterTheBreak);
    // Told in the Debug pane as it ended; the error it ends with is one no handler shows again.
    try {
        download_.DownloadProgram();
        ADD_FAILURE() << "no exception";
    } catch (const nwb::NrErrorHandling& e) {
        EXPECT_TRUE(nwb::IsToldError(e)) << e.GetErrorText();
    }
    EXPECT_EQ(sim_.GetExternalBreak(), 1);
    EXPECT_EQ(host_.debugText, "Download cancelled.\n");
    EXPECT_TRUE(host_.ui.boxes.empty());
    // A cancelled download leaves the status bar as a whole one does.
    EXPECT_EQ(host_.ui.statusTexts, (std::vector<std::string>{"Downloading " + host_.loadFile + "...", ""}));
    // The link has left its task at the break, after the one write: the next command finds it
    // free.
    EXPECT_FALSE(sim_.IsBusy());
    const auto route = targetconn::FindMemoryRoute(targetconn::Family::OrvoN, targetconn::code::kWriteCode);
    EXPECT_EQ(sim_.GetByteCount(), targetconn::MaxRequestBytes(*route));
    EXPECT_EQ(server_.Answered(), 1);
    EXPECT_EQ(sim_.SendCommand(targetconn::code::kHello, conntest::kWait), 1);
}

TEST(SetStartAddress, VectorItselfOrTheUnitStoredThereOnType2) {
    ScriptedComm comm;
    FakeHost host;
    host.comm = &comm;
    nwb::ProgramDownload download(host);
    comm.Config().SetVectorAddress(0x7FFC);
    comm.memory[0x7FFC] = 0x0420;
    comm.Config().SetEmulatorType(1);
    download.SetStartAddress();
    EXPECT_EQ(comm.Config().GetStartAddress(), 0x7FFCu);
    EXPECT_TRUE(comm.sent.empty());

    comm.Config().SetEmulatorType(2);
    download.SetStartAddress();
    EXPECT_EQ(comm.Config().GetStartAddress(), 0x0420u);
    EXPECT_EQ(comm.Codes(), (std::vector<int>{65, 64}));

    comm.results[64] = 0;
    ExpectError([&] { download.SetStartAddress(); }, 41, "Error Setting starting address.");
}

// Firmware images on a scripted emulator connection.
class FirmwareTest : public testing::Test {
protected:
    void SetUp() override {
        host_.comm = &comm_;
        host_.emulator = &comm_;
        host_.chip.FirmwarePath = "firmware\\";
        host_.chip.FPGAName = "fpga.bit";
        host_.chip.FlashUtilName = "flash.bin";
        host_.chip.BootName = "boot.bin";
    }
    ScriptedComm comm_;
    FakeHost host_;
    nwb::ProgramDownload download_{host_};
};

TEST_F(FirmwareTest, UpgradeCommandsSendTheirImagesInOrder) {
    struct Row {
        const char* name;
        void (nwb::ProgramDownload::*command)();
        bool icspOnly;
        std::vector<Sent> sent;
        std::string files;
        int disconnects;
    };
    const Row rows[] = {
        {"firmware", &nwb::ProgramDownload::OnUpgradeFirmware, true, {{2, Sent::Started, 0}},
         "Downloading firmware file fpga.bit...\n", 0},
        {"boot ROM, ICSP-only", &nwb::ProgramDownload::OnUpgradeBootRom, true,
         {{2, Sent::Started, 0}, {37, Sent::Started, 0}},
         "Downloading firmware file flash.bin...\nDownloading firmware file boot.bin...\n", 1},
        {"boot ROM", &nwb::ProgramDownload::OnUpgradeBootRom, false, {{2, Sent::Started, 0}, {37, Sent::Started, 0}},
         "Downloading firmware file flash.bin...\nDownloading firmware file boot.bin...\n", 0},
        {"alternative ROM", &nwb::ProgramDownload::OnUpgradeAlternativeRom, true,
         {{2, Sent::Started, 0}, {38, Sent::Started, 0}},
         "Downloading firmware file flash.bin...\nDownloading firmware file boot.bin...\n", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        comm_.sent.clear();
        host_.debugText.clear();
        host_.disconnects = 0;
        host_.ui.boxes.clear();
        host_.chip.ICSPOnly = row.icspOnly ? 1 : 0;
        (download_.*row.command)();
        EXPECT_EQ(comm_.sent, row.sent);
        EXPECT_EQ(host_.debugText, row.files);
        EXPECT_EQ(comm_.bscFile, "/opt/nwb/firmware/" + std::string(row.sent.size() == 1 ? "fpga.bit" : "boot.bin"));
        EXPECT_EQ(host_.ui.statusCaption, "Downloading firmware upgrade:");
        EXPECT_EQ(host_.disconnects, row.disconnects);
        if (row.disconnects != 0) {
            ASSERT_EQ(host_.ui.boxes.size(), 1u);
            EXPECT_EQ(host_.ui.boxes[0].text,
                      "Programmer has just been disconnected for resetting to ensure that all data structure are in "
                      "sync with new code.\nPlease watch the emulator 's leds and wait for it to reset before doing a "
                      "new connection !");
        } else {
            EXPECT_TRUE(host_.ui.boxes.empty());
        }
    }
}

TEST_F(FirmwareTest, StatusBarProgressCreepsAndNeverGoesDown) {
    // 1000 units: 10 a percent. Eleven polls without news add one; a lower status shows nothing.
    comm_.busySteps.push_back({1000, 0});
    for (int i = 0; i < 11; ++i) comm_.busySteps.push_back({1000, 0});
    comm_.busySteps.push_back({1000, 500});
    comm_.busySteps.push_back({1000, 300});
    download_.OnUpgradeFirmware();
    EXPECT_EQ(host_.ui.statusProgress, (std::vector<int>{1, 51, 100}));
    EXPECT_EQ(host_.ui.statusRange, 100);
    EXPECT_EQ(host_.ui.statusEnds, 1);

    // Fewer than 100 units: full at once.
    comm_.busySteps.push_back({50, 10});
    download_.OnUpgradeFirmware();
    EXPECT_EQ(host_.ui.statusProgress, (std::vector<int>{100, 100}));
}

TEST_F(FirmwareTest, FailuresAreShownAndEndTheProgressDisplay) {
    struct Row {
        const char* name;
        std::string fpga;
        bool linkUp;
        bool emulator;
        std::string box;
        size_t sent;
    };
    const Row rows[] = {
        {"no file name", "", true, true, "Error Downloading file. Filename empty.", 0},
        {"link down after the transfer", "fpga.bit", false, true, "Error Downloading file.", 1},
        {"a simulator takes no firmware", "fpga.bit", true, false, "Error Downloading file.", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        comm_.sent.clear();
        host_.ui.boxes.clear();
        host_.ui.statusEnds = 0;
        host_.chip.FPGAName = row.fpga;
        comm_.linkUp = row.linkUp;
        host_.emulator = row.emulator ? &comm_ : nullptr;
        download_.OnUpgradeFirmware();
        ASSERT_EQ(host_.ui.boxes.size(), 1u);
        EXPECT_EQ(host_.ui.boxes[0].text, row.box);
        EXPECT_EQ(host_.ui.boxes[0].icon, nwb::MsgIcon::Error);
        EXPECT_EQ(comm_.sent.size(), row.sent);
        EXPECT_EQ(host_.ui.statusEnds, 1);
    }
    // The boot-ROM upgrade stops at its first failure.
    comm_.sent.clear();
    host_.emulator = &comm_;
    comm_.linkUp = false;
    download_.OnUpgradeBootRom();
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{2}));
}

TEST_F(FirmwareTest, UpdateRulesNeedDebuggingAConnectionAndTheRowsFile) {
    struct Row {
        bool connected, firmwareFlag, romFlag;
        bool firmware, rom;
    };
    const Row rows[] = {{true, true, true, true, true},
                        {false, true, true, false, false},
                        {true, false, true, false, true},
                        {true, true, false, true, false}};
    for (const Row& r : rows) {
        host_.connected = r.connected;
        download_.SetUpgradeFlags(r.firmwareFlag, r.romFlag);
        EXPECT_EQ(download_.CanUpgradeFirmware(), r.firmware);
        EXPECT_EQ(download_.CanUpgradeRom(), r.rom);
    }
}

}  // namespace
}  // namespace xfertest
