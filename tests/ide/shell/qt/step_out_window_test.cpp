// Step Out of assembly code through the real main window, offscreen, on every simulated family and
// address mode: from inside a routine it stops on the line right after the call that entered it,
// whatever the routine left on the stack (a pushed look-alike of a return, reached later or never,
// one or two odd bytes), however the routine was entered (a call, nested calls, recursion, a call
// made by push and jump, through a pointer, through RST) and with the stack at the top of memory;
// where no routine is current (the program's top, an empty stack, after Reset) it stays and says so
// at once.
// Out of C functions (line records of prog.c): by F12, out of an interrupt routine the OrvoB's timer
// enters, ending in ei and reti, where the interrupted program goes on; out of one ending in a lone
// ret, on its caller's next line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "debug_window_fixture.h"
#include "ide/debug/commands/step_out_programs.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/views/register_access.h"

namespace stepout {
namespace {

namespace fs = std::filesystem;
namespace id = nwb::res;
using windowtest::Filled;
using windowtest::PumpUntil;

// The program's lines are marked in their comments: "from:x" where a Step Out starts inside a
// routine, "to:x" the line after the call that entered it, "top:x" where no routine is current.
// The OrvoN and OrvoB program: {mode} is the address mode's line, {pad} fills the code from the
// jump at 0 to RST 08h's address.
constexpr const char* kOrvoProgram = R"(        {mode}
        .text
        jp      start
        {pad}
rst08:
        nop                         ; from:rst
        ret
start:
        ld      sp,stack_top
        nop                         ; top:main
        call    plain
        nop                         ; to:plain
        call    outer
        nop                         ; to:outer
        ld      b,3
        call    rec
        nop                         ; to:rec
        call    looks
        nop                         ; to:looks
        call    never
never_ret:
        nop                         ; to:never
        call    odd1
        nop                         ; to:odd1
        call    odd2
        nop                         ; to:odd2
        ld      hl,byhand_back
        push    hl
        jp      byhand
byhand_back:
        nop                         ; to:byhand
        ld      hl,pointed
        call    callhl
        nop                         ; to:pointer
        rst     08h
        nop                         ; to:rst
        ld      sp,0
        nop                         ; top:empty
        call    plain2
        nop                         ; to:top
done:
        halt
        jr      done

plain:
        nop                         ; from:plain
        ret
outer:
        call    inner
        nop                         ; to:inner
        ret
inner:
        nop                         ; from:inner
        ret
rec:
        dec     b
        jr      z,rec_bottom
        call    rec
        nop                         ; to:recdeep
        ret
rec_bottom:
        nop                         ; from:rec
        ret
; A later call's return, pushed and popped again before the real return.
looks:
        ld      hl,never_ret
        push    hl
        nop                         ; from:looks
        pop     hl
        ret
; The return of a call the program never makes.
never:
        ld      hl,never_back
        push    hl
        nop                         ; from:never
        pop     hl
        ret
odd1:
        dec     sp
        nop                         ; from:odd1
        inc     sp
        ret
odd2:
        dec     sp
        dec     sp
        nop                         ; from:odd2
        inc     sp
        inc     sp
        ret
byhand:
        nop                         ; from:byhand
        ret
callhl:
        jp      (hl)
pointed:
        nop                         ; from:pointer
        ret
plain2:
        nop                         ; from:top
        ret
unreached:
        call    plain
never_back:
        nop
        jr      unreached

