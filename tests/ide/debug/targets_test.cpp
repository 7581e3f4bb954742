// The debug targets over an in-memory connection: the load and what it
// sends, the stack walk and call-stack text per processor, OrvoB overlays,
// the Velk frames, OrvoD registers, and the Xtensa target over a scripted
// bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "common/required.h"
#include "common/idle_sim_app.h"
#include "fakes.h"
#include "ide/debug/processor_debuggers.h"
#include "ide/debug/xtensa_debugger.h"
#include "sources.h"

namespace {

using namespace debugtest;

template <class Target>
struct Rig {
    FakeHost host;
    FakeComm* comm = nullptr;
    std::unique_ptr<Target> target;
    explicit Rig(int emulatorType) {
        host.emulatorType = emulatorType;
        auto c = std::make_unique<FakeComm>();
        comm = c.get();
        target = std::make_unique<Target>(host, std::move(c));
    }
};

class Targets : public ::testing::Test {
protected:
    std::string here(const std::string& name) const { return (folder.path() / name).string(); }
    // The call-stack text of the C program's main (n = 42) called from helper.
    std::vector<std::string> MainCalledFromHelper() const {
        return {"helper  (  )  line no = 21  " + here("prog.c"), "main  (  n = 42  )  line no = 13  " + here("prog.c")};
    }
    std::string cProgram(const char* processor, std::vector<std::string> extra = {}) {
        writeFile("prog.c", "/* the C source */\n");
        assemble("prog", kCModule, processor);
        std::vector<std::string> inputs{"prog.o"};
        inputs.insert(inputs.end(), extra.begin(), extra.end());
        return link(inputs);
    }
    ScratchFolder folder{"nvdebug"};
};

TEST_F(Targets, LoadSendsTheChainOrNothing) {
    const std::string path = cProgram("OrvoN");
    Rig<nwb::NrNorvaneOrvoNDebugger> rig(9);
    ASSERT_TRUE(rig.target->Load(path));
    EXPECT_EQ(rig.comm->commands, (std::vector<int>{targetconn::code::kDownloadCoff}));
    ASSERT_EQ(rig.comm->downloaded.size(), 2u);
    EXPECT_EQ(rig.comm->downloaded[1], (Chunk{6, 2, 8, {0x34, 0x12}}));

    // A hex file goes to the connection by name.
    Rig<nwb::NrNorvaneOrvoNDebugger> hex(9);
    EXPECT_TRUE(hex.target->Load(here("prog.HEX")));
    EXPECT_EQ(hex.comm->commands, (std::vector<int>{targetconn::code::kDownloadHex}));
    EXPECT_FALSE(hex.comm->chainGiven);

    // A processor id the database does not accept: nothing sent, no model.
    Rig<nwb::NrNorvaneOrvoNDebugger> other(9);
    other.host.magics = {0xA3B1};
    EXPECT_FALSE(other.target->Load(path));
    EXPECT_TRUE(other.comm->commands.empty());
    EXPECT_FALSE(other.comm->chainGiven);
    EXPECT_FALSE(other.target->HasLineInfo());

    // Sections that cannot be read: the same.
    std::vector<uint8_t> bytes = readAll(path);
    writeAll("cut.ld", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100));
    Rig<nwb::NrNorvaneOrvoNDebugger> cut(9);
    EXPECT_FALSE(cut.target->Load(here("cut.ld")));
    EXPECT_TRUE(cut.comm->commands.empty());

    // Symbols that cannot be read: the program still goes.
    bytes[12] = 0xFF;  // symbol count
    bytes[13] = 0xFF;
    writeAll("nosyms.ld", bytes);
    Rig<nwb::NrNorvaneOrvoNDebugger> nosyms(9);
    EXPECT_TRUE(nosyms.target->Load(here("nosyms.ld")));
    EXPECT_EQ(nosyms.comm->commands, (std::vector<int>{targetconn::code::kDownloadCoff}));
    EXPECT_EQ(nosyms.comm->downloaded.size(), 2u);
    EXPECT_FALSE(nosyms.target->HasLineInfo());
}

TEST_F(Targets, OrvoNStackWalkAndCallStackText) {
    Rig<nwb::NrNorvaneOrvoNDebugger> rig(9);
    ASSERT_TRUE(rig.target->Load(cProgram("OrvoN")));
    FakeComm& c = *rig.comm;
    // ADL mode, as the C compiler's code runs: frames of 3-byte values.
    c.orvoN.regs[nwb::kOrvoNMode] = 1;
    // _main at 2 (inside its block), called from _helper at 5.
    c.pc = 2;
    c.orvoN.regs[nwb::kOrvoNIX] = 0x100;
    c.put(65, 0x100, {0x00, 0x02, 0x00, 0x05, 0x00, 0x00});  // previous frame 200h, return to 5
    c.put(65, 0x200, {0x00, 0x03, 0x00, 0x20, 0x00, 0x00});  // return to 20h: no code
    rig.host.put(65, 0x104, {42, 0, 0});                     // _n of _main's frame
    const nwb::StackFrames frames = rig.target->BuildStackFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].pc, 2u);
    EXPECT_EQ(frames[0].frameBase, 0x100);
    EXPECT_EQ(frames[1].pc, 5u);
    EXPECT_EQ(frames[1].frameBase, 0x200);
    std::vector<std::string> lines;
    ASSERT_TRUE(rig.target->GetCallStack(lines, frames));
    EXPECT_EQ(lines, MainCalledFromHelper());
    EXPECT_EQ(rig.target->GetReturnAddress(), 5);
    EXPECT_FALSE(rig.target->GetCallStack(lines, {}));

    // At a function's entry: the frame base and return address from the stack pointer.
    c.pc = 4;
    c.orvoN.regs[nwb::kOrvoNSPL] = 0x150;
    c.orvoN.regs[nwb::kOrvoNSPS] = 0x9999;  // ADL: the 24-bit stack pointer
    c.put(65, 0x150, {0x02, 0x00, 0x00});
    const nwb::StackFrames entry = rig.target->BuildStackFrames();
    ASSERT_EQ(entry.size(), 3u);
    EXPECT_EQ(entry[0].pc, 4u);
    EXPECT_EQ(entry[0].frameBase, 0x14D);
    EXPECT_EQ(entry[1].pc, 2u);
    EXPECT_EQ(entry[1].frameBase, 0x100);
    EXPECT_EQ(entry[2].pc, 5u);
    // The parameter shows its name when its node stands at its function's start.
    std::vector<std::string> text;
    ASSERT_TRUE(rig.target->GetCallStack(text, nwb::StackFrames{{0x100, 0}, {0x200, 5}}));
    EXPECT_EQ(text[1], "main  ( n )  line no = 10  " + here("prog.c"));

    // The PC outside C code, or a failed register read: no frames.
    c.pc = 13;
    EXPECT_TRUE(rig.target->BuildStackFrames().empty());
    c.pc = 2;
    c.failing = {targetconn::code::kReadRegisters};
    EXPECT_TRUE(rig.target->BuildStackFrames().empty());
    c.failing = {targetconn::code::kReadPc};
    EXPECT_TRUE(rig.target->BuildStackFrames().empty());
    EXPECT_EQ(rig.target->ReadPC(), nwb::kNoPc);
}

