// Code the linker places away from where it is stored, debugged where it runs, on the simulators
// through the debug command group: OrvoBTL banks by "bankarea" and "bank" (images where the linker
// chooses and at addresses given, calls plain and through the bank vector), two banks at the same
// logical addresses, a section run in RAM from the Copy command's image, and OrvoNB and OrvoNA code
// linked at 120100h and run with ADL mode off at MB = 12h (linker_placed_programs.h). The real
// assembler and linker build each program; the link map says where each piece went.
//
// Each command (Go to breakpoints, Step Into a call into the placed code, Step Over it, Step Out of
// it, Run to Cursor into it, Stop Running inside it) must end told once with its file and line, in
// the bank that holds the line: a breakpoint's logical address run by the other bank resumes
// without a word. At each stop in placed code the MMU (or MB) is the one the map asks for, and the
// Watch window's row equals the simulator's byte where the CPU reads it. Each program runs in one
// session; a walk that goes wrong is stopped and the next starts from a reset.
#include "c_program_gen.h"
#include "commands_fixture.h"
#include "group_watch_source.h"
#include "ide/views/call_stack_text.h"
#include "linker_placed_programs.h"

namespace cmdtest {
namespace {

// A stop's report in the Debug pane.
inline std::string Told(const std::string& file, int line) {
    return "Stopped at " + file + ", line " + std::to_string(line) + ".\n";
}

// Rounds one step command may take before it counts as one that does not advance.
constexpr unsigned long kPlacedStepRounds = 2000;
// A step still under way after this long never ends (a step of these programs takes well under a
// second).
constexpr int kNeverEndingStepSeconds = 20;

// A source file of the program and the stop a command must end at: a tagged line, or a line.
struct Place {
    std::string file;  // the source's name in the program's folder
    std::string tag;
    int line = 0;
};

// The walks of one program over the debug command group.
class PlacedWalk : public CommandsTest {
protected:
    // Writes the sources, assembles them (those named with line records), links them with the
    // command file and the options given, and adds the sources with lines to the project.
    void BuildSources(const std::string& processor, const std::map<std::string, std::string>& sources,
                      const std::vector<std::string>& withLines, const std::string& commands,
                      const std::string& linkOptions) {
        for (const auto& [name, text] : sources) sources_[name] = text;
        std::string objects;
        for (const auto& [name, text] : sources) {
            std::ofstream(dir_ + name) << text;
            if (name.size() > 2 && name.substr(name.size() - 2) == ".c") continue;  // its module is assembled
            const bool lines = std::find(withLines.begin(), withLines.end(), name) != withLines.end();
            ASSERT_EQ(Run(std::string(QASM_PATH) + " -p" + processor + (lines ? " -g" : "") + " -o " + name), 0)
                << name << ": " << nwbtest::ReadText(dir_ + "tool.log");
            const std::string stem = name.substr(0, name.rfind('.'));
            objects += " " + stem + ".o";
            // A compiled module's lines are its C source's.
            std::string path = dir_ + (sources_.count(stem + ".c") ? stem + ".c" : name);
            if (lines) project_.AddSourceFile(path);
        }
        std::ofstream(dir_ + "placed.lnk") << commands;
        ASSERT_EQ(
            Run(std::string(QLINK_PATH) + " -g " + linkOptions + " -m prog.map -o prog" + objects + " placed.lnk"), 0)
            << nwbtest::ReadText(dir_ + "tool.log");
        map_ = std::make_unique<LinkMap>(dir_ + "prog.map");
    }

    std::string Describe(const Place& p) const {
        return p.file + ", line " + std::to_string(Line(p)) + (p.tag.empty() ? "" : " @" + p.tag);
    }
    int Line(const Place& p) const {
        if (p.tag.empty()) return p.line;
        const int line = TaggedLine(sources_.at(p.file), p.tag);
        EXPECT_NE(line, 0) << p.file << " has no line tagged @" << p.tag;
        return line;
    }

    // A session stopped at the reset, its breakpoints gone.
    void Reset() {
        if (!group_.Session().IsHalted() && group_.Session().IsSessionOpen()) {
            group_.Run(nwb::res::ID_DEBUG_STOP_RUNNING);
            WaitHalted();
        }
        ClearBreakpoints();
        group_.Run(nwb::res::ID_DEBUG_RESET);
        ASSERT_TRUE(group_.Session().IsSessionOpen()) << testing::PrintToString(ui_.Texts());
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        group_.SyncBreakpoints(0);
        ForgetStops();
        told_ = views_.log.size();
    }