        .data
        .space  1024                ; bits: 128 bytes of stack
stack_top:
)";

// The Velk and VelkPlus program: {stack} sets the stack pointer. They have no RST, and their
// stack cannot start at the top of memory (a push there is refused). The chip starts at its reset
// vector, past the code's start.
constexpr const char* kVelkProgram = R"(        .global start
        .vector reset = start
        .text
start:
        srp     #10h
        {stack}
        nop                         ; top:main
        call    plain
        nop                         ; to:plain
        call    outer
        nop                         ; to:outer
        ld      r2,#3
        call    rec
        nop                         ; to:rec
        call    looks
        nop                         ; to:looks
        call    never
never_ret:
        nop                         ; to:never
        call    odd1
        nop                         ; to:odd1
        call    odd2
        nop                         ; to:odd2
        ld      r4,#HIGH byhand_back
        ld      r5,#LOW byhand_back
        push    r5
        push    r4
        jp      byhand
byhand_back:
        nop                         ; to:byhand
        ld      r4,#HIGH pointed
        ld      r5,#LOW pointed
        call    @rr4
        nop                         ; to:pointer
done:
        halt
        jr      done

plain:
        nop                         ; from:plain
        ret
outer:
        call    inner
        nop                         ; to:inner
        ret
inner:
        nop                         ; from:inner
        ret
rec:
        dec     r2
        jr      z,rec_bottom
        call    rec
        nop                         ; to:recdeep
        ret
rec_bottom:
        nop                         ; from:rec
        ret
looks:
        ld      r4,#HIGH never_ret
        ld      r5,#LOW never_ret
        push    r5
        push    r4
        nop                         ; from:looks
        pop     r4
        pop     r5
        ret
never:
        ld      r4,#HIGH never_back
        ld      r5,#LOW never_back
        push    r5
        push    r4
        nop                         ; from:never
        pop     r4
        pop     r5
        ret
odd1:
        push    r0
        nop                         ; from:odd1
        pop     r0
        ret
odd2:
        push    r0
        push    r1
        nop                         ; from:odd2
        pop     r1
        pop     r0
        ret
byhand:
        nop                         ; from:byhand
        ret
pointed:
        nop                         ; from:pointer
        ret
unreached:
        call    plain
never_back:
        nop
        jr      unreached
)";

struct Variant {
    const char* name;
    const char* chip;
    const char* emulator;
    int adl;  // the OrvoN project's address mode; -1 for the other families
    std::string text;
};

std::vector<Variant> Variants() {
    const std::string orvo = kOrvoProgram;
    const std::string velk = kVelkProgram;
    // JP takes four bytes in ADL mode, three otherwise; .space counts bits.
    return {
        {"OrvoN ADL", "OrvoNB", "OrvoN Simulator", 1,
         Filled(Filled(orvo, "{mode}", ".assume adl=1"), "{pad}", ".space  32")},
        {"OrvoN ADL mode off", "OrvoNB", "OrvoN Simulator", 0,
         Filled(Filled(orvo, "{mode}", ".assume adl=0"), "{pad}", ".space  40")},
        {"OrvoB", "OrvoBTL", "OrvoB Simulator", -1, Filled(Filled(orvo, "{mode}", ""), "{pad}", ".space  40")},
        // The Velk's stack lies in its register file below F0h (the start-up template's), or in
        // its external data memory, here well above the code; the VelkPlus's in its register file.
        {"Velk register stack", "Velk", "Velk Simulator", -1,
         Filled(velk, "{stack}", "ld      sph,#0\n        ld      spl,#0F0h")},
        {"Velk memory stack", "Velk", "Velk Simulator", -1,
         Filled(velk, "{stack}", "ld      sph,#0F0h\n        ld      spl,#0")},
        {"VelkPlus", "VelkPlus", "VelkPlus Simulator", -1, Filled(velk, "{stack}", "ld      spl,#70h")},
    };
}

// One Step Out case: Run to Cursor to the marked line, then Step Out as often as `to` names lines,
// each ending there; `top` cases end at once where they began, with the word.
struct Case {
    const char* from;
    std::vector<const char*> to;
    bool top = false;
    bool orvoOnly = false;
};

const Case kCases[] = {
    {"top:main", {}, true},
    {"from:plain", {"to:plain"}},
    {"from:inner", {"to:inner", "to:outer"}},
    // Three rounds deep: each Step Out leaves one round.
    {"from:rec", {"to:recdeep", "to:recdeep", "to:rec"}},
    {"from:looks", {"to:looks"}},
    {"from:never", {"to:never"}},
    {"from:odd1", {"to:odd1"}},
    {"from:odd2", {"to:odd2"}},
    {"from:byhand", {"to:byhand"}},
    {"from:pointer", {"to:pointer"}},
    {"from:rst", {"to:rst"}, false, true},
    // The stack at the top of memory: empty, then one call's return that wraps to 0 when taken.
    {"top:empty", {}, true, true},
    {"from:top", {"to:top"}, false, true},
};