TEST_F(Targets, EvaluateUsesThePcsFrame) {
    Rig<nwb::NrNorvaneOrvoNDebugger> rig(9);
    ASSERT_TRUE(rig.target->Load(cProgram("OrvoN")));
    rig.comm->pc = 2;
    rig.comm->orvoN.regs[nwb::kOrvoNMode] = 1;  // ADL mode
    rig.comm->orvoN.regs[nwb::kOrvoNIX] = 0x100;
    rig.host.put(65, 0x106, {7, 0, 0});  // _i at frame offset 6
    rig.host.put(65, 6, {0x34, 0x12});   // _g
    auto i = rig.target->EvaluateExpression("i");
    EXPECT_EQ(nwb::FormatValue(*i), "i = 7 ");
    EXPECT_EQ(nwb::FormatValue(*rig.target->EvaluateExpression("g")), "g = 4660 ");
    EXPECT_TRUE(rig.target->AssignExpression("i", "9", false).written);
    ASSERT_EQ(rig.host.writes.size(), 1u);
    EXPECT_EQ(rig.host.writes[0].address, 0x106u);
    // In the prologue the frame base comes from the stack pointer.
    rig.comm->pc = 0;
    rig.comm->orvoN.regs[nwb::kOrvoNSPL] = 0x203;
    rig.host.put(65, 0x204, {3, 0, 0});  // _n at 200h + 4
    EXPECT_EQ(nwb::FormatValue(*rig.target->EvaluateExpression("n")), "n = 3 ");
}

// Outside ADL mode the OrvoN's program reaches its 16-bit addresses in the bank MB selects: the
// frame, the watch rows and the call stack's values are read there, never in bank 0 (which holds
// other bytes here); in ADL mode MB places nothing.
TEST_F(Targets, OrvoNReadsWhereMBPlacesTheProgram) {
    Rig<nwb::NrNorvaneOrvoNDebugger> rig(9);
    ASSERT_TRUE(rig.target->Load(cProgram("OrvoN")));
    FakeComm& c = *rig.comm;
    c.pc = 2;  // _main, inside its block
    c.orvoN.mb = 0x12;
    c.orvoN.regs[nwb::kOrvoNIX] = 0x100;
    c.put(65, 0x120100, {0x00, 0x02, 0x05, 0x00});  // previous frame 200h, return to 5
    c.put(65, 0x120200, {0x00, 0x03, 0x20, 0x00});  // return to 20h: no code
    c.put(65, 0x100, {0xFF, 0xFF, 0xFF, 0xFF});
    rig.host.put(65, 0x120106, {7, 0, 0});     // _i at frame offset 6
    rig.host.put(65, 0x120006, {0x34, 0x12});  // _g
    rig.host.put(65, 0x106, {1, 0, 0});
    rig.host.put(65, 0x6, {1, 0});
    const auto i = rig.target->EvaluateExpression("i");
    EXPECT_EQ(nwb::FormatValue(*i), "i = 7 ");
    EXPECT_EQ(i->address, 0x120106u);
    EXPECT_EQ(nwb::FormatValue(*rig.target->EvaluateExpression("g")), "g = 4660 ");
    rig.host.put(65, 0x120104, {42, 0, 0});  // _n
    const nwb::StackFrames frames = rig.target->BuildStackFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].pc, 5u);
    EXPECT_EQ(frames[1].frameBase, 0x200);
    std::vector<std::string> lines;
    ASSERT_TRUE(rig.target->GetCallStack(lines, frames));
    EXPECT_EQ(lines, MainCalledFromHelper());
    // At the entry the return address lies at the stack pointer, in the bank too.
    c.orvoN.regs[nwb::kOrvoNSPS] = 0x150;
    c.put(65, 0x120150, {0x02, 0x00});
    c.put(65, 0x150, {0x09, 0x00});
    EXPECT_EQ(rig.target->GetPrologueReturnAddress(), 2);
    std::vector<uint32_t> returns;
    ASSERT_TRUE(rig.target->ReturnCandidates(returns));
    ASSERT_FALSE(returns.empty());
    EXPECT_EQ(returns.front(), 2u);

    // Where an address of each space lies, by mode and MB.
    const struct {
        bool adl;
        uint32_t mb, address;
        int space;
        uint32_t expected;
    } rows[] = {
        {false, 0x12, 0x0144, targetconn::code::kReadData, 0x120144},
        {false, 0x12, 0x0144, targetconn::code::kWriteCode, 0x120144},
        {false, 0x12, 0x340144, targetconn::code::kReadCode, 0x120144},  // only the 16 bits count
        {false, 0x00, 0xF7C8, targetconn::code::kReadCode, 0xF7C8},
        {false, 0x12, 0x0144, targetconn::code::kReadInternal, 0x0144},      // the I/O space has no bank
        {false, 0x12, 0x0038, targetconn::code::kReadRegisterFile, 0x0038},  // nor the internal registers
        {true, 0x12, 0x034567, targetconn::code::kReadData, 0x034567},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expected);
        c.orvoN.regs[nwb::kOrvoNMode] = r.adl ? 1 : 0;
        c.orvoN.mb = r.mb;
        EXPECT_EQ(rig.target->MemoryAddressOf(r.address, r.space), r.expected);
    }
}

// A pointer holds a 16-bit address outside ADL mode: what it points at lies in the bank MB
// selects too, read and written there, as the program does through it.
TEST_F(Targets, OrvoNPointerTargetsLieInTheBankMBSelects) {
    assemble("pointer",
             "\t.file\t\"ptr.c\"\n"
             "\t.data\n"
             "\t.sym\t_gp, _gp, 20, 2, 16\n"  // int *gp
             "\t.global _gp\n"
             "_gp:\t.word 0040h\n",
             "OrvoN");
    Rig<nwb::NrNorvaneOrvoNDebugger> rig(9);
    ASSERT_TRUE(rig.target->Load(cProgram("OrvoN", {"pointer.o"})));
    FakeComm& c = *rig.comm;
    c.pc = 2;
    c.orvoN.mb = 0x12;
    c.orvoN.regs[nwb::kOrvoNIX] = 0x100;
    const auto gp = rig.target->EvaluateExpression("gp");
    ASSERT_TRUE(gp);
    ASSERT_EQ(gp->address >> 16, 0x12u);
    rig.host.put(65, gp->address, {0x40, 0x00, 0x00});  // gp as the program holds it: 0040h
    rig.host.put(65, 0x120040, {0x34, 0x12, 0x00});     // what it points at, where the program has it
    rig.host.put(65, 0x40, {1, 0, 0});                  // bank 0 holds something else
    const auto target = rig.target->EvaluateExpression("*gp");
    ASSERT_TRUE(target);
    EXPECT_EQ(nwb::FormatValue(*target), "*gp = 4660 ");
    EXPECT_EQ(target->address, 0x120040u);
    ASSERT_TRUE(rig.target->AssignExpression("*gp", "7", false).written);
    ASSERT_FALSE(rig.host.writes.empty());
    EXPECT_EQ(rig.host.writes.back().address, 0x120040u);
    // In ADL mode the pointer's value is the address itself.
    c.orvoN.regs[nwb::kOrvoNMode] = 1;
    EXPECT_EQ(rig.target->MemoryAddressOf(0x0006, targetconn::code::kReadData), 0x0006u);
}

