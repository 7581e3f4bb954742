// Code that include files give, debugged on the simulators: steps stop on the
// include's own lines, a breakpoint in an include file's tab stops there, Run
// to Cursor reaches an include's line, a breakpoint on the main file's line
// stops on that line and never in an include's code of the same number, and a
// file of macros, whose code stands on the lines of the calls, takes no
// breakpoint. Every stop is compared with the listing.
#include <algorithm>

#include "commands_fixture.h"
#include "common/listing_places.h"

namespace cmdtest {
namespace {

// The family's text: where its code begins (main.s line 4 on).
using IncludeFamily = SimFamily;

// The routine in util.inc runs over lines 2 to 10, so that its lines share their numbers with
// the main file's lines of code around its call on every family.
const char* const kUtil =
    "; helpers\n"
    "util1:  nop\n"
    "        nop\n"
    "        nop\n"
    "        nop\n"
    "        nop\n"
    "        nop\n"
    "        nop\n"
    "        nop\n"
    "        ret\n";
const char* const kMacros =
    "; macros\n"
    "twice   .macro\n"
    "        nop\n"
    "        .include \"body.inc\"\n"
    "        .endm\n";
const char* const kBody = "        nop\n        nop\n";
std::string MainSource(const IncludeFamily& f) {
    return std::string("        .global main\n"
                       "        .include \"mac.inc\"\n"
                       "        .text\n") +
           f.text +
           "\n"
           "        jp main\n"
           "        .include \"util.inc\"\n"
           "main:   nop\n"
           "        call util1\n"
           "        twice\n"
           "        nop\n"
           "loop:   jr loop\n";
}
constexpr int kUtilFirst = 2, kUtilNop = 5, kUtilRet = 10;

using listingtest::Place;

class IncludeLinesOnSimulator : public CommandsTest, public testing::WithParamInterface<IncludeFamily> {
protected:
    void SetUp() override {
        const IncludeFamily& f = GetParam();
        OpenProject(f);
        std::ofstream(dir_ + "util.inc") << kUtil;
        std::ofstream(dir_ + "mac.inc") << kMacros;
        std::ofstream(dir_ + "body.inc") << kBody;
        std::ofstream(dir_ + "main.s") << MainSource(f);
        ASSERT_EQ(Run(std::string(QASM_PATH) + " -p" + f.qasmProcessor + " -g -l -o main.s"), 0) << f.name;
        ASSERT_EQ(Run(std::string(QLINK_PATH) + " -g -o prog main.o"), 0) << f.name;
        std::string source = dir_ + "main.s";
        project_.AddSourceFile(source);
        ReadListing();
        const std::string text = MainSource(f);
        auto lineOf = [&](const std::string& statement) {
            const size_t at = text.find(statement);
            EXPECT_NE(at, std::string::npos) << statement;
            return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        };
        mainLine_ = lineOf("main:");
        callLine_ = lineOf("        call util1");
        macroCallLine_ = lineOf("        twice");
        afterMacroLine_ = macroCallLine_ + 1;
        loopLine_ = lineOf("loop:");
    }
    // The main file's lines: its first statement, the call of the include's routine, the call of
    // the macro whose body includes code, the line after it, and the end loop.
    int mainLine_ = 0, callLine_ = 0, macroCallLine_ = 0, afterMacroLine_ = 0, loopLine_ = 0;

    // Address of each statement with code, and the file and line the listing gives it (the
    // program is one module linked where it was assembled).
    void ReadListing() {
        for (const listingtest::ListedStatement& s : listingtest::ReadListedStatements(dir_ + "main.lst", "main.s"))
            listed_.try_emplace(s.address, s.place);
        ASSERT_FALSE(listed_.empty());
    }
    uint32_t ListedAddress(const Place& p) const {
        for (const auto& [address, place] : listed_)
            if (place == p) return address;
        ADD_FAILURE() << "the listing has no code on " << p.first << " line " << p.second;
        return 0;
    }
    std::string Path(const std::string& name) const { return dir_ + name; }

