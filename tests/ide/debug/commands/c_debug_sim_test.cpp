// Debugging generated C-style programs (c_program_gen.h) on the simulators of the OrvoN, in ADL
// mode and with ADL mode off, and of the OrvoB, with the C module first in its section and behind
// another module's code: stopped at every line by breakpoints, by Step Into, by Step Over and by
// Step Out, each watch row (value and address) and each call-stack row (function, line,
// arguments) is compared with the frame read from the simulator's registers and memory directly.
// Step Into of each call form (a C function with lines, a helper with inline bytes, an assembly
// routine, a C function without lines) ends, in a bounded number of rounds. The same checks on the
// Velk and the VelkPlus with each memory model and frame choice of the Velk C page, below, and the
// Call Stack window kept open there.
#include "c_program_gen.h"
#include "call_stack_window_rig.h"
#include "velk_c_program_gen.h"
#include "commands_fixture.h"
#include "common/physical_memory.h"
#include "ide/build/compiler_driver.h"
#include "shipped_startup.h"
#include "ide/views/call_stack_text.h"

namespace cmdtest {
namespace {

// A chip mode: the family's project on its simulator (SimFamily's text unused) and its frames.
struct CChip {
    SimFamily family;
    CMode mode;
};

struct CCase {
    CChip chip;
    int depth;
    bool cFirst;  // the C module first in its section
};
void PrintTo(const CCase& c, std::ostream* out) { *out << c.chip.family.name << (c.cFirst ? " first" : " behind"); }

// Rounds one step command may take before it counts as one that does not advance: a line of the
// generated programs takes a few dozen.
constexpr unsigned long kStepRoundsMax = 2000;

// The step commands of a table, each bounded by the rounds it takes.
class CStepTest : public CommandsTest {
protected:
    // A session stopped at the reset.
    void ResetSession() {
        group_.Run(nwb::res::ID_DEBUG_RESET);
        ASSERT_TRUE(group_.Session().IsSessionOpen()) << testing::PrintToString(ui_.Texts());
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        ForgetStops();
    }
    // Stops at each of `lines` (the run's order) by a breakpoint on every one, checking each stop.
    void EveryLineByBreakpoints(const std::vector<int>& lines, const std::function<void(const std::string&)>& check) {
        for (int line : lines) MarkLine(line);
        for (int line : lines) {
            group_.Run(nwb::res::ID_DEBUG_GO);
            ASSERT_TRUE(WaitHalted()) << line;
            ASSERT_EQ(LineOfPc(), line);
            ASSERT_NO_FATAL_FAILURE(check("breakpoint"));
        }
        EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    }
    // From the first of `lines`, where the target stands, Step Into to each next one.
    void EveryLineByStepInto(const std::vector<int>& lines, const std::function<void(const std::string&)>& check) {
        ASSERT_NO_FATAL_FAILURE(check("main"));
        for (size_t i = 1; i < lines.size(); ++i) {
            ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), lines[i]) << "after line " << lines[i - 1];
            ASSERT_NO_FATAL_FAILURE(check("Step Into"));
        }
        EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    }
    // A step command; one that takes more than kStepRoundsMax rounds is stopped as the user would
    // stop it. Answers the line it ended on.
    int Step(unsigned command) {
        RunStepBounded(command, kStepRoundsMax);
        return LineOfPc();
    }
};

class CDebugOnSimulator : public CStepTest, public testing::WithParamInterface<CCase> {
protected:
    void SetUp() override {
        const CCase& c = GetParam();
        program_ = std::make_unique<CProgram>(c.chip.mode, c.depth);
        OpenProject(c.chip.family);
        const CProgram& p = *program_;
        std::ofstream(dir_ + "prog.c") << p.Source();
        std::ofstream(dir_ + "crt.s") << p.Startup();
        std::ofstream(dir_ + "prog.s") << p.Module();
        std::ofstream(dir_ + "lib.s") << p.NoLinesModule();
        std::ofstream(dir_ + "other.s") << p.OtherModule();
        std::ofstream(dir_ + "c.lnk") << p.LinkCommands();
        const std::string qasm = std::string(QASM_PATH) + " -p" + c.chip.family.qasmProcessor;
        for (const char* s : {"crt.s", "lib.s", "other.s"}) ASSERT_EQ(RunRemembered(qasm + " -o " + s), 0) << s;
        ASSERT_EQ(RunRemembered(qasm + " -g -o prog.s"), 0) << ReadLog();
        const std::string inputs = c.cFirst ? "crt.o prog.o lib.o c.lnk" : "crt.o other.o prog.o lib.o c.lnk";
        ASSERT_EQ(RunRemembered(std::string(QLINK_PATH) + " -g -o prog " + inputs), 0) << ReadLog();
        std::string source = Source();
        project_.AddSourceFile(source);
        // A program run in another bank starts in ADL mode to get there.
        frame_.SetOrvoNMemorySettings(0, 0, c.chip.mode.adl || c.chip.mode.mb != 0 ? 1 : 0);
        ResetSession();
    }

    std::string ReadLog() { return nwbtest::ReadText(dir_ + "tool.log"); }

    // Runs from the reset to the first line of main.
    void ToMain() {
        ASSERT_NO_FATAL_FAILURE(ResetSession());
        MarkLine(program_->Main().open);
        group_.Run(nwb::res::ID_DEBUG_GO);
        ASSERT_TRUE(WaitHalted());
        ASSERT_EQ(LineOfPc(), program_->Main().open);
        views_.marks[Source()].clear();
        group_.SyncBreakpoints(0);
        ForgetStops();
    }

    // ---- the frame as the simulator holds it

    int Slot() const { return GetParam().chip.mode.slot; }
    struct Registers {
        uint32_t fp = 0, sp = 0;
    };
    Registers ReadRegisters() {
        Registers r;
        if (GetParam().chip.family.processor == nwb::kProcessorOrvoN) {
            EXPECT_EQ(group_.SendCommand(code::kReadRegisters), 1);
            targetconn::REGORVONCANON regs;
            Sim()->GetRegOrvoN(regs);
            const bool adl = (regs.reg[targetconn::orvon_mask::kMode] & 1) != 0;
            EXPECT_EQ(adl, GetParam().chip.mode.adl);
            EXPECT_EQ(regs.mb, GetParam().chip.mode.mb);
            const uint32_t mask = adl ? 0xFFFFFF : 0xFFFF;
            r.fp = regs.reg[8] & mask;  // IX
            r.sp = (adl ? regs.reg[targetconn::orvon_mask::kSpl] : regs.reg[targetconn::orvon_mask::kSps]) & mask;
        } else {
            EXPECT_EQ(group_.SendCommand(code::kReadOrvoBStructure), 1);
            targetconn::OrvoBRegStructure regs;
            Sim()->GetOrvoBRegStruture(regs);
            r.fp = regs.ix;
            r.sp = regs.sp;
        }
        return r;
    }
    // Where the program's address lies in the memory space: in the bank MB selects outside ADL
    // mode, where the OrvoB's MMU places it in the bank mode.
    uint32_t InMemory(uint32_t address) const { return ProgramInMemory(GetParam().chip.mode, address); }
    // `n` bytes at the program's `address`, least significant first.
    uint32_t ReadBytes(uint32_t address, int n) {
        uint16_t units[4] = {};
        EXPECT_TRUE(group_.ReadTargetMemory(units, InMemory(address), n, code::kReadCode)) << address;
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(units[i] & 0xFF) << (8 * i);
        return v;
    }
    int16_t ReadShort(uint32_t address) { return static_cast<int16_t>(ReadBytes(address, 2)); }

