// The five factories: which driver each target gets, what replacing them
// does, and the Velk linkers' register-file defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <typeinfo>

#include "../debug/fakes.h"
#include "build_fixture.h"
#include "ide/build/compiler_driver.h"
#include "ide/build/processor_linkers.h"
#include "ide/build/tool_factories.h"
#include "ide/build/xtensa_compiler.h"
#include "ide/build/xtensa_linker.h"
#include "ide/debug/processor_debuggers.h"
#include "ide/debug/xtensa_debugger.h"

namespace nwb {
namespace {

// The tool family goes into groupId and the processor into familyId, so a pair such as 1/8 in the
// tables below reads as family 1, processor 8. Nothing else is filled in: a target from here names
// no compiler library and no settings file unless the test adds them.
TARGETINFO Target(int32_t toolFamily, int32_t processor) {
    TARGETINFO t;
    t.groupId = toolFamily;
    t.familyId = processor;
    return t;
}


// The order of the members matters: tools is built from rig.context, so rig has to be declared
// before it. A fixture is made anew for each test, which means no driver or debug part carries
// over from one test to the next.
struct Factories : ::testing::Test {
    test::BuildRig rig{"/nowhere/"};
    NrBuildTools tools{rig.context};
    debugtest::FakeHost host;

    void CreateAll(const TARGETINFO& t) {
        tools.CreateCompiler(t);
        tools.CreateAssembler(t);
        tools.CreateLinker(t);
        tools.CreateArchiver(t);
        tools.CreateDebugger(t);
    }
    // Has to run before CreateDebugger, since without these parts no debug target is made. The
    // connection is passed as a function that makes a new FakeComm per call, so a replaced
    // debugger need not share one with its successor. The host is passed by address and stays a
    // member of the fixture.
    void GiveDebugParts() {
        DebugTargetParts parts;
        parts.host = &host;
        parts.norvaneConnection = [] { return std::make_unique<debugtest::FakeComm>(); };
        tools.SetDebugTargetParts(std::move(parts));
    }
};

// Dereferencing p inside typeid yields the class of the object itself, not of the pointer's type.
// The comparison is therefore exact: an NrVelkLinker where a plain NrLinker is expected fails,
// which a dynamic_cast to the base would let through. A null pointer becomes "none", so the tables
// can name an absent driver too.
template <class T>
std::string Name(T* p) {
    return p ? typeid(*p).name() : "none";
}

TEST_F(Factories, EachTargetGetsTheDriversOfItsFamilyAndProcessor) {
    GiveDebugParts();
    struct Case {
        int32_t family, processor;
        std::string assembler, linker, archiver, debugger;
        int mmuOffered;
    };
    const std::string assembler = typeid(NrAssembler).name();
    const std::string archiver = typeid(NrNorvaneArchiver).name();
    // Columns are family, processor, the four expected class names and the MMU flag. Processors 4,
    // 9 and 11 share the plain linker and differ in their debugger, while 1 and 2 share a debugger
    // and differ in their linker.
    const Case cases[] = {
        {1, 1, assembler, typeid(NrVelkLinker).name(), archiver, typeid(NrNorvaneVelkDebugger).name(), 0},
        {1, 2, assembler, typeid(NrVelkPlusLinker).name(), archiver, typeid(NrNorvaneVelkDebugger).name(), 0},
        {1, 4, assembler, typeid(NrLinker).name(), archiver, typeid(NrNorvaneDalenADebugger).name(), 0},
        {1, 8, assembler, typeid(NrOrvoBLinker).name(), archiver, typeid(NrNorvaneOrvoBDebugger).name(), 1},
        {1, 9, assembler, typeid(NrLinker).name(), archiver, typeid(NrNorvaneOrvoDDebugger).name(), 0},
        {1, 11, assembler, typeid(NrLinker).name(), archiver, typeid(NrNorvaneOrvoNDebugger).name(), 0},
        // An unknown processor: the plain linker, no debug target.
        {1, 7, assembler, typeid(NrLinker).name(), archiver, "none", 0},
        // Xtensa: its own assembler and linker, no librarian.
        {2, 0, typeid(NrXtensaAssembler).name(), typeid(NrXtensaLinker).name(), "none", "none", 0},
        // Any other tool family: nothing at all.
        {3, 11, "none", "none", "none", "none", 0},
    };
    // One tools object serves all the rows, so every row after the first also tests replacement:
    // 1/7 follows 1/11 and has to lose its debugger, and 1/9 follows 1/8 and has to take the MMU
    // offer back to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + "/" + std::to_string(c.processor));
        CreateAll(Target(c.family, c.processor));
        EXPECT_EQ(Name(tools.GetAssembler()), c.assembler);
        EXPECT_EQ(Name(tools.GetLinker()), c.linker);
        EXPECT_EQ(Name(tools.GetArchiver()), c.archiver);
        EXPECT_EQ(Name(tools.Debugger()), c.debugger);
        // A connection exists exactly when a debugger does; neither may be left over from the row
        // before.
        EXPECT_EQ(tools.Connection() != nullptr, tools.Debugger() != nullptr);
        EXPECT_EQ(tools.MmuTracingOffered(), c.mmuOffered);
        // These targets name no compiler library, so there is nothing to look a tool chain up by.
        EXPECT_TRUE(tools.ToolchainFolder().empty());
    }
}

TEST_F(Factories, TheCompilerFollowsTheProcessorAndVelkPlusIsTheVelkClassInItsVariant) {
    // Processors 1 and 2 expect the same class, and 7, which has no compiler of its own, expects
    // none.
    const std::pair<int32_t, std::string> cases[] = {
        {1, typeid(NrNorvaneCompilerVelk).name()},     {2, typeid(NrNorvaneCompilerVelk).name()},
        {4, typeid(NrNorvaneCompilerDalenA).name()},   {8, typeid(NORVANE_::NrNorvaneCompilerOrvoB).name()},
        {9, typeid(NrNorvaneCompilerOrvoD).name()},    {11, typeid(NrNorvaneCompilerORVON).name()},
        {7, "none"},
    };
    for (const auto& [processor, name] : cases) {
        tools.CreateCompiler(Target(1, processor));
        EXPECT_EQ(Name(tools.GetCompiler()), name) << processor;
    }
    // Processor 11 gave the ORVON compiler in family 1. Under family 2 the same number gives the
    // Xtensa one, so the family decides before the processor does.
    tools.CreateCompiler(Target(2, 11));
    EXPECT_EQ(Name(tools.GetCompiler()), typeid(NrXtensaCompiler).name());
}

TEST_F(Factories, ChangingTheTargetReplacesEveryObjectAndDropsTheOldConnection) {
    GiveDebugParts();
    CreateAll(Target(1, 8));
    // Kept as plain addresses for comparison alone: once the second CreateAll has run, the objects
    // behind them may be gone and must not be dereferenced.
    const void* before[] = {tools.GetAssembler(), tools.GetLinker(), tools.GetArchiver(), tools.Debugger()};
    EXPECT_EQ(tools.MmuTracingOffered(), 1);
    CreateAll(Target(1, 9));
    const void* after[] = {tools.GetAssembler(), tools.GetLinker(), tools.GetArchiver(), tools.Debugger()};
    for (int i = 0; i < 4; ++i) EXPECT_NE(before[i], after[i]) << i;
    EXPECT_EQ(tools.MmuTracingOffered(), 0);
    // The connection handed out has to be the one the new debugger itself uses, not that of the
    // debugger it replaced.
    EXPECT_EQ(tools.Connection(), tools.Debugger()->GetComm());
    // A target without a debug target leaves no connection of the deleted one behind.
    tools.CreateDebugger(Target(1, 7));
    EXPECT_EQ(tools.Debugger(), nullptr);
    EXPECT_EQ(tools.Connection(), nullptr);
}

// GiveDebugParts is left out on purpose. Processor 11 has a debugger in the first test's table, so
// the null here comes from the absent parts and not from the target.
TEST_F(Factories, WithoutTheDebugCommandsNoDebugTargetIsMade) {
    CreateAll(Target(1, 11));
    EXPECT_EQ(tools.Debugger(), nullptr);
    EXPECT_EQ(tools.Connection(), nullptr);
    // The lack of debug parts must not keep the other tools from being made.
    EXPECT_NE(tools.Assembler(), nullptr);
}

// A target with an "RFILE" space, as the Velk chips have.
TARGETINFO VelkTarget() {
    TARGETINFO t = Target(1, 1);
    auto rom = std::make_unique<ADDRRANGE>();
    rom->name = "ROM";
    rom->start = 0;
    rom->length = 0x10000;
    auto rfile = std::make_unique<ADDRRANGE>();
    rfile->name = "RFILE";
    // Start 0x77 and length 0x11 are markers that none of the applied rows expects, so an
    // untouched space can be told from one the defaults have set.
    rfile->start = 0x77;
    rfile->length = 0x11;
    // The list owns its nodes through next, so ROM has to be hung onto RFILE before RFILE is moved
    // into the target; after that move the local pointer is null.
    rfile->next = std::move(rom);
    t.addressRanges = std::move(rfile);
    return t;
}

// Walks the owned list from its head and returns the first space of that name, or null. The
// pointer belongs to the target and is valid only as long as the target keeps that node.
const ADDRRANGE* Space(const TARGETINFO& t, const std::string& name) {
    for (const ADDRRANGE* r = t.addressRanges.get(); r; r = r->next.get())
        if (r->name == name) return r;
    return nullptr;
}

TEST_F(Factories, VelkLinkersSetTheWorkRegistersAndRegisterFileFromItsLength) {
    struct Case {
        int32_t processor;
        uint32_t length;
        bool applied;
        uint32_t rfileStart, rfileLength;
    };
    // Row {1, 240} puts the 16 work registers at 240 - 16 = 224 and starts the register file at 4,
    // leaving 240 - 4 = 236. Processor 2 gives up no registers at the bottom and keeps 0 and 240.
    // Length 16 is the smallest accepted: the work section then starts at 0 and RFILE gets 12.
    const Case cases[] = {
        {1, 240, true, 4, 236},
        {2, 240, true, 0, 240},
        {1, 16, true, 4, 12},
        // Too short for the work registers (n - 16 would wrap), or large: nothing.
        {1, 15, false, 0x77, 0x11},
        {2, 0, false, 0x77, 0x11},
        {1, 256, false, 0x77, 0x11},
        {2, 4096, false, 0x77, 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.processor) + ": " + std::to_string(c.length));
        TARGETINFO target = VelkTarget();
        // Set before CreateLinker, because the processor picks the linker class and with it the
        // start of 4 or 0.
        target.familyId = c.processor;
        tools.CreateLinker(target);
        NrLinker* linker = tools.Linker();
        ASSERT_NE(linker, nullptr);
        // A range the settings file gave, which the defaults replace.
        ASSERT_TRUE(linker->ParseItem("-R old %10 : %1f", target));
        // Changes both sides: the linker's own range list and settings, and the RFILE space of the
        // target passed in. That is why each row works on a fresh target.
        linker->AddProcessorDefaults(c.length, target);
        const LnkRangeNode* range = linker->Settings().ranges.Head();
        ASSERT_NE(range, nullptr);
        if (c.applied) {
            EXPECT_STREQ(range->name, ".worksec");
            EXPECT_EQ(range->start, c.length - 16);
            EXPECT_EQ(range->length, 16u);
            // A single node means the "old" range was replaced, not merely pushed down the list.
            EXPECT_EQ(range->next, nullptr);
            EXPECT_EQ(linker->Settings().radix, kRadixHex);
            EXPECT_EQ(linker->Settings().boundsMode, kBoundsEnd);
        } else {
            // A rejected length leaves the parsed range at the head, and the marker values of
            // RFILE below stay as they were.
            EXPECT_STREQ(range->name, "old");
        }
        const ADDRRANGE* rfile = Space(target, "RFILE");
        ASSERT_NE(rfile, nullptr);
        EXPECT_EQ(rfile->start, c.rfileStart);
        EXPECT_EQ(rfile->length, c.rfileLength);
    }
}