    // Where the program stands: the listing's place of the PC, and what the group shows.
    Place ListedAtPc() {
        const auto it = listed_.find(group_.ReadPC());
        return it == listed_.end() ? Place{"(no code)", 0} : it->second;
    }
    Place ShownAtPc() {
        std::string file;
        int line = 0;
        group_.LineFromAddress(group_.ReadPC(), file, &line);
        return {std::filesystem::path(file).filename().string(), line};
    }
    std::string LastStopText() {
        const size_t at = views_.log.rfind("Stopped at ");
        return at == std::string::npos ? "" : views_.log.substr(at, views_.log.find('\n', at) - at + 1);
    }
    static std::string StopText(const Place& p) {
        return "Stopped at " + p.first + ", line " + std::to_string(p.second) + ".\n";
    }
    void ExpectStoppedOn(const Place& p) {
        EXPECT_EQ(ListedAtPc(), p);
        EXPECT_EQ(ShownAtPc(), p);
        EXPECT_EQ(LastStopText(), StopText(p));
        EXPECT_EQ(build_.openedAt.empty() ? "" : std::filesystem::path(build_.openedAt.back().path).filename().string(),
                  p.first);
        EXPECT_EQ(build_.CurrentLine(), p.second);
    }
    // Go with a breakpoint on the file's line, the session started by it; the stop.
    void GoToBreakpoint(const std::string& file, int line) {
        views_.marks[Path(file)].insert(line);
        group_.Run(nwb::res::ID_DEBUG_GO);
        ForgetStops();
        ASSERT_TRUE(WaitHalted()) << views_.log;
    }
    std::vector<uint32_t> Held() {
        std::vector<uint32_t> held;
        group_.SendCommand(code::kReadBreakpoints);
        group_.GetComm()->ReceiveBreakPoint(held);
        return held;
    }

