// Breakpoints set before a session starts, through the real main window, offscreen, on every
// simulated family and address mode: connected, F9 on a line of the main module, of a second one
// of a file the main module includes (in that file's own tab) or of a library member, then
// whichever command starts the session (Go, Step Into, Step Over, Step Out, Run to Cursor on the
// breakpoint's own line, Reset and Go, Download, and Go and Download that build first), then Go:
// the run stops on the breakpoint, its file and line marked and told, the PC the routine's symbol.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../project_frame.h"
#include "debug_window_fixture.h"
#include "ide/debug/common_debugger.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/shell/build_commands.h"

namespace sessionstart {
namespace {

namespace fs = std::filesystem;
namespace id = nwb::res;
using windowtest::Filled;
using windowtest::PumpUntil;

// The calls and the main module's routines, in both families' programs: every routine is called
// twice, so that a run started on a breakpoint meets it again. One routine is kept in an include,
// one in a library's member.
constexpr const char* kCalls = R"(        call    work
        call    other
        call    helper
        call    libfn
        call    work
        call    other
        call    helper
        call    libfn
done:
        jr      done
work:
        nop                         ; bp:work
        ret
        .include "util.inc"
)";

// The include's lines share their numbers with lines of the main module.
constexpr const char* kUtil = R"(; routines kept apart
helper:
        nop                         ; bp:helper
        ret
)";

// {mode} is the OrvoN address mode's line.
constexpr const char* kOrvoMain = R"(        {mode}
        .global work
        .global other
        .global helper
        .global libfn
        .text
start:
        ld      sp,stack_top
{calls}        .data
        .space  1024
stack_top:
)";

constexpr const char* kOrvoSecond = R"(        {mode}
        .global other
        .text
other:
        nop                         ; bp:other
        ret
)";

// The chip starts at its reset vector, which jumps to start; {stack} sets the stack pointer.
constexpr const char* kVelkMain = R"(        .global start
        .global work
        .global other
        .global helper
        .global libfn
        .vector reset = start
        .text
start:
        srp     #10h
        {stack}
{calls})";

constexpr const char* kVelkSecond = R"(        .global other
        .text
other:
        nop                         ; bp:other
        ret
)";

struct Variant {
    const char* name;
    const char* chip;
    const char* emulator;
    int adl;  // the OrvoN project's address mode; -1 for the other families
    std::string main, second;
    // The library's member: the second module's shape, its routine named apart.
    std::string Member() const { return Filled(second, "other", "libfn"); }
};

Variant Orvo(const char* name, const char* chip, const char* emulator, int adl, const std::string& mode) {
    return {name,
            chip,
            emulator,
            adl,
            Filled(Filled(kOrvoMain, "{calls}", kCalls), "{mode}", mode),
            Filled(kOrvoSecond, "{mode}", mode)};
}

Variant Velk(const char* name, const char* chip, const char* emulator, const std::string& stack) {
    return {name, chip, emulator, -1, Filled(Filled(kVelkMain, "{calls}", kCalls), "{stack}", stack), kVelkSecond};
}

Variant VariantNamed(const std::string& name) {
    if (name == "OrvoB") return Orvo("OrvoB", "OrvoBTL", "OrvoB Simulator", -1, "");
    if (name == "OrvoN_ADL") return Orvo("OrvoN_ADL", "OrvoNB", "OrvoN Simulator", 1, ".assume adl=1");
    if (name == "OrvoN_AdlOff") return Orvo("OrvoN_AdlOff", "OrvoNB", "OrvoN Simulator", 0, ".assume adl=0");
    if (name == "Velk") return Velk("Velk", "Velk", "Velk Simulator", "ld      sph,#0\n        ld      spl,#0F0h");
    return Velk("VelkPlus", "VelkPlus", "VelkPlus Simulator", "ld      spl,#70h");
}

// The command that starts the session.
struct Start {
    const char* name;
    unsigned command;
    bool stopsOnTheBreakpoint;  // its own run ends on the breakpoint (the routine's first call)
    bool rebuilds = false;      // the load file is gone: the command builds first
};

const Start kStarts[] = {
    {"Go", id::ID_DEBUG_GO_F5, true},
    {"Step Into", id::ID_DEBUG_STEP_INTO, false},
    {"Step Over", id::ID_DEBUG_STEP_OVER, false},
    {"Step Out", id::ID_DEBUG_STEP_OUT, false},
    // On the breakpoint's own line: its temporary breakpoint shares the address with the user's.
    {"Run to Cursor", id::ID_DEBUG_RUN_TO_CURSOR, true},
    {"Reset and Go", id::ID_DEBUG_RESET_GO, true},
    {"Download", id::ID_DEBUG_DOWNLOAD, false},
    {"Download after a build", id::ID_DEBUG_DOWNLOAD, false, true},
    {"Go after a build", id::ID_DEBUG_GO_F5, true, true},
};

