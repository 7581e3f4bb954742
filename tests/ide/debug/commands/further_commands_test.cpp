// The further debug commands: Download Code, Reset+Go with its fallback, an
// ICSP-only Reset's failed download,
// Show Next Statement, the breakpoints dialog, the image download of an
// OTP-only project, the raw command, the communication log, the panes and the
// hex-output test.
#include "commands_fixture.h"
#include "ide/debug/commands/program_download.h"

namespace cmdtest {
namespace {

class Further : public CommandsTest {
protected:
    ~Further() override {
        group_.CloseConnection();
        if (scripted_) group_.SetConnection(nullptr);
    }
    void UseScripted(const std::string& emulator = "OrvoN Simulator") {
        OpenProject("OrvoNB", "OrvoN", emulator);
        group_.SetConnection(&comm_);
        scripted_ = true;
    }
    ScriptedComm comm_;
    bool scripted_ = false;
};

TEST_F(Further, DownloadCodeLoadsResetsAndShowsThePc) {
    OpenProject();
    BuildProgram();
    MarkLine(kAfterAssignLine);
    group_.Run(nwb::res::ID_DEBUG_GO);
    ForgetStops();
    ASSERT_TRUE(WaitHalted());
    views_.log.clear();
    const int reloads = views_.reloaded;
    group_.Run(nwb::res::ID_DEBUG_DOWNLOAD_CODE);
    EXPECT_EQ(views_.log, kProgramDownloaded + kOrvoNReset + "Stopped at 0x0, no source line.\n");
    EXPECT_EQ(group_.ReadPC(), 0u);
    EXPECT_GT(views_.reloaded, reloads);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    // The breakpoint went to the target again.
    std::vector<uint32_t> held;
    group_.SendCommand(code::kReadBreakpoints);
    group_.GetComm()->ReceiveBreakPoint(held);
    EXPECT_EQ(held, std::vector<uint32_t>{LineAddress(kAfterAssignLine)});
    // Show Next Statement shows the PC's line: the start-up module has none.
    const int clears = build_.errorMarkerClears;
    group_.Run(nwb::res::ID_DEBUG_SHOW_NEXT_STATEMENT);
    EXPECT_GT(build_.errorMarkerClears, clears);
}

TEST_F(Further, ResetGoBeforeTheFirstConnectResetsThenGoes) {
    OpenProject();
    BuildProgram();
    MarkLine(kAfterAssignLine);
    ASSERT_FALSE(group_.IsResetGoSupported());
    group_.Run(nwb::res::ID_DEBUG_RESET_GO);
    ForgetStops();
    ASSERT_TRUE(WaitHalted());
    EXPECT_EQ(LineOfPc(), kAfterAssignLine);
    EXPECT_NE(views_.log.find("Emulator reset.\n"), std::string::npos);
    const std::string end = "Running...\nStopped at prog.c, line " + std::to_string(kAfterAssignLine) + ".\n";
    ASSERT_GE(views_.log.size(), end.size());
    EXPECT_EQ(views_.log.substr(views_.log.size() - end.size()), end);
}

TEST_F(Further, ResetGoFallsBackToGoAfterASecondWithoutAStop) {
    UseScripted("OrvoN Pod");
    ASSERT_TRUE(group_.OnConnect());
    ASSERT_FALSE(group_.IsResetGoSupported());
    CountDownloads();
    // The reset fails, so no stop is ever reported: Go still follows, after
    // the one-second wait (and starts its own session, whose reset fails too).
    comm_.failOn = {code::kReset};
    comm_.sent.clear();
    // The wait's clock is the test's: the second passes at once.
    std::vector<int> waits;
    group_.SetBreakWait([&](const platform::NamedEvent& inBreak, int timeoutMs) {
        waits.push_back(timeoutMs);
        return inBreak.IsSet();
    });
    group_.Run(nwb::res::ID_DEBUG_RESET_GO);
    EXPECT_EQ(waits, std::vector<int>{1000});
    EXPECT_EQ(comm_.Count(code::kReset), 2);
    EXPECT_EQ(comm_.Count(code::kResetAndGo), 0);
}

// The installed transfer side whose program download the link refuses, saying why.
class RefusedDownloads final : public ForwardedTransfers {
public:
    using ForwardedTransfers::ForwardedTransfers;
    void DownloadProgram() override { throw nwb::DownloadFailedError("why"); }
};

// Reset on an ICSP-only emulator after a build downloads the program again: a download that fails
// is said in a box with its reason, not passed over.
TEST_F(Further, AnIcspOnlyResetSaysAFailedDownload) {
    UseScripted("OrvoN Pod");
    ASSERT_TRUE(group_.OnConnect());
    group_.ProjectState().icspOnly = true;
    RefusedDownloads refused(transfers_);
    group_.SetTransfers(&refused);
    ui_.boxes.clear();
    build_.settingsModified = true;  // out of date: the Reset builds first
    group_.Run(nwb::res::ID_DEBUG_RESET);
    group_.SetTransfers(&transfers_);
    EXPECT_EQ(build_.builds.size(), 1u);
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"Error Downloading Application.\nwhy"});
}

