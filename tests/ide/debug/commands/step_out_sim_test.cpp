// Step Out of a C function on the simulators, whatever instruction ends it: a frame's epilogue and
// its ret, a lone ret (a function without a frame), and an interrupt routine whose last line ends
// in reti (two bytes, after ei) on the OrvoB and the OrvoN, in iret alone on the Velk and the
// VelkPlus, entered once and again and again. Out of a call the step ends on the caller's next
// line; out of an interrupt routine exactly where the interrupted program goes on. The OrvoB's
// interrupts come from its timer plug-in, the Velk's from a request the program raises; the OrvoN
// simulator takes none, so its program enters the routine as an interrupt does (its return address
// pushed, a jump). A breakpoint on a later line of main ends a step that missed its stop there.
#include "commands_fixture.h"

namespace cmdtest {
namespace {

// prog.c's lines, the same C source on every family.
enum Line : int {
    kFramedOpen = 3,
    kFramedBody = 4,
    kBareBody = 7,
    kIsrBody = 10,
    kMainFramed = 13,
    kMainBare = 14,
    kMainAssign = 15,
    kMainWait = 17,
    kMainAfter = 18,
};
constexpr const char* kSource =
    "/* prog.c */\n"                       // 1
    "short g, n;\n"                        // 2
    "short framed(short a) {\n"            // 3
    "    g = a;\n"                         // 4
    "}\n"                                  // 5
    "void bare(void) {\n"                  // 6
    "    g = 2;\n"                         // 7
    "}\n"                                  // 8
    "void isr(void) {\n"                   // 9
    "    n = n + 1;\n"                     // 10
    "}\n"                                  // 11
    "int main(void) {\n"                   // 12
    "    framed(5);\n"                     // 13
    "    bare();\n"                        // 14
    "    g = 0;\n"                         // 15
    "    interrupts_on();\n"               // 16
    "    while (n < N) interrupted();\n"   // 17
    "    g = 9;\n"                         // 18
    "}\n";                                 // 19

enum class Dialect { OrvoB, OrvoN, Velk };

struct Chip {
    SimFamily family;
    Dialect dialect;
    bool adl = false;
    const char* stack = "";  // the Velk start-up's stack set-up
};

// The functions' and main's code per dialect; {N} is the number of interrupts main waits for.
constexpr const char* kOrvoModule = R"(	.file	"prog.c"
	.global	_framed, _bare, _isr, _main, _resume
	.text
	.sym	_framed, _framed, 35, 2, 0
	.func	3
_framed:
	.line	3
	push	ix
	ld	ix,0
	add	ix,sp
	.line	4
	ld	hl,5
	ld	(_g),hl
	.line	5
	ld	sp,ix
	pop	ix
	ret
	.endfunc	5
	.sym	_bare, _bare, 32, 2, 0
	.func	6
_bare:
	.line	6
	nop
	.line	7
	ld	hl,2
	ld	(_g),hl
	.line	8
	ret
	.endfunc	8
	.sym	_isr, _isr, 32, 2, 0
	.func	9
_isr:
	.line	9
	push	af
	push	hl
	.line	10
	ld	hl,(_n)
	inc	hl
	ld	(_n),hl
{isrmore}	.line	11
	pop	hl
	pop	af
	ei
	reti
	.endfunc	11
	.sym	_main, _main, 36, 2, 0
	.func	12
_main:
	.line	12
	nop
	.line	13
	ld	hl,5
	push	hl
	call	_framed
	pop	hl
	.line	14
	call	_bare
	.line	15
	ld	hl,0
	ld	(_g),hl
	.line	16
{start}	.line	17
wait:
{interrupt}_resume:
	ld	a,(_n)
	cp	{N}
	jr	c,wait
	.line	18
	ld	hl,9
	ld	(_g),hl
	.line	19
	ret
	.endfunc	19
	.data
_g:	.word	0
	.byte	0
_n:	.word	0
	.byte	0
)";

// The OrvoB's timer 0 counts 256 periods, again and again, and its interrupt takes the vector at
// 0F04h (I 0Fh, IL 0, the timer's 04h); a HALT waits for it, which it returns behind. For one
// interrupt only the routine stops the timer.
constexpr const char* kOrvoBStart = "\tld\ta,0Fh\n\tld\ti,a\n\txor\ta\n\tout0\t(33h),a\n\tout0\t(0Ch),a\n\tout0\t(0Eh),a\n"
                                    "\tld\ta,1\n\tout0\t(0Dh),a\n\tout0\t(0Fh),a\n\tld\ta,11h\n\tout0\t(10h),a\n\tei\n";
constexpr const char* kOrvoBTimerOff = "\txor\ta\n\tout0\t(10h),a\n";
constexpr const char* kOrvoBVectors = "\t.global\t_isr\n\t.define\tvtab, org = 0F00h\n\t.section\tvtab\n\t.word\t0,0,_isr\n";
// The OrvoN enters the routine by hand: the return address pushed, a jump.
constexpr const char* kOrvoNEntry = "\tld\thl,_resume\n\tpush\thl\n\tjp\t_isr\n";

constexpr const char* kVelkModule = R"(	.file	"prog.c"
	.global	_framed, _bare, _isr, _main, _resume
	.vector irq0 = _isr
	.text
	.sym	_framed, _framed, 35, 2, 0
	.func	3
_framed:
	.line	3
	push	r15
	ld	r15,spl
	.line	4
	ld	_g+1,#5
	.line	5
	ld	spl,r15
	pop	r15
	ret
	.endfunc	5
	.sym	_bare, _bare, 32, 2, 0
	.func	6
_bare:
	.line	6
	nop
	.line	7
	ld	_g+1,#2
	.line	8
	ret
	.endfunc	8
	.sym	_isr, _isr, 32, 2, 0
	.func	9
_isr:
	.line	9
	nop
	.line	10
	inc	_n+1
	.line	11
	iret
	.endfunc	11
	.sym	_main, _main, 36, 2, 0
	.func	12
_main:
	.line	12
	nop
	.line	13
	ld	r0,#0
	ld	r1,#5
	push	r1
	push	r0
	call	_framed
	pop	r0
	pop	r0
	.line	14
	call	_bare
	.line	15
	ld	_g+1,#0
	.line	16
	ld	0FBh,#81h
	.line	17
wait:
	ld	0FAh,#01h
_resume:
	nop
	cp	_n+1,#{N}
	jr	c,wait
	.line	18
	ld	_g+1,#9
	.line	19
	ret
	.endfunc	19
	.sect	"rdata"
_g:	.byte	0,0
_n:	.byte	0,0
)";