    struct Frame {
        int function;  // 0: main
        uint32_t base;
        int line;
    };
    // The frames from the innermost out, walked through the saved frame pointers and returns.
    std::vector<Frame> FramesOfSimulator() {
        const CProgram& p = *program_;
        const Registers regs = ReadRegisters();
        const int s = Slot();
        const uint32_t pc = group_.ReadPC();
        const int line = LineOfPc();
        const int k = p.FunctionOfLine(line);
        std::vector<Frame> frames;
        if (k < 0) return frames;
        uint32_t fp = regs.fp, ret = 0;
        const int open = k == 0 ? p.Main().open : p.F(k).open;
        if (pc == LineAddress(open)) {  // at the entry: the frame is not made yet
            frames.push_back({k, regs.sp - static_cast<uint32_t>(s), line});
            ret = ReadBytes(regs.sp, s);
        } else {
            frames.push_back({k, fp, line});
            ret = ReadBytes(fp + static_cast<uint32_t>(s), s);
            fp = ReadBytes(fp, s);
        }
        while (frames.size() < 10) {
            std::string file;
            int at = 0;
            if (!group_.GetDebugger()->FindSourceLine(ret, file, at) || file != Source()) break;
            const int caller = p.FunctionOfLine(at);
            if (caller < 0) break;
            frames.push_back({caller, fp, at});
            ret = ReadBytes(fp + static_cast<uint32_t>(s), s);
            fp = ReadBytes(fp, s);
        }
        return frames;
    }
    // The watch row of `name`: its address and the value the simulator holds there.
    void ExpectWatch(const std::string& name, uint32_t address) {
        SCOPED_TRACE(name);
        const auto v = group_.GetDebugger()->EvaluateExpression(name);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->address, InMemory(address));
        EXPECT_EQ(nwb::FormatValue(*v), name + " = " + std::to_string(ReadShort(address)) + " ");
    }

    // Every row at the stop against the simulator's frames.
    void CheckStop(const std::string& how) {
        const CProgram& p = *program_;
        const int line = LineOfPc();
        SCOPED_TRACE(how + ", line " + std::to_string(line));
        const std::vector<Frame> frames = FramesOfSimulator();
        ASSERT_FALSE(frames.empty());
        const Frame& inner = frames.front();
        if (inner.function > 0) {
            const CFunctionLines& f = p.F(inner.function);
            ExpectWatch("a", inner.base + OffsetA(GetParam().chip.mode));
            ExpectWatch("b", inner.base + OffsetB(GetParam().chip.mode));
            ExpectWatch("x", inner.base + static_cast<uint32_t>(f.InBlock(line) ? kOffsetBlockX : kOffsetX));
            ExpectWatch("y", inner.base + static_cast<uint32_t>(kOffsetY));
            if (f.InBlock(line)) ExpectWatch("t", SymbolAddress("_t_" + std::to_string(inner.function)));
        }
        ExpectWatch("g", SymbolAddress("_g"));
        // The code at the PC as the steps' call check and the Disassembly view read it: the bytes
        // the simulator holds where the processor runs it.
        const uint32_t pc = group_.ReadPC();
        uint16_t listed[4] = {};
        ASSERT_TRUE(group_.ReadProgramMemory(listed, pc, 4, code::kReadCode));
        EXPECT_EQ(std::vector<uint16_t>(listed, listed + 4), simtest::PhysicalCode(group_, InMemory(pc), 4)) << pc;

        nwb::NrCommonDebugger* target = group_.GetDebugger();
        std::vector<std::string> rows;
        ASSERT_TRUE(target->GetCallStack(rows, target->BuildStackFrames()));
        ASSERT_EQ(rows.size(), frames.size()) << testing::PrintToString(rows);
        for (size_t i = 0; i < frames.size(); ++i) {
            const Frame& fr = frames[frames.size() - 1 - i];  // the rows run from the outermost in
            const std::string& row = rows[i];
            const std::string name = fr.function == 0 ? "main" : "f" + std::to_string(fr.function);
            EXPECT_EQ(row.rfind(name + " ", 0), 0u) << row;
            const auto position = nwb::ParseCallStackLine(row);
            ASSERT_TRUE(position) << row;
            EXPECT_EQ(position->line, fr.line) << row;
            if (fr.function == 0) continue;
            // A frame at its function's entry names its arguments only.
            if (i + 1 == frames.size() && group_.ReadPC() == LineAddress(p.F(fr.function).open)) {
                EXPECT_NE(row.find("( a,b )"), std::string::npos) << row;
                continue;
            }
            const int16_t a = ReadShort(fr.base + static_cast<uint32_t>(OffsetA(GetParam().chip.mode)));
            const int16_t b = ReadShort(fr.base + static_cast<uint32_t>(OffsetB(GetParam().chip.mode)));
            EXPECT_NE(row.find("a = " + std::to_string(a) + " "), std::string::npos) << row;
            EXPECT_NE(row.find("b = " + std::to_string(b) + " "), std::string::npos) << row;
            // The arguments the caller pushed.
            EXPECT_EQ(a, CProgram::ArgA(fr.function)) << row;
            EXPECT_EQ(b, CProgram::ArgB(fr.function)) << row;
        }
    }

    std::unique_ptr<CProgram> program_;
};

TEST_P(CDebugOnSimulator, EveryLineByBreakpoints) {
    EveryLineByBreakpoints(program_->ExecutedLines(), [&](const std::string& how) { CheckStop(how); });
}

TEST_P(CDebugOnSimulator, EveryLineByStepInto) {
    ASSERT_NO_FATAL_FAILURE(ToMain());
    EveryLineByStepInto(program_->ExecutedLines(), [&](const std::string& how) { CheckStop(how); });
}

TEST_P(CDebugOnSimulator, StepOverWalksMainAndStepOutLeavesEachFrame) {
    const CProgram& p = *program_;
    ASSERT_NO_FATAL_FAILURE(ToMain());
    const CMainLines& m = p.Main();
    for (int line : {m.callChain, m.helper, m.asmRoutine, m.noLines, m.assign, m.close}) {
        ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_OVER), line);
        ASSERT_NO_FATAL_FAILURE(CheckStop("Step Over"));
    }
    // From the innermost block out: each Step Out ends on the caller's line after the call.
    ASSERT_NO_FATAL_FAILURE(ResetSession());
    MarkLine(p.F(p.Depth()).t);
    group_.Run(nwb::res::ID_DEBUG_GO);
    ASSERT_TRUE(WaitHalted());
    views_.marks[Source()].clear();
    group_.SyncBreakpoints(0);
    ForgetStops();
    ASSERT_NO_FATAL_FAILURE(CheckStop("in the innermost block"));
    for (int k = p.Depth(); k >= 1; --k) {
        const int back = k > 1 ? p.F(k - 1).ret : m.helper;
        ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_OUT), back) << "out of f" << k;
        ASSERT_NO_FATAL_FAILURE(CheckStop("Step Out"));
    }
}

