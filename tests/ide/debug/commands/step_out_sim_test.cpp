// Step Out of a C function on the simulators, whatever instruction ends it: a frame's epilogue and
// its ret, a lone ret (a function without a frame), and an interrupt routine whose last line ends
// in reti (two bytes, after ei) on the OrvoB and the OrvoN, in iret alone on the Velk and the
// VelkPlus, entered once and again and again. Out of a call the step ends on the caller's next
// line; out of an interrupt routine exactly where the interrupted program goes on. The OrvoB's
// interrupts come from its timer plug-in, the Velk's from a request the program raises; the OrvoN
// simulator takes none, so its program enters the routine as an interrupt does (its return address
// pushed, a jump). Out of a call the interrupt may come right before the caller's next line: the
// OrvoB's timer request held with interrupts off until an ei, the OrvoN's entry by hand. A breakpoint
// on a later line of main ends a step that missed its stop there. The OrvoN outside ADL mode in
// bank 12h, its code cleared where it was loaded: Step Out reads a routine's end where the
// processor runs it, so an interrupt routine is still left as one.
#include "commands_fixture.h"
#include "step_out_programs.h"

namespace cmdtest {
namespace {

using namespace stepoutprog;

enum class Dialect { OrvoB, OrvoN, Velk };

constexpr unsigned long kStepRoundsMax = 2000;

struct Chip {
    SimFamily family;
    Dialect dialect;
    bool adl = false;
    const char* stack = "";  // the Velk start-up's stack set-up
    uint8_t mb = 0;          // the OrvoN run outside ADL mode in this bank, its code cleared in bank 0
};

// Where a Step Out starts and where it must end.
// IntoInterrupt: out of the function with a frame, an interrupt taken on the way to the caller's
// next line (the Velk's and the VelkPlus's programs only). IntoInterruptAtLine: the same, the
// interrupt taken right before that line's first instruction, so that the interrupted program
// goes on at the line's start, where the step ends (the OrvoB's and the OrvoN's programs).
enum class Form { Epilogue, LoneRet, InterruptOnce, InterruptRepeated, IntoInterrupt, IntoInterruptAtLine };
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
            std::ofstream(dir_ + "prog.s") << VelkModule(n, GetParam().form == Form::IntoInterrupt);
            std::ofstream(dir_ + "v.lnk") << "assign .worksec RFILE\nlocate .worksec %C0\nassign rdata RFILE\nlocate rdata %20\n";
            inputs += " v.lnk";
        } else {
            const std::string assume = c.adl ? "\t.assume\tADL=1\n" : "";
            std::ofstream(dir_ + "crt.s") << (c.mb != 0 ? OrvoNBankStartup(c.mb) : OrvoStartup(c.adl));
            const bool orvoB = c.dialect == Dialect::OrvoB;
            const bool atLine = GetParam().form == Form::IntoInterruptAtLine;
            std::ofstream(dir_ + "prog.s") << assume
                                           << OrvoModule(n, orvoB ? kOrvoBStart : "\tnop\n",
                                                         orvoB ? "\thalt\n" : kOrvoNEntry,
                                                         orvoB && once ? kOrvoBTimerOff : "",
                                                         orvoB && atLine ? kOrvoBRequestHeld : "\tnop\n",
                                                         !atLine ? ""
                                                         : orvoB ? kOrvoBTakeHeld
                                                                 : kOrvoNEntryAtBack);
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
        frame_.SetOrvoNMemorySettings(0, 0, c.adl || c.mb != 0 ? 1 : 0);
    }

    // A session from the reset, run to `line` by a breakpoint there, which stays when `keep`; the
    // breakpoint after main's wait stays, so that a step that misses its stop ends there.
    void ResetAndRunTo(int line, bool keep = false) {
        group_.Run(nwb::res::ID_DEBUG_RESET);
        ASSERT_TRUE(group_.Session().IsSessionOpen()) << testing::PrintToString(ui_.Texts());
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        ForgetStops();
        views_.marks[Source()] = {line, kMainAfter};
        group_.Run(nwb::res::ID_DEBUG_GO);
        ASSERT_TRUE(WaitHalted());
        ASSERT_EQ(LineOfPc(), line);
        if (!keep) views_.marks[Source()].erase(line);
        group_.SyncBreakpoints(0);
        ForgetStops();
    }

