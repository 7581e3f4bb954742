// Builds through the headless frame whose tool runs fail, and builds of a
// project whose link job changed while it was closed: a failed run is
// counted in the Build pane's summary with its message there, nothing is
// linked over an earlier build's output, and a changed link job is linked.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "build_rig.h"
#include "common/ordinary_user.h"
#include "ide/build/build_record.h"
#include "ide/build/linker_driver.h"
#include "ide/build/tool_calls.h"
#include "ide/res/commands.h"
#include "common/symbol_typos.h"

namespace buildtest {
namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;
using nwb::MsgAnswer;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The load file as an earlier build left it.
struct LoadFile {
    std::string text;
    fs::file_time_type time;
    explicit LoadFile(const std::string& path) : text(ReadFile(path)), time(fs::last_write_time(path)) {}
    bool operator==(const LoadFile&) const = default;
};

void BuildOnce(Rig& rig) {
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    ASSERT_TRUE(EndsWith(rig.BuildPane(), "\ndemo.ld - 0 error(s), 0 warning(s)\n")) << rig.BuildPane();
    rig.ui.boxes.clear();
}

// The object is written as the load file is: one that is a symbolic link
// through the link (the link kept, its target the new object, or its old one
// when the source does not compile); one the user made read-only refused with
// its name, counted, and left as it was. The
// read-only row runs as an ordinary user (the superuser writes any file).
TEST(ObjectOutputs, AnObjectThatIsALinkIsWrittenThroughItAndAReadOnlyOneIsRefused) {
    {
        Rig rig;
        rig.NewProject();
        rig.AddSample("counter.s");
        ASSERT_NO_FATAL_FAILURE(BuildOnce(rig));
        const std::string object = rig.projectFolder + "counter.o";
        const std::string made = ReadFile(object);
        fs::create_directory(rig.projectFolder + "kept");
        std::ofstream(rig.projectFolder + "kept/counter.o") << "an object kept elsewhere\n";
        fs::remove(object);
        fs::create_symlink("kept/counter.o", object);
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        EXPECT_TRUE(EndsWith(rig.BuildPane(), "Linking...\n\ndemo.ld - 0 error(s), 0 warning(s)\n")) << rig.BuildPane();
        EXPECT_TRUE(fs::is_symlink(object));
        const std::string rebuilt = ReadFile(rig.projectFolder + "kept/counter.o");
        EXPECT_EQ(rebuilt.size(), made.size());
        EXPECT_EQ(rebuilt.substr(0, 2), made.substr(0, 2));
    }
    // A C source that does not compile keeps its object's link too; without its record it is built again.
    {
        Rig rig("proj", "UPDATE Families SET CompilerDLL = 'nccfake.so' WHERE FamilyName = 'OrvoN';\n", false);
        fs::create_symlink(NV_FAKE_COMPILER, rig.programFolder + "nccfake.so");
        rig.NewProject();
        rig.AddText("fatal.c", "int main(void) { return 0; }\n");
        const std::string object = rig.projectFolder + "fatal.o";
        fs::create_directory(rig.projectFolder + "kept");
        std::ofstream(rig.projectFolder + "kept/fatal.o") << "an object kept elsewhere\n";
        std::ofstream(nwb::BuildRecordPath(object)) << "an earlier build's record\n";
        fs::create_symlink("kept/fatal.o", object);
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        EXPECT_TRUE(Contains(rig.BuildPane(), "\n1 error(s), ")) << rig.BuildPane();
        EXPECT_TRUE(fs::is_symlink(object));
        EXPECT_EQ(ReadFile(rig.projectFolder + "kept/fatal.o"), "an object kept elsewhere\n");
        EXPECT_FALSE(fs::exists(nwb::BuildRecordPath(object)));
    }
    const std::optional<std::string> seen = AsOrdinaryUser([] {
        Rig rig;
        rig.NewProject();
        rig.AddSample("counter.s");
        BuildOnce(rig);
        const std::string object = rig.projectFolder + "counter.o";
        // Changed after its build, so F7 assembles it again.
        std::ofstream(object, std::ios::app) << "the user's own";
        const std::string before = ReadFile(object);
        ::chmod(object.c_str(), 0444);
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        struct stat st {};
        ::stat(object.c_str(), &st);
        const std::string pane = rig.BuildPane();
        return pane.substr(pane.find("Building...")) + "|" + object + "|" +
               (ReadFile(object) == before ? "untouched" : "changed") + "|" + std::to_string(st.st_mode & 0777);
    });
    if (!seen) GTEST_SKIP() << "no ordinary user to run as";
    const std::size_t bar = seen->find('|');
    const std::string pane = seen->substr(0, bar);
    const std::string rest = seen->substr(bar + 1);
    const std::string object = rest.substr(0, rest.find('|'));
    EXPECT_TRUE(Contains(pane, "Error opening object file '" + object + "'")) << pane;
    EXPECT_TRUE(EndsWith(pane, "\n1 error(s), 0 warning(s)\n")) << pane;
    EXPECT_EQ(rest.substr(rest.find('|') + 1), "untouched|" + std::to_string(0444));
}

// A typo in the assembler's symbols: the assembler refuses its command line
// and writes no object; the build counts it and links nothing over the old object.
TEST(ToolFailures, ASymbolTypoIsCountedAndTheOldObjectIsNotLinked) {
    for (const auto& [symbols, message] : kSymbolTypos) {
        SCOPED_TRACE(symbols);
        Rig rig;
        rig.NewProject();
        rig.AddSample("counter.s");
        ASSERT_NO_FATAL_FAILURE(BuildOnce(rig));
        const std::string ld = rig.projectFolder + "demo.ld";
        const LoadFile before(ld);
        nwb::FrameBuild& build = rig.frame->Build();
        build.Tools().Assembler()->Settings().symbols = symbols;
        build.SetAssemblerSettingsChanged(1);
        rig.ui.answers.push_back(MsgAnswer::Yes);
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        const std::string pane = rig.BuildPane();
        EXPECT_TRUE(Contains(pane, message)) << pane;
        EXPECT_TRUE(Contains(pane, nwb::ToolFailedText("qasm", toolhost::kExitUsage))) << pane;
        EXPECT_TRUE(EndsWith(pane, "\n1 error(s), 0 warning(s)\n")) << pane;
        EXPECT_FALSE(Contains(pane, "Linking...")) << pane;
        EXPECT_FALSE(rig.Exists("counter.o"));
        EXPECT_TRUE(LoadFile(ld) == before);

        // Mended, the next build assembles and links again.
        build.Tools().Assembler()->Settings().symbols = "LIMIT=8";
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        EXPECT_TRUE(EndsWith(rig.BuildPane(), "Linking...\n\ndemo.ld - 0 error(s), 0 warning(s)\n")) << rig.BuildPane();
        EXPECT_TRUE(rig.Exists("counter.o"));
    }
}

// The family's compiler library is the stand-in, which fails as the source's name says.
TEST(ToolFailures, ACompileThatFailsWithoutCountingIsCountedAndNotAssembledOrLinked) {
    const struct {
        const char* source;
        std::string pane;  // '@' stands for the project folder
    } cases[] = {
        {"usage.c", "nccfake: unknown option -Q\n" + nwb::ToolFailedText("nccfake", toolhost::kExitUsage)},
        {"fatal.c", nwb::ToolFailedText("nccfake", toolhost::kExitFatal)},
        {"silent.c", "main.c:(3) warning: unused\n" + nwb::OutputNotWrittenText("nccfake", "@silent.s")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Rig rig("proj", "UPDATE Families SET CompilerDLL = 'nccfake.so' WHERE FamilyName = 'OrvoN';\n", false);
        fs::create_symlink(NV_FAKE_COMPILER, rig.programFolder + "nccfake.so");
        rig.NewProject();
        rig.AddSample("counter.s");
        ASSERT_NO_FATAL_FAILURE(BuildOnce(rig));
        const LoadFile before(rig.projectFolder + "demo.ld");
        const std::string base = fs::path(c.source).stem().string();
        rig.AddText(c.source, "int main(void) { return 0; }\n");
        // An earlier compile's output and object, which must not pass for this build's.
        std::ofstream(rig.projectFolder + base + ".s") << "\tnop\n";
        std::ofstream(rig.projectFolder + base + ".o") << "an earlier build's object\n";
        fs::last_write_time(rig.projectFolder + base + ".o", fs::file_time_type::clock::now() - std::chrono::hours(1));
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        std::string expected = c.pane;
        if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, rig.projectFolder);
        const std::string pane = rig.BuildPane();
        EXPECT_TRUE(Contains(pane, std::string(c.source) + "\n" + expected)) << pane;
        EXPECT_TRUE(Contains(pane, "\n1 error(s), ")) << pane;
        EXPECT_FALSE(Contains(pane, "Linking...")) << pane;
        EXPECT_TRUE(rig.ui.boxes.empty());
        EXPECT_FALSE(rig.Exists(base + ".s"));
        EXPECT_FALSE(rig.Exists(base + ".o"));
        EXPECT_TRUE(LoadFile(rig.projectFolder + "demo.ld") == before);
    }
}

// A library project whose librarian library fails without counting, or answers
// success without writing the library.
TEST(ToolFailures, ALibrarianRunThatFailsWithoutCountingIsCountedAndLeavesNoOldLibrary) {
    const struct {
        const char* fake;
        std::string pane;  // '@' stands for the project folder
    } cases[] = {
        {NV_FAKE_FAILS, nwb::ToolFailedText("qlib", toolhost::kExitFatal)},
        {NV_FAKE_ECHOES, nwb::OutputNotWrittenText("qlib", "@demo.lib")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fake);
        Rig rig;
        fs::create_symlink(c.fake, rig.programFolder + "qlib32.so");
        rig.NewProject("OrvoNB", "demo", nwb::kProjectLib);
        rig.AddSample("counter.s");
        std::ofstream(rig.projectFolder + "demo.lib") << "an earlier build's library\n";
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        std::string expected = c.pane;
        if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, rig.projectFolder);
        const std::string pane = rig.BuildPane();
        EXPECT_TRUE(Contains(pane, "Building library...\n")) << pane;
        EXPECT_TRUE(Contains(pane, expected)) << pane;
        EXPECT_TRUE(EndsWith(pane, "\ndemo.lib - 1 error(s), 0 warning(s)\n")) << pane;
        EXPECT_FALSE(rig.Exists("demo.lib"));
    }
}