// The marks end their lines: "to:rec" also starts "to:recdeep".
class StepOutWindowTest : public windowtest::DebugWindowTest {
protected:
    StepOutWindowTest() : DebugWindowTest("nwb-stepout-", LineMatch::Ending) {}
    // Each variant in a folder of its own: no output of another variant's build is taken as current.
    void OpenAndBuild(const Variant& variant) {
        const std::string folder = rig.folder + std::to_string(++projects) + "/";
        ASSERT_NO_FATAL_FAILURE(
            OpenAndBuildProgram(folder, "stepout.s", variant.text, variant.chip, variant.emulator, variant.adl));
    }

    int projects = 0;
};

TEST_F(StepOutWindowTest, StopsRightAfterTheCallOrSaysAtOnceThatNoRoutineIsCurrent) {
    const std::string word = nwb::res::LoadString(id::IDS_STEP_OUT_NO_RETURN);
    const std::string firstLine = word.substr(0, word.find('\n'));
    ASSERT_FALSE(firstLine.empty());
    for (const Variant& variant : Variants()) {
        SCOPED_TRACE(variant.name);
        ASSERT_NO_FATAL_FAILURE(OpenAndBuild(variant));
        const bool orvo = std::string(variant.name).rfind("Orvo", 0) == 0;
        for (const Case& c : kCases) {
            if (c.orvoOnly && !orvo) continue;
            SCOPED_TRACE(c.from);
            const int from = LineOf(c.from);
            CaretTo(from);
            rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
            ASSERT_TRUE(StoppedAt(from)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
            if (c.top) {
                const size_t before = DebugPane().size();
                rig.Trigger(id::ID_DEBUG_STEP_OUT);
                ASSERT_TRUE(PumpUntil([&] { return DebugPane().find(firstLine, before) != std::string::npos; }))
                    << DebugPane().substr(before);
                ASSERT_TRUE(StoppedAt(from)) << DebugPane().substr(before);
                continue;
            }
            for (const char* to : c.to) {
                SCOPED_TRACE(to);
                const size_t before = DebugPane().size();
                rig.Trigger(id::ID_DEBUG_STEP_OUT);
                ASSERT_TRUE(StoppedAt(LineOf(to))) << DebugPane().substr(before) << " PC " << std::hex << Group().ReadPC();
                EXPECT_EQ(DebugPane().find(firstLine, before), std::string::npos) << DebugPane().substr(before);
            }
        }
        // After Reset no routine is current either.
        rig.Trigger(id::ID_DEBUG_RESET);
        ASSERT_TRUE(PumpUntil([&] { return Reported(); })) << DebugPane();
        const uint32_t reset = Group().ReadPC();
        const size_t before = DebugPane().size();
        rig.Trigger(id::ID_DEBUG_STEP_OUT);
        ASSERT_TRUE(PumpUntil([&] { return DebugPane().find(firstLine, before) != std::string::npos; }))
            << DebugPane().substr(before);
        ASSERT_TRUE(PumpUntil([&] { return Reported(); })) << DebugPane().substr(before);
        EXPECT_EQ(Group().ReadPC(), reset) << DebugPane().substr(before);
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
        ASSERT_NO_FATAL_FAILURE(EndSession(AfterSession::CloseProject));
    }
}

// An interrupt half taken: the Velk and VelkPlus stack an interrupt's frame right after the
// instruction that raised its request and take its entry one step later. A Step Into over that
// instruction stops on the routine's next line with the frame on the stack; one Step Out from
// there leaves the routine, the interrupt served on the way. {stack} sets the stack pointer.
constexpr const char* kRaisingProgram = R"(        .global start
        .vector reset = start
; Interrupt 0 reaches its routine whether the chip enters at 2 or at the address its vector
; holds: 0 to 4 all hold 8Dh, so the vector words (at 0 on the Velk, at 2 on the VelkPlus) name
; 8D8Dh and the code at 2 is JP 8D8Dh.
        .define vectors, org = 0
        .section vectors
        .byte   8Dh, 8Dh, 8Dh, 8Dh, 8Dh
        .define isrsec, org = 8D8Dh
        .section isrsec
isr:
        iret
        .text
start:
        srp     #10h
        {stack}
        ld      0FBh,#81h           ; IMR: interrupts on, source 0 enabled
        call    work
        nop                         ; to:work
done:
        halt
        jr      done
work:
        ld      0FAh,#01h           ; IRQ: raise
        nop                         ; from:work
        ret
)";