std::string Filled(std::string text, const std::string& key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// Where a Step Out starts and where it must end.
enum class Form { Epilogue, LoneRet, InterruptOnce, InterruptRepeated };
struct Case {
    Chip chip;
    Form form;
};
const char* FormName(Form f);
void PrintTo(const Case& c, std::ostream* out) { *out << c.chip.family.name << " " << FormName(c.form); }

class StepOutOnSimulator : public CommandsTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        const Chip& c = GetParam().chip;
        const bool once = GetParam().form == Form::InterruptOnce;
        const std::string n = once ? "1" : "3";
        OpenProject(c.family);
        std::ofstream(dir_ + "prog.c") << kSource;
        const std::string qasm = std::string(QASM_PATH) + " -p" + c.family.qasmProcessor;
        std::string inputs = "crt.o prog.o";
        if (c.dialect == Dialect::Velk) {
            std::ofstream(dir_ + "crt.s") << "\t.global start\n\t.extern _main\n\t.vector reset = start\n\t.text\nstart:\n"
                                             "\tsrp\t#0C0h\n\t"
                                          << c.stack
                                          << "\n\tclr\tr14\n\tclr\tr15\n\tcall\t_main\ndone:\tjr\tdone\n"
                                             "\t.sect\t\".worksec\"\n\t.byte\t0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
            std::ofstream(dir_ + "prog.s") << Filled(kVelkModule, "{N}", n);
            std::ofstream(dir_ + "v.lnk") << "assign .worksec RFILE\nlocate .worksec %C0\nassign rdata RFILE\nlocate rdata %20\n";
            inputs += " v.lnk";
        } else {
            const std::string assume = c.adl ? "\t.assume\tADL=1\n" : "";
            std::ofstream(dir_ + "crt.s") << assume << "\t.global _start\n\t.extern _main\n\t.text\n_start:\n\tld\tsp,"
                                          << (c.adl ? "0FFF000h" : "stack_top")
                                          << "\n\tcall\t_main\ndone:\tjr\tdone\n\t.data\n\t.space\t400h\nstack_top:\n";
            const bool orvoB = c.dialect == Dialect::OrvoB;
            std::string module = Filled(kOrvoModule, "{N}", n);
            module = Filled(module, "{isrmore}", orvoB && once ? kOrvoBTimerOff : "");
            module = Filled(module, "{start}", orvoB ? kOrvoBStart : "\tnop\n");
            module = Filled(module, "{interrupt}", orvoB ? "\thalt\n" : kOrvoNEntry);
            std::ofstream(dir_ + "prog.s") << assume << module;
            if (orvoB) {
                std::ofstream(dir_ + "vec.s") << kOrvoBVectors;
                ASSERT_EQ(Run(qasm + " -o vec.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
                inputs += " vec.o";
            }
        }
        ASSERT_EQ(Run(qasm + " -o crt.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        ASSERT_EQ(Run(qasm + " -g -o prog.s"), 0) << nwbtest::ReadText(dir_ + "tool.log");
        ASSERT_EQ(Run(std::string(QLINK_PATH) + " -g -o prog " + inputs), 0) << nwbtest::ReadText(dir_ + "tool.log");
        std::string source = Source();
        project_.AddSourceFile(source);
        frame_.SetOrvoNMemorySettings(0, 0, c.adl ? 1 : 0);
    }

    uint32_t CodeAddress(const char* name) {
        char type = 0, cls = 0;
        int value = 0, section = 0, flags = 0;
        std::string sectionName;
        EXPECT_TRUE(group_.GetDebugger()->GetSymbolInfo(name, &type, &cls, &value, &section, &sectionName, &flags))
            << name;
        return static_cast<uint32_t>(value);
    }

    // A session from the reset, run to `line` by a breakpoint there; the breakpoint after main's
    // wait stays, so that a step that misses its stop ends there.
    void ResetAndRunTo(int line) {
        group_.Run(nwb::res::ID_DEBUG_RESET);
        ASSERT_TRUE(group_.Session().IsSessionOpen()) << testing::PrintToString(ui_.Texts());
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        ForgetStops();
        views_.marks[Source()] = {line, kMainAfter};
        group_.Run(nwb::res::ID_DEBUG_GO);
        ASSERT_TRUE(WaitHalted());
        ASSERT_EQ(LineOfPc(), line);
        views_.marks[Source()].erase(line);
        group_.SyncBreakpoints(0);
        ForgetStops();
    }

    // Step Out by the command; a step that takes more rounds than any of these programs needs is
    // broken off as the user would.
    void StepOut() {
        constexpr unsigned long kRoundsMax = 2000;
        const unsigned long before = nwb::DebugCommandsTestAccess::StepRounds(group_);
        bool watching = true, stopped = false;
        std::function<void()> watch = [&] {
            if (!watching) return;
            if (!stopped && nwb::DebugCommandsTestAccess::StepRounds(group_) - before > kRoundsMax) {
                stopped = true;
                group_.Run(nwb::res::ID_DEBUG_STOP_RUNNING);
            }
            dispatcher_.Post(watch);
        };
        dispatcher_.Post(watch);
        group_.Run(nwb::res::ID_DEBUG_STEP_OUT);
        watching = false;
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        dispatcher_.Pump(0);
        EXPECT_FALSE(stopped) << "the step did not advance";
        ForgetStops();
    }
};

TEST_P(StepOutOnSimulator, EndsWhereTheCallerOrTheInterruptedProgramGoesOn) {
    const Form form = GetParam().form;
    const bool interrupt = form == Form::InterruptOnce || form == Form::InterruptRepeated;
    const int from = form == Form::Epilogue ? kFramedBody : form == Form::LoneRet ? kBareBody : kIsrBody;
    ASSERT_NO_FATAL_FAILURE(ResetAndRunTo(from));
    ASSERT_NO_FATAL_FAILURE(StepOut());
    if (interrupt) {
        EXPECT_EQ(group_.ReadPC(), CodeAddress("_resume")) << "line " << LineOfPc();
        // Shown on the line it lies in.
        EXPECT_EQ(build_.CurrentLine(), kMainWait);
    } else {
        EXPECT_EQ(LineOfPc(), form == Form::Epilogue ? kMainBare : kMainAssign);
    }
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    // From the entry line too (the frame not made yet), out of the function with a frame.
    if (form != Form::Epilogue) return;
    ASSERT_NO_FATAL_FAILURE(ResetAndRunTo(kFramedOpen));
    ASSERT_NO_FATAL_FAILURE(StepOut());
    EXPECT_EQ(LineOfPc(), kMainBare);
}

const Chip kOrvoB{{"OrvoB", "OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB, "OrvoB", ""}, Dialect::OrvoB};
const Chip kOrvoNAdl{{"OrvoN_Adl", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", ""},
                     Dialect::OrvoN,
                     true};
const Chip kOrvoNAdlOff{{"OrvoN_AdlOff", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", ""},
                        Dialect::OrvoN};
const Chip kVelk{{"Velk", "Velk", "Velk", "Velk Simulator", nwb::kProcessorVelk, "Velk", ""},
                 Dialect::Velk,
                 false,
                 "ld\tsph,#0\n\tld\tspl,#70h"};
const Chip kVelkPlus{{"VelkPlus", "VelkPlus", "VelkPlus", "VelkPlus Simulator", nwb::kProcessorVelkPlus, "Velk+", ""},
                     Dialect::Velk,
                     false,
                     "ld\tspl,#70h"};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Chip& chip : {kOrvoB, kOrvoNAdl, kOrvoNAdlOff, kVelk, kVelkPlus})
        for (Form form : {Form::Epilogue, Form::LoneRet, Form::InterruptOnce, Form::InterruptRepeated})
            cases.push_back({chip, form});
    return cases;
}

const char* FormName(Form f) {
    static const char* const kNames[] = {"Epilogue", "LoneRet", "InterruptOnce", "InterruptRepeated"};
    return kNames[static_cast<int>(f)];
}

INSTANTIATE_TEST_SUITE_P(Chips, StepOutOnSimulator, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.chip.family.name) + "_" +
                                    FormName(info.param.form);
                         });

}  // namespace
}  // namespace cmdtest
