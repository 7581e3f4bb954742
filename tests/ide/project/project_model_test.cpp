// The project object: defaults, target, ROM override and source lookup.
#include "project_fixture.h"

namespace nwbtest {
namespace {

using nwb::NrProject;

class ProjectModelTest : public ProjectTest {};

// Each test here uses its own project_ member from the fixture, as GoogleTest builds a new fixture
// object for each TEST_F. The values below are therefore those of a project on which no setter has
// been called in the test body.
TEST_F(ProjectModelTest, NewProjectHoldsTheDefaults) {
    EXPECT_EQ(project_.GetTargetName(), "DalenA");
    EXPECT_EQ(project_.GetComPort(), "COM1");
    EXPECT_EQ(project_.GetBaudRate(), "57600");
    EXPECT_EQ(project_.GetProjectFolder(), "/");
    EXPECT_EQ(project_.GetOtpSettings().size, 1);
    EXPECT_EQ(project_.GetOtpSettings().address, 0xFFFFFFFFu);
    EXPECT_EQ(project_.GetOtpSettings().serialNumber, 0xFFFFFFFFu);
    EXPECT_EQ(project_.GetOverrideSize(), 4096);
    EXPECT_EQ(project_.GetOutOfDateCount(), 1);
    nwb::WindowStates windows;
    project_.GetWindowStates(windows);
    for (const auto& w : windows) EXPECT_EQ(w.open, 0);
}

TEST_F(ProjectModelTest, ClearForgetsSourcesAndSettings) {
    // The target has to be set successfully first, which is why this is an ASSERT: the chipId
    // check at the end means something only if there was a target to forget.
    ASSERT_TRUE(project_.SetTarget("OrvoNB", "", "OrvoN Simulator"));
    project_.SetProjectFile(dir() + "p.nws");
    WriteFile(dir() + "a.s", "");
    std::string path = "a.s";
    project_.AddFile(path);
    project_.SetComSettings("COM3", "9600");
    project_.Clear();
    EXPECT_TRUE(project_.GetSourceFileNodes().empty());
    EXPECT_TRUE(project_.GetFileSettings().empty());
    EXPECT_EQ(project_.GetComPort(), "COM1");
    EXPECT_EQ(project_.GetTarget().chipId, "");
}

TEST_F(ProjectModelTest, RomSizeOverrideSplitsRomAndXData) {
    // GetTarget gives read access, and the cast opens the project's own object for writing. The
    // test needs the reference to be that object: SetRomSizeOverride changes the ranges put in
    // here, and the checks below read the result back through the same reference.
    nwb::TARGETINFO& target = const_cast<nwb::TARGETINFO&>(project_.GetTarget());
    target.addressRanges = nwb::NrMcuDatabase::NewAddressRange(nullptr, "xdata", 0x8000, 0x100);
    // The list so far is moved into the new range, which becomes the head. "Rom" is therefore
    // addressRanges and "xdata" is addressRanges->next, the order the two length checks rely on.
    target.addressRanges = nwb::NrMcuDatabase::NewAddressRange(std::move(target.addressRanges), "Rom", 0, 0x1000);
    project_.SetRomSizeOverride(0x6000);
    EXPECT_EQ(project_.GetOverrideStatus(), 1);
    EXPECT_EQ(target.addressRanges->length, 0x6000u);
    // What the ROM does not take of the 64K space goes to xdata: 0x10000 - 0x6000 = 0xA000,
    // replacing the 0x100 it was created with.
    EXPECT_EQ(target.addressRanges->next->length, 0xA000u);
}

TEST_F(ProjectModelTest, RomEndIsStartPlusLength) {
    nwb::TARGETINFO& target = const_cast<nwb::TARGETINFO&>(project_.GetTarget());
    // Without an address range there is no ROM to measure, and the answer is 0 instead of a
    // failure.
    EXPECT_EQ(project_.GetRomEnd(), 0u);
    target.addressRanges = nwb::NrMcuDatabase::NewAddressRange(nullptr, "ROM", 0x0100, 0x1000);
    // The end is exclusive: 0x0100 + 0x1000 = 0x1100, while the last ROM address is 0x10FF.
    EXPECT_EQ(project_.GetRomEnd(), 0x1100u);
}

TEST_F(ProjectModelTest, SetTargetKeepsTheOverrideOnlyForARomlessChip) {
    // The override is set before the first SetTarget, so the test sees what a change of chip does
    // to an override that is already there.
    project_.SetOverride(1, 0x2000);
    ASSERT_TRUE(project_.SetTarget("OrvoDR", "", ""));
    EXPECT_EQ(project_.GetOverrideStatus(), 1);
    // The override size serves as the ROM length of this chip: start 0x100 plus 0x2000 gives
    // 0x2100.
    EXPECT_EQ(project_.GetRomEnd(), 0x100u + 0x2000u);
    ASSERT_TRUE(project_.SetTarget("OrvoD", "", ""));
    EXPECT_EQ(project_.GetOverrideStatus(), 0);
    EXPECT_EQ(project_.GetFamilyName(), "OrvoD");
}

TEST_F(ProjectModelTest, SetTargetOfAnUnknownChipFails) {
    EXPECT_FALSE(project_.SetTarget("NoSuchChip", "", ""));
}

TEST_F(ProjectModelTest, ResolveSourcePathFindsBareNamesOnly) {
    project_.SetProjectFile(dir() + "p.nws");
    WriteFile(dir() + "src/main.c", "");
    WriteFile(dir() + "main.c", "");
    std::string first = "src/main.c", second = "main.c";
    // The order of adding matters. Both sources have the bare name main.c, and the one in src is
    // added first, so it wins although the other lies directly in the project folder.
    project_.AddSourceFile(first);
    project_.AddSourceFile(second);
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"main.c", dir() + "src/main.c"},  // the first source of that name
        {"src/main.c", "src/main.c"},      // a folder part: unchanged
        {"other.c", "other.c"},            // no such source: unchanged
        {"MAIN.C", "MAIN.C"},              // names compare exactly
    };
    for (const auto& c : cases) {
        std::string out;
        project_.ResolveSourcePath(out, c.name);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// What the next build writes is asked of the drivers that build runs: the
// sources' compiles and assemblies, then an application's link or a library
// project's librarian run; a project that only programs builds nothing.
TEST_F(ProjectModelTest, NextBuildFilesComeFromTheDriversItsKindRuns) {
    using K = nwb::BuiltFileKind;
    tools_.compiler = tools_.assembler = tools_.linker = tools_.archiver = true;
    ASSERT_TRUE(project_.SetTarget("OrvoNB", "", "OrvoN Simulator"));
    const nwb::TARGETINFO& target = project_.GetTarget();
    // The drivers are created before their lists are filled, because the next lines write through
    // the made... pointers.
    tools_.CreateCompiler(target), tools_.CreateAssembler(target), tools_.CreateLinker(target), tools_.CreateArchiver(target);
    tools_.madeCompiler->built = {{"c.s", K::CompilerOutput}};
    tools_.madeAssembler->built = {{"c.o", K::Object}};
    tools_.madeLinker->built = {{"p.ld", K::LoadFile}};
    tools_.madeArchiver->built = {{"p.lib", K::Library}};
    const struct {
        int32_t type;
        nwb::BuiltFiles files;
    } cases[] = {
        {nwb::kProjectApp, {{"c.s", K::CompilerOutput}, {"c.o", K::Object}, {"p.ld", K::LoadFile}}},
        {nwb::kProjectLib, {{"c.s", K::CompilerOutput}, {"c.o", K::Object}, {"p.lib", K::Library}}},
        {nwb::kProjectOtpOnly, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The same project and the same four filled lists serve each case, and just the type
        // changes. A file missing from the answer, such as p.ld for a library project, shows that
        // its driver was not asked.
        project_.SetProjectType(c.type);
        EXPECT_EQ(project_.NextBuildFiles(), c.files);
    }
}

TEST_F(ProjectModelTest, ConfirmWritableAsksOnlyForAReadOnlyWorkspace) {
    const std::string path = dir() + "p.nws";
    WriteFile(path, "x");
    project_.SetProjectFile(path);
    EXPECT_TRUE(project_.ConfirmWritable());
    EXPECT_TRUE(ui_.boxes.empty());
    ::chmod(path.c_str(), 0444);
    // File modes do not stop a privileged user such as root, for whom the workspace stays writable
    // after the chmod. GTEST_SKIP leaves the test here, as no question could be expected.
    if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running as a user who may write anything";
    ui_.answers = {nwb::MsgAnswer::Cancel};
    EXPECT_FALSE(project_.ConfirmWritable());
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, path + "\nThis project is read-olnly.\nYour changes will not be saved.");
    EXPECT_TRUE(project_.ConfirmWritable());  // OK goes on
}

TEST(ProjectPaths, SplitAndStoredForms) {
    using namespace nwb::ppath;
    EXPECT_EQ(NrProject::PathFolder("/a/b/c.s"), "/a/b/");
    EXPECT_EQ(NrProject::PathFileName("/a/b/c.s"), "c.s");
    // A dot in a folder name is not taken for an extension: the base name is c, and the extension
    // is empty.
    EXPECT_EQ(NrProject::PathBaseName("/a/b.d/c"), "c");
    EXPECT_EQ(NrProject::PathExtension("/a/b.d/c"), "");
    // The extension starts at the last dot and includes it, so .tar stays with the base part.
    EXPECT_EQ(NrProject::PathExtension("x.tar.gz"), ".gz");
    EXPECT_EQ(FromStored("src\\a.s"), "src/a.s");
    EXPECT_EQ(ToStored("/p/src/a.s"), "\\p\\src\\a.s");
    // Under the project folder means a prefix, not a part somewhere inside.
    EXPECT_TRUE(LiesUnder("/p/src/", "/p/"));
    EXPECT_FALSE(LiesUnder("/x/p/src/", "/p/"));
    // The relative path is joined to the folder and then reduced: /p/a/../b/c.s loses "a" to the
    // "..", which leaves /p/b/c.s.
    EXPECT_EQ(Absolute("../b/c.s", "/p/a/"), "/p/b/c.s");
}

}  // namespace
}  // namespace nwbtest