// The OrvoB's program addresses lie where its MMU, read at this stop, places them: every memory
// space, not the I/O space; the walk keeps the program's (logical) returns, which its lines hold.
TEST_F(Targets, OrvoBPlacesTheProgramsAddressesByItsMmuAndKeepsItsReturns) {
    Rig<nwb::NrNorvaneOrvoBDebugger> rig(6);
    ASSERT_TRUE(rig.target->Load(cProgram("OrvoB")));
    FakeComm& c = *rig.comm;
    c.mmu.bbr = 0x10;
    const struct {
        uint32_t address;
        int space;
        uint32_t expected;
    } rows[] = {
        {0x8010, targetconn::code::kReadCode, 0x18010},
        {0x8010, targetconn::code::kWriteData, 0x18010},
        {0x0010, targetconn::code::kReadData, 0x0010},
        {0x18010, targetconn::code::kReadCode, 0x18010},  // only the 16 bits count
        {0x8038, targetconn::code::kReadInternal, 0x8038},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(rig.target->MemoryAddressOf(r.address, r.space), r.expected);
    }
    // main's frame in the bank area: its return (to 5) and the caller's frame read there.
    c.pc = 2;
    c.orvoBStructure.ix = 0x8100;
    c.put(65, 0x18100, {0x00, 0x82, 0x05, 0x00});
    c.put(65, 0x18200, {0x00, 0x83, 0x20, 0x00});
    c.put(65, 0x8100, {0xFF, 0xFF, 0xFF, 0xFF});
    const nwb::StackFrames frames = rig.target->BuildStackFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].pc, 5u);
    EXPECT_EQ(frames[1].frameBase, 0x8200);
    std::vector<uint32_t> returns;
    c.orvoBStructure.sp = 0x8150;
    c.put(65, 0x18150, {0x05, 0x80});
    ASSERT_TRUE(rig.target->ReturnCandidates(returns));
    ASSERT_FALSE(returns.empty());
    EXPECT_EQ(returns.front(), 0x8005u);
    // A local is read where the program has its frame, placed once.
    rig.host.put(65, 0x18106, {7, 0});
    rig.host.put(65, 0x8106, {1, 0});
    const auto i = rig.target->EvaluateExpression("i");
    ASSERT_TRUE(i);
    EXPECT_EQ(nwb::FormatValue(*i), "i = 7 ");
    EXPECT_EQ(i->address, 0x18106u);
}

// An OrvoB program the linker places away from where it runs: two banks at the same logical
// addresses (images at 18000h and 19000h, entered through the bank vector with -v) and a section
// run in RAM at 4000h from its copy at 2000h.
constexpr const char* kPlacedOrvoB =
    "\t.text\n"             // 1
    "start:\tnop\n"         // 2
    "\tnop\n"               // 3
    "\tcall\tone\n"         // 4: through the bank vector
    "\tnop\n"               // 5
    "\tcall\ttwo\n"         // 6: through the bank vector
    "\tcall\tinram\n"       // 7
    "\tjp\tstart\n"         // 8
    "\t.sect\t\"bank1\"\n"  // 9
    "one:\tnop\n"           // 10
    "\tld\ta,1\n"           // 11
    "\tret\n"               // 12
    "\t.sect\t\"bank2\"\n"  // 13
    "two:\tnop\n"           // 14
    "\tld\ta,2\n"           // 15
    "\tret\n"               // 16
    "\t.sect\t\"ramc\"\n"   // 17
    "inram:\tnop\n"         // 18
    "\tret\n";              // 19
constexpr const char* kPlacedOrvoBCommands =
    "-v\nassign bank1 ROM\nassign bank2 ROM\nassign ramc ROM\nrange ROM %0:%1FFFF\n"
    "bankarea BA ROM %8000:%8FFF\nbank bank1 BA %18000\nbank bank2 BA %19000\n"
    "locate ramc %4000\ncopy ramc ROM at %2000\n";

TEST_F(Targets, OrvoBRunsBanksAndCopiesWhereTheirSectionsLie) {
    assemble("prog", kPlacedOrvoB, "OrvoB");
    writeFile("b.lnk", kPlacedOrvoBCommands);
    Rig<nwb::NrNorvaneOrvoBDebugger> rig(6);
    ASSERT_TRUE(rig.target->Load(link({"prog.o", "b.lnk"})));
    nwb::NrNorvaneOrvoBDebugger& t = *rig.target;
    FakeComm& c = *rig.comm;
    // Each line's record, the PC it runs at, and back from that PC with its bank placed (the
    // other bank placed there finds its own line); its code is read where it runs.
    const struct {
        int line;
        uint32_t record, run;
        uint8_t bbr;
        uint32_t memory;
    } rows[] = {
        {2, 0x0000, 0x0000, 0x10, 0x0000},   {10, 0x18000, 0x8000, 0x10, 0x18000}, {11, 0x18001, 0x8001, 0x10, 0x18001},
        {14, 0x19000, 0x8000, 0x11, 0x19000}, {15, 0x19001, 0x8001, 0x11, 0x19001}, {18, 0x2000, 0x4000, 0x11, 0x4000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        uint32_t record = 0;
        ASSERT_TRUE(t.AddressFromLine(here("prog.s"), r.line, record));
        EXPECT_EQ(record, r.record);
        EXPECT_EQ(t.RunAddressesOf(record), std::vector<uint32_t>{r.run});
        EXPECT_EQ(t.RunAddressOf(record), r.run);
        c.mmu.bbr = r.bbr;
        EXPECT_EQ(t.ProgramAddressAt(r.run), r.record);
        std::string file;
        int line = 0;
        ASSERT_TRUE(t.LineFromAddress(t.ProgramAddressAt(r.run), file, line));
        EXPECT_EQ(line, r.line);
        EXPECT_EQ(t.MemoryAddressOf(record, targetconn::code::kReadCode), r.memory);
    }
    // The calls -v wrote: the restart, the bank byte and the target; Step Over returns after all
    // of them, Step Into enters the bank's image the byte names.
    ASSERT_FALSE(c.downloaded.empty());
    const Chunk& text = c.downloaded.front();
    ASSERT_EQ(text.address, 0u);
    ASSERT_GE(text.data.size(), 9u);
    const struct {
        std::size_t at;
        uint32_t callee;
    } calls[] = {{1, 0x18000}, {5, 0x19000}};
    for (const auto& call : calls) {
        SCOPED_TRACE(call.at);
        uint16_t units[4];
        for (std::size_t k = 0; k < 4; ++k) units[k] = text.data[call.at + k];
        EXPECT_EQ(units[0], 0xFF);
        nwb::NrCommonDebugger::LinkedCall linked;
        ASSERT_TRUE(t.LinkedCallAt(units, 1, linked));
        EXPECT_EQ(linked.extraUnits, 3);
        EXPECT_EQ(linked.callee, call.callee);
    }
    // A restart followed by anything else is a restart.
    const uint16_t restart[] = {0xFF, 0x10, 0x00, 0x20};
    nwb::NrCommonDebugger::LinkedCall linked;
    EXPECT_FALSE(t.LinkedCallAt(restart, 1, linked));
    const uint16_t plainCall[] = {0xCD, 0x00, 0x80, 0x00};
    EXPECT_FALSE(t.LinkedCallAt(plainCall, 3, linked));
}

// OrvoN code linked above 64 KB and run with ADL mode off: its 16 bits in the bank MB selects.
TEST_F(Targets, OrvoNRunsCodeAbove64KAtItsSixteenBitsOutsideAdlMode) {
    assemble("prog", "\t.assume\tADL=0\n\t.text\nstart:\tnop\n\tld\ta,1\nloop:\tjr\tloop\n", "OrvoN");
    writeFile("n.lnk", "range ROM %0:%FFFFFF\nlocate .text %120100\n");
    Rig<nwb::NrNorvaneOrvoNDebugger> rig(9);
    ASSERT_TRUE(rig.target->Load(link({"prog.o", "n.lnk"})));
    nwb::NrNorvaneOrvoNDebugger& t = *rig.target;
    FakeComm& c = *rig.comm;
    uint32_t record = 0;
    ASSERT_TRUE(t.AddressFromLine(here("prog.s"), 4, record));
    ASSERT_EQ(record, 0x120101u);
    // A breakpoint goes both ways: the program may leave ADL mode after it is sent.
    EXPECT_EQ(t.RunAddressesOf(record), (std::vector<uint32_t>{0x120101, 0x0101}));
    const struct {
        bool adl;
        uint8_t mb;
        uint32_t pc, run, program;
        int line;
    } rows[] = {
        {false, 0x12, 0x0101, 0x0101, 0x120101, 4},
        {true, 0x12, 0x120101, 0x120101, 0x120101, 4},
        {false, 0x00, 0x0101, 0x0101, 0x000101, 0},  // another bank's 16 bits: no line of ours
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.pc);
        c.orvoN.regs[nwb::kOrvoNMode] = r.adl ? 1 : 0;
        c.orvoN.mb = r.mb;
        EXPECT_EQ(t.RunAddressOf(record), r.adl ? 0x120101u : 0x0101u);
        EXPECT_EQ(t.ProgramAddressAt(r.pc), r.program);
        std::string file;
        int line = 0;
        t.LineFromAddress(t.ProgramAddressAt(r.pc), file, line);
        EXPECT_EQ(line, r.line);
    }
    // A return on the stack outside ADL mode is found in MB's bank.
    c.orvoN.regs[nwb::kOrvoNMode] = 0;
    c.orvoN.mb = 0x12;
    EXPECT_EQ(t.ProgramAddressesAt({0x0100, 0x0102}), (std::vector<uint32_t>{0x120100, 0x120102}));
}