    // What the Debug pane said since the last stop checked.
    std::string SaidSince() const { return views_.log.substr(told_); }

    // The stop of the command just given: told once, at the place, and its line marked; then the
    // program's own checks of that place.
    void ExpectStop(const Place& p, const std::string& how) {
        SCOPED_TRACE(how + " to " + Describe(p));
        const std::string said = SaidSince();
        told_ = views_.log.size();
        const int line = Line(p);
        // A stop elsewhere ends the walk: what follows it would say nothing more.
        ASSERT_NE(said.find(Told(p.file, line)), std::string::npos) << said;
        EXPECT_EQ(OccurrencesIn(said, "Stopped at"), 1u) << said;
        EXPECT_EQ(build_.CurrentLine(), line);
        ASSERT_NO_FATAL_FAILURE(CheckPlace(p));
    }
    virtual void CheckPlace(const Place& p) = 0;

    // Go to the next breakpoint.
    void Go(const Place& stop) {
        group_.Run(nwb::res::ID_DEBUG_GO);
        ASSERT_TRUE(WaitHalted()) << "Go ran on past " << Describe(stop) << ": " << SaidSince();
        ASSERT_NO_FATAL_FAILURE(ExpectStop(stop, "Go"));
    }
    // A step command. One that takes more than kPlacedStepRounds rounds, or turns into a run
    // that never stops (its temporary stop planted where the program never goes), is stopped as
    // the user would stop it, and fails: the bound in time is met only by such a step.
    void StepCommand(unsigned command) {
        const unsigned long before = nwb::DebugCommandsTestAccess::StepRounds(group_);
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(kNeverEndingStepSeconds);
        bool watching = true, stopped = false;
        std::function<void()> watch = [&] {
            if (!watching) return;
            if (!stopped && (nwb::DebugCommandsTestAccess::StepRounds(group_) - before > kPlacedStepRounds ||
                             std::chrono::steady_clock::now() > bound)) {
                stopped = true;
                group_.Run(nwb::res::ID_DEBUG_STOP_RUNNING);
            }
            dispatcher_.Post(watch);
        };
        dispatcher_.Post(watch);
        group_.Run(command);
        if (group_.Session().IsSessionOpen() && !group_.Session().IsHalted())
            PumpUntil([&] { return group_.Session().IsHalted(); }, 2 * kNeverEndingStepSeconds * 1000);
        watching = false;
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        dispatcher_.Pump(0);
        EXPECT_FALSE(stopped) << "the step did not end";
        ForgetStops();
    }
    void Step(unsigned command, const Place& stop, const char* how) {
        StepCommand(command);
        ASSERT_NO_FATAL_FAILURE(ExpectStop(stop, how));
    }
    void StepInto(const Place& stop) { Step(nwb::res::ID_DEBUG_STEP_INTO, stop, "Step Into"); }
    void StepOver(const Place& stop) { Step(nwb::res::ID_DEBUG_STEP_OVER, stop, "Step Over"); }
    void StepOut(const Place& stop) { Step(nwb::res::ID_DEBUG_STEP_OUT, stop, "Step Out"); }
    void RunToCursor(const Place& stop) {
        views_.active = dir_ + stop.file;
        views_.caret = Line(stop);
        group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
        ASSERT_TRUE(WaitHalted()) << "Run to Cursor ran on past " << Describe(stop) << ": " << SaidSince();
        ASSERT_NO_FATAL_FAILURE(ExpectStop(stop, "Run to Cursor"));
    }
    // Go, then Stop Running while the program spins at the place.
    void StopRunningAt(const Place& stop) {
        group_.Run(nwb::res::ID_DEBUG_GO);
        ASSERT_FALSE(group_.Session().IsHalted());
        group_.Run(nwb::res::ID_DEBUG_STOP_RUNNING);
        ASSERT_TRUE(WaitHalted()) << SaidSince();
        ASSERT_NO_FATAL_FAILURE(ExpectStop(stop, "Stop Running"));
    }
    // Breakpoints on the places, as the editor marks them; the list holds each once, at its line.
    void MarkBreakpoints(const std::vector<Place>& places) {
        for (const Place& p : places) views_.marks[dir_ + p.file].insert(Line(p));
        group_.SyncBreakpoints(0);
        EXPECT_EQ(group_.Breakpoints().GetBreakpointCount(), static_cast<int>(places.size()));
        for (const Place& p : places) {
            const nwb::BREAKPOINTFILE* file = group_.Breakpoints().FindBreakpointFile(dir_ + p.file);
            ASSERT_NE(file, nullptr) << p.file;
            EXPECT_TRUE(file->HasLine(Line(p))) << Describe(p);
        }
        told_ = views_.log.size();
    }
    // Every mark taken off (the files stay open, so that the list drops their breakpoints).
    void ClearBreakpoints() {
        for (auto& [path, lines] : views_.marks) lines.clear();
        group_.SyncBreakpoints(0);
        EXPECT_EQ(group_.Breakpoints().GetBreakpointCount(), 0);
    }

