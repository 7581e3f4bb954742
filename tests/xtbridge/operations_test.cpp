// Each debugging operation's command text as the stand-in debugger received it, its
// preconditions, and its answer through the session object.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "standin_fixture.h"
#include "xtbridge/sim_app.h"

namespace {

using toolhost::XT_BYTE_MEMORY;
using toolhost::XT_DISASM;
using toolhost::XT_MEMORY;
using toolhost::XT_REGISTERS;
using toolhost::XT_SINGLE_REGISTER;
using xtbridge::XtensaSimApp;

const char* const kScenario =
    "> file C:/work/app.out\n"
    "Reading symbols from C:/work/app.out...\n"
    "> file /bad/app.out\n"
    "!err /bad/app.out: No such file or directory.\n"
    "> info line main.c:12\n"
    "Line 12 of \"main.c\" starts at address 0x40001000 <main+4> and ends at 0x40001008 <main+12>.\n"
    "> info line *1073745920\n"
    "Line 12 of \"main.c\" starts at address 0x40001000 <main+4> and ends at 0x40001008 <main+12>.\n"
    "> output $pc\n"
    "!noline 1073745920\n"
    "> x/3xw 4096\n"
    "1000 <main>: 1 2 3\n"
    "> info breakpoints\n"
    "Num Type Disp Enb Address What\n"
    "1 breakpoint keep y 0x40001000 in main at main.c:12\n"
    ">* print \n"
    "$1 = 42\n"
    "> info all-registers\n"
    "pc 40001000\n"
    "a0 12\n"
    "> info stack\n"
    "#0  main () at main.c:12\n";

class OperationsTest : public xttest::StandinTest {
protected:
    void SetUp() override {
        Scenario(kScenario);
        ASSERT_TRUE(sim.StartGDB(nullptr));
    }
    // The last command text the debugger got.
    std::string Last() const {
        const std::vector<std::string> c = Commands();
        return c.empty() ? "" : c.back();
    }
    size_t Sent() const { return Commands().size(); }
    XtensaSimApp sim;
};

// Runs each operation in one shared session and compares the whole text, including whether it
// closes with a line end: `next` is sent with one, `info stack` without.
TEST_F(OperationsTest, CommandTextsAsReceived) {
    uint32_t words[3] = {1, 2, 3};
    uint8_t bytes[2] = {0xFF, 7};
    // The value is sent as a signed decimal, so 0xFFFFFFFF goes out as -1, just as the break
    // address 0xFFFFFFFC goes out as -4.
    XT_SINGLE_REGISTER reg{0xFFFFFFFF, "a0"};
    std::vector<XT_DISASM> rows(145);
    // Both the byte length and the number of rows offered: 145 is 0x91, so the range ends at
    // 0x1000 + 0x91 = 0x1091. The call writes its result back here.
    uint16_t count = 145;
    const struct {
        const char* text;
        std::function<bool()> run;
    } cases[] = {
        {"next\n", [&] { return sim.SingleStep(); }},
        {"step\n", [&] { return sim.StepInto(); }},
        {"finish\n", [&] { return sim.StepOut(); }},
        {"break main\nrun\n", [&] { return sim.Reset(); }},
        {"jump main.c:5\n", [&] { return sim.Jump("main.c", 5); }},
        {"break main.c\n", [&] { return sim.SetBreak("main.c", 0); }},
        {"break main.c:12\n", [&] { return sim.SetBreak("main.c", 12); }},
        {"clear main.c\n", [&] { return sim.ClearBreak("main.c", -3); }},
        {"clear main.c:12\n", [&] { return sim.ClearBreak("main.c", 12); }},
        {"break *-4\n", [&] { return sim.SetBreak(0xFFFFFFFCu); }},
        {"clear *4096\n", [&] { return sim.ClearBreak(0x1000u); }},
        {"delet\n", [&] { return sim.ClearAllBreaks(); }},
        {"set $a0 = -1\n", [&] { return sim.SetRegister(reg); }},
        {"set *4096 = 1\nset *4100 = 2\nset *4104 = 3\n", [&] { return sim.UpdateMemory(XT_MEMORY{0x1000, 3, words}); }},
        {"set {char}4096 = 255\nset {char}4097 = 7\n", [&] { return sim.UpdateMemory(XT_BYTE_MEMORY{0x1000, 2, bytes}); }},
        {"disassemble 0x1000 0x1091", [&] { return sim.GetDisAssembleInstructions(rows.data(), 0x1000, count); }},
        {"info stack", [&] {
             std::vector<std::string> lines;
             return sim.GetStackInfo(lines) && lines.size() == 1;
         }},
        {"print x + 1", [&] {
             std::string value;
             // The answer keeps the debugger's `$1 = ` in front of the value.
             return sim.GetVariableValue("x + 1", value) && value == "$1 = 42";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(c.run());
        EXPECT_EQ(Last(), c.text);
    }
    // The table above relied on source-level stepping, the default; with it off, the same two
    // calls send the instruction forms.
    sim.SetSourceLevelStepping(false);
    EXPECT_TRUE(sim.SingleStep());
    EXPECT_EQ(Last(), "nexti\n");
    EXPECT_TRUE(sim.StepInto());
    EXPECT_EQ(Last(), "stepi\n");
}

TEST_F(OperationsTest, LoadAndTheQueriesThatNeedALoadedProgram) {
    XT_REGISTERS regs;
    std::string file;
    int line = 0;
    uint32_t address = 0;
    const size_t before = Sent();
    // Before a load: false, nothing sent.
    EXPECT_FALSE(sim.GetAllRegisters(regs));
    EXPECT_FALSE(sim.AddressFromLineNo("main.c", 12, address));
    EXPECT_FALSE(sim.LineNoFromAddress(0x40001000, file, line));
    EXPECT_EQ(Sent(), before);
    // A failed load leaves the flag as it was.
    EXPECT_FALSE(sim.LoadApp("/bad/app.out"));
    EXPECT_FALSE(sim.IsProgramLoaded());
    EXPECT_TRUE(sim.LoadApp("C:\\work\\app.out"));
    EXPECT_EQ(Last(), "file C:/work/app.out\n");
    EXPECT_TRUE(sim.IsProgramLoaded());

    EXPECT_TRUE(sim.GetAllRegisters(regs));
    EXPECT_EQ(regs.count, 2);
    EXPECT_STREQ(regs.entries[0].name, "pc");
    // The register dump's `40001000` carries no 0x and is still read as hexadecimal.
    EXPECT_EQ(regs.entries[0].value, 0x40001000u);
    // The name part only, whatever the folder separators.
    for (const char* name : {"C:\\src\\main.c", "/home/u/src/main.c", "main.c"}) {
        // Cleared on each pass so that the previous name's result can't satisfy the check.
        address = 0;
        EXPECT_TRUE(sim.AddressFromLineNo(name, 12, address)) << name;
        EXPECT_EQ(Last(), "info line main.c:12");
        EXPECT_EQ(address, 0x40001000u);
    }
    EXPECT_TRUE(sim.LineNoFromAddress(0x40001000, file, line));
    EXPECT_EQ(Last(), "info line *1073745920");
    EXPECT_EQ(file, "main.c");
    EXPECT_EQ(line, 12);
    XT_SINGLE_REGISTER pc{0, "pc"};
    EXPECT_TRUE(sim.GetRegister(pc));
    EXPECT_EQ(Last(), "output $pc\n");
    // This answer has no line end, so the prompt follows the number directly and must not spoil
    // it.
    EXPECT_EQ(pc.value, 0x40001000u);
    uint32_t words[3] = {};
    XT_MEMORY mem{0x1000, 3, words};
    EXPECT_TRUE(sim.GetMemory(mem));
    EXPECT_EQ(Last(), "x/3xw 4096\n");
    EXPECT_EQ(words[2], 3u);
    uint32_t breaks[4] = {};
    int count = 0;
    EXPECT_TRUE(sim.GetBreakList(breaks, 4, count));
    EXPECT_EQ(Last(), "info breakpoints\n");
    // The heading line of the answer isn't counted as a breakpoint.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(breaks[0], 0x40001000u);
    EXPECT_FALSE(sim.IsThereLineDebugInfo());
    sim.StopGDB();
    EXPECT_FALSE(sim.IsProgramLoaded());
}

// The debugger reads a sourced text line by line, so the name `a0\nshell` would turn into a second
// command. A carriage return is refused as well, and so is a line end with nothing after it.
TEST_F(OperationsTest, ALineEndInAnyNameFailsUnsent) {
    // The load comes first because AddressFromLineNo already fails without a program, which would
    // hide whether the name was refused.
    ASSERT_TRUE(sim.LoadApp("C:/work/app.out"));
    const size_t before = Sent();
    XT_SINGLE_REGISTER reg{1, "a0\nshell"};
    uint32_t address = 0;
    std::string value;
    EXPECT_FALSE(sim.LoadApp("x.out\nshell touch /tmp/owned"));
    EXPECT_FALSE(sim.SetBreak("main.c\rshell id", 3));
    EXPECT_FALSE(sim.ClearBreak("main.c\n", 0));
    EXPECT_FALSE(sim.Jump("a\nb", 1));
    EXPECT_FALSE(sim.SetRegister(reg));
    EXPECT_FALSE(sim.GetRegister(reg));
    EXPECT_FALSE(sim.AddressFromLineNo("main.c\nshell id", 1, address));
    EXPECT_FALSE(sim.GetVariableValue("x\nshell id", value));
    EXPECT_EQ(Sent(), before);
    // A refused load leaves the earlier program loaded.
    EXPECT_TRUE(sim.IsProgramLoaded());
}

TEST_F(OperationsTest, LineQueriesWaitWhileTheTargetRuns) {
    Scenario(std::string(kScenario) + "> continue\n!hang\n");
    sim.StopGDB();
    ASSERT_TRUE(sim.StartGDB(nullptr));
    ASSERT_TRUE(sim.LoadApp("C:/work/app.out"));
    ASSERT_TRUE(sim.Continue());
    // The stand-in logs the continue when it reads it; count from there.
    for (int i = 0; i < 500 && GdbLog().find("command: continue") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const size_t before = Sent();
    std::string file;
    int line = 0;
    uint32_t address = 0;
    // A program is loaded here, so the refusal comes from the running target alone.
    EXPECT_FALSE(sim.LineNoFromAddress(0x40001000, file, line));
    EXPECT_FALSE(sim.AddressFromLineNo("main.c", 12, address));
    EXPECT_EQ(Sent(), before);
    // The interrupt once the debugger runs the target.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(sim.Stop());
    EXPECT_TRUE(sim.AddressFromLineNo("main.c", 12, address));
}

}  // namespace