TEST_F(Targets, AHeldFrameIsReadOnceUntilSomethingCanMoveIt) {
    Rig<nwb::NrNorvaneOrvoNDebugger> rig(9);
    ASSERT_TRUE(rig.target->Load(cProgram("OrvoN")));
    rig.comm->pc = 2;
    rig.comm->orvoN.regs[nwb::kOrvoNIX] = 0x100;
    rig.host.put(65, 0x106, {7, 0, 0});
    rig.host.put(65, 0x206, {8, 0, 0});
    auto pcReads = [&] { return std::count(rig.comm->commands.begin(), rig.comm->commands.end(), targetconn::code::kReadPc); };
    auto value = [&] { return nwb::FormatValue(*rig.target->EvaluateExpression("i")); };
    // Not held: every evaluation reads the PC.
    value();
    value();
    EXPECT_EQ(pcReads(), 2);
    // Held (nested, as a refresh inside a refresh): one read for all of them.
    rig.target->HoldTargetFrame(true);
    rig.target->HoldTargetFrame(true);
    EXPECT_EQ(value(), "i = 7 ");
    rig.comm->orvoN.regs[nwb::kOrvoNIX] = 0x200;  // not seen while held
    EXPECT_EQ(value(), "i = 7 ");
    rig.target->HoldTargetFrame(false);
    EXPECT_EQ(value(), "i = 7 ");
    EXPECT_EQ(pcReads(), 3);
    // A write forgets it: the next evaluation reads the frame again.
    EXPECT_TRUE(rig.target->AssignExpression("i", "9", false).written);
    EXPECT_EQ(value(), "i = 8 ");
    rig.target->ForgetTargetFrame();
    rig.comm->orvoN.regs[nwb::kOrvoNIX] = 0x100;
    EXPECT_EQ(value(), "i = 7 ");
    // The last hold let go: each evaluation reads again.
    rig.target->HoldTargetFrame(false);
    const auto before = pcReads();
    value();
    value();
    EXPECT_EQ(pcReads(), before + 2);
}

TEST_F(Targets, PrimitivesPerProcessor) {
    // OrvoD: 32-bit frames, little-endian, registers by record.
    Rig<nwb::NrNorvaneOrvoDDebugger> d(8);
    d.comm->orvoD.fields[nwb::kOrvoDFramePointer] = 0x1000;
    d.comm->orvoD.fields[nwb::kOrvoDStackPointer] = 0x2000;
    d.comm->put(65, 0x1000, {0x00, 0x30, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11});
    EXPECT_EQ(d.target->GetFramePointer(), 0x1000);
    EXPECT_EQ(d.target->GetPreviousFrame(0x1000), 0x3000);
    EXPECT_EQ(d.target->GetSavedReturnAddress(0x1000), 0x11223344);
    EXPECT_EQ(d.target->GetReturnAddress(), 0x11223344);
    EXPECT_EQ(d.target->GetPrologueFrameBase(), 0x1FFC);
    EXPECT_EQ(d.target->GetPrologueReturnAddress(), 0x2000);
    nwb::tagOrvoDRegs regs;
    regs.fields[0] = 5;
    EXPECT_TRUE(d.target->WriteRegisterBank(3, &regs));
    EXPECT_EQ(d.comm->bank, 3);
    EXPECT_EQ(d.comm->commands.back(), targetconn::code::kWriteOrvoDBank);
    d.host.connected = false;
    EXPECT_FALSE(d.target->WriteRegisterBank(3, &regs));
    EXPECT_FALSE(d.target->ReadRegisters(nullptr));
    d.comm->failing = {targetconn::code::kReadOrvoDRegisters};
    EXPECT_EQ(d.target->GetPrologueFrameBase(), nwb::kUnknownFrameBase);
    EXPECT_EQ(d.target->GetFramePointer(), -1);

    // OrvoB: frames through the MMU.
    Rig<nwb::NrNorvaneOrvoBDebugger> b(6);
    b.comm->orvoBStructure.sp = 0x100;
    b.comm->orvoBStructure.ix = 0x8010;
    b.comm->mmu.bbr = 2;
    b.comm->orvoB.sp = 0x1234;
    b.comm->put(65, 0xA010, {0x20, 0x00, 0x08, 0x80});
    EXPECT_EQ(b.target->GetFramePointer(), 0x8010);
    EXPECT_EQ(b.target->GetPreviousFrame(0x8010), 0x20);
    // The frame is read where the MMU places it; the return stays the program's address.
    EXPECT_EQ(b.target->GetSavedReturnAddress(0x8010), 0x8008);
    EXPECT_EQ(b.target->GetPrologueFrameBase(), 0xFE);
    EXPECT_EQ(b.target->GetPrologueReturnAddress(), 0x1234);
    b.comm->failing = {targetconn::code::kReadOrvoBStructure};
    EXPECT_EQ(b.target->GetPrologueFrameBase(), nwb::kUnknownFrameBase);

    // DalenA: no frames at all, its own line list.
    Rig<nwb::NrNorvaneDalenADebugger> a(2);
    a.comm->dalenA.stack = 0x77;
    EXPECT_EQ(a.target->GetFramePointer(), -1);
    EXPECT_EQ(a.target->GetPrologueReturnAddress(), 0x77);
    EXPECT_TRUE(a.target->BuildStackFrames().empty());

    // Helper bytes from the database by family.
    Rig<nwb::NrNorvaneOrvoNDebugger> n(9);
    n.host.helpers["OrvoN/__lmul"] = 3;
    int bytes = 0;
    EXPECT_EQ(n.target->GetHelperImmediateBytes("__lmul", &bytes), 1);
    EXPECT_EQ(bytes, 3);
    EXPECT_EQ(n.target->GetHelperImmediateBytes("__none", &bytes), 0);
    EXPECT_EQ(a.target->GetHelperImmediateBytes("__lmul", &bytes), 0);

    // The factory by processor code.
    FakeHost host;
    EXPECT_NE(dynamic_cast<nwb::NrNorvaneVelkDebugger*>(nwb::CreateNorvaneDebugger(2, host, nullptr).get()), nullptr);
    EXPECT_NE(dynamic_cast<nwb::NrNorvaneOrvoBDebugger*>(nwb::CreateNorvaneDebugger(8, host, nullptr).get()), nullptr);
    EXPECT_EQ(nwb::CreateNorvaneDebugger(7, host, nullptr), nullptr);
}