TEST_F(StepOutWindowTest, OneStepOutLeavesTheRoutineWithAnInterruptsFrameStackedButNotEntered) {
    const std::string word = nwb::res::LoadString(id::IDS_STEP_OUT_NO_RETURN);
    const std::string firstLine = word.substr(0, word.find('\n'));
    const Variant variants[] = {
        {"Velk", "Velk", "Velk Simulator", -1,
         Filled(kRaisingProgram, "{stack}", "ld      sph,#0\n        ld      spl,#0F0h")},
        {"VelkPlus", "VelkPlus", "VelkPlus Simulator", -1, Filled(kRaisingProgram, "{stack}", "ld      spl,#70h")},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        ASSERT_NO_FATAL_FAILURE(OpenAndBuild(variant));
        const int raise = LineOf("IRQ: raise");
        CaretTo(raise);
        rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
        ASSERT_TRUE(StoppedAt(raise)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
        rig.Trigger(id::ID_DEBUG_STEP_INTO);
        ASSERT_TRUE(StoppedAt(LineOf("from:work"))) << DebugPane() << " PC " << std::hex << Group().ReadPC();
        const size_t before = DebugPane().size();
        rig.Trigger(id::ID_DEBUG_STEP_OUT);
        ASSERT_TRUE(StoppedAt(LineOf("to:work"))) << DebugPane().substr(before) << " PC " << std::hex << Group().ReadPC();
        EXPECT_EQ(DebugPane().find(firstLine, before), std::string::npos) << DebugPane().substr(before);
        // The interrupt was served: its request taken, the global enable back after its IRET.
        nwb::RegisterAccess& access = Window().Frame().Debug().Registers();
        std::vector<uint32_t> irqImr(2);
        ASSERT_EQ(access.Read({nwb::RegisterSet::RegisterFile, 0xFA}, irqImr), 2);
        EXPECT_EQ(irqImr, (std::vector<uint32_t>{0x00, 0x81}));
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
        ASSERT_NO_FATAL_FAILURE(EndSession(AfterSession::CloseProject));
    }
}

// A user's project: the chip's start-up template, which sets the stack and calls main, and a main
// that calls a routine. Step Out of the routine stops after its call in main, Step Out of main
// after the template's call of it.
constexpr const char* kTemplateMain = R"(        .global main
        .text
main:
        call    work
        nop                         ; to:work
        ret
work:
        nop                         ; from:work
        ret
)";

