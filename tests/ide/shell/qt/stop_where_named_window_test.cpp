// Run commands through the real main window, offscreen, on each simulated family: Run to Cursor
// stops at the caret's line whether it starts the session or runs inside one; Step Out of
// assembly code ends at the return, or at once with a word where nothing returns; the OrvoN
// Disassembly window opened at the first stop of an ADL session decodes as the processor runs.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "../fakes.h"
#include "../project_frame.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "platform/ui/text_pane.h"
#include "debug_window_fixture.h"
#include "sample_texts.h"
#include "disassembly_as_listed.h"
#include "ide/views/qt/disassembly_dock.h"

namespace stopwherenamed {
namespace {

namespace fs = std::filesystem;
namespace id = nwb::res;
using windowtest::PumpUntil;

// A family's program, its project's chip and simulator, and two lines the program reaches from
// its start in that order (the caret's first and second places), each holding the text given.
struct Family {
    const char* name;
    const char* chip;
    const char* emulator;
    const char* file;
    std::function<std::string()> text;
    const char* firstLine;
    const char* secondLine;
};

const Family kFamilies[] = {
    {"OrvoN", "OrvoNB", "OrvoN Simulator", "counter.s", [] { return windowtest::SampleText("counter.s"); }, "ld      c,a", "pop     hl"},
    {"OrvoB", "OrvoBTL", "OrvoB Simulator", "counter.s", windowtest::CounterWithoutLongLines, "ld      c,a", "pop     hl"},
    {"Velk", "Velk", "Velk Simulator", "bcdsum.s", [] { return windowtest::SampleText("velk/bcdsum.s"); }, "add     r0, r1", "halt"},
};

class StopWhereNamedTest : public windowtest::DebugWindowTest {
protected:
    StopWhereNamedTest() : DebugWindowTest("nwb-stopnamed-") {}
    // The program as a project of the family's chip on its simulator, built, its source open.
    void OpenAndBuild(const Family& family) {
        // A folder of the family's own: no output of another family's build is taken as current.
        ASSERT_NO_FATAL_FAILURE(OpenAndBuildProgram(rig.folder + family.name + "/", family.file, family.text(),
                                                    family.chip, family.emulator));
    }
};

// Run to Cursor as the first debug command starts the session (its reset's stop shown, which
// moves the caret to the start) and still runs to the line the caret stood on when it was given;
// inside the session it runs to the caret's new line. The stop is told once, no box.
TEST_F(StopWhereNamedTest, RunToCursorStopsAtTheCaretsLineWhetherOrNotItStartsTheSession) {
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        ASSERT_NO_FATAL_FAILURE(OpenAndBuild(family));
        ASSERT_FALSE(Window().Frame().IsDebugSession());
        const int first = LineOf(family.firstLine), second = LineOf(family.secondLine);
        CaretTo(first);
        const std::string paneBefore = DebugPane();
        rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
        ASSERT_TRUE(StoppedAt(first)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
        // One stop told, the caret's: the session's reset is not told as a stop the run then leaves.
        // What the command told: the pane's new text (all of it where the session's start cleared it).
        std::string told = DebugPane();
        if (told.compare(0, paneBefore.size(), paneBefore) == 0) told.erase(0, paneBefore.size());
        size_t stops = 0;
        for (size_t at = told.find("Stopped at"); at != std::string::npos; at = told.find("Stopped at", at + 1)) ++stops;
        EXPECT_EQ(stops, 1u) << told;
        EXPECT_NE(told.find("line " + std::to_string(first) + "."), std::string::npos) << told;
        CaretTo(second);
        rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
        ASSERT_TRUE(StoppedAt(second)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
        ASSERT_NO_FATAL_FAILURE(EndSession(AfterSession::CloseProject));
    }
}

// Step Out on every simulated family: at the top of the program, where no call's return stands on
// the stack, the step ends at once, the program where it stood, and says why; from inside a
// routine that pushed a register, it ends at the call's return, the stack as before the call.
struct StepOutCase {
    const Family& family;
    const char* from;
    const char* to;
    bool noReturn;  // ends at once with the word
};

TEST_F(StopWhereNamedTest, StepOutEndsAtOnceWithAWordOrAtTheReturn) {
    const StepOutCase cases[] = {
        {kFamilies[0], "ld      hl,limits", "ld      hl,limits", true},
        {kFamilies[0], "ld      h,0", "inc     a", false},
        {kFamilies[1], "ld      hl,limits", "ld      hl,limits", true},
        {kFamilies[1], "ld      h,0", "inc     a", false},
        {kFamilies[2], "add     r0, r1", "add     r0, r1", true},
    };
    const std::string word = nwb::res::LoadString(id::IDS_STEP_OUT_NO_RETURN);
    ASSERT_FALSE(word.empty());
    const Family* open = nullptr;
    for (const StepOutCase& c : cases) {
        SCOPED_TRACE(std::string(c.family.name) + " from " + c.from);
        if (open != &c.family) {
            if (open) {
                ASSERT_NO_FATAL_FAILURE(EndSession(AfterSession::CloseProject));
            }
            ASSERT_NO_FATAL_FAILURE(OpenAndBuild(c.family));
            open = &c.family;
        }
        const int from = LineOf(c.from), to = LineOf(c.to);
        CaretTo(from);
        rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
        ASSERT_TRUE(StoppedAt(from)) << DebugPane();
        const std::string before = DebugPane();
        rig.Trigger(id::ID_DEBUG_STEP_OUT);
        ASSERT_TRUE(StoppedAt(to)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
        const std::string said = DebugPane().substr(before.size());
        const std::string firstLine = word.substr(0, word.find('\n'));
        EXPECT_EQ(said.find(firstLine) != std::string::npos, c.noReturn) << said;
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    }
    ASSERT_NO_FATAL_FAILURE(EndSession());
}

// The first command of an OrvoN session in ADL mode is Step Into: the session's reset puts the
// processor in ADL mode, and the Disassembly window opened at that first stop lists the program
// as qdislist -adl does ("LD SP,..." of three address bytes), not in the mode of before the session.
TEST_F(StopWhereNamedTest, TheOrvoNDisassemblyOpenedAtTheFirstStopOfAnAdlSessionDecodesInAdlMode) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild(kFamilies[0]));
    uint8_t ramCtrl1 = 0, pageMap = 0, adl = 0;
    Window().Frame().GetFrameServices().GetOrvoNMemorySettings(ramCtrl1, pageMap, adl);
    ASSERT_EQ(adl, 1);
    rig.Trigger(id::ID_DEBUG_STEP_INTO);
    ASSERT_TRUE(StoppedAt(LineOf("ld      hl,limits"))) << DebugPane();
    rig.Trigger(id::ID_VIEW_DISASSEMBLY);
    nwb::qt::DisassemblyDock* dock = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (QDockWidget* d : Window().findChildren<QDockWidget*>())
            if (auto* candidate = dynamic_cast<nwb::qt::DisassemblyDock*>(d); candidate && candidate->isVisible())
                dock = candidate;
        return dock != nullptr;
    }));
    windowtest::ExpectDisassemblyAsQdislist(rig, *dock, source, "OrvoN", "qdisorvon", 0, 8, "-adl ");
    ASSERT_NO_FATAL_FAILURE(EndSession());
}

}  // namespace
}  // namespace stopwherenamed