// The stack face of the family rows, per family with frames (OrvoN in each of its modes): the
// frame base at entry, the saved return address and the previous frame of a frame at 1000h, and
// the same "unknown frame base" when the registers cannot be read.
TEST_F(Targets, StackLayoutPerFamily) {
    struct Case {
        const char* name;
        int emulatorType;
        bool longMode;
        nwb::StackLayout layout;
        int64_t frameBase, savedReturn, previousFrame;
    };
    // Frame at 1000h: the saved frame 7F2000h (its units as the family reads them), then the
    // return address 12345678h; the stack pointer 300h.
    const std::vector<uint8_t> frame = {0x00, 0x20, 0x7F, 0x00, 0x78, 0x56, 0x34, 0x12};
    const Case cases[] = {
        {"OrvoN ADL mode off", 9, false, {2, 2, 2, 0xFFFF}, 0x2FE, 0x7F, 0x2000},
        // A saved frame keeps all 24 bits: the stack lies anywhere in the 16 MB.
        {"OrvoN ADL mode", 9, true, {3, 3, 3, 0xFFFFFF}, 0x2FD, 0x567800, 0x7F2000},
        {"OrvoB", 6, false, {2, 2, 2, 0xFFFFFFFF}, 0x2FE, 0x7F, 0x2000},
        {"OrvoD", 8, false, {4, 4, 4, 0xFFFFFFFF}, 0x2FC, 0x12345678, 0x7F2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nwb::FamilyRow& family = nwb::FamilyRowOf(c.emulatorType);
        const nwb::StackLayout& row = c.longMode ? family.longStack : family.stack;
        EXPECT_EQ(row.valueUnits, c.layout.valueUnits);
        EXPECT_EQ(row.returnOffset, c.layout.returnOffset);
        EXPECT_EQ(row.prologueBias, c.layout.prologueBias);
        EXPECT_EQ(row.previousFrameMask, c.layout.previousFrameMask);
        std::unique_ptr<nwb::NrNorvaneDebugger> target;
        FakeHost host;
        host.emulatorType = c.emulatorType;
        auto owned = std::make_unique<FakeComm>();
        FakeComm* comm = owned.get();
        comm->orvoN.regs[nwb::kOrvoNSPS] = 0x300;
        comm->orvoN.regs[nwb::kOrvoNSPL] = 0x300;
        comm->orvoN.regs[nwb::kOrvoNMode] = c.longMode ? 1 : 0;
        comm->orvoBStructure.sp = 0x300;
        comm->orvoD.fields[nwb::kOrvoDStackPointer] = 0x300;
        comm->put(65, 0x1000, frame);
        const int processor = c.emulatorType == 9 ? nwb::kProcessorOrvoN
                              : c.emulatorType == 6 ? nwb::kProcessorOrvoB
                                                    : nwb::kProcessorOrvoD;
        target = nwb::CreateNorvaneDebugger(processor, host, std::move(owned));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetPrologueFrameBase(), c.frameBase);
        EXPECT_EQ(target->GetSavedReturnAddress(0x1000), c.savedReturn);
        EXPECT_EQ(target->GetPreviousFrame(0x1000), c.previousFrame);
        comm->failing = {targetconn::code::kReadRegisters, targetconn::code::kReadOrvoBStructure, targetconn::code::kReadOrvoDRegisters};
        EXPECT_EQ(target->GetPrologueFrameBase(), nwb::kUnknownFrameBase);
    }
}