// The compiler factory over a machine profile, an installed tool chain and
// a program folder, each with its copy of the device's settings file.
struct CompilerFactory : ::testing::Test {
    // The two folders come first because rig takes the program folder's path when it is built, and
    // tools in turn takes the rig's context.
    test::TempFolder program{"nwbprog"};
    test::TempFolder toolchain{"nwbtc"};
    test::BuildRig rig{program.folder()};
    NrBuildTools tools{rig.context};
    MachineProfile machine;
    // A marker no lookup yields, so a test can see that the factory wrote the folder, even when
    // what it wrote is an empty string.
    std::string installFolder = "(not set)";
    const std::string fixtures = std::string(NV_FIXTURES_DIR) + "/switches/";

    CompilerFactory() {
        namespace fs = std::filesystem;
        // The two copies share the name orvod.ini but differ in content: the program's lists seven
        // switches, the tool chain's only "-g". The switch list a compiler reports thus tells
        // which copy was read.
        fs::copy_file(fixtures + "device.ini", program.path() / "orvod.ini");
        // copy_file does not create folders, so "config" has to exist first.
        fs::create_directories(toolchain.path() / "config");
        fs::copy_file(fixtures + "toolchain.ini", toolchain.path() / "config" / "orvod.ini");
        // The profile is still empty here. Tests fill machine later, and the factory sees it
        // because it holds the address and reads it when a compiler is created.
        tools.SetToolchainSource(&machine, &installFolder);
    }
    // The tool chain of "nccorvod" installed in its version `version`.
    void Install(const std::string& version) {
        // The path is put on the version subkey and not on the key itself, so finding it takes the
        // search through the subkeys.
        machine.Parse("[Software\\Norvane\\C Compiler\\nccorvod\\" + version + "]\nPath = " +
                      toolchain.path().string() + "\n");
    }
    // A family 1, processor 9 target with everything the lookup needs. The default library has a
    // folder and an extension, while the profile key is the bare "nccorvod", so both must be
    // stripped for Install's entry to be found.
    static TARGETINFO OrvoD(const std::string& library = "C:\\Norvane\\bin\\nccorvod.dll") {
        TARGETINFO t = Target(1, 9);
        t.familyName = "OrvoD";
        t.compilerLibrary = library;
        t.iniFile = "orvod.ini";
        return t;
    }
    NrNorvaneCompiler* Compiler() { return dynamic_cast<NrNorvaneCompiler*>(tools.GetCompiler()); }
};