    // The Watch window's row of a symbol against the simulator's byte where the CPU reads it.
    void ExpectWatchByte(const std::string& symbol, uint32_t physical) {
        GroupWatchSource source(group_);
        nwb::WatchVariableList list(source);
        list.SetSymbolNames({symbol});
        ASSERT_EQ(list.Rows().size(), 1u);
        uint16_t unit = 0;
        ASSERT_TRUE(group_.ReadTargetMemory(&unit, physical, 1, code::kReadCode));
        EXPECT_EQ(list.Rows()[0].texts.value, std::to_string(unit & 0xFF)) << symbol << " at " << std::hex << physical;
    }

    // A walk from a reset; one that went wrong leaves the next to start afresh.
    void Walk(const char* name, const std::function<void()>& walk) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(Reset());
        walk();
    }

    std::map<std::string, std::string> sources_;
    std::unique_ptr<LinkMap> map_;
    size_t told_ = 0;
};

// ---------------------------------------------------------------- OrvoB banks and copy

class OrvoBLinkerBanks : public PlacedWalk, public testing::WithParamInterface<BankPlacement> {
protected:
    void SetUp() override {
        const BankPlacement& p = GetParam();
        OpenProject("OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB);
        // Linked with -v as the Overlay Areas page writes it with overlay support, the CBAR value
        // among the linker's symbol definitions.
        build_.overlays = p.vector;
        if (p.vector) build_.definitions = {{".CBAR", "0C8h"}};
        ASSERT_NO_FATAL_FAILURE(BuildSources("OrvoB",
                                             {{"crt.s", OrvoBBankedStartup(p.vector)},
                                              {"bankcall.s", kOrvoBBankCallRoutine},
                                              {"bank1.s", OrvoBBankSource(1)},
                                              {"bank2.s", OrvoBBankSource(2)},
                                              {"ram.s", kOrvoBRamSource}},
                                             {"crt.s", "bank1.s", "bank2.s", "ram.s"}, OrvoBBankCommands(p),
                                             p.vector ? "-v" : ""));
        // The placements the rows rest on.
        for (int n : {1, 2}) {
            const std::string bank = "bank" + std::to_string(n);
            ASSERT_EQ(map_->SectionBase(bank), 0x8000u) << bank;
            const uint32_t image = map_->ImageBase(bank);
            if (p.imageAddress) {
                EXPECT_EQ(image, n == 1 ? 0x18000u : 0x19000u);
            }
            ASSERT_EQ(image % 0x1000, 0u) << bank;
            ASSERT_LT(image, 0x100000u) << bank;
        }
        ASSERT_EQ(map_->SectionBase("ramc"), 0x4000u);
        ASSERT_EQ(map_->ImageBase("ramc"), 0x2000u);
        ASSERT_EQ(map_->Symbol("r1"), map_->Symbol("r2"));  // the same logical addresses
    }

    // BBR for bank n: its image's 4 KB page less the bank area's.
    uint8_t BankBbr(int n) const {
        const std::string bank = "bank" + std::to_string(n);
        return static_cast<uint8_t>((map_->ImageBase(bank) - map_->SectionBase(bank)) >> 12);
    }
    targetconn::REGIOORVOB Mmu() {
        EXPECT_EQ(group_.SendCommand(code::kReadOrvoBStructure), 1);
        targetconn::REGIOORVOB mmu;
        Sim()->GetOrvoBIORegisters(mmu);
        return mmu;
    }
    void CheckPlace(const Place& p) override {
        if (p.file == "bank1.s" || p.file == "bank2.s") {
            const int n = p.file == "bank1.s" ? 1 : 2;
            const std::string k = std::to_string(n);
            const targetconn::REGIOORVOB mmu = Mmu();
            EXPECT_EQ(mmu.cbar, kOrvoBBankedCbar);
            EXPECT_EQ(mmu.bbr, BankBbr(n)) << "not in the bank that holds the line";
            // The bank's own byte: its logical address is bank 1's and bank 2's alike.
            ExpectWatchByte("mark" + k, MarkInImage(n));
        } else if (p.file == "ram.s") {
            // Run where it was copied to, not in the image.
            ExpectWatchByte("rammark", map_->Symbol("rammark"));
        }
    }
    // Where bank n's byte lies in the memory: in the bank's image.
    uint32_t MarkInImage(int n) const {
        const std::string k = std::to_string(n);
        return map_->ImageBase("bank" + k) + (map_->Symbol("mark" + k) - map_->SectionBase("bank" + k));
    }
    // How often bank n's routine ran, as the simulator holds its byte.
    int MarkOf(int n) {
        uint16_t unit = 0;
        EXPECT_TRUE(group_.ReadTargetMemory(&unit, MarkInImage(n), 1, code::kReadCode));
        return unit & 0xFF;
    }
};

TEST_P(OrvoBLinkerBanks, EveryStopIsToldWhereTheBankOrCopyRunsIt) {
    // Assembly: Step Into is one instruction, on through the bank-call routine (code without lines
    // the debugger passes through) to the line it leads to.
    const Place call2{"crt.s", "call2"}, call1{"crt.s", "call1"}, callram{"crt.s", "callram"},
        tobank{"crt.s", "tobank"};
    auto bank = [](int n, const char* tag) { return Place{"bank" + std::to_string(n) + ".s", tag}; };
    const Place ram{"ram.s", "ram"};

    // The banks' bytes count their routines' runs since the walk's reset (the program stays loaded).
    int ran1 = 0, ran2 = 0;
    auto counted = [&] {
        ran1 = MarkOf(1);
        ran2 = MarkOf(2);
    };
    // Bank 2 runs first: bank 1's breakpoint at 8000h is passed there, and bank 2's at its s2 is
    // passed when bank 1 runs s1 at the same address.
    Walk("breakpoints in each bank and in the copy, then Go", [&] {
        counted();
        ASSERT_NO_FATAL_FAILURE(MarkBreakpoints({bank(2, "sub"), bank(1, "entry"), ram}));
        ASSERT_NO_FATAL_FAILURE(Go(bank(2, "sub")));
        ASSERT_NO_FATAL_FAILURE(Go(bank(1, "entry")));
        EXPECT_EQ(MarkOf(2), ran2 + 1) << "bank 2 ran its routine through bank 1's breakpoint address";
        ASSERT_NO_FATAL_FAILURE(Go(ram));
        EXPECT_EQ(MarkOf(1), ran1 + 1);
        ClearBreakpoints();
        ASSERT_NO_FATAL_FAILURE(StepOut(tobank));  // out of the copy
        ASSERT_NO_FATAL_FAILURE(CheckPlace(ram));  // its byte counted where it runs
    });
    Walk("Run to Cursor into bank 1, Step Out of it", [&] {
        counted();
        ASSERT_NO_FATAL_FAILURE(RunToCursor(bank(1, "sub")));
        EXPECT_EQ(MarkOf(2), ran2 + 1);
        ASSERT_NO_FATAL_FAILURE(StepOut(bank(1, "back")));
        ASSERT_NO_FATAL_FAILURE(StepOut(callram));
    });
    Walk("Step Over a call into bank 2, Step Into bank 1 and through it", [&] {
        counted();
        ASSERT_NO_FATAL_FAILURE(RunToCursor(call2));
        ASSERT_NO_FATAL_FAILURE(StepOver(Place{"crt.s", "bank1"}));
        EXPECT_EQ(MarkOf(2), ran2 + 1);
        ASSERT_NO_FATAL_FAILURE(RunToCursor(call1));
        ASSERT_NO_FATAL_FAILURE(StepInto(bank(1, "entry")));
        for (int i = 1; i <= 2; ++i) {
            StepCommand(nwb::res::ID_DEBUG_STEP_OVER);
            const std::string said = SaidSince();
            told_ = views_.log.size();
            EXPECT_NE(said.find(Told("bank1.s", Line(bank(1, "entry")) + i)), std::string::npos) << said;
        }
        ASSERT_NO_FATAL_FAILURE(StepOver(bank(1, "innercall")));
        ASSERT_NO_FATAL_FAILURE(StepInto(bank(1, "sub")));
        ASSERT_NO_FATAL_FAILURE(StepOut(bank(1, "back")));
        ASSERT_NO_FATAL_FAILURE(StepOver(callram));  // the return out of the bank
        ASSERT_NO_FATAL_FAILURE(StepInto(ram));
        ASSERT_NO_FATAL_FAILURE(StepOut(tobank));
    });
    Walk("a plain call within bank 1 stepped over", [&] {
        ASSERT_NO_FATAL_FAILURE(RunToCursor(bank(1, "innercall")));
        ASSERT_NO_FATAL_FAILURE(StepOver(bank(1, "back")));
    });
    Walk("Stop Running inside bank 1", [&] {
        ASSERT_NO_FATAL_FAILURE(RunToCursor(bank(1, "park")));
        ASSERT_NO_FATAL_FAILURE(StopRunningAt(bank(1, "park")));
    });
    // Bank 1 spins at the logical address of bank 2's breakpoint: every pass meets it and goes on
    // unsaid, and Stop Running, landing there, still stops.
    Walk("Stop Running inside bank 1 at bank 2's breakpoint address", [&] {
        ASSERT_NO_FATAL_FAILURE(RunToCursor(bank(1, "park")));
        ASSERT_NO_FATAL_FAILURE(MarkBreakpoints({bank(2, "park")}));
        group_.Run(nwb::res::ID_DEBUG_GO);
        group_.Run(nwb::res::ID_DEBUG_STOP_RUNNING);
        ASSERT_TRUE(WaitHalted()) << SaidSince();
        ASSERT_NO_FATAL_FAILURE(ExpectStop(bank(1, "park"), "Stop Running"));
        // Every report taken: it stays stopped.
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        dispatcher_.Pump(0);
        EXPECT_TRUE(group_.Session().IsHalted());
        EXPECT_EQ(SaidSince(), "");
    });
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

INSTANTIATE_TEST_SUITE_P(Placements, OrvoBLinkerBanks,
                         testing::Values(BankPlacement{"ImagesByTheLinker", false, false},
                                         BankPlacement{"ImagesAtAddresses", true, false},
                                         BankPlacement{"ImagesByTheLinker_BankVector", false, true},
                                         BankPlacement{"ImagesAtAddresses_BankVector", true, true}),
                         [](const testing::TestParamInfo<BankPlacement>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- OrvoN above 64 KB

class OrvoNLinkedAbove64K : public PlacedWalk, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        OpenProject(GetParam(), "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN);
        // The start-up at 0 runs in ADL mode.
        frame_.SetOrvoNMemorySettings(0, 0, 1);
        ASSERT_NO_FATAL_FAILURE(BuildSources("OrvoN", {{"crt.s", kOrvoNFarStartup}, {"far.s", kOrvoNFarSource}},
                                             {"far.s"}, kOrvoNFarCommands, "-r"));
        ASSERT_EQ(map_->SectionBase("far"), 0x120100u);
    }
    void CheckPlace(const Place&) override {
        EXPECT_EQ(group_.SendCommand(code::kReadRegisters), 1);
        targetconn::REGORVONCANON regs;
        Sim()->GetRegOrvoN(regs);
        EXPECT_EQ(regs.reg[targetconn::orvon_mask::kMode] & 1, 0u) << "ADL mode";
        EXPECT_EQ(regs.mb, 0x12u);
        EXPECT_EQ(regs.reg[targetconn::orvon_mask::kPc] & 0xFFFF0000u, 0u) << "a 16-bit PC";
        // The byte lies where the program was linked, the bank MB selects.
        ExpectWatchByte("count", map_->Symbol("count"));
    }
};

TEST_P(OrvoNLinkedAbove64K, EveryStopIsToldWhereTheBankRunsIt) {
    const Place call{"far.s", "call"}, call2{"far.s", "call2"}, park{"far.s", "park"}, entry{"far.s", "entry"},
        over{"far.s", "over"}, back{"far.s", "back"}, inner{"far.s", "inner"};
    Walk("a breakpoint, then Go", [&] {
        ASSERT_NO_FATAL_FAILURE(MarkBreakpoints({inner}));
        ASSERT_NO_FATAL_FAILURE(Go(inner));
        ASSERT_NO_FATAL_FAILURE(Go(inner));
        ClearBreakpoints();
        ASSERT_NO_FATAL_FAILURE(StepOut(back));
        ASSERT_NO_FATAL_FAILURE(StepOver(park));
    });
    Walk("Run to Cursor, Step Into, Step Over and Step Out", [&] {
        ASSERT_NO_FATAL_FAILURE(RunToCursor(call));
        ASSERT_NO_FATAL_FAILURE(StepOver(call2));
        ASSERT_NO_FATAL_FAILURE(StepInto(entry));
        for (int i = 1; i <= 2; ++i) StepCommand(nwb::res::ID_DEBUG_STEP_OVER);
        told_ = views_.log.size();
        ASSERT_NO_FATAL_FAILURE(StepOver(over));
        ASSERT_NO_FATAL_FAILURE(StepInto(inner));
        ASSERT_NO_FATAL_FAILURE(StepOut(back));
        ASSERT_NO_FATAL_FAILURE(StepOver(park));
    });
    Walk("Stop Running inside", [&] {
        ASSERT_NO_FATAL_FAILURE(RunToCursor(park));
        ASSERT_NO_FATAL_FAILURE(StopRunningAt(park));
    });
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

INSTANTIATE_TEST_SUITE_P(Chips, OrvoNLinkedAbove64K, testing::Values("OrvoNB", "OrvoNA"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---------------------------------------------------------------- C

// A C program of c_program_gen.h whose functions from f2 on the linker places: in an OrvoB bank
// ("bankarea", "bank"), main and f1 in common area 0, or all of it at 120100h on the OrvoN.
struct CPlaced {
    SimFamily family;  // its name the row's
    CMode mode;
};
void PrintTo(const CPlaced& c, std::ostream* out) { *out << c.family.name; }

constexpr int kPlacedDepth = 3;

class CLinkerPlaced : public PlacedWalk, public testing::WithParamInterface<CPlaced> {
protected:
    void SetUp() override {
        const CPlaced& c = GetParam();
        mode_ = c.mode;
        program_ = std::make_unique<CProgram>(mode_, kPlacedDepth);
        OpenProject(c.family);
        if (c.family.processor == nwb::kProcessorOrvoN)
            frame_.SetOrvoNMemorySettings(0, 0, 1);  // the start-up at 0 runs in ADL mode
        build_.overlays = mode_.vector;
        if (mode_.vector) build_.definitions = {{".CBAR", "0C8h"}};
        const CProgram& p = *program_;
        ASSERT_NO_FATAL_FAILURE(BuildSources(
            c.family.qasmProcessor,
            {{"prog.c", p.Source()}, {"crt.s", p.Startup()}, {"prog.s", p.Module()}, {"lib.s", p.NoLinesModule()}},
            {"prog.s"}, p.LinkCommands(), p.LinkOptions()));
        if (mode_.bankFrom != 0) {
            ASSERT_EQ(map_->SectionBase(kBankSection), kBankAreaStart);
            const uint32_t image = map_->ImageBase(kBankSection);
            if (mode_.bankImage != 0) {
                ASSERT_EQ(image, mode_.bankImage);
            }
            mode_.bbr = static_cast<uint8_t>((image - kBankAreaStart) >> 12);
            for (int k = 1; k <= kPlacedDepth; ++k) {
                const uint32_t f = map_->Symbol("_f" + std::to_string(k));
                EXPECT_EQ(f >= kBankAreaStart && f < kCommonAreaStart, k >= mode_.bankFrom) << "f" << k;
            }
        } else {
            ASSERT_EQ(map_->SectionBase(kCodeSection), mode_.codeAt);
        }
    }

    Place At(int line) const { return {"prog.c", "", line}; }
    uint32_t InMemory(uint32_t address) const { return ProgramInMemory(mode_, address); }
    int16_t ReadShort(uint32_t address) {
        uint16_t units[2] = {};
        EXPECT_TRUE(group_.ReadTargetMemory(units, InMemory(address), 2, code::kReadCode)) << address;
        return static_cast<int16_t>((units[0] & 0xFF) | (units[1] & 0xFF) << 8);
    }
    // The C Symbol Watch's row of `name` against the simulator's bytes at its place.
    void ExpectWatch(const std::string& name, uint32_t address) {
        SCOPED_TRACE(name);
        const auto v = group_.GetDebugger()->EvaluateExpression(name);
        ASSERT_TRUE(v) << "not found";
        EXPECT_EQ(v->address, InMemory(address));
        EXPECT_EQ(nwb::FormatValue(*v), name + " = " + std::to_string(ReadShort(address)) + " ");
    }
    // The frame pointer and stack pointer as the simulator holds them; the MMU or MB the mode asks.
    std::pair<uint32_t, uint32_t> FrameRegisters() {
        if (GetParam().family.processor == nwb::kProcessorOrvoN) {
            EXPECT_EQ(group_.SendCommand(code::kReadRegisters), 1);
            targetconn::REGORVONCANON regs;
            Sim()->GetRegOrvoN(regs);
            EXPECT_EQ(regs.reg[targetconn::orvon_mask::kMode] & 1, 0u) << "ADL mode";
            EXPECT_EQ(regs.mb, mode_.mb);
            return {regs.reg[8] & 0xFFFF, regs.reg[targetconn::orvon_mask::kSps] & 0xFFFF};
        }
        EXPECT_EQ(group_.SendCommand(code::kReadOrvoBStructure), 1);
        targetconn::OrvoBRegStructure regs;
        Sim()->GetOrvoBRegStruture(regs);
        targetconn::REGIOORVOB mmu;
        Sim()->GetOrvoBIORegisters(mmu);
        EXPECT_EQ(mmu.cbar, kOrvoBBankedCbar);
        EXPECT_EQ(mmu.bbr, mode_.bbr);
        return {regs.ix, regs.sp};
    }

    // At a stop in fk (main: k 0): the frames from the simulator's frame pointers (a function at
    // its entry has made none yet: its arguments lie above the return at the stack pointer), each
    // watch row, and the Call Stack's rows, main first, each caller at its call's line with the
    // arguments it was given.
    void CheckPlace(const Place& where) override {
        const CProgram& p = *program_;
        const int line = Line(where);
        const int k = p.FunctionOfLine(line);
        ASSERT_GE(k, 0) << line;
        const int slot = mode_.slot;
        const auto [ix, sp] = FrameRegisters();
        const bool atEntry = line == (k == 0 ? p.Main().open : p.F(k).open);
        std::vector<uint32_t> base(static_cast<size_t>(k) + 1);
        base[static_cast<size_t>(k)] = atEntry ? sp - static_cast<uint32_t>(slot) : ix;
        uint32_t fp = atEntry ? ix : static_cast<uint16_t>(ReadShort(ix));
        for (int j = k - 1; j >= 0; --j) {
            base[static_cast<size_t>(j)] = fp;
            fp = static_cast<uint16_t>(ReadShort(fp));
        }
        if (k > 0) {
            const uint32_t b = base[static_cast<size_t>(k)];
            ExpectWatch("a", b + static_cast<uint32_t>(OffsetA(mode_)));
            ExpectWatch("b", b + static_cast<uint32_t>(OffsetB(mode_)));
            ExpectWatch("x", b + static_cast<uint32_t>(p.F(k).InBlock(line) ? kOffsetBlockX : kOffsetX));
            ExpectWatch("y", b + static_cast<uint32_t>(kOffsetY));
            if (p.F(k).InBlock(line)) ExpectWatch("t", map_->Symbol("_t_" + std::to_string(k)));
        }
        ExpectWatch("g", map_->Symbol("_g"));

        nwb::NrCommonDebugger* target = group_.GetDebugger();
        std::vector<std::string> rows;
        ASSERT_TRUE(target->GetCallStack(rows, target->BuildStackFrames())) << "no call stack";
        ASSERT_EQ(rows.size(), static_cast<size_t>(k) + 1) << testing::PrintToString(rows);
        for (int j = 0; j <= k; ++j) {
            const std::string& row = rows[static_cast<size_t>(j)];
            EXPECT_EQ(row.rfind((j == 0 ? std::string("main") : "f" + std::to_string(j)) + " ", 0), 0u) << row;
            const auto position = nwb::ParseCallStackLine(row);
            ASSERT_TRUE(position) << row;
            EXPECT_EQ(position->line, j == k ? line : j == 0 ? p.Main().callChain : p.F(j).call) << row;
            if (j == 0) continue;
            if (j == k && atEntry) {
                EXPECT_NE(row.find("( a,b )"), std::string::npos) << row;
                continue;
            }
            const int16_t a = ReadShort(base[static_cast<size_t>(j)] + static_cast<uint32_t>(OffsetA(mode_)));
            const int16_t b = ReadShort(base[static_cast<size_t>(j)] + static_cast<uint32_t>(OffsetB(mode_)));
            EXPECT_EQ(a, CProgram::ArgA(j)) << row;
            EXPECT_EQ(b, CProgram::ArgB(j)) << row;
            EXPECT_NE(row.find("a = " + std::to_string(a) + " "), std::string::npos) << row;
            EXPECT_NE(row.find("b = " + std::to_string(b) + " "), std::string::npos) << row;
        }
    }

    CMode mode_{};
    std::unique_ptr<CProgram> program_;
};

TEST_P(CLinkerPlaced, EveryStopIsToldWhereItRunsWithItsFramesAndWatches) {
    const CProgram& p = *program_;
    const CFunctionLines &f1 = p.F(1), &f2 = p.F(2), &f3 = p.F(3);
    Walk("breakpoints in the placed functions, then Go; Step Out of them", [&] {
        ASSERT_NO_FATAL_FAILURE(MarkBreakpoints({At(f2.x), At(f3.t)}));
        ASSERT_NO_FATAL_FAILURE(Go(At(f2.x)));
        ASSERT_NO_FATAL_FAILURE(Go(At(f3.t)));
        ClearBreakpoints();
        ASSERT_NO_FATAL_FAILURE(StepOut(At(f2.ret)));
        ASSERT_NO_FATAL_FAILURE(StepOut(At(f1.ret)));
    });
    Walk("Run to Cursor, Step Into a call from common area 0 and one from the bank", [&] {
        ASSERT_NO_FATAL_FAILURE(RunToCursor(At(f1.call)));
        ASSERT_NO_FATAL_FAILURE(StepInto(At(f2.open)));
        ASSERT_NO_FATAL_FAILURE(StepOver(At(f2.x)));
        ASSERT_NO_FATAL_FAILURE(RunToCursor(At(f2.call)));
        ASSERT_NO_FATAL_FAILURE(StepInto(At(f3.open)));
        ASSERT_NO_FATAL_FAILURE(StepOver(At(f3.x)));
    });
    Walk("Step Over a call into the bank", [&] {
        ASSERT_NO_FATAL_FAILURE(RunToCursor(At(f1.call)));
        ASSERT_NO_FATAL_FAILURE(StepOver(At(f1.ret)));
        ASSERT_NO_FATAL_FAILURE(StepOver(At(f1.close)));
        ASSERT_NO_FATAL_FAILURE(StepOver(At(p.Main().helper)));
    });
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

const SimFamily kPlacedOrvoB{"", "OrvoBTL", "OrvoB", "OrvoB Simulator", nwb::kProcessorOrvoB, "OrvoB", ""};
const SimFamily kPlacedOrvoN{"", "OrvoNB", "OrvoN", "OrvoN Simulator", nwb::kProcessorOrvoN, "OrvoN", ""};
SimFamily Named(SimFamily f, const char* name, const char* chip = nullptr) {
    f.name = name;
    if (chip) f.chip = chip;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CLinkerPlaced,
    testing::Values(CPlaced{Named(kPlacedOrvoB, "OrvoBTL_BankByTheLinker"), {2, false, 0, 0, 0, 2}},
                    CPlaced{Named(kPlacedOrvoB, "OrvoBTL_BankAt18000_BankVector"),
                            {2, false, 0, 0, 0, 2, 0x18000, true}},
                    CPlaced{Named(kPlacedOrvoN, "OrvoNB_At120100"), {2, false, 0x12, 0, 0x120100}},
                    CPlaced{Named(kPlacedOrvoN, "OrvoNA_At120100", "OrvoNA"), {2, false, 0x12, 0, 0x120100}}),
    [](const testing::TestParamInfo<CPlaced>& info) { return std::string(info.param.family.name); });

}  // namespace
}  // namespace cmdtest