// Step Into of each call form of main ends where the callee's lines say: in f1's first line, else
// on main's next line.
TEST_P(CDebugOnSimulator, StepIntoEachCallFormEnds) {
    const CProgram& p = *program_;
    const CMainLines& m = p.Main();
    ASSERT_NO_FATAL_FAILURE(ToMain());
    ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_OVER), m.callChain);
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), p.F(1).open);  // a C function with lines
    ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_OUT), m.helper);
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), m.asmRoutine);  // a helper and its inline bytes
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), m.noLines);     // an assembly routine
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), m.assign);      // a C function without lines
    ASSERT_NO_FATAL_FAILURE(CheckStop("after the calls"));
    EXPECT_EQ(ReadShort(SymbolAddress("_g")), CProgram::ValueBlockX(p.Depth()));
}

const CChip kOrvoNAdl{{"OrvoN_Adl", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", ""}, {3, true}};
const CChip kOrvoNAdlOff{{"OrvoN_AdlOff", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", ""},
                         {2, false}};
// Outside ADL mode in the bank MB 12h selects, the program copied there by its start-up.
const CChip kOrvoNAdlOffBank{{"OrvoN_AdlOffBank12", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", ""},
                             {2, false, 0x12}};
const CChip kOrvoB{{"OrvoB", "OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB, "OrvoB", ""}, {2, false}};
// The C code in the bank area, run in either of the two banks it is copied to; frames and data in
// common area 1.
const CChip kOrvoBBank10{{"OrvoB_Bank10", "OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB, "OrvoB", ""},
                         {2, false, 0, 0x10}};
const CChip kOrvoBBank11{{"OrvoB_Bank11", "OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB, "OrvoB", ""},
                         {2, false, 0, 0x11}};
// ADL code linked above the chip's ROM range, called from the start-up at 0.
const CChip kOrvoNAdlHigh{{"OrvoN_AdlAt120000", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", ""},
                          {3, true, 0, 0, 0x120000}};

INSTANTIATE_TEST_SUITE_P(Chips, CDebugOnSimulator,
                         testing::Values(CCase{kOrvoNAdl, 5, false}, CCase{kOrvoNAdl, 1, true},
                                         CCase{kOrvoNAdlOff, 5, false}, CCase{kOrvoNAdlOff, 2, true},
                                         CCase{kOrvoNAdlOffBank, 5, false}, CCase{kOrvoNAdlOffBank, 2, true},
                                         CCase{kOrvoB, 5, false}, CCase{kOrvoB, 3, true},
                                         CCase{kOrvoBBank10, 4, false}, CCase{kOrvoBBank11, 3, true},
                                         CCase{kOrvoNAdlHigh, 4, false}),
                         [](const testing::TestParamInfo<CCase>& info) {
                             return std::string(info.param.chip.family.name) + "_Depth" + std::to_string(info.param.depth) +
                                    (info.param.cFirst ? "_CFirst" : "_CBehind");
                         });

}  // namespace
}  // namespace cmdtest

namespace cmdtest {
namespace {

// Step Into of a C call on the Velk and the VelkPlus: the target's name lookup executes the call,
// and the step ends on the callee's first line, then on its next, then back on the caller's next
// line; a call of an assembly routine without lines is run over.
struct VelkChip {
    SimFamily family;
    const char* stack;  // the start-up's stack set-up
};
void PrintTo(const VelkChip& c, std::ostream* out) { *out << c.family.name; }

class VelkStepInto : public CommandsTest, public testing::WithParamInterface<VelkChip> {};

TEST_P(VelkStepInto, ACallEndsInTheCalleesFirstLineAndARoutineIsRunOver) {
    const VelkChip& c = GetParam();
    OpenProject(c.family);
    std::ofstream(dir_ + "prog.c") << "/* prog.c */\n"  // 1
                                      "void f(void) {\n"  // 2
                                      "    g = 1;\n"      // 3
                                      "}\n"               // 4
                                      "int main(void) {\n"  // 5
                                      "    f();\n"        // 6
                                      "    routine();\n"  // 7
                                      "    g = 2;\n"      // 8
                                      "}\n";              // 9
    std::ofstream(dir_ + "crt.s") << "\t.global start, _routine\n\t.extern _main\n\t.vector reset = start\n\t.text\n"
                                     "start:\n\tsrp\t#10h\n\t"
                                  << c.stack
                                  << "\n\tcall\t_main\ndone:\tjr\tdone\n_routine:\n\tnop\n\tnop\n\tret\n"
                                     // The working registers, the frame pointer among them.
                                     "\t.sect\t\".worksec\"\n\t.byte\t0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    std::ofstream(dir_ + "v.lnk") << "assign .worksec RFILE\n";
    std::ofstream(dir_ + "prog.s") << "\t.file\t\"prog.c\"\n\t.global _f, _main\n\t.extern _routine\n\t.text\n"
                                      "\t.sym\t_f, _f, 32, 2, 0\n\t.func\t2\n_f:\n\t.line\t2\n\tnop\n\t.line\t3\n\tnop\n\tnop\n"
                                      "\t.line\t4\n\tret\n\t.endfunc\t4\n"
                                      "\t.sym\t_main, _main, 36, 2, 0\n\t.func\t5\n_main:\n\t.line\t5\n\tnop\n"
                                      "\t.line\t6\n\tcall\t_f\n\tnop\n\t.line\t7\n\tcall\t_routine\n\t.line\t8\n\tnop\n"
                                      "\t.line\t9\n\tret\n\t.endfunc\t9\n";
    const std::string qasm = std::string(QASM_PATH) + " -p" + c.family.qasmProcessor;
    ASSERT_EQ(Run(qasm + " -o crt.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
    ASSERT_EQ(Run(qasm + " -g -o prog.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
    ASSERT_EQ(Run(std::string(QLINK_PATH) + " -g -o prog crt.o prog.o v.lnk"), 0) << nwbtest::ReadText(dir_ + "tool.log");
    std::string source = Source();
    project_.AddSourceFile(source);
    MarkLine(6);
    group_.Run(nwb::res::ID_DEBUG_GO);
    ASSERT_TRUE(WaitHalted());
    ASSERT_EQ(LineOfPc(), 6);
    views_.marks[Source()].clear();
    group_.SyncBreakpoints(0);
    ForgetStops();
    for (int line : {2, 3, 4, 7, 8}) {
        group_.Run(nwb::res::ID_DEBUG_STEP_INTO);
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        ForgetStops();
        ASSERT_EQ(LineOfPc(), line);
        if (line == 2) {
            // At f's entry the call stack names its caller at the call's line: the return
            // address the call pushed, not the stack pointer, leads there.
            nwb::NrCommonDebugger* target = group_.GetDebugger();
            std::vector<std::string> rows;
            ASSERT_TRUE(target->GetCallStack(rows, target->BuildStackFrames()));
            ASSERT_EQ(rows.size(), 2u) << testing::PrintToString(rows);
            EXPECT_EQ(rows[0].rfind("main ", 0), 0u) << rows[0];
            const auto caller = nwb::ParseCallStackLine(rows[0]);
            ASSERT_TRUE(caller) << rows[0];
            EXPECT_EQ(caller->line, 6);
            EXPECT_EQ(rows[1].rfind("f ", 0), 0u) << rows[1];
        }
    }
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

INSTANTIATE_TEST_SUITE_P(
    Chips, VelkStepInto,
    testing::Values(VelkChip{{"Velk", "Velk", "Velk", "Velk Simulator", nwb::kProcessorVelk, "Velk", ""},
                             "ld\tsph,#0\n\tld\tspl,#0F0h"},
                    VelkChip{{"VelkPlus", "VelkPlus", "VelkPlus", "VelkPlus Simulator", nwb::kProcessorVelkPlus, "Velk+", ""},
                             "ld\tspl,#70h"}),
    [](const testing::TestParamInfo<VelkChip>& info) { return std::string(info.param.family.name); });

}  // namespace
}  // namespace cmdtest

namespace cmdtest {
namespace {

// A chip; the project's C options as stored before the settings page is opened; the Memory
// category's radios then clicked and OK (none: the page left alone); where the frames lie then;
// and the program's shape.
struct VelkCCase {
    SimFamily family;
    const char* stack;
    std::vector<std::string> stored;
    std::vector<int> clicks;
    VelkFrameKind kind;
    int depth;
    bool cFirst;  // the C module first in its section
    bool newProject = false;  // the C options a new project gets in place of `stored`
    VelkFrameKind Kind() const { return kind; }
};
void PrintTo(const VelkCCase& c, std::ostream* out) {
    *out << c.family.name << " " << (c.newProject ? "new project" : testing::PrintToString(c.stored)) << " clicks "
         << testing::PrintToString(c.clicks) << (c.cFirst ? " first" : " behind");
}

// The Velk C compiler driver of a project, as the program makes it for the chip.
class VelkCompilerOf {
public:
    VelkCompilerOf(nwb::NrProject& project, nwb::UiServices& ui, int processor)
        : context_{"", output_, ui, stop_},
          driver_(context_, processor == nwb::kProcessorVelkPlus ? nwb::NrNorvaneCompilerVelk::kVelkPlus
                                                                 : nwb::NrNorvaneCompilerVelk::kVelk) {
        driver_.SetSupportedSwitches({"-g", "-static", "-Ml", "-ML", "-Ms", "-MS"});
        driver_.SetFileSettingsList(&files_, project.GetCOptionList());
        driver_.SetProjectSwitchList(project.GetCOptionList());
    }
    // The project's C options as a new project gets them: the compiler's debug defaults.
    void NewProject(nwb::OptionList& list) {
        driver_.SetDebugDefaults();
        driver_.BuildSwitchList(&list);
    }
    // The project's C options as the settings sheet leaves them: shown on its first category,
    // then on Memory, where `clicks` choose; OK.
    void Choose(const std::vector<int>& clicks) {
        driver_.SettingsToPages();
        nwb::CompilerPageState<nwb::VelkCompilerOptions>& page = driver_.GetPageState();
        page.SetCategory(0);
        page.ShowCategory();
        constexpr int kMemoryCategory = 4;
        page.SetCategory(kMemoryCategory);
        page.ShowCategory();
        for (const int id : clicks) page.Click(id, true);
        driver_.PagesToSettings();
    }
    // The switches a compile of prog.c gets.
    std::vector<std::string> CompileSwitches() {
        std::vector<std::string> args;
        driver_.GetFinalSwitchList(args, nwb::FileSwitchDeltas{}, "prog.c");
        return args;
    }

private:
    struct NoOutput : nwb::BuildOutput {
        void OutputBuild(const std::string&) override {}
        void OutputToolText(const std::string&) override {}
    } output_;
    const std::atomic<int32_t> stop_{0};
    const nwb::BuildContext context_;
    std::vector<nwb::SRCFILEINFO> files_;
    nwb::NrNorvaneCompilerVelk driver_;
};

class VelkCDebug : public CStepTest, public testing::WithParamInterface<VelkCCase> {
protected:
    void SetUp() override {
        const VelkCCase& c = GetParam();
        program_ = std::make_unique<VelkCProgram>(c.depth, c.Kind());
        OpenProject(c.family);
        *project_.GetCOptionList() = c.stored;
        VelkCompilerOf compiler(project_, ui_, c.family.processor);
        if (c.newProject) compiler.NewProject(*project_.GetCOptionList());
        if (!c.clicks.empty()) compiler.Choose(c.clicks);
        // The compile is told the model and frame choice the frames below are laid out by.
        const std::vector<std::string> args = compiler.CompileSwitches();
        const auto holds = [&](const char* s) { return std::find(args.begin(), args.end(), s) != args.end(); };
        const bool small = holds("-Ms") || holds("-MS"), large = holds("-Ml") || holds("-ML");
        EXPECT_NE(small, large) << testing::PrintToString(args);
        EXPECT_EQ(large, c.Kind() == VelkFrameKind::Memory) << testing::PrintToString(args);
        EXPECT_EQ(holds("-static"), c.Kind() == VelkFrameKind::Static) << testing::PrintToString(args);
        std::ofstream(dir_ + "prog.c") << program_->source;
        std::ofstream(dir_ + "crt.s") << VelkStartup(c.stack);
        std::ofstream(dir_ + "prog.s") << program_->module;
        std::ofstream(dir_ + "other.s") << kVelkOtherModule;
        char lnk[160];
        std::snprintf(lnk, sizeof lnk,
                      "assign .worksec RFILE\nlocate .worksec %%%X\nassign rdata RFILE\nlocate rdata %%%X\n", kVelkWork,
                      kVelkGlobals);
        std::ofstream(dir_ + "v.lnk") << lnk;
        const std::string qasm = std::string(QASM_PATH) + " -p" + c.family.qasmProcessor;
        ASSERT_EQ(RunRemembered(qasm + " -o crt.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        ASSERT_EQ(RunRemembered(qasm + " -g -o prog.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        ASSERT_EQ(RunRemembered(qasm + " -o other.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        const std::string inputs = c.cFirst ? "crt.o prog.o other.o v.lnk" : "crt.o other.o prog.o v.lnk";
        ASSERT_EQ(RunRemembered(std::string(QLINK_PATH) + " -g -o prog " + inputs), 0) << nwbtest::ReadText(dir_ + "tool.log");
        std::string source = Source();
        project_.AddSourceFile(source);
    }

    // `n` bytes at `address` of a space, high byte first.
    uint32_t Read(uint32_t address, int n, int space) {
        uint16_t units[4] = {};
        EXPECT_TRUE(group_.ReadTargetMemory(units, address, n, space)) << address;
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | (units[i] & 0xFF);
        return v;
    }
    uint32_t Register(uint32_t address, int n) { return Read(address & 0xFF, n, code::kReadRegisterFile); }
    VelkFrameKind Kind() const { return GetParam().Kind(); }
    // Where the frames lie.
    uint32_t FrameBytes(uint32_t address, int n) {
        return Kind() != VelkFrameKind::Memory ? Register(address, n) : Read(address, n, code::kReadData);
    }
    void ExpectWatch(const std::string& name, uint32_t address, bool inFrame) {
        SCOPED_TRACE(name);
        const auto v = group_.GetDebugger()->EvaluateExpression(name);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->address, address);
        const auto value = static_cast<int16_t>(inFrame ? FrameBytes(address, 2) : Register(address, 2));
        EXPECT_EQ(nwb::FormatValue(*v), name + " = " + std::to_string(value) + " ");
    }
    void ResetAndRunTo(int line) {
        ResetSession();
        RunToLine(line);
    }
    // The target stands at the first instruction of the function whose lines hold its PC.
    bool AtEntry() {
        const VelkCProgram& p = *program_;
        const int k = p.FunctionOfLine(LineOfPc());
        return k >= 0 && group_.ReadPC() == LineAddress(p.f[static_cast<size_t>(k)].open);
    }
    // Runs to `line` by a breakpoint there, then forgets it.
    void RunToLine(int line) {
        MarkLine(line);
        group_.Run(nwb::res::ID_DEBUG_GO);
        ASSERT_TRUE(WaitHalted());
        ASSERT_EQ(LineOfPc(), line);
        views_.marks[Source()].clear();
        group_.SyncBreakpoints(0);
        ForgetStops();
    }

    // The frames from the simulator, the innermost first: a dynamic frame's pointer and each
    // saved one, or, with static frames, the returns on the stack one above the other.
    struct Frame {
        int function, line;
        uint32_t base;  // where a is read at offset VelkOffsetA
    };
    std::vector<Frame> FramesOfSimulator() {
        const VelkCProgram& p = *program_;
        const int line = LineOfPc();
        const int k = p.FunctionOfLine(line);
        std::vector<Frame> frames;
        if (k < 0) return frames;
        const bool atEntry = AtEntry();
        const VelkFrameKind kind = Kind();
        auto staticBase = [&](int function) { return function == 0 ? 0 : SymbolAddress(VelkCProgram::Params(function)); };
        // A frame in the register file holds the low byte of the caller's frame pointer, else both.
        const int saved = kind == VelkFrameKind::Memory ? 2 : 1;
        uint32_t fp = Register(kVelkWork + 14, 2), ret = 0;
        uint32_t sp = kind == VelkFrameKind::Memory ? Register(0xFE, 2) : Register(0xFF, 1);
        if (kind == VelkFrameKind::Static) {
            frames.push_back({k, line, staticBase(k)});
            ret = Register(sp, 2);
        } else if (atEntry) {  // the frame the prologue makes: below the return address
            frames.push_back({k, line, sp - static_cast<uint32_t>(saved)});
            ret = FrameBytes(sp, 2);
        } else {
            frames.push_back({k, line, fp});
            ret = FrameBytes(fp + static_cast<uint32_t>(saved), 2);
            fp = FrameBytes(fp, saved);
        }
        for (;;) {
            std::string file;
            int at = 0;
            if (!group_.GetDebugger()->FindSourceLine(ret, file, at) || file != Source()) break;
            const int caller = p.FunctionOfLine(at);
            if (caller < 0 || frames.size() > 8) break;
            if (kind == VelkFrameKind::Static) {
                frames.push_back({caller, at, staticBase(caller)});
                sp += 2;
                ret = Register(sp, 2);
                continue;
            }
            frames.push_back({caller, at, fp});
            ret = FrameBytes(fp + static_cast<uint32_t>(saved), 2);
            fp = FrameBytes(fp, saved);
        }
        return frames;
    }

    // Call-stack rows (the outermost first) against the simulator's frames.
    void ExpectCallStack(const std::vector<Frame>& frames, const std::vector<std::string>& rows, bool atEntry) {
        ASSERT_EQ(rows.size(), frames.size()) << testing::PrintToString(rows);
        for (size_t i = 0; i < frames.size(); ++i) {
            const Frame& fr = frames[frames.size() - 1 - i];
            const std::string& row = rows[i];
            EXPECT_EQ(row.rfind((fr.function == 0 ? "main" : "f" + std::to_string(fr.function)) + " ", 0), 0u) << row;
            const auto position = nwb::ParseCallStackLine(row);
            ASSERT_TRUE(position) << row;
            EXPECT_EQ(position->line, fr.line) << row;
            EXPECT_EQ(position->file, Source()) << row;
            if (fr.function == 0) continue;
            if (i + 1 == frames.size() && atEntry) {  // a frame at its entry names its argument only
                EXPECT_NE(row.find("( a )"), std::string::npos) << row;
                continue;
            }
            const auto a = static_cast<int16_t>(FrameBytes(fr.base + static_cast<uint32_t>(VelkOffsetA(Kind())), 2));
            EXPECT_EQ(a, VelkCProgram::ArgA(fr.function)) << row;
            EXPECT_NE(row.find("a = " + std::to_string(a) + " "), std::string::npos) << row;
        }
    }

    // Every watch and call-stack row at the stop against the register file and data memory. At
    // a function's entry its parameter and locals are read where its frame will lie: the
    // argument is the one the caller passed.
    void CheckStop(const std::string& how) {
        const VelkCProgram& p = *program_;
        const int line = LineOfPc();
        SCOPED_TRACE(how + ", line " + std::to_string(line));
        const int k = p.FunctionOfLine(line);
        ASSERT_GE(k, 0);
        const VelkCLines& l = p.f[static_cast<size_t>(k)];
        const bool atEntry = AtEntry();
        const std::vector<Frame> frames = FramesOfSimulator();
        ASSERT_FALSE(frames.empty());
        if (k > 0) {
            const Frame& inner = frames.front();
            const bool inBlock = l.InBlock(line);
            const uint32_t locals = Kind() == VelkFrameKind::Static ? SymbolAddress(VelkCProgram::Locals(k)) : inner.base;
            ExpectWatch("a", inner.base + static_cast<uint32_t>(VelkOffsetA(Kind())), true);
            ExpectWatch("x", locals + static_cast<uint32_t>(VelkOffsetX(Kind(), inBlock)), true);
            if (atEntry) {
                EXPECT_EQ(static_cast<int16_t>(FrameBytes(inner.base + static_cast<uint32_t>(VelkOffsetA(Kind())), 2)),
                          VelkCProgram::ArgA(k));
            }
            if (inBlock) ExpectWatch("t", SymbolAddress("_t_" + std::to_string(k)), false);
        }
        ExpectWatch("g", kVelkGlobals, false);
        nwb::NrCommonDebugger* target = group_.GetDebugger();
        std::vector<std::string> rows;
        ASSERT_TRUE(target->GetCallStack(rows, target->BuildStackFrames()));
        ExpectCallStack(frames, rows, atEntry);
    }

    std::unique_ptr<VelkCProgram> program_;
};

TEST_P(VelkCDebug, EveryLineByBreakpoints) {
    EveryLineByBreakpoints(program_->ExecutedLines(), [&](const std::string& how) { CheckStop(how); });
}

TEST_P(VelkCDebug, EveryLineByStepInto) {
    ASSERT_NO_FATAL_FAILURE(RunToLine(program_->ExecutedLines().front()));
    EveryLineByStepInto(program_->ExecutedLines(), [&](const std::string& how) { CheckStop(how); });
}

// The Call Stack window, opened at the first stop and kept open, shows the frames at every later
// stop, by Step Into and by breakpoints, the current function marked: each stop refreshes it.
TEST_P(VelkCDebug, CallStackWindowKeptOpenShowsTheFramesAtEveryStop) {
    CallStackWindowRig windows(group_, project_, ui_, dir_ + "nwb.ini");
    const std::vector<int> lines = program_->ExecutedLines();
    ASSERT_NO_FATAL_FAILURE(RunToLine(lines.front()));
    windows.Toggle();  // View > Call Stack
    ASSERT_TRUE(windows.Window().visible);
    int fills = windows.Window().fills;
    ASSERT_GT(fills, 0);
    bool opened = true;
    auto check = [&](const std::string& how) {
        SCOPED_TRACE(how + ", line " + std::to_string(LineOfPc()));
        if (!std::exchange(opened, false)) {
            EXPECT_GT(windows.Window().fills, fills) << "not refreshed";
        }
        fills = windows.Window().fills;
        ExpectCallStack(FramesOfSimulator(), windows.Window().lines, AtEntry());
        // The function the program stands in, listed last, is the one marked.
        EXPECT_EQ(windows.Window().current, static_cast<int>(windows.Window().lines.size()) - 1);
    };
    EveryLineByStepInto(lines, check);
    ASSERT_NO_FATAL_FAILURE(ResetSession());
    EveryLineByBreakpoints(lines, check);
    EXPECT_TRUE(windows.Window().visible);
}

TEST_P(VelkCDebug, StepOverWalksEachFunction) {
    const VelkCProgram& p = *program_;
    const VelkCLines& m = p.f[0];
    ASSERT_NO_FATAL_FAILURE(RunToLine(m.open));
    for (int line : {m.call, m.close}) {
        ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_OVER), line);
        ASSERT_NO_FATAL_FAILURE(CheckStop("Step Over"));
    }
    // Each function's lines from its entry, the call of the next among them.
    for (int k = 1; k <= GetParam().depth; ++k) {
        const VelkCLines& l = p.f[static_cast<size_t>(k)];
        ASSERT_NO_FATAL_FAILURE(ResetAndRunTo(l.open));
        ASSERT_NO_FATAL_FAILURE(CheckStop("at the entry"));
        for (int line : {l.x, l.bx, l.t, l.call, l.close}) {
            ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_OVER), line) << "in f" << k;
            ASSERT_NO_FATAL_FAILURE(CheckStop("Step Over"));
        }
    }
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

// From the innermost function out, each Step Out ends on the caller's line after the call.
class VelkCStepOut : public VelkCDebug {};

TEST_P(VelkCStepOut, LeavesEachFrame) {
    const VelkCProgram& p = *program_;
    const int depth = GetParam().depth;
    ASSERT_NO_FATAL_FAILURE(RunToLine(p.f[static_cast<size_t>(depth)].call));
    ASSERT_NO_FATAL_FAILURE(CheckStop("in the innermost function"));
    for (int k = depth; k >= 1; --k) {
        // A dynamic argument's pops run on the way.
        const int back = p.f[static_cast<size_t>(k - 1)].close;
        ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_OUT), back) << "out of f" << k;
        ASSERT_NO_FATAL_FAILURE(CheckStop("Step Out"));
    }
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

const SimFamily kVelk{"Velk", "Velk", "Velk", "Velk Simulator", nwb::kProcessorVelk, "Velk", ""};
const SimFamily kVelkPlus{"VelkPlus", "VelkPlus", "VelkPlus", "VelkPlus Simulator", nwb::kProcessorVelkPlus, "Velk+", ""};
constexpr const char* kVelkRegisterStack = "ld\tsph,#0\n\tld\tspl,#70h";
constexpr const char* kVelkMemoryStack = "ld\tsph,#20h\n\tld\tspl,#0";
constexpr const char* kVelkPlusStack = "ld\tspl,#70h";
// The stack the start-up the shipped settings name sets up, read from the shipped files: the small
// model's (in the register file) and the large model's (in data memory).
const std::string kVelkShippedStartupStack = ShippedStartupStack("velks.ini");
const std::string kVelkShippedLargeStartupStack = ShippedStartupStack("velkl.ini");

// The Memory category's radios.
constexpr int kLargeModel = 1268, kLargeModelCodeStrings = 1269, kSmallModel = 1270, kSmallModelCodeStrings = 1152;
constexpr int kDynamicFrame = 1348, kStaticFrame = 1347;
constexpr VelkFrameKind kRegister = VelkFrameKind::Register, kMemory = VelkFrameKind::Memory,
                        kStatic = VelkFrameKind::Static;
using Stored = std::vector<std::string>;

const VelkCCase kVelkDynamicCases[] = {
    {kVelk, kVelkRegisterStack, {"-Ms"}, {}, kRegister, 4, false},
    {kVelk, kVelkRegisterStack, {"-Ms"}, {}, kRegister, 1, true},
    {kVelk, kVelkRegisterStack, {"-MS"}, {}, kRegister, 3, false},
    {kVelk, kVelkMemoryStack, {"-Ml"}, {}, kMemory, 3, false},
    // No model switch is the small model, as the page shows it.
    {kVelk, kVelkRegisterStack, {}, {}, kRegister, 2, false},
    {kVelk, kVelkMemoryStack, {}, {kLargeModel}, kMemory, 2, true},
    {kVelk, kVelkMemoryStack, {"-Ms"}, {kLargeModelCodeStrings}, kMemory, 2, false},
    {kVelk, kVelkRegisterStack, {"-Ml"}, {kSmallModelCodeStrings}, kRegister, 2, false},
    {kVelkPlus, kVelkPlusStack, {"-Ms"}, {}, kRegister, 3, false},
    {kVelkPlus, kVelkPlusStack, {"-Ms"}, {}, kRegister, 2, true},
    {kVelkPlus, kVelkPlusStack, {"-MS"}, {}, kRegister, 2, true},
    // The VelkPlus has small models only: none named, or a large one from another chip, is small.
    {kVelkPlus, kVelkPlusStack, {}, {kSmallModel, kDynamicFrame}, kRegister, 2, false},
    {kVelkPlus, kVelkPlusStack, {"-Ml"}, {}, kRegister, 2, false},
    // A new project's first session: its C options' model keeps the frames where the shipped
    // start-up puts the stack.
    {kVelk, kVelkShippedStartupStack.c_str(), {}, {}, kRegister, 2, false, true},
    {kVelkPlus, kVelkPlusStack, {}, {}, kRegister, 2, false, true},
    // One answered Large in New Project, with the large model's start-up.
    {kVelk, kVelkShippedLargeStartupStack.c_str(), {"-g", "-Norvane", "-Ml", "-W"}, {}, kMemory, 2, false},
};
const VelkCCase kVelkStaticCases[] = {
    {kVelk, kVelkRegisterStack, {"-Ms", "-static"}, {}, kStatic, 3, false},
    {kVelk, kVelkRegisterStack, {"-MS", "-static"}, {}, kStatic, 2, true},
    {kVelkPlus, kVelkPlusStack, {"-Ms", "-static"}, {}, kStatic, 2, false},
    {kVelkPlus, kVelkPlusStack, {"-MS", "-static"}, {}, kStatic, 3, false},
    // What the page writes for the small model and "Static Frame", kept by an OK after another change.
    {kVelk, kVelkRegisterStack, {"-static"}, {}, kStatic, 2, false},
    {kVelk, kVelkRegisterStack, {"-static"}, {kSmallModel}, kStatic, 2, false},
    {kVelk, kVelkRegisterStack, {"-Ml"}, {kSmallModelCodeStrings, kStaticFrame}, kStatic, 2, true},
    {kVelkPlus, kVelkPlusStack, {}, {kSmallModel, kStaticFrame}, kStatic, 2, false},
    {kVelkPlus, kVelkPlusStack, {"-ML", "-static"}, {}, kStatic, 2, false},
};
std::string VelkCaseName(const testing::TestParamInfo<VelkCCase>& info) {
    const VelkCCase& c = info.param;
    std::string stored;
    for (const std::string& s : c.stored) stored += "_" + std::string(s == "-static" ? "Static" : s.substr(1));
    if (stored.empty()) stored = "_NoSwitch";
    if (c.newProject) stored = "_NewProject";
    std::string clicks;
    for (const int id : c.clicks) clicks += "_" + std::to_string(id);
    return std::string(c.family.name) + "_Depth" + std::to_string(c.depth) + (c.cFirst ? "_CFirst" : "_CBehind") +
           stored + (clicks.empty() ? "" : "_Page" + clicks);
}

INSTANTIATE_TEST_SUITE_P(Dynamic, VelkCDebug, testing::ValuesIn(kVelkDynamicCases), VelkCaseName);
INSTANTIATE_TEST_SUITE_P(Static, VelkCDebug, testing::ValuesIn(kVelkStaticCases), VelkCaseName);
INSTANTIATE_TEST_SUITE_P(Dynamic, VelkCStepOut, testing::ValuesIn(kVelkDynamicCases), VelkCaseName);
// A static frame's function ends in a lone return: Step Out leaves it as it leaves an epilogue.
INSTANTIATE_TEST_SUITE_P(Static, VelkCStepOut, testing::ValuesIn(kVelkStaticCases), VelkCaseName);

}  // namespace
}  // namespace cmdtest

namespace cmdtest {
namespace {

// An assembly program in the OrvoB's bank area, copied into two banks by the start-up of the C
// programs' bank mode and run in either: a call within the bank and one into common area 0. A stop
// by a breakpoint, Step Over over each call, Step Into into the routine in the bank and Step Out
// back; the code at the PC is the bytes the processor runs, the call stack of assembly empty.
constexpr const char* kBankedAsm =
    "\t.global _main, _asmr\n"      // 1
    "\t.sect\t\"ccode\"\n"         // 2
    "_main:\n"                     // 3
    "\tld\ta,1\n"                  // 4
    "\tcall\tsub\n"                // 5: within the bank
    "\tld\ta,2\n"                  // 6
    "\tcall\t_asmr\n"              // 7: into common area 0
    "\tld\ta,3\n"                  // 8
    "stay:\tjr\tstay\n"            // 9
    "sub:\n"                       // 10
    "\tld\tb,5\n"                  // 11
    "\tret\n";                     // 12
constexpr int kCallInBank = 5, kAfterInBank = 6, kCallOut = 7, kAfterOut = 8, kSubFirst = 11;

// Steps of an assembly program, prog.s, told by its lines.
class AsmStepTest : public CStepTest {
protected:
    std::string AsmSource() const { return dir_ + "prog.s"; }
    int AsmLine() {
        std::string file;
        int line = 0;
        group_.LineFromAddress(group_.ReadPC(), file, &line);
        return line;
    }
    int StepAsm(unsigned command) {
        RunStepBounded(command, kStepRoundsMax);
        return AsmLine();
    }
};

class BankedAssembly : public AsmStepTest, public testing::WithParamInterface<uint8_t> {
protected:
    void SetUp() override {
        const CProgram program(Mode(), 1);
        OpenProject("OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB);
        std::ofstream(dir_ + "crt.s") << program.Startup();
        std::ofstream(dir_ + "prog.s") << kBankedAsm;
        std::ofstream(dir_ + "c.lnk") << program.LinkCommands();
        const std::string qasm = std::string(QASM_PATH) + " -pOrvoB";
        ASSERT_EQ(Run(qasm + " -o crt.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        ASSERT_EQ(Run(qasm + " -g -o prog.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        ASSERT_EQ(Run(std::string(QLINK_PATH) + " -g -o prog crt.o prog.o c.lnk"), 0)
            << nwbtest::ReadText(dir_ + "tool.log");
        std::string source = AsmSource();
        project_.AddSourceFile(source);
        ResetSession();
    }
    // From the reset to the breakpoint on the call in the bank.
    void ToCallInBank() {
        views_.marks[AsmSource()].insert(kCallInBank);
        group_.Run(nwb::res::ID_DEBUG_GO);
        ASSERT_TRUE(WaitHalted());
        ASSERT_EQ(AsmLine(), kCallInBank);
        views_.marks[AsmSource()].clear();
        group_.SyncBreakpoints(0);
        ForgetStops();
    }
    CMode Mode() const { return {2, false, 0, GetParam()}; }
    void CheckCodeAtPc() {
        const uint32_t pc = group_.ReadPC();
        uint16_t listed[3] = {};
        ASSERT_TRUE(group_.ReadProgramMemory(listed, pc, 3, code::kReadCode));
        EXPECT_EQ(std::vector<uint16_t>(listed, listed + 3), simtest::PhysicalCode(group_, ProgramInMemory(Mode(), pc), 3))
            << pc;
    }
};

TEST_P(BankedAssembly, StepsOverAndIntoCallsAndOut) {
    ASSERT_NO_FATAL_FAILURE(ToCallInBank());
    ASSERT_NO_FATAL_FAILURE(CheckCodeAtPc());
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_OVER), kAfterInBank);
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_OVER), kCallOut);
    ASSERT_NO_FATAL_FAILURE(CheckCodeAtPc());
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_OVER), kAfterOut);
    // Again, into the routine in the bank and out of it.
    ASSERT_NO_FATAL_FAILURE(ResetSession());
    ASSERT_NO_FATAL_FAILURE(ToCallInBank());
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_INTO), kSubFirst);
    ASSERT_NO_FATAL_FAILURE(CheckCodeAtPc());
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_OUT), kAfterInBank);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

INSTANTIATE_TEST_SUITE_P(Banks, BankedAssembly, testing::Values(uint8_t{0x10}, uint8_t{0x11}),
                         [](const testing::TestParamInfo<uint8_t>& info) {
                             return "Bank" + std::to_string(info.param == 0x10 ? 10 : 11);
                         });

// An assembly program whose code the linker places by its bank commands and a Copy command: two
// banks at 8000h (images 18000h and 19000h) entered through the bank vector (-v: the restart to
// 38h, the bank byte and the target), and a section run in RAM at 4000h from its copy at 2000h,
// which the start-up copies. The bank handler makes the bank byte BBR (the image's bank less the
// area's) and returns behind the call's four bytes.
constexpr const char* kLinkerPlacedAsm =
    "\t.sect\t\"vec\"\n"        // 1
    "bankcall:\tpop\thl\n"      // 2
    "\tld\ta,(hl)\n"            // 3
    "\tout0\t(39h),a\n"         // 4
    "\tinc\thl\n"               // 5
    "\tld\te,(hl)\n"            // 6
    "\tinc\thl\n"               // 7
    "\tld\td,(hl)\n"            // 8
    "\tinc\thl\n"               // 9
    "\tpush\thl\n"              // 10
    "\tex\tde,hl\n"             // 11
    "\tjp\t(hl)\n"              // 12
    "\t.text\n"                 // 13
    "start:\tld\ta,0C8h\n"      // 14
    "\tout0\t(3Ah),a\n"         // 15
    "\tld\ta,20h\n"             // 16
    "\tout0\t(38h),a\n"         // 17
    "\tld\tsp,0F800h\n"         // 18
    "\tld\thl,2000h\n"          // 19
    "\tld\tde,4000h\n"          // 20
    "\tld\tbc,10h\n"            // 21
    "\tldir\n"                  // 22
    "main:\tnop\n"              // 23: the bank-vector call into bank2
    "\tcall\ttwo\n"             // 24
    "\tnop\n"                   // 25: the bank-vector call into bank1
    "\tcall\tone\n"             // 26
    "\tcall\tinram\n"           // 27
    "stay:\tjr\tstay\n"         // 28
    "\t.sect\t\"bank1\"\n"      // 29
    "one:\tnop\n"               // 30
    "\tld\ta,1\n"               // 31: 8001h in bank1
    "\tret\n"                   // 32
    "\t.sect\t\"bank2\"\n"      // 33
    "two:\tnop\n"               // 34
    "\tld\ta,2\n"               // 35: 8001h in bank2
    "\tret\n"                   // 36
    "\t.sect\t\"ramc\"\n"       // 37
    "inram:\tnop\n"             // 38
    "\tret\n";                  // 39
constexpr const char* kLinkerPlacedCommands =
    "assign vec ROM\nassign bank1 ROM\nassign bank2 ROM\nassign ramc ROM\nrange ROM %0:%1FFFF\nlocate vec %38\n"
    "bankarea BA ROM %8000:%8FFF\nbank bank1 BA %18000\nbank bank2 BA %19000\n"
    "locate ramc %4000\ncopy ramc ROM at %2000\n";
constexpr int kBankCallTwo = 23, kAfterCallTwo = 25, kBankCallOne = 25, kInOne = 31, kInTwo = 35, kInRam = 38;

class LinkerPlacedCode : public AsmStepTest {
protected:
    void SetUp() override {
        OpenProject("OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB);
        std::ofstream(dir_ + "prog.s") << kLinkerPlacedAsm;
        std::ofstream(dir_ + "b.lnk") << kLinkerPlacedCommands;
        ASSERT_EQ(Run(std::string(QASM_PATH) + " -pOrvoB -g -o prog.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        ASSERT_EQ(Run(std::string(QLINK_PATH) + " -v -g -o prog prog.o b.lnk"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        std::string source = AsmSource();
        project_.AddSourceFile(source);
        ResetSession();
    }
    // Go, and the line it stops at.
    void GoTo(int line) {
        group_.Run(nwb::res::ID_DEBUG_GO);
        ASSERT_TRUE(WaitHalted()) << line;
        EXPECT_EQ(AsmLine(), line);
    }
};

// A breakpoint in a bank stops there only when that bank runs it (the other bank's code at the same
// PC runs on unsaid), and one in the Copy command's section where the start-up's copy runs; each
// stop told with its line.
TEST_F(LinkerPlacedCode, BreakpointsStopWhereTheCodeRunsAndOnlyInTheirBank) {
    views_.log.clear();
    views_.marks[AsmSource()].insert(kInOne);
    views_.marks[AsmSource()].insert(kInRam);
    ASSERT_NO_FATAL_FAILURE(GoTo(kInOne));
    ASSERT_NO_FATAL_FAILURE(GoTo(kInRam));
    EXPECT_EQ(OccurrencesIn(views_.log, "Stopped at "), 2u) << views_.log;
    EXPECT_NE(views_.log.find("Stopped at prog.s, line 31."), std::string::npos) << views_.log;
    EXPECT_NE(views_.log.find("Stopped at prog.s, line 38."), std::string::npos) << views_.log;
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

// Step Over of a bank-vector call returns behind its four bytes; Run to Cursor and Stop Running
// inside a bank find its line.
TEST_F(LinkerPlacedCode, StepsAndRunToCursorInBanks) {
    views_.marks[AsmSource()].insert(kBankCallTwo);
    ASSERT_NO_FATAL_FAILURE(GoTo(kBankCallTwo));
    views_.marks[AsmSource()].clear();
    group_.SyncBreakpoints(0);
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_OVER), kAfterCallTwo);
    views_.active = AsmSource();
    views_.caret = kInOne;
    group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
    ASSERT_TRUE(WaitHalted());
    EXPECT_EQ(AsmLine(), kInOne);
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_INTO), kInOne + 1);
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_OUT), kBankCallOne + 2);
    // Back in bank2 by a reset and a run to its line: the stop finds bank2's line at the same PC.
    ASSERT_NO_FATAL_FAILURE(ResetSession());
    views_.caret = kInTwo;
    group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
    ASSERT_TRUE(WaitHalted());
    EXPECT_EQ(AsmLine(), kInTwo);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

// OrvoN code linked at 120100h and run with ADL mode off at MB 12h (its calls' 16-bit fields by
// the relaxed check, -r): the start-up, in ADL mode, sets MB and enters it by its 16 bits.
constexpr const char* kAbove64KAsm =
    "\t.assume\tADL=1\n"       // 1
    "\t.text\n"                // 2
    "start:\tld\ta,12h\n"      // 3
    "\tld\tmb,a\n"             // 4
    "\tjp.sis\t0100h\n"        // 5
    "\t.sect\t\"hicode\"\n"    // 6
    "\t.assume\tADL=0\n"       // 7
    "inbank:\tnop\n"           // 8
    "\tld\ta,1\n"              // 9
    "\tcall\tsub\n"            // 10
    "\tld\ta,2\n"              // 11
    "stay:\tjr\tstay\n"        // 12
    "sub:\tld\tb,3\n"          // 13
    "\tret\n";                 // 14
constexpr int kAboveFirst = 9, kAboveCall = 10, kAboveAfter = 11, kAboveStay = 12, kAboveSub = 13;

class CodeAbove64K : public LinkerPlacedCode {
protected:
    void SetUp() override {
        OpenProject("OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN);
        std::ofstream(dir_ + "prog.s") << kAbove64KAsm;
        std::ofstream(dir_ + "n.lnk") << "assign hicode ROM\nrange ROM %0:%FFFFFF\nlocate hicode %120100\n";
        ASSERT_EQ(Run(std::string(QASM_PATH) + " -pOrvoN -g -o prog.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        ASSERT_EQ(Run(std::string(QLINK_PATH) + " -r -g -o prog prog.o n.lnk"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        std::string source = AsmSource();
        project_.AddSourceFile(source);
        frame_.SetOrvoNMemorySettings(0, 0, 1);
        ResetSession();
    }
};

// A breakpoint sent at 12010xh and its 16 bits stops where the PC is 010xh; every stop, a step's,
// Run to Cursor's and Stop Running's, is told with its line.
TEST_F(CodeAbove64K, EveryStopHasItsLine) {
    views_.marks[AsmSource()].insert(kAboveFirst);
    ASSERT_NO_FATAL_FAILURE(GoTo(kAboveFirst));
    views_.marks[AsmSource()].clear();
    group_.SyncBreakpoints(0);
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_OVER), kAboveCall);
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_OVER), kAboveAfter);
    ASSERT_NO_FATAL_FAILURE(ResetSession());
    views_.active = AsmSource();
    views_.caret = kAboveCall;
    group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
    ASSERT_TRUE(WaitHalted());
    EXPECT_EQ(AsmLine(), kAboveCall);
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_INTO), kAboveSub);
    EXPECT_EQ(StepAsm(nwb::res::ID_DEBUG_STEP_OUT), kAboveAfter);
    views_.log.clear();
    group_.Run(nwb::res::ID_DEBUG_GO);
    group_.Run(nwb::res::ID_DEBUG_STOP_RUNNING);
    ASSERT_TRUE(WaitHalted());
    EXPECT_EQ(AsmLine(), kAboveStay);
    EXPECT_NE(views_.log.find("Stopped at prog.s, line 12."), std::string::npos) << views_.log;
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

}  // namespace
}  // namespace cmdtest