// Where the breakpoint lies: the file, its routine and the mark of its line.
struct Place {
    enum File { Main, Second, Include, Library };
    const char* name;
    File file;
    const char* routine;
    const char* mark;
};

const Place kPlaces[] = {{"main module", Place::Main, "work", "bp:work"},
                         {"second module", Place::Second, "other", "bp:other"},
                         {"include", Place::Include, "helper", "bp:helper"},
                         {"library member", Place::Library, "libfn", "bp:libfn"}};

// A suite's part of the table: a chip, and the modules' places or the include's and the library's.
struct Part {
    const char* variant;
    bool apart;
};

class SessionStartBreakpointsTest : public windowtest::DebugWindowTest, public ::testing::WithParamInterface<Part> {
protected:
    SessionStartBreakpointsTest() : DebugWindowTest("nwb-sessionbp-", LineMatch::Ending) {}

    // The library project of the variant's chip in the program's folder, built for debugging
    // without errors: its library.
    std::string BuildLibrary(const Variant& v) {
        const std::string folder = rig.folder + "p/";
        fs::create_directories(folder);
        member = folder + "member.s";
        std::ofstream(member) << v.Member();
        const std::string workspace =
            shelltest::WriteTestWorkspace(rig.ui, rig.program, folder, "util", {}, nwb::kProjectLib, v.chip, v.emulator,
                                          [&](nwb::NrProject& p) { p.AddFile(member); });
        EXPECT_TRUE(Window().Frame().OpenProject(workspace));
        EXPECT_NO_FATAL_FAILURE(rig.BuildForDebugging());
        EXPECT_EQ(Window().Frame().Build().GetAssemblerErrorCount(), 0);
        EXPECT_TRUE(fs::exists(folder + "util.lib"));
        return folder + "util.lib";
    }
    // The two modules and the library as a project of the variant's chip, built for debugging
    // without errors.
    void OpenAndBuild(const Variant& v) {
        const std::string library = BuildLibrary(v);
        ASSERT_FALSE(HasFailure());
        const std::string folder = rig.folder + "p/";
        fs::create_directories(folder);
        source = folder + "main.s";
        sourceText = v.main;
        second = folder + "second.s";
        std::ofstream(source) << v.main;
        std::ofstream(second) << v.second;
        include = folder + "util.inc";
        std::ofstream(include) << kUtil;
        ASSERT_NO_FATAL_FAILURE(OpenAndBuildFiles(folder, {source, second}, v.chip, v.emulator, library));
        if (v.adl >= 0) Window().Frame().GetFrameServices().SetOrvoNMemorySettings(0, 0, static_cast<uint8_t>(v.adl));
    }
    // `path` in front, the caret on its 1-based `line`.
    void CaretIn(const std::string& path, int line) {
        ASSERT_TRUE(Docs().Open(path));
        ASSERT_NE(View(), nullptr);
        CaretTo(line);
    }
    // The routine's address as the program's symbols give it.
    uint32_t SymbolValue(const char* name) {
        nwb::NrCommonDebugger* target = Group().GetDebugger();
        char type = 0, cls = 0;
        int value = 0, section = 0, flags = 0;
        std::string sectionName;
        EXPECT_TRUE(target && target->GetSymbolInfo(name, &type, &cls, &value, &section, &sectionName, &flags)) << name;
        return static_cast<uint32_t>(value);
    }
    // The run now under way stops on the breakpoint: marked in its file, told, the PC its routine's.
    void ExpectStopOnTheBreakpoint(const Place& place, const std::string& path, int line, size_t paneFrom) {
        ASSERT_TRUE(StoppedAt(line, path)) << DebugPane().substr(paneFrom) << " PC " << std::hex << Group().ReadPC();
        EXPECT_EQ(Group().ReadPC(), SymbolValue(place.routine));
        const std::string told =
            "Stopped at " + fs::path(path).filename().string() + ", line " + std::to_string(line) + ".";
        EXPECT_NE(DebugPane().find(told, paneFrom), std::string::npos) << DebugPane().substr(paneFrom);
    }

