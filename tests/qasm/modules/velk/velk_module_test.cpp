// The module around the instructions: register sets by target and .mmregs,
// the VelkDSP set under .target, the IRET warnings after LDX, and the module
// as the plug-in that the tool library loads from its own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/tool_run.h"
#include "platform/dynlib.h"
#include "qasm/consolerun.h"
#include "qasm/modules/velk/modulerun.h"

namespace velktest {
namespace {

struct SourceCase {
    const char* target;
    const char* source;
    const char* bytes;  // of "code"
    const char* messages;
};

class VelkModule : public ModuleRun {
protected:
    template <std::size_t N>
    void runCases(const SourceCase (&cases)[N]) {
        for (const SourceCase& c : cases) {
            SCOPED_TRACE(std::string(c.target) + ": " + c.source);
            const RunResult r = assemble(c.source, {std::string("-p") + c.target});
            EXPECT_EQ(r.codes(), c.messages) << output();
            EXPECT_EQ(hex(r.image("code")), c.bytes);
        }
    }
};

TEST_F(VelkModule, RegisterSetsFollowTheTarget) {
    const SourceCase cases[] = {
        {"Velk", "\tld r1,flags\n\tld r1,t1\n\tld r1,sph\n\tld r1,p01m\n\tld r1,tmr\n\tld r1,pre1\n",
         "18 FC 18 F2 18 FE 18 F8 18 F1 18 F3", ""},
        {"Velk", "\tld r1,sp\n", "18 00", "E12"},
        {"VelkRa", "\tld r1,ipr\n", "18 F9", ""},
        {"Velk+", "\tld r1,sp\n\tld r1,rp\n\tld r1,spl\n", "18 FF 18 FD 18 FF", ""},
        {"Velk+", "\tld r1,ptain\n", "18 00", "E12"},
        {"Velk+", "\tld r1,flags\n", "18 00", "E12"},
        // The memory-mapped names once .mmregs has refilled the tables.
        {"Velk+", "\t.mmregs\n\tld r1,ptain\n\tld r1,stkptr\n\tld r1,t0val\n\tld r1,flag\n\tld r1,wdtlo\n",
         "18 D0 18 FF 18 CC 18 FC 18 C2", ""},
        {"VelkMini", "\t.mmregs\n\tld r1,ptbsfr\n", "18 D7", ""},
        // Each pass starts with the short set again.
        {"Velk+", "\tld r1,ptain\n\t.mmregs\n\tld r1,ptain\n", "18 00 18 D0", "E12"},
        {"Velk", "\t.mmregs\n", "", "E7"},
    };
    runCases(cases);
}

TEST_F(VelkModule, TargetSwitchesToTheDspSetAndBack) {
    const SourceCase cases[] = {
        {"VelkRe", "\t.target DSP\n\tst dac\n\t.target Velk\n\tld r3,r5\n", "83 38 E5", ""},
        {"VelkRe", "\t.target dsp\n\tld r3,r5\n", "80", "E87"},
        {"VelkRe", "\tld r1,dac\n", "18 00", "E12"},
        {"VelkRe", "\t.target Orvo\n", "", "E65"},
        {"Velk", "\t.target DSP\n\tst dac\n", "", "E7 E57 E86"},
        {"Velk+", "\t.target DSP\n", "", "E7"},
    };
    runCases(cases);
}

TEST_F(VelkModule, IretRightAfterIndirectLdxWarns) {
    const SourceCase cases[] = {
        {"Velk+", "\tldx @20h,@rr6\n\tiret\n", "87 E6 20 BF", "W17"},
        {"Velk+", "\tldx @rr6,@20h\n\tiret\n", "97 E6 20 BF", "W18"},
        {"Velk+", "\tldx @r1,@rr6\n\tiret\n", "87 E6 E1 BF", "W17"},
        {"Velk+", "\tldx r1,123h\n\tiret\n", "84 11 23 BF", ""},
        {"Velk+", "\tldx 123h,r2\n\tiret\n", "94 21 23 BF", ""},
        {"Velk+", "\tldx 123h,@r2\n\tiret\n", "95 21 23 BF", ""},
        {"Velk+", "\tldx r1,@rr4\n\tiret\n", "86 E4 E1 BF", ""},
        {"Velk+", "\tldx @r3,456h\n\tiret\n", "85 34 56 BF", ""},
        {"Velk+", "\tldx @rr4,20h\n\tiret\n", "96 E4 20 BF", ""},
        // Only right after: another instruction in between, or another
        // statement before the LDX.
        {"Velk+", "\tldx @20h,@rr6\n\tnop\n\tiret\n", "87 E6 20 FF BF", ""},
        {"Velk+", "\tldx @20h,@rr6\n\tld r1,r2\n\tiret\n", "87 E6 20 18 E2 BF", ""},
        {"Velk+", "\tiret\n\tldx @20h,@rr6\n\tiret\n", "BF 87 E6 20 BF", "W17"},
        // An IRET at the top of the source never sees the end of pass 1.
        {"Velk+", "\tiret\n\tnop\n\tldx @20h,@rr6\n", "BF FF 87 E6 20", ""},
        {"Velk+", "\tiret\n\tldx @rr6,@20h\n", "BF 97 E6 20", ""},
    };
    runCases(cases);
}

// Vector names lead to their own sections by target.
TEST_F(VelkModule, VectorNamesFindTheirSections) {
    const struct {
        const char* target;
        const char* source;
        const char* section;
        const char* bytes;
    } cases[] = {
        {"Velk", "\t.vector irq0 = 1234h\n", "$Vector80", "12 34"},
        {"Velk", "\t.vector IRQ5 = 1234h\n", "$Vector85", "12 34"},
        {"Velk", "\t.vector reset = 1234h\n", "$Vector86", "8D 12 34"},
        {"Velk+", "\t.vector int1 = 1234h\n", "$Vector83", "12 34"},
        {"Velk+", "\t.vector t2 = 1234h\n", "$Vector85", "12 34"},
        {"Velk+", "\t.vector wrap = 10\n", "$Vector87", "8B 08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + c.source);
        const RunResult r = assemble(c.source, {std::string("-p") + c.target});
        EXPECT_EQ(r.codes(), "") << output();
        EXPECT_EQ(hex(r.image(c.section)), c.bytes);
    }
}

// Operands that are no register, no address or out of range: a numbered
// error, the statement's bytes still emitted, and no object.
TEST_F(VelkModule, BadOperandsNeverCrashAndLeaveNoObject) {
    const char* const sources[] = {
        "\tld", "\tld r1,", "\tld ,r1", "\tld (r1", "\tld r1,@", "\tld r1,#", "\tld @", "\tjp @", "\tjp nz,",
        "\tjr", "\tjr nz", "\tdjnz", "\tdjnz r1", "\tbtj", "\tbtj 1", "\tbtj 1,2", "\tbtj 1,2,r3", "\tldx",
        "\tldx @", "\tldx r1", "\tldx @rr2", "\tldx @rr2,@", "\tldc @", "\tldci", "\tldci @r1", "\tbset",
        "\tbset 1", "\tsrp #.wrg", "\tsrp #.wrg(", "\tadd r1,#.wrg(r2", "\tinc", "\tclr @", "\tld r1,nz",
        "\tld r1,\"ab\"", "\tld r1,1.5", "\tjp \"x\"", "\tjp 1.5", "\tld .r", "\tld .rr 2,r1",
    };
    for (const char* s : sources) {
        SCOPED_TRACE(s);
        const RunResult r = assemble(std::string(s) + "\n", {"-pVelk+"});
        EXPECT_NE(r.codes().find('E'), std::string::npos) << output();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.haveObject);
    }
}

// A host loads the tool library, which loads qasm32velk.so beside itself.
class VelkPlugin : public AsmRunTest, protected Qasm32Calls {
};

TEST_F(VelkPlugin, ToolLibraryAssemblesVelkThroughThePlugin) {
    ASSERT_NO_FATAL_FAILURE(openToolLibrary(library_, QASM32_SO, toolhost::kAssemblerEntry));
    write("prog.s", "\tld r3,r5\nlab:\tdjnz r1,lab\n\t.target DSP\n\tst dac\n");
    ASSERT_EQ(call({"-q", "-pVelkRe", "-o", "prog.s"}), 0) << texts();
    ObjFile obj;
    ASSERT_TRUE(readObject("prog.o", obj));
    const ObjSection* code = obj.section("code");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(hex(code->data), "38 E5 1A FE 83");
    EXPECT_EQ(obj.header.magic, 0xA3B2);
}

TEST_F(VelkPlugin, TolqHasNoLibrary) {
    ASSERT_NO_FATAL_FAILURE(openToolLibrary(library_, QASM32_SO, toolhost::kAssemblerEntry));
    write("prog.s", "\tnop\n");
    EXPECT_EQ(call({"-q", "-pTolq", "-o", "prog.s"}), 15);
    EXPECT_NE(texts().find("QASM-F0015 Fatal: Cannot access library 'qasm32tolq.so'"), std::string::npos) << texts();
}

TEST_F(VelkPlugin, PluginLoadsOnItsOwnWithItsFourEntries) {
    std::string error;
    platform::LibraryHandle h = platform::libraryOpen(VELK_SO, &error);
    ASSERT_NE(h, nullptr) << error;
    for (const char* name : {"miEntryVelk", "miParseVelk", "miParseVelkDSP", "miOptimBranchVelk"})
        EXPECT_NE(platform::librarySymbol(h, name), nullptr) << name;
    platform::libraryClose(h);
}

// The console program has its modules built in: alone in an empty folder it
// still assembles.
TEST_F(VelkPlugin, ConsoleProgramAloneAssemblesVelk) {
    std::filesystem::copy_file(QASM_BIN, "qasm");
    write("prog.s", "\tld r3,#5\n\tcall @rr4\n");
    const ConsoleRun r = runCommand("./qasm -q -pVelk+ -o prog.s");
    EXPECT_EQ(r.code, 0) << r.out;
    ObjFile obj;
    ASSERT_TRUE(readObject("prog.o", obj));
    ASSERT_NE(obj.section("code"), nullptr);
    EXPECT_EQ(hex(obj.section("code")->data), "3C 05 D4 E4");
}

}  // namespace
}  // namespace velktest