// The settings-changed marks live in memory only; the records of the
// commands that made the outputs stay on disk (the object's beside it, the
// last good link's command file). An output that another command made is
// built again, as after a setting saved, the project closed and opened again.
TEST(BuildAfterReopen, AnOutputMadeByAnotherCommandIsBuiltAndACurrentOneIsNot) {
    const std::string object = "counter.o";
    const struct {
        const char* name;
        std::function<void(Rig&)> change;
        bool assembles;
        bool links;
    } cases[] = {
        {"nothing changed", [](Rig&) {}, false, false},
        {"a linker setting read from the workspace",
         [](Rig& rig) {
             rig.frame->Build().Tools().Linker()->ParseOptionString(" -d counter_limit = '8'", *rig.project);
         },
         false, true},
        {"no record of the last link", [](Rig& rig) { fs::remove(rig.projectFolder + "demo.cmd"); }, false, true},
        {"an assembler setting read from the workspace",
         [](Rig& rig) { rig.frame->Build().Tools().Assembler()->ParseOptionString(" -d \"EXTRA=2\""); }, true, true},
        {"no record of the object (a project from before records)",
         [&](Rig& rig) { fs::remove(rig.projectFolder + object + nwb::kBuildRecordExtension); }, true, true},
        {"a damaged record of the object",
         [&](Rig& rig) { std::ofstream(rig.projectFolder + object + nwb::kBuildRecordExtension) << "4 qa"; }, true,
         true},
        {"the object written since by another tool",
         [&](Rig& rig) { std::ofstream(rig.projectFolder + object, std::ios::app) << "more"; }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.NewProject();
        rig.AddSample("counter.s");
        ASSERT_NO_FATAL_FAILURE(BuildOnce(rig));
        // The load file as a reopened project finds it: newer than every object.
        const std::string ld = rig.projectFolder + "demo.ld";
        const LoadFile before(ld);
        c.change(rig);
        ASSERT_FALSE(rig.frame->Build().Tools().LinkerDriver()->IsSettingsModified());
        ASSERT_FALSE(rig.frame->Build().Tools().AssemblerDriver()->IsSettingsModified());
        // Go's "out of date, build?" check runs the test F7 runs, with the same drivers' values.
        bool hex = true, absolute = true, both = true;
        rig.frame->Build().GetOutOfDateValues(hex, absolute, both);
        EXPECT_EQ(rig.project->IsOutOfDate(hex, absolute, both), c.links);
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        EXPECT_TRUE(rig.ui.boxes.empty());
        const std::string pane = rig.BuildPane();
        EXPECT_EQ(Contains(pane, "Building...\ncounter.s\n"), c.assembles) << pane;
        if (c.links) {
            EXPECT_TRUE(Contains(pane, "Linking...\n")) << pane;
            EXPECT_TRUE(EndsWith(pane, "\ndemo.ld - 0 error(s), 0 warning(s)\n")) << pane;
            EXPECT_FALSE(LoadFile(ld) == before);
        } else {
            EXPECT_EQ(pane, "demo.ld - 0 error(s), 0 warning(s)\n");
            EXPECT_TRUE(LoadFile(ld) == before);
        }
        // Built once, current again.
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        EXPECT_EQ(rig.BuildPane(), "demo.ld - 0 error(s), 0 warning(s)\n");
    }
}

}  // namespace
}  // namespace buildtest
