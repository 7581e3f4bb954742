// A program the link refuses to download (its register-file data lies past the Velk chip's 256
// registers) is said once, with the link's reason, whichever command starts the session, and
// nothing starts: no reset, no run, no session. Download Code in a connected project says it in
// a box. The same program on VelkPlus, whose 4 KB register file the link reaches through RP,
// downloads whole.
#include "commands_fixture.h"

namespace cmdtest {
namespace {

namespace res = nwb::res;

// Code at the Velk reset address that loops, and four bytes of register-file data the command
// file places at 180h.
const char* const kSource =
    "        .text\n"
    "        .org    0Ch\n"
    "start:  ld      sph,#0\n"
    "        ld      spl,#0F0h\n"
    "loop:   jr      loop\n"
    "        .sect   \".regs\"\n"
    "        .byte   11h,22h,33h,44h\n";
constexpr int kLoopLine = 5;
const char* const kCommandFile = "prog.o\nassign .regs RFILE\nrange RFILE %0:%FFF\nlocate .regs 180h\n";
constexpr uint32_t kRegistersAt = 0x180;

const std::string kRefusal =
    "Error Downloading Application.\nThe program's register-file data at 180h-183h lies outside the register "
    "file of 256 bytes (0h-FFh).\n";

struct FirstCommand {
    const char* name;
    unsigned id;
};

inline void PrintTo(const FirstCommand& c, std::ostream* out) { *out << c.name; }

class RefusedDownload : public CommandsTest {
protected:
    void Build(const char* chip, int processor) {
        OpenProject(chip, chip, std::string(chip) + " Simulator", processor);
        std::ofstream(dir_ + "prog.s") << kSource;
        std::ofstream(dir_ + "v.lnk") << kCommandFile;
        ASSERT_EQ(Run(std::string(QASM_PATH) + " -pVelk -g -o prog.s"), 0);
        ASSERT_EQ(Run(std::string(QLINK_PATH) + " -g -o prog v.lnk"), 0);
        std::string source = dir_ + "prog.s";
        project_.AddSourceFile(source);
        views_.active = source;
        views_.caret = kLoopLine;
    }
    std::vector<uint8_t> ReadRegisters(uint32_t address, uint32_t count) {
        targetconn::MEMSTR m;
        m.address = address;
        m.count = count;
        group_.GetComm()->SetMemoryParams(&m);
        if (group_.GetComm()->SendCommand(code::kReadRegisterFile, 20000) == 0) return {};
        targetconn::MEMSTR got;
        group_.GetComm()->GetMemory(got);
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < got.count; ++i) out.push_back(static_cast<uint8_t>(got.data[i]));
        return out;
    }
    // Nothing was started: no session, no reset, no run, no download reported.
    void ExpectNothingStarted() {
        EXPECT_FALSE(group_.Session().IsSessionOpen());
        EXPECT_FALSE(group_.Session().HasWatchThread());
        EXPECT_EQ(views_.log.find("Emulator reset"), std::string::npos) << views_.log;
        EXPECT_EQ(views_.log.find(Text(res::IDS_APPLICATION_DOWNLOADED)), std::string::npos) << views_.log;
        if (Sim() != nullptr) {
            EXPECT_FALSE(Sim()->IsRunning());
        }
    }
};

class RefusedAtSessionStart : public RefusedDownload, public testing::WithParamInterface<FirstCommand> {};

TEST_P(RefusedAtSessionStart, TheRefusalIsSaidOnceAndNothingStarts) {
    Build("Velk", nwb::kProcessorVelk);
    group_.Run(GetParam().id);
    dispatcher_.Pump(0);
    EXPECT_EQ(OccurrencesIn(views_.log, kRefusal), 1u) << views_.log;
    EXPECT_NE(views_.pane.find(kRefusal), std::string::npos) << views_.pane;
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    ExpectNothingStarted();
}

const FirstCommand kFirstCommands[] = {
    {"StepInto", res::ID_DEBUG_STEP_INTO},         {"StepOver", res::ID_DEBUG_STEP_OVER},
    {"Go", res::ID_DEBUG_GO},                      {"Reset", res::ID_DEBUG_RESET},
    {"RunToCursor", res::ID_DEBUG_RUN_TO_CURSOR}, {"StartDebugDownload", res::ID_DEBUG_DOWNLOAD},
    {"ResetAndGo", res::ID_DEBUG_RESET_GO},
};
INSTANTIATE_TEST_SUITE_P(Commands, RefusedAtSessionStart, testing::ValuesIn(kFirstCommands),
                         [](const testing::TestParamInfo<FirstCommand>& info) { return std::string(info.param.name); });

// Download Code on a connected project: the refusal in a box, once; no reset follows.
TEST_F(RefusedDownload, DownloadCodeSaysTheRefusalInABox) {
    Build("Velk", nwb::kProcessorVelk);
    ASSERT_TRUE(group_.OnConnect());
    group_.Run(res::ID_DEBUG_DOWNLOAD_CODE);
    dispatcher_.Pump(0);
    std::string boxed = kRefusal;
    boxed.pop_back();
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{boxed});
    EXPECT_EQ(views_.log.find(kRefusal), std::string::npos) << views_.log;
    ExpectNothingStarted();
}

// The VelkPlus register file is 4 KB: the same program downloads whole, its data where it was
// placed, and the session starts.
TEST_F(RefusedDownload, VelkPlusTakesRegisterFileDataPastTheFirstBank) {
    Build("VelkPlus", nwb::kProcessorVelkPlus);
    group_.Run(res::ID_DEBUG_STEP_INTO);
    dispatcher_.Pump(0);
    EXPECT_TRUE(group_.Session().IsSessionOpen()) << views_.log;
    EXPECT_NE(views_.log.find(Text(res::IDS_APPLICATION_DOWNLOADED)), std::string::npos) << views_.log;
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    EXPECT_EQ(ReadRegisters(kRegistersAt, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
}

}  // namespace
}  // namespace cmdtest