TEST_F(Further, ResetGoInTheTargetSendsCommand97) {
    UseScripted();
    ASSERT_TRUE(group_.OnConnect());
    CountDownloads();
    ASSERT_TRUE(group_.ResetGoInTarget());
    EXPECT_EQ(comm_.Codes().back(), code::kResetAndGo);
    EXPECT_EQ(views_.log.substr(views_.log.size() - 21), "Reset+Go. Running...\n");
    EXPECT_FALSE(group_.Session().IsHalted());
}

TEST_F(Further, ImageDownloadOfAnOtpOnlyProject) {
    OpenProject();
    project_.SetProjectType(nwb::kProjectOtpOnly);
    // No files: the box, and the session is open as for every OTP-only project.
    ASSERT_TRUE(group_.OnConnect());
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"Error Downloading file. Filename empty."});
    EXPECT_TRUE(group_.Session().IsSessionOpen());
    group_.OnDisconnect();

    // A hex image: downloaded through the debug target, with its summary.
    std::ofstream(dir_ + "image.hex") << ":0400000001020304F2\n:00000001FF\n";
    std::string image = dir_ + "image.hex";
    project_.AddSourceFile(image);
    ui_.boxes.clear();
    views_.log.clear();
    ASSERT_TRUE(group_.OnConnect());
    EXPECT_EQ(ui_.captions.back(), "Download");
    EXPECT_EQ(views_.log,
              "Emulator connected (OrvoN Simulator).\nApplication downloaded.\n"
              "Rom Checksum:   0x000A, Rom Byte Count:   0004\n");
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    uint16_t bytes[4] = {};
    ASSERT_TRUE(group_.ReadTargetMemory(bytes, 0u, 4u, code::kReadCode));
    EXPECT_EQ(std::vector<uint16_t>(bytes, bytes + 4), (std::vector<uint16_t>{1, 2, 3, 4}));
}

TEST_F(Further, RawCommandLogAndPanes) {
    UseScripted();
    ASSERT_TRUE(group_.OnConnect());
    comm_.rawAnswer = {0x06, 0x41, 0x42};
    const uint8_t request[] = {0x05, 0x01};
    uint8_t answer[2] = {};
    EXPECT_EQ(group_.SendRawCommand(request, 2, answer, 2), 2) << "cut to the buffer";
    EXPECT_EQ(comm_.rawRequest, (std::vector<uint8_t>{0x05, 0x01}));
    EXPECT_EQ(answer[1], 0x41);
    comm_.failOn = {code::kRawCommand};
    EXPECT_THROW(group_.SendRawCommand(request, 2, answer, 2), nwb::NrErrorHandling);

    group_.Run(nwb::res::ID_TOGGLE_COMM_LOG);
    EXPECT_TRUE(group_.IsCommLogOn());
    group_.Run(nwb::res::ID_TOGGLE_COMM_LOG);
    EXPECT_FALSE(group_.IsCommLogOn());
    EXPECT_EQ(comm_.logs, (std::vector<std::string>{"start cmdfile.txt", "stop"}));

    group_.Run(nwb::res::ID_SHOW_RAW_COMMAND);
    group_.Run(nwb::res::ID_SHOW_RAW_COMMAND);
    EXPECT_EQ(views_.rawPanes, 1);
    group_.ClearDebugOutput();
    EXPECT_EQ(views_.rawResets, 1);
    EXPECT_EQ(views_.pane, "");
}

TEST_F(Further, BreakpointsDialogGoesToTheChosenLine) {
    OpenProject();
    views_.dialog = [&](nwb::NrDebugCommands& g, std::string& file, int& line) {
        g.AddBreakpoint(Source(), 4, 0, true);
        file = Source();
        line = 4;
        return true;
    };
    group_.Run(nwb::res::ID_EDIT_BREAKPOINTS);
    EXPECT_EQ(views_.dialogRomSize, group_.ChipInfo().PandexRomSize);
    EXPECT_EQ(views_.opened, std::vector<std::string>{Source()});
    EXPECT_EQ(views_.goneTo, 3);
    EXPECT_EQ(group_.Breakpoints().GetBreakpointCount(), 1);
}

TEST_F(Further, HexOutputByExtension) {
    OpenProject();
    struct Case {
        bool hex;
        int format;
        bool expected;
    };
    // The linker's output decides the extension: .ld, or the family's hex kind.
    for (const Case& c : std::vector<Case>{{false, 0, false}, {true, 0, true}}) {
        tools_.madeLinker->hex = c.hex;
        EXPECT_EQ(group_.IsHexOutput(), c.expected) << project_.GetLoadFileExtension();
    }
}

}  // namespace
}  // namespace cmdtest