    std::map<uint32_t, Place> listed_;
};

TEST_P(IncludeLinesOnSimulator, StepIntoAndStepOverStopOnEveryFilesOwnLines) {
    ASSERT_NO_FATAL_FAILURE(GoToBreakpoint("main.s", mainLine_));
    ExpectStoppedOn({"main.s", mainLine_});
    // Into the routine of util.inc and back, then into the code the macro's include gives.
    std::vector<Place> into = {{"main.s", callLine_}};
    for (int line = kUtilFirst; line <= kUtilRet; ++line) into.push_back({"util.inc", line});
    into.insert(into.end(), {{"main.s", macroCallLine_},
                             {"body.inc", 1},
                             {"body.inc", 2},
                             {"main.s", afterMacroLine_},
                             {"main.s", loopLine_}});
    for (const Place& p : into) {
        SCOPED_TRACE(p.first + " line " + std::to_string(p.second));
        group_.Run(nwb::res::ID_DEBUG_STEP_INTO);
        ExpectStoppedOn(p);
    }
    // Over the call and through the macro's code from the start again.
    group_.Run(nwb::res::ID_DEBUG_STOP_DEBUGGING);
    views_.marks.clear();
    ASSERT_NO_FATAL_FAILURE(GoToBreakpoint("main.s", callLine_));
    const std::vector<Place> over = {{"main.s", macroCallLine_}, {"body.inc", 1}, {"body.inc", 2},
                                     {"main.s", afterMacroLine_}, {"main.s", loopLine_}};
    for (const Place& p : over) {
        SCOPED_TRACE(p.first + " line " + std::to_string(p.second));
        group_.Run(nwb::res::ID_DEBUG_STEP_OVER);
        ExpectStoppedOn(p);
    }
}

TEST_P(IncludeLinesOnSimulator, ABreakpointOnTheCallLineStopsAtTheCallNotInTheRoutine) {
    ASSERT_NO_FATAL_FAILURE(GoToBreakpoint("main.s", callLine_));
    EXPECT_EQ(group_.ReadPC(), ListedAddress({"main.s", callLine_}));
    ExpectStoppedOn({"main.s", callLine_});
    EXPECT_EQ(Held(), std::vector<uint32_t>{ListedAddress({"main.s", callLine_})});
}

TEST_P(IncludeLinesOnSimulator, ABreakpointInTheIncludesTabStopsOnItsLine) {
    views_.active = Path("util.inc");
    views_.caret = kUtilNop;
    group_.Run(nwb::res::ID_TOGGLE_BREAKPOINT);
    group_.Run(nwb::res::ID_DEBUG_GO);
    ForgetStops();
    ASSERT_TRUE(WaitHalted()) << views_.log;
    EXPECT_EQ(group_.ReadPC(), ListedAddress({"util.inc", kUtilNop}));
    ExpectStoppedOn({"util.inc", kUtilNop});
    EXPECT_NE(views_.log.find("Breakpoint set: util.inc, line " + std::to_string(kUtilNop) + ".\n"), std::string::npos)
        << views_.log;
    EXPECT_EQ(views_.marks[Path("util.inc")], std::set<int>{kUtilNop});
}

TEST_P(IncludeLinesOnSimulator, RunToCursorReachesTheIncludesReturn) {
    ASSERT_NO_FATAL_FAILURE(GoToBreakpoint("main.s", mainLine_));
    views_.active = Path("util.inc");
    views_.caret = kUtilRet;
    group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
    ForgetStops();
    ASSERT_TRUE(WaitHalted()) << views_.log;
    EXPECT_EQ(group_.ReadPC(), ListedAddress({"util.inc", kUtilRet}));
    ExpectStoppedOn({"util.inc", kUtilRet});
    EXPECT_EQ(views_.log.find("holds no code"), std::string::npos) << views_.log;
}

TEST_P(IncludeLinesOnSimulator, AFileOfMacrosTakesNoBreakpointAndNothingIsPlanted) {
    const std::string refused = "Breakpoint not set: mac.inc, line 3: the program's debug information holds no line "
                                "of this file (code that a macro makes stands on the line of the macro's call).\n";
    // Marked before the program is loaded: said and dropped when the session starts.
    views_.marks[Path("mac.inc")].insert(3);
    ASSERT_NO_FATAL_FAILURE(GoToBreakpoint("main.s", loopLine_));
    ExpectStoppedOn({"main.s", loopLine_});
    EXPECT_NE(views_.log.find(refused), std::string::npos) << views_.log;
    EXPECT_TRUE(views_.marks[Path("mac.inc")].empty());
    EXPECT_EQ(Held(), std::vector<uint32_t>{ListedAddress({"main.s", loopLine_})});
    // F9 with the program loaded: said at once, no mark, nothing in the list.
    views_.log.clear();
    views_.active = Path("mac.inc");
    views_.caret = 3;
    group_.Run(nwb::res::ID_TOGGLE_BREAKPOINT);
    EXPECT_EQ(views_.log, refused);
    EXPECT_TRUE(views_.marks[Path("mac.inc")].empty());
    EXPECT_EQ(group_.Breakpoints().FindBreakpointFile(Path("mac.inc")), nullptr);
    group_.SyncBreakpoints(0);
    EXPECT_EQ(Held(), std::vector<uint32_t>{ListedAddress({"main.s", loopLine_})});
}

// Marked before Connect and taken into the list (the Breakpoints dialog) before the program is
// loaded: the session's start drops it, takes its mark away and says so once; the next run
// command finds nothing more to say.
TEST_P(IncludeLinesOnSimulator, AFileOfMacrosMarkedBeforeConnectLosesItsMarkAtTheStartAndIsSaidOnce) {
    const std::string refused = "Breakpoint not set: mac.inc, line 3: the program's debug information holds no line "
                                "of this file (code that a macro makes stands on the line of the macro's call).\n";
    const auto timesSaid = [&] {
        int n = 0;
        for (size_t at = views_.log.find(refused); at != std::string::npos; at = views_.log.find(refused, at + 1)) ++n;
        return n;
    };
    views_.marks[Path("mac.inc")].insert(3);
    group_.Run(nwb::res::ID_CONNECT);
    ASSERT_TRUE(group_.Session().IsConnected()) << views_.log;
    group_.Run(nwb::res::ID_EDIT_BREAKPOINTS);  // the Breakpoints dialog, opened and closed
    ASSERT_NE(group_.Breakpoints().FindBreakpointFile(Path("mac.inc")), nullptr) << "the list took no line before the start";
    ASSERT_NO_FATAL_FAILURE(GoToBreakpoint("main.s", loopLine_));
    ExpectStoppedOn({"main.s", loopLine_});
    EXPECT_TRUE(views_.marks[Path("mac.inc")].empty());
    EXPECT_EQ(timesSaid(), 1) << views_.log;
    EXPECT_EQ(Held(), std::vector<uint32_t>{ListedAddress({"main.s", loopLine_})});
    group_.Run(nwb::res::ID_DEBUG_STEP_INTO);
    ASSERT_TRUE(WaitHalted()) << views_.log;
    EXPECT_TRUE(views_.marks[Path("mac.inc")].empty());
    EXPECT_EQ(timesSaid(), 1) << views_.log;
}

INSTANTIATE_TEST_SUITE_P(
    Families, IncludeLinesOnSimulator,
    testing::Values(IncludeFamily{"OrvoB", "OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB, "OrvoB",
                                  "start:"},
                    // Velk starts at its reset address and sets a stack for the call.
                    IncludeFamily{"Velk", "Velk", "Velk", "Velk Simulator", nwb::kProcessorVelk, "Velk",
                                  "        .org    0Ch\nstart:  ld      sph,#0\n        ld      spl,#0F0h"}),
    [](const testing::TestParamInfo<IncludeFamily>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cmdtest