TEST(OrvoB, CbarValues) {
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"0F0h", true, 240}, {"%F0", true, 240}, {"F0", false, 0}, {" 12 ", true, 12},
                 {"0F0H", true, 240}, {"", false, 0},      {"12x", false, 0}};
    for (const auto& c : cases) {
        int v = 0;
        EXPECT_EQ(nwb::NrNorvaneOrvoBDebugger::ParseCbar(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(Targets, OrvoBOverlayManagerAndItsStack) {
    assemble("ovl",
             "\t.sect \".ovlhf\"\n"
             "ovl:\tnop\n"
             "\tnop\n"
             "\t.data\n"
             "\t.global fcsp\n"
             "fcsp:\t.word 0\n",
             "OrvoB");
    writeFile("o.lnk", "ovl.o\nassign .ovlhf ROM\n");
    const std::string path = cProgram("OrvoB", {"o.lnk"});
    auto walk = [&](bool overlays, int& overlayReads) {
        Rig<nwb::NrNorvaneOrvoBDebugger> rig(6);
        rig.host.overlays = overlays;
        rig.host.definitions = {{"ORIGIN", "5"}, {"  .CBAR", "41h"}};
        EXPECT_TRUE(rig.target->Load(path));
        const int64_t ovl = rig.target->GetSectionStart(".ovlhf");
        const nwb::GlobalSymbol& fcsp = testreq::Required(rig.target->Globals()->FindByName("fcsp"), "fcsp");
        EXPECT_EQ(rig.target->HasOverlayManager(), overlays);
        if (overlays) {
            EXPECT_EQ(rig.target->Cbar(), 0x41);
            EXPECT_EQ(rig.target->OverlayStart(), ovl);
            EXPECT_EQ(rig.target->FcspAddress(), fcsp.sym.value);
            EXPECT_TRUE(rig.target->GetOverlayInfo(static_cast<uint32_t>(ovl)));
        }
        FakeComm& c = *rig.comm;
        c.pc = 2;
        c.orvoBStructure.ix = 0x100;
        c.put(65, 0x100, {0x00, 0x02, static_cast<uint8_t>(ovl), 0x00});  // returns into the overlay manager
        c.put(65, 0x200, {0x00, 0x03, 0x30, 0x00});
        c.put(65, static_cast<uint32_t>(fcsp.sym.value), {0x83, 0x01});  // overlay stack pointer 183h
        c.put(65, 0x180, {0x05, 0x00, 0x02});                          // logical 5 in bank 2
        const nwb::StackFrames frames = rig.target->BuildStackFrames();
        overlayReads = 0;
        for (const auto& [space, address] : c.memoryReads)
            if (address == 0x180 || address == static_cast<uint32_t>(fcsp.sym.value)) ++overlayReads;
        return frames;
    };
    int reads = 0;
    const nwb::StackFrames with = walk(true, reads);
    ASSERT_EQ(with.size(), 2u);
    EXPECT_EQ(with[1].pc, 5u);  // the caller, from the overlay stack
    EXPECT_EQ(reads, 2);
    const nwb::StackFrames without = walk(false, reads);
    EXPECT_EQ(without.size(), 1u);  // the overlay manager is asm: the walk ends
    EXPECT_EQ(reads, 0);
}

TEST_F(Targets, CurrentFunctionName) {
    // OrvoB: the call's operand, translated, names a helper of ".lhf".
    assemble("lhf", "\t.sect \".lhf\"\n\t.global helper\nhelper:\tnop\n\tret\n", "OrvoB");
    writeFile("l.lnk", "lhf.o\nassign .lhf ROM\n");
    const std::string path = cProgram("OrvoB", {"l.lnk"});
    Rig<nwb::NrNorvaneOrvoBDebugger> b(6);
    ASSERT_TRUE(b.target->Load(path));
    const int32_t helper = b.target->Globals()->FindByName("helper")->sym.value;
    const uint16_t call[] = {0xCD, static_cast<uint16_t>(helper & 0xFF), static_cast<uint16_t>(helper >> 8)};
    std::string name;
    ASSERT_TRUE(b.target->GetCurrentFunctionName(call, name));
    EXPECT_EQ(name, "helper");
    const uint16_t elsewhere[] = {0xCD, 0x00, 0x00};  // _main: not in ".lhf"
    EXPECT_FALSE(b.target->GetCurrentFunctionName(elsewhere, name));
    EXPECT_TRUE(b.comm->commands.size() == 1);  // the download only: no step

    // The others step one instruction and name the global at the new PC.
    Rig<nwb::NrNorvaneOrvoNDebugger> n(9);
    EXPECT_FALSE(n.target->GetCurrentFunctionName(call, name));  // nothing loaded yet
    ASSERT_TRUE(n.target->Load(cProgram("OrvoN")));
    n.comm->pc = 6;
    ASSERT_TRUE(n.target->GetCurrentFunctionName(nullptr, name));
    EXPECT_EQ(name, "_g");
    // The step, then the registers that place the PC it reached.
    EXPECT_NE(std::find(n.comm->commands.begin(), n.comm->commands.end(), targetconn::code::kStepInto),
              n.comm->commands.end());
    n.comm->pc = 3;
    EXPECT_FALSE(n.target->GetCurrentFunctionName(nullptr, name));
}

TEST_F(Targets, VelkFramesAndStaticFrames) {
    assemble("w",
             "\t.sect \".worksec\"\n"
             "\t.byte 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
             "\t.global .P_main, .L_main\n"
             ".P_main\t.equ 300h\n"
             ".L_main\t.equ 320h\n",
             "Velk");
    writeFile("v.lnk", "w.o\nassign .worksec RFILE\n");
    const std::string path = cProgram("Velk", {"v.lnk"});
    Rig<nwb::NrNorvaneVelkDebugger> rig(1);
    ASSERT_TRUE(rig.target->Load(path));
    FakeComm& c = *rig.comm;
    const int64_t work = rig.target->GetSectionStart(".worksec");
    ASSERT_NE(work, -1);
    c.put(80, static_cast<uint32_t>(work + 14), {0x01, 0x40});  // frame pointer 140h
    c.put(84, 0x140, {0x02, 0x00, 0x12, 0x34});
    c.put(80, 0x40, {0x07, 0x12, 0x35});
    c.put(80, 254, {0x00, 0x05});  // the stack pointer, the return address the call pushed there
    c.put(80, 0x05, {0x12, 0x77});
    rig.host.switches = {"-Ml"};
    EXPECT_EQ(rig.target->GetFramePointer(), 0x140);
    // At a function's entry its frame is not made yet: it will lie below the return address, where
    // the prologue saves the caller's frame pointer (both bytes in data memory).
    EXPECT_EQ(rig.target->GetPrologueFrameBase(), 0x05 - 2);
    EXPECT_EQ(rig.target->GetPreviousFrame(0x140), 0x200);
    EXPECT_EQ(rig.target->GetSavedReturnAddress(0x140), 0x1234);
    EXPECT_EQ(rig.target->GetReturnAddress(), 0x1234);
    EXPECT_EQ(rig.target->GetPrologueReturnAddress(), 0x1277);
    // Both small models of the settings page keep the frames in the register file, whichever
    // case the model's letter has, and so does a list without a model; the large ones in data memory.
    for (const std::set<std::string>& model :
         std::vector<std::set<std::string>>{{"-Ms"}, {"-MS"}, {}, {"-static"}, {"-Ml", "-Ms"}, {"-ML", "-MS"}}) {
        SCOPED_TRACE(testing::PrintToString(model));
        rig.host.switches = model;
        EXPECT_EQ(rig.target->GetPreviousFrame(0x140), 0x07);
        EXPECT_EQ(rig.target->GetSavedReturnAddress(0x140), 0x1235);
        EXPECT_EQ(rig.target->GetReturnAddress(), 0x1235);
        EXPECT_EQ(rig.target->GetPrologueFrameBase(), 0x05 - 1);  // one byte of the caller's pointer
    }
    for (const char* model : {"-Ml", "-ML"}) {
        SCOPED_TRACE(model);
        rig.host.switches = {model};
        EXPECT_EQ(rig.target->GetPreviousFrame(0x140), 0x200);
        EXPECT_EQ(rig.target->GetPrologueFrameBase(), 0x05 - 2);
    }

    // Static frames: locals and parameters at the function's frame symbols.
    const struct {
        const char* name;
        std::set<std::string> switches;
        bool found;
        int32_t value;
        uint16_t space;  // the space class the watch reads it in: 3 data memory, 0 the register file
    } cases[] = {
        {"_n", {"-Ms", "-static"}, true, 0x300 + 4, 0},
        {"_p", {"-Ms", "-static"}, true, 0x320, 0},
        {"_n", {"-MS", "-static"}, true, 0x300 + 4, 0},
        {"_p", {"-MS", "-static"}, true, 0x320, 0},
        {"_n", {"-static"}, true, 0x300 + 4, 0},  // no model named: the small one
        {"_n", {"-ML", "-static"}, true, 0x140 + 4, 3},  // frames in data memory
        {"_n", {"-Ml"}, true, 0x140 + 4, 3},
        {"_n", {"-Ms"}, true, 0x140 + 4, 0},
        {"_n", {"-MS"}, true, 0x140 + 4, 0},
        {"_n", {}, true, 0x140 + 4, 0},
        // A list holding both models is the small one.
        {"_n", {"-Ml", "-Ms"}, true, 0x140 + 4, 0},
        {"_n", {"-ML", "-MS", "-static"}, true, 0x300 + 4, 0},
        {"_g", {"-Ms", "-static"}, true, 0x8000, 0},  // a global keeps its address
        {"_g", {}, true, 0x8000, 0},                  // and its space
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.switches.size()));
        rig.host.switches = k.switches;
        const nwb::SymbolLookup r = rig.target->FindLocalSymbol(k.name, 1, 0x140);
        EXPECT_EQ(r.found, k.found);
        EXPECT_EQ(r.symbol.value, k.value);
        EXPECT_EQ(r.symbol.spaceWord, k.space);
    }
    // The static function has no frame symbol: the lookup fails.
    rig.host.switches = {"-Ms", "-static"};
    EXPECT_FALSE(rig.target->FindLocalSymbol("_n", 5, 0x140).found);

    // The VelkPlus has small models only: a large model switch reads as the small one.
    nwb::NrNorvaneVelkDebugger plus(rig.host, std::make_unique<FakeComm>(), nwb::kProcessorVelkPlus);
    ASSERT_TRUE(plus.Load(path));
    const std::pair<std::set<std::string>, int32_t> plusCases[] = {
        {{"-Ml"}, 0x140 + 4}, {{"-ML", "-static"}, 0x300 + 4}, {{}, 0x140 + 4}, {{"-static"}, 0x300 + 4}};
    for (const auto& [switches, value] : plusCases) {
        SCOPED_TRACE(testing::PrintToString(switches));
        rig.host.switches = switches;
        const nwb::SymbolLookup r = plus.FindLocalSymbol("_n", 1, 0x140);
        EXPECT_TRUE(r.found);
        EXPECT_EQ(r.symbol.value, value);
        EXPECT_EQ(r.symbol.spaceWord, 0);
    }
}

// Step Out's look at the stack reads it where the chip keeps it: the Velk's register file below
// the external memory's start (up to F0h), its data memory from there; the VelkPlus's register
// file below 7Fh in bank 0, to the bank's end in another.
TEST(VelkStack, ReturnCandidatesComeFromWhereTheStackLies) {
    constexpr int kRegisters = 80, kData = 84, kCode = 65;
    const struct {
        const char* name;
        int processor;
        uint8_t rp, sph, spl;
        std::size_t count;  // candidates: one per byte offset with two bytes above it
        uint32_t first;
    } cases[] = {
        {"Velk register stack", nwb::kProcessorVelk, 0x10, 0x00, 0xEE, 2, 0x0123},
        {"Velk register stack, empty", nwb::kProcessorVelk, 0x10, 0x00, 0xF0, 0, 0},
        {"Velk memory stack", nwb::kProcessorVelk, 0x10, 0xF0, 0x00, 63, 0x0345},
        {"VelkPlus bank 0", nwb::kProcessorVelkPlus, 0x10, 0x00, 0x70, 14, 0x0234},
        {"VelkPlus bank 0, empty", nwb::kProcessorVelkPlus, 0x10, 0x00, 0x7F, 0, 0},
        {"VelkPlus bank 2", nwb::kProcessorVelkPlus, 0x12, 0x00, 0xF0, 15, 0x0456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        auto owned = std::make_unique<FakeComm>();
        FakeComm& comm = *owned;
        nwb::NrNorvaneVelkDebugger target(host, std::move(owned), c.processor);
        comm.put(kRegisters, 0xFD, {c.rp, c.sph, c.spl});
        comm.put(kRegisters, 0x70, {0x02, 0x34});
        comm.put(kRegisters, 0x7F, {0x0A, 0x0B});
        comm.put(kRegisters, 0xEE, {0x01, 0x23, 0x45});
        // The same addresses in the other spaces hold what a wrong read would take.
        comm.put(kData, 0xEE, {0x77, 0x88});
        comm.put(kCode, 0xEE, {0x77, 0x88});
        comm.put(kData, 0xF000, {0x03, 0x45});
        comm.put(kCode, 0xF000, {0x99, 0x99});
        if (c.rp & 0x0F) comm.put(kRegisters, 0xF0, {0x04, 0x56});
        std::vector<uint32_t> returns{0xDEAD};
        ASSERT_TRUE(target.ReturnCandidates(returns));
        ASSERT_EQ(returns.size(), c.count);
        if (c.count != 0) {
            EXPECT_EQ(returns.front(), c.first);
        }
        if (c.sph == 0 && c.spl == 0xEE) {
            EXPECT_EQ(returns[1], 0x2345u);
        }
    }
}

class ScriptedBridge : public testing_support::IdleSimApp {
public:
    std::vector<std::string> stack;
    std::vector<nwb::XT_DISASM> disassembly;
    uint16_t answeredCount = 0;
    bool LineNoFromAddress(uint32_t address, std::string& file, int& line) override {
        file = "x.c";
        line = static_cast<int>(address);
        return address < 100;
    }
    bool AddressFromLineNo(const std::string&, int line, uint32_t& address) override {
        address = static_cast<uint32_t>(line) * 2;
        return line != 7;
    }
    bool IsThereLineDebugInfo() override { return false; }
    bool GetStackInfo(std::vector<std::string>& lines) override {
        lines = stack;
        return !stack.empty();
    }
    bool GetDisAssembleInstructions(nwb::XT_DISASM* out, uint32_t, uint16_t& count) override {
        for (std::size_t i = 0; i < disassembly.size() && i < count; ++i) out[i] = disassembly[i];
        count = answeredCount;
        return answeredCount != 0;
    }
};

class XtComm : public nwb::NrXtensaComm {
public:
    ScriptedBridge bridge;
    std::vector<int> commands;
    std::string application;
    nwb::CSimApp* GetSim() override { return &bridge; }
    int SendCommand(int code, int) override {
        commands.push_back(code);
        return 1;
    }
    int SendCommand(int code) override {
        commands.push_back(code);
        return 1;
    }
    void SetTaskStatus(int) override {}
    void SetProgressStatus(int) override {}
    void SetProgressSize(int) override {}
    uint32_t GetPCAddress() override { return 0x40; }
    void SetPCAddress(uint32_t) override {}
    uint32_t GetStatusRegister() override { return 0; }
    void SetStatusRegister(uint32_t) override {}
    void SetMemoryParams(const nwb::MEMSTR&) override {}
    void GetMemory(nwb::MEMSTR&) override {}
    void SetMemory(const nwb::MEMSTR&) override {}
    void SetApplicationName(const std::string& path) override { application = path; }
};

TEST(Xtensa, TheBridgeAnswers) {
    FakeHost host;
    auto comm = std::make_unique<XtComm>();
    XtComm& c = *comm;
    nwb::NrXtensaDebugger target(host, std::move(comm));

    EXPECT_TRUE(target.Load("/p/app.elf"));
    EXPECT_EQ(c.application, "/p/app.elf");
    EXPECT_EQ(c.commands, (std::vector<int>{targetconn::code::kDownloadHex}));
    EXPECT_EQ(target.ReadPC(), 0x40u);  // through the Xtensa connection
    std::string file;
    int line = 0;
    EXPECT_TRUE(target.LineFromAddress(12, file, line));
    EXPECT_EQ(line, 12);
    EXPECT_FALSE(target.HasLineInfo());
    EXPECT_EQ(target.NextValidLine("x.c", 9), 9);
    EXPECT_TRUE(target.AssignExpression("a", "1", false).written);
    EXPECT_EQ(target.EvaluateExpression("a"), nullptr);
    EXPECT_EQ(target.GetSectionStart(".text"), -1);

    // Breakpoints get the bridge's addresses, only outside mode 0; none moves to another line, so
    // none is reported moved.
    nwb::BREAKPOINTFILE entry;
    entry.file = "x.c";
    entry.breakpoints = {{5, 1, 1, 0}, {7, 1, 0, 0}, {9, 0, 0, 44}};
    nwb::BREAKPOINTFILE* p = &entry;
    int changed = 0;
    target.ResolveBreakpoints(0, &p, &changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(entry.breakpoints[0].address, 0u);
    target.ResolveBreakpoints(1, &p, &changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(entry.breakpoints[0].address, 10u);
    EXPECT_EQ(entry.breakpoints[0].line, 5);
    EXPECT_EQ(entry.breakpoints[0].setInTarget, 1);
    EXPECT_EQ(entry.breakpoints[1].address, 0u);   // the bridge knows no address
    EXPECT_EQ(entry.breakpoints[2].address, 44u);  // had one

    // The call stack is kept for FindSourceLine, which takes an index.
    c.bridge.stack = {"#0  0x40 in main () at /src/main.c:12", "#1  0x80 in start () at crt.S:3", "#2 end"};
    std::vector<std::string> lines;
    EXPECT_TRUE(target.GetCallStack(lines, {}));
    EXPECT_EQ(lines, c.bridge.stack);
    const struct {
        int index;
        bool ok;
        const char* file;
        int line;
    } cases[] = {{0, true, "/src/main.c", 12}, {1, true, "crt.S", 3}, {2, false, "", 0}, {-1, false, "", 0}};
    for (const auto& k : cases) {
        std::string f;
        int l = k.index;
        EXPECT_EQ(target.FindSourceLine(0, f, l), k.ok) << k.index;
        if (k.ok) {
            EXPECT_EQ(f, k.file);
            EXPECT_EQ(l, k.line);
        }
    }

    // Disassembly: lengths from the next address, code from the caller's buffer.
    c.bridge.disassembly = {{.address = 0x100, .text = "nop"}, {.address = 0x101, .text = "add a2, a3"},
                            {.address = 0x104, .text = "ret"}, {.address = 0x106, .text = "x"}, {.address = 0x108, .text = ""}};
    c.bridge.answeredCount = 5;
    const uint16_t code[] = {1, 2, 3, 4};
    std::vector<nwb::XT_DISASM> out(nwb::NrXtensaDebugger::kMaxDisassemblyLines);
    EXPECT_EQ(target.GetDisassembly(out.data(), 0x100, code, 4), 3);
    EXPECT_EQ(out[0].address, 0x100u);
    EXPECT_EQ(out[0].length, 1u);
    EXPECT_EQ(out[0].code[0], 1u);
    EXPECT_EQ(out[0].code[1], 0u);
    EXPECT_EQ(out[1].length, 3u);
    EXPECT_EQ((std::vector<uint16_t>(out[1].code, out[1].code + 4)), (std::vector<uint16_t>{2, 3, 4, 0}));
    EXPECT_EQ(out[1].text, "add a2, a3");
    EXPECT_EQ(out[2].text, "ret");
    EXPECT_EQ(out[2].code[0], 0u);  // the buffer is used up
    // An instruction longer than a row holds keeps the row's units; the next starts after it all.
    c.bridge.disassembly = {{.address = 0, .text = "long"}, {.address = 13, .text = "b"}, {.address = 14, .text = "c"},
                            {.address = 15, .text = "d"}};
    c.bridge.answeredCount = 4;
    uint16_t many[16];
    for (uint16_t i = 0; i < 16; ++i) many[i] = static_cast<uint16_t>(100 + i);
    EXPECT_EQ(target.GetDisassembly(out.data(), 0, many, 16), 2);
    EXPECT_EQ(out[0].length, 13u);
    EXPECT_EQ(out[0].code[nwb::kDisasmMaxUnits - 1], 100u + nwb::kDisasmMaxUnits - 1);
    EXPECT_EQ(out[1].code[0], 113u);
    // The bridge's count is kept to what it filled: an empty text ends the lines.
    c.bridge.disassembly = {{.address = 0x100, .text = "nop"}, {.address = 0x101, .text = ""}};
    c.bridge.answeredCount = 40;
    EXPECT_EQ(target.GetDisassembly(out.data(), 0x100, code, 4), 1);
    c.bridge.answeredCount = 0;
    EXPECT_EQ(target.GetDisassembly(out.data(), 0x100, code, 4), 0);
}

// The register sets a target moves whole, per processor: only the OrvoD target has them, and
// they reach its own commands (the set in use and a banked set); every other target answers
// none. Asking sends nothing.
TEST(TargetFaces, BankedRegisterSetsPerProcessor) {
    struct Case {
        const char* name;
        int processor;
        bool banked;
    };
    const Case cases[] = {
        {"Velk", nwb::kProcessorVelk, false},       {"VelkPlus", nwb::kProcessorVelkPlus, false},
        {"DalenA", nwb::kProcessorDalenA, false},   {"OrvoB", nwb::kProcessorOrvoB, false},
        {"OrvoD", nwb::kProcessorOrvoD, true},      {"OrvoN", nwb::kProcessorOrvoN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        auto owned = std::make_unique<FakeComm>();
        FakeComm* comm = owned.get();
        comm->orvoD.fields[nwb::kOrvoDStackPointer] = 0x2468;
        const auto target = nwb::CreateNorvaneDebugger(c.processor, host, std::move(owned));
        ASSERT_NE(target, nullptr);
        nwb::BankedRegisterSets* sets = target->BankedRegisters();
        EXPECT_EQ(sets != nullptr, c.banked);
        EXPECT_TRUE(comm->commands.empty());
        if (!sets) continue;
        nwb::tagOrvoDRegs regs;
        ASSERT_TRUE(sets->ReadRegisters(&regs));
        EXPECT_EQ(regs.fields[nwb::kOrvoDStackPointer], 0x2468u);
        EXPECT_TRUE(sets->WriteRegisterBank(2, &regs));
        EXPECT_EQ(comm->bank, 2);
        EXPECT_EQ(comm->commands,
                  (std::vector<int>{targetconn::code::kReadOrvoDRegisters, targetconn::code::kWriteOrvoDBank}));
    }
    // The Xtensa target's registers travel by group through its connection: no sets of its own.
    FakeHost host;
    nwb::NrXtensaDebugger xtensa(host, std::make_unique<XtComm>());
    EXPECT_EQ(xtensa.BankedRegisters(), nullptr);
}

}  // namespace