    // Step Out by the command; these programs' steps take a few dozen rounds.
    void StepOut() { RunStepBounded(nwb::res::ID_DEBUG_STEP_OUT, kStepRoundsMax); }
};

TEST_P(StepOutOnSimulator, EndsWhereTheCallerOrTheInterruptedProgramGoesOn) {
    const Form form = GetParam().form;
    const bool interrupt = form == Form::InterruptOnce || form == Form::InterruptRepeated;
    const bool intoInterrupt = form == Form::IntoInterrupt || form == Form::IntoInterruptAtLine;
    const int from = form == Form::Epilogue || intoInterrupt ? kFramedBody
                     : form == Form::LoneRet                 ? kBareBody
                                                             : kIsrBody;
    // Interrupted again and again, the routine keeps its breakpoint: the step still ends before
    // the next interrupt, not at that breakpoint.
    ASSERT_NO_FATAL_FAILURE(ResetAndRunTo(from, form == Form::InterruptRepeated));
    ASSERT_NO_FATAL_FAILURE(StepOut());
    if (interrupt) {
        EXPECT_EQ(group_.ReadPC(), SymbolAddress("_resume")) << "line " << LineOfPc();
        // Shown on the line it lies in.
        EXPECT_EQ(build_.CurrentLine(), kMainWait);
    } else {
        EXPECT_EQ(LineOfPc(), form == Form::LoneRet ? kMainAssign : kMainBare);
    }
    // Where the interrupted program goes on is a line's start: the step ends there, not a line on.
    if (form == Form::IntoInterruptAtLine) {
        EXPECT_EQ(group_.ReadPC(), SymbolAddress("_back"));
    }
    if (intoInterrupt) {
        // The interrupt was served on the way (n's low byte: high byte first on the Velk).
        const bool velk = GetParam().chip.dialect == Dialect::Velk;
        uint16_t n[2] = {};
        ASSERT_TRUE(
            group_.ReadTargetMemory(n, SymbolAddress("_n"), 2, velk ? code::kReadRegisterFile : code::kReadCode));
        EXPECT_EQ(n[velk ? 1 : 0] & 0xFF, 1);
    }
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

const Chip kOrvoB{{"OrvoB", "OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB, "OrvoB", ""}, Dialect::OrvoB};
const Chip kOrvoNAdl{{"OrvoN_Adl", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", ""},
                     Dialect::OrvoN,
                     true};
const Chip kOrvoNAdlOff{{"OrvoN_AdlOff", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", ""},
                        Dialect::OrvoN};
// The routines in bank 12h: Step Out reads the routine's end where the processor runs it.
const Chip kOrvoNBank12{{"OrvoN_AdlOffBank12", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", ""},
                        Dialect::OrvoN,
                        false,
                        "",
                        0x12};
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
    for (const Chip& chip : {kVelk, kVelkPlus}) cases.push_back({chip, Form::IntoInterrupt});
    for (const Chip& chip : {kOrvoB, kOrvoNAdl, kOrvoNAdlOff}) cases.push_back({chip, Form::IntoInterruptAtLine});
    for (Form form : {Form::Epilogue, Form::InterruptOnce}) cases.push_back({kOrvoNBank12, form});
    return cases;
}

const char* FormName(Form f) {
    static const char* const kNames[] = {"Epilogue",          "LoneRet",       "InterruptOnce",
                                         "InterruptRepeated", "IntoInterrupt", "IntoInterruptAtLine"};
    return kNames[static_cast<int>(f)];
}

INSTANTIATE_TEST_SUITE_P(Chips, StepOutOnSimulator, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.chip.family.name) + "_" +
                                    FormName(info.param.form);
                         });

}  // namespace
}  // namespace cmdtest