TEST_F(CompilerFactory, TheInstalledToolChainGivesTheFolderAndItsSwitchList) {
    Install("2.0");
    tools.CreateCompiler(OrvoD());
    ASSERT_NE(Compiler(), nullptr);
    const std::string folder = toolchain.path().string();
    // The folder found has to arrive in three places: the tools object, the string given to
    // SetToolchainSource and the compiler itself.
    EXPECT_EQ(tools.ToolchainFolder(), folder);
    EXPECT_EQ(installFolder, folder);
    EXPECT_EQ(Compiler()->GetToolchainFolder(), folder);
    // The tool chain's copy of the settings file, not the one beside the program.
    EXPECT_EQ(Compiler()->GetSupportedSwitches(), OptionList{"-g"});
}

TEST_F(CompilerFactory, WithoutAnInstalledToolChainTheProgramFoldersCopyIsRead) {
    const struct {
        const char* name;
        std::string profile;
        std::string library;
    } cases[] = {
        {"no key for the library", "[Software\\Norvane\\C Compiler\\nccother]\nPath = /opt/other\n",
         "nccorvod.dll"},
        {"a version without a path", "[Software\\Norvane\\C Compiler\\nccorvod]\nCurent Version = 2.0\n",
         "nccorvod.dll"},
        {"the target names no compiler library", "[Software\\Norvane\\C Compiler\\nccorvod]\nPath = /opt/x\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place so that the address tools holds stays good, and emptied so that keys
        // of an earlier row cannot answer for this one.
        machine = MachineProfile();
        machine.Parse(c.profile);
        // The factory has to overwrite this with an empty string; leaving it alone when nothing is
        // found would fail below.
        installFolder = "(stale)";
        tools.CreateCompiler(OrvoD(c.library));
        ASSERT_NE(Compiler(), nullptr);
        EXPECT_EQ(tools.ToolchainFolder(), "");
        EXPECT_EQ(installFolder, "");
        EXPECT_EQ(Compiler()->GetToolchainFolder(), "");
        EXPECT_EQ(Compiler()->GetSupportedSwitches(),
                  (OptionList{"-g", "-O", "-v", "-O0", "-O1", "-I", "-Nbss"}));
    }
}

TEST_F(CompilerFactory, AnotherTargetEmptiesTheFolderAndTheSwitchList) {
    Install("2.0");
    tools.CreateCompiler(OrvoD());
    ASSERT_EQ(installFolder, toolchain.path().string());
    // A target naming no settings file reads no switch list.
    TARGETINFO noFile = OrvoD();
    noFile.iniFile.clear();
    tools.CreateCompiler(noFile);
    ASSERT_NE(Compiler(), nullptr);
    EXPECT_TRUE(Compiler()->GetSupportedSwitches().empty());
    // Without a settings file the switch list is empty, but the library is still named, so the
    // folder is found as before.
    EXPECT_EQ(installFolder, toolchain.path().string());
    // Xtensa (its own compiler) and an unknown processor (none): no tool-chain folder.
    const struct {
        int32_t family, processor;
        bool folderKept;
        std::string compiler;
    } cases[] = {{2, 0, false, typeid(NrXtensaCompiler).name()}, {1, 7, true, "none"}, {3, 9, false, "none"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + "/" + std::to_string(c.processor));
        // Every row starts from a compiler that filled the folder. Without this step the rows that
        // expect an empty folder could pass with nothing having been cleared.
        tools.CreateCompiler(OrvoD());
        TARGETINFO target = Target(c.family, c.processor);
        // The library is named in all the rows, so an empty folder is due to the family and not to
        // a missing name.
        target.compilerLibrary = "nccorvod.dll";
        tools.CreateCompiler(target);
        EXPECT_EQ(Name(tools.GetCompiler()), c.compiler);
        // The maker's family looks the tool chain up whatever the processor.
        EXPECT_EQ(installFolder, c.folderKept ? toolchain.path().string() : "");
    }
}

TEST_F(Factories, OnlyTheOrvoBLinkerOffersOverlays) {
    for (int32_t processor : {1, 2, 8, 9, 11}) {
        tools.CreateLinker(Target(1, processor));
        EXPECT_EQ(tools.Linker()->OverlaySupport(), processor == 8 ? 1 : 0) << processor;
    }
}

}  // namespace
}  // namespace nwb