TEST_F(StepOutWindowTest, AStartUpTemplateProjectStepsOutOfARoutineAndOfMain) {
    const struct {
        const char* chip;
        const char* emulator;
        const char* startup;
    } chips[] = {
        {"Velk", "Velk Simulator", "velk_startup.s"},
        {"VelkPlus", "VelkPlus Simulator", "velkplus_startup.s"},
    };
    for (const auto& chip : chips) {
        SCOPED_TRACE(chip.chip);
        const std::string folder = rig.folder + "tpl" + std::to_string(++projects) + "/";
        fs::create_directories(folder);
        const std::string startup = folder + chip.startup;
        ASSERT_TRUE(fs::copy_file(std::string(NV_BIN_DIR) + "/Lib/" + chip.startup, startup));
        std::ifstream in(startup);
        const std::string startupText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        source = folder + "main.s";
        sourceText = kTemplateMain;
        std::ofstream(source) << sourceText;
        ASSERT_NO_FATAL_FAILURE(OpenAndBuildFiles(folder, {startup, source}, chip.chip, chip.emulator));
        ASSERT_TRUE(Docs().Open(source));
        ASSERT_NE(View(), nullptr);

        const int from = LineOf("from:work");
        CaretTo(from);
        rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
        ASSERT_TRUE(StoppedAt(from)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
        rig.Trigger(id::ID_DEBUG_STEP_OUT);
        ASSERT_TRUE(StoppedAt(LineOf("to:work"))) << DebugPane() << " PC " << std::hex << Group().ReadPC();
        // The template's line after its call of main.
        const size_t after = startupText.find("jr      done");
        ASSERT_NE(after, std::string::npos);
        const int done = 1 + static_cast<int>(std::count(startupText.begin(), startupText.begin() + after, '\n'));
        rig.Trigger(id::ID_DEBUG_STEP_OUT);
        ASSERT_TRUE(StoppedAt(done, startup)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
        ASSERT_NO_FATAL_FAILURE(EndSession(AfterSession::CloseProject));
    }
}

// A C interrupt routine as a user debugs it: the OrvoB's timer plug-in enters it again and again,
// and its last line ends in ei and the two-byte reti. Run to Cursor into it, then Step Out by its
// key (F12): the step ends where the interrupted program goes on (behind main's HALT), shown on
// that line of prog.c, not at the routine's next entry; then out of the function whose last line is
// a lone ret, onto its caller's next line.
TEST_F(StepOutWindowTest, F12OutOfACInterruptRoutineAndOfALoneRet) {
    namespace prog = stepoutprog;
    const std::string folder = rig.folder + "cisr/";
    fs::create_directories(folder);
    std::ofstream(folder + "crt.s") << prog::OrvoStartup(false);
    std::ofstream(folder + "vec.s") << prog::kOrvoBVectors;
    std::ofstream(folder + "prog.s") << prog::OrvoModule("3", prog::kOrvoBStart, "\thalt\n", "");
    source = folder + "prog.c";
    sourceText = prog::kSource;
    std::ofstream(source) << sourceText;
    ASSERT_NO_FATAL_FAILURE(
        OpenAndBuildFiles(folder, {folder + "crt.s", folder + "vec.s", folder + "prog.s"}, "OrvoBTL", "OrvoB Simulator"));
    ASSERT_TRUE(Docs().Open(source));
    ASSERT_NE(View(), nullptr);
    // A step that misses its stop ends at main's line after the wait.
    CaretTo(prog::kMainAfter);
    rig.Trigger(id::ID_TOGGLE_BREAKPOINT);
    ASSERT_TRUE(LineState(prog::kMainAfter) & nwb::kLineBreakpoint);
    auto stepOutByKey = [&] {
        Window().activateWindow();
        View()->setFocus();
        Window().Commands().UpdateAll();
        QTest::keyClick(View(), Qt::Key_F12);
    };

    CaretTo(prog::kBareBody);
    rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
    ASSERT_TRUE(StoppedAt(prog::kBareBody)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
    stepOutByKey();
    ASSERT_TRUE(StoppedAt(prog::kMainAssign)) << DebugPane() << " PC " << std::hex << Group().ReadPC();

    CaretTo(prog::kIsrBody);
    rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
    ASSERT_TRUE(StoppedAt(prog::kIsrBody)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
    const size_t before = DebugPane().size();
    stepOutByKey();
    char type = 0, cls = 0;
    int resume = 0, section = 0, flags = 0;
    std::string sectionName;
    ASSERT_TRUE(Group().GetDebugger()->GetSymbolInfo("_resume", &type, &cls, &resume, &section, &sectionName, &flags));
    ASSERT_TRUE(PumpUntil([&] {
        return Halted() && Group().ReadPC() == static_cast<uint32_t>(resume) &&
               (LineState(prog::kMainWait) & nwb::kLineCurrentStatement);
    })) << DebugPane().substr(before) << " PC " << std::hex << Group().ReadPC();
    EXPECT_NE(DebugPane().find("Step.", before), std::string::npos) << DebugPane().substr(before);
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    ASSERT_NO_FATAL_FAILURE(EndSession(AfterSession::CloseProject));
}

}  // namespace
}  // namespace stepout