    const std::string& PathOf(const Place& place) const {
        switch (place.file) {
            case Place::Main: return source;
            case Place::Second: return second;
            case Place::Include: return include;
            case Place::Library: break;
        }
        return member;
    }
    static std::string TextOf(const Variant& v, const Place& place) {
        switch (place.file) {
            case Place::Main: return v.main;
            case Place::Second: return v.second;
            case Place::Include: return kUtil;
            case Place::Library: break;
        }
        return v.Member();
    }

    std::string second, include, member;
};

TEST_P(SessionStartBreakpointsTest, EveryCommandThatStartsTheSessionPlantsTheBreakpointsSetBeforeIt) {
    const Variant v = VariantNamed(GetParam().variant);
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild(v));
    for (const Place& place : kPlaces) {
        const bool apart = place.file == Place::Include || place.file == Place::Library;
        if (apart != GetParam().apart) continue;
        SCOPED_TRACE(place.name);
        const std::string& path = PathOf(place);
        const int line = LineIn(TextOf(v, place), place.mark);
        for (const Start& start : kStarts) {
            SCOPED_TRACE(start.name);
            // The user's ordinary start: connected, F9 on the line, then the command.
            rig.Trigger(id::ID_TOGGLE_CONNECTION);
            ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
            ASSERT_NO_FATAL_FAILURE(CaretIn(path, line));
            rig.Trigger(id::ID_TOGGLE_BREAKPOINT);
            ASSERT_TRUE(LineState(line) & nwb::kLineBreakpoint);
            if (start.rebuilds) {
                nwb::NrCommonLinker* linker = Window().Frame().Build().Tools().GetLinker();
                ASSERT_NE(linker, nullptr);
                for (const std::string& load :
                     Window().Frame().GetProject().LoadFiles(linker->IsHexOutput(), linker->IsBothOutputs()))
                    ASSERT_TRUE(fs::remove(load)) << load;
            }
            rig.Trigger(start.command);
            if (start.stopsOnTheBreakpoint) {
                ASSERT_NO_FATAL_FAILURE(ExpectStopOnTheBreakpoint(place, path, line, 0));
            } else {
                ASSERT_TRUE(PumpUntil([&] { return Halted() && Window().Frame().IsDebugSession(); })) << DebugPane();
            }
            const size_t before = DebugPane().size();
            rig.Trigger(id::ID_DEBUG_GO);
            ASSERT_NO_FATAL_FAILURE(ExpectStopOnTheBreakpoint(place, path, line, before));
            EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
            ASSERT_NO_FATAL_FAILURE(EndSession());
            rig.Trigger(id::ID_REMOVE_ALL_BREAKPOINTS);
        }
    }
}

std::string ParamName(const ::testing::TestParamInfo<Part>& info) { return info.param.variant; }

// A suite a chip and part, which the test runner runs side by side.
INSTANTIATE_TEST_SUITE_P(OrvoB, SessionStartBreakpointsTest, ::testing::Values(Part{"OrvoB", false}), ParamName);
INSTANTIATE_TEST_SUITE_P(OrvoN_ADL, SessionStartBreakpointsTest, ::testing::Values(Part{"OrvoN_ADL", false}),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(OrvoN_AdlOff, SessionStartBreakpointsTest, ::testing::Values(Part{"OrvoN_AdlOff", false}),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(Velk, SessionStartBreakpointsTest, ::testing::Values(Part{"Velk", false}), ParamName);
INSTANTIATE_TEST_SUITE_P(VelkPlus, SessionStartBreakpointsTest, ::testing::Values(Part{"VelkPlus", false}), ParamName);
INSTANTIATE_TEST_SUITE_P(OrvoB_IncludeLibrary, SessionStartBreakpointsTest, ::testing::Values(Part{"OrvoB", true}),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(OrvoN_ADL_IncludeLibrary, SessionStartBreakpointsTest,
                         ::testing::Values(Part{"OrvoN_ADL", true}), ParamName);
INSTANTIATE_TEST_SUITE_P(OrvoN_AdlOff_IncludeLibrary, SessionStartBreakpointsTest,
                         ::testing::Values(Part{"OrvoN_AdlOff", true}), ParamName);
INSTANTIATE_TEST_SUITE_P(Velk_IncludeLibrary, SessionStartBreakpointsTest, ::testing::Values(Part{"Velk", true}),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(VelkPlus_IncludeLibrary, SessionStartBreakpointsTest,
                         ::testing::Values(Part{"VelkPlus", true}), ParamName);

}  // namespace
}  // namespace sessionstart
