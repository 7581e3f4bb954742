// F7 through the headless frame with the built tools, when what made an
// output is not what its record names: a source copied back with its old
// time, another build's load file copied in, a source time in the future, a
// record that cannot be written. Each row's load file is then compared with
// the one Rebuild All makes from the same source and settings.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "build_rig.h"
#include "common/ordinary_user.h"
#include "ide/build/build_record.h"
#include "ide/res/commands.h"

namespace buildtest {
namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;

constexpr const char* kSummary = "demo.ld - 0 error(s), 0 warning(s)\n";
// The object and load file keep the time they were made in this header field.
constexpr std::size_t kTimeStampAt = 4, kTimeStampSize = 4;
// The opcode of "ld a,<byte>" on the project's processor.
constexpr char kLoadA = 0x3e;

std::string Source(int value) {
    return "        .global start\n        .text\nstart:\n        ld a," + std::to_string(value) +
           "\n        ret\n";
}

std::string WithoutTime(std::string bytes) {
    if (bytes.size() >= kTimeStampAt + kTimeStampSize) bytes.replace(kTimeStampAt, kTimeStampSize, kTimeStampSize, '\0');
    return bytes;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

void Build(Rig& rig) {
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
}

void SetTime(const std::string& path, std::chrono::seconds from_now) {
    fs::last_write_time(path, fs::file_time_type::clock::now() + from_now);
}

TEST(BuildRecords, WhatMadeAnOutputDecidesNotItsTime) {
    const struct {
        const char* name;
        // After a first good build of Source(1).
        std::function<void(Rig&)> change;
        bool assembles;     // the first F7 after the change
        bool links;
        bool assemblesAgain;  // a second F7
        bool recordSaid;    // the pane says once per F7 that the object's record cannot be written
    } cases[] = {
        {"a source copied back with its old time",
         [](Rig& rig) {
             std::ofstream(rig.projectFolder + "val.s") << Source(2);
             SetTime(rig.projectFolder + "val.s", -std::chrono::hours(24));
         },
         true, true, false, false},
        {"another build's load file copied in",
         [](Rig& rig) {
             // The load file of Source(2), then the source put back: demo.ld is no longer this build's.
             std::ofstream(rig.projectFolder + "val.s") << Source(2);
             Build(rig);
             const std::string other = rig.projectFolder + "other.ld";
             fs::copy_file(rig.projectFolder + "demo.ld", other);
             std::ofstream(rig.projectFolder + "val.s") << Source(1);
             Build(rig);
             fs::copy_file(other, rig.projectFolder + "demo.ld", fs::copy_options::overwrite_existing);
         },
         false, true, false, false},
        {"a source time in the future",
         [](Rig& rig) {
             std::ofstream(rig.projectFolder + "val.s") << Source(3);
             SetTime(rig.projectFolder + "val.s", std::chrono::hours(2));
         },
         true, true, false, false},
        {"a folder where the object's record goes",
         [](Rig& rig) {
             std::ofstream(rig.projectFolder + "val.s") << Source(4);
             const std::string record = rig.projectFolder + "val.o" + nwb::kBuildRecordExtension;
             fs::remove(record);
             fs::create_directory(record);
             std::ofstream(record + "/kept") << "the user's\n";
         },
         true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.NewProject();
        rig.AddText("val.s", Source(1));
        Build(rig);
        ASSERT_TRUE(EndsWith(rig.BuildPane(), std::string("\n") + kSummary)) << rig.BuildPane();
        c.change(rig);

        Build(rig);
        const std::string said = nwb::RecordNotWrittenText(rig.projectFolder + "val.o", "Is a directory");
        std::string pane = rig.BuildPane();
        EXPECT_EQ(Count(pane, "Building...\nval.s\n"), c.assembles ? 1 : 0) << pane;
        EXPECT_EQ(Count(pane, "Linking...\n"), c.links ? 1 : 0) << pane;
        EXPECT_EQ(Count(pane, said), c.recordSaid ? 1 : 0) << pane;
        EXPECT_TRUE(EndsWith(pane, kSummary)) << pane;

        // A second F7 finds everything current, but where no record could be kept.
        Build(rig);
        pane = rig.BuildPane();
        EXPECT_EQ(Count(pane, "Building...\nval.s\n"), c.assemblesAgain ? 1 : 0) << pane;
        EXPECT_EQ(Count(pane, said), c.recordSaid ? 1 : 0) << pane;
        if (!c.assemblesAgain) {
            EXPECT_EQ(pane, kSummary);
        }
        EXPECT_TRUE(rig.ui.boxes.empty());

        // The load file is the one the source and the settings make.
        const std::string built = WithoutTime(ReadFile(rig.projectFolder + "demo.ld"));
        rig.Command(res::ID_BUILD_REBUILD_ALL);
        rig.Pump();
        ASSERT_TRUE(EndsWith(rig.BuildPane(), kSummary)) << rig.BuildPane();
        EXPECT_EQ(built, WithoutTime(ReadFile(rig.projectFolder + "demo.ld")));
    }
}

// A source whose value comes from an include: the record names the include's
// stamp as it was read, so an include changed and given an old time, or replaced
// by a same-size file with the old file's time, builds its source again, and one
// with a time in the future builds it once. The load file is then the one
// Rebuild All makes from the include's value, and not the first build's.
TEST(BuildRecords, AnIncludeIsCurrentOnlyWhenItIsTheFileTheRunRead) {
    const auto defs = [](int value) { return "VAL     equ     " + std::to_string(value) + "\n"; };
    const struct {
        const char* name;
        int value;  // the include's value after the change
        // After a first good build with VAL 1; `first` is the include's time then.
        std::function<void(const std::string& include, const std::string& text, fs::file_time_type first)> change;
    } cases[] = {
        {"edited and set back in time", 22,
         [](const std::string& include, const std::string& text, fs::file_time_type first) {
             std::ofstream(include) << text;
             fs::last_write_time(include, first - std::chrono::hours(1));
         }},
        {"replaced by a same-size file with the old time", 3,
         [](const std::string& include, const std::string& text, fs::file_time_type first) {
             std::ofstream(include + ".new") << text;
             fs::rename(include + ".new", include);
             fs::last_write_time(include, first);
         }},
        {"rewritten in place, same size, the old time", 4,
         [](const std::string& include, const std::string& text, fs::file_time_type first) {
             std::ofstream(include) << text;
             fs::last_write_time(include, first);
         }},
        {"a time in the future", 5,
         [](const std::string& include, const std::string& text, fs::file_time_type) {
             std::ofstream(include) << text;
             SetTime(include, std::chrono::hours(2));
         }},
    };
    // "ld a,<value>" as the load file holds it.
    const auto loads = [](const std::string& bytes, int value) {
        return bytes.find(std::string{kLoadA, static_cast<char>(value)}) != std::string::npos;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.NewProject();
        const std::string include = rig.projectFolder + "defs.inc";
        std::ofstream(include) << defs(1);
        std::string source = Source(1);
        source.replace(source.find("ld a,1"), 6, "ld a,VAL");
        rig.AddText("val.s", "        include \"defs.inc\"\n" + source);
        ASSERT_EQ(rig.project->GetSourceFileNodes().front().includes, std::vector<std::string>{include});
        Build(rig);
        ASSERT_TRUE(EndsWith(rig.BuildPane(), std::string("\n") + kSummary)) << rig.BuildPane();
        ASSERT_TRUE(loads(ReadFile(rig.projectFolder + "demo.ld"), 1));
        c.change(include, defs(c.value), fs::last_write_time(include));

        Build(rig);
        std::string pane = rig.BuildPane();
        EXPECT_EQ(Count(pane, "Building...\nval.s\n"), 1) << pane;
        EXPECT_EQ(Count(pane, "Linking...\n"), 1) << pane;
        EXPECT_TRUE(EndsWith(pane, kSummary)) << pane;
        // Built once: the second F7 finds it current.
        Build(rig);
        EXPECT_EQ(rig.BuildPane(), kSummary);
        EXPECT_TRUE(rig.ui.boxes.empty());

        const std::string built = ReadFile(rig.projectFolder + "demo.ld");
        EXPECT_TRUE(loads(built, c.value)) << "the load file does not hold the include's value";
        EXPECT_FALSE(loads(built, 1)) << "the load file holds the first build's value";
        rig.Command(res::ID_BUILD_REBUILD_ALL);
        rig.Pump();
        ASSERT_TRUE(EndsWith(rig.BuildPane(), kSummary)) << rig.BuildPane();
        EXPECT_TRUE(WithoutTime(built) == WithoutTime(ReadFile(rig.projectFolder + "demo.ld")))
            << "the load file is not the one Rebuild All makes";
    }
}

// The include lists the records name are the files' own at each F7, not the
// scan of when the source was added: a source given an include line since is
// built, and that include changed and set back in time builds it again.
TEST(BuildRecords, AnIncludeASourceGainedSinceItWasAddedIsComparedToo) {
    Rig rig;
    rig.NewProject();
    const std::string include = rig.projectFolder + "more.inc";
    std::ofstream(include) << "VAL     equ     7\n";
    rig.AddText("val.s", Source(1));
    Build(rig);
    ASSERT_TRUE(EndsWith(rig.BuildPane(), std::string("\n") + kSummary)) << rig.BuildPane();
    std::string source = Source(1);
    source.replace(source.find("ld a,1"), 6, "ld a,VAL");
    std::ofstream(rig.projectFolder + "val.s") << "        include \"more.inc\"\n" + source;
    Build(rig);
    ASSERT_EQ(Count(rig.BuildPane(), "Building...\nval.s\n"), 1) << rig.BuildPane();
    const auto time = fs::last_write_time(include);
    std::ofstream(include) << "VAL     equ     8\n";
    fs::last_write_time(include, time - std::chrono::hours(1));
    Build(rig);
    const std::string pane = rig.BuildPane();
    EXPECT_EQ(Count(pane, "Building...\nval.s\n"), 1) << pane;
    EXPECT_TRUE(EndsWith(pane, kSummary)) << pane;
    EXPECT_NE(ReadFile(rig.projectFolder + "demo.ld").find(std::string{kLoadA, 8}), std::string::npos)
        << "the load file does not hold the include's value";
    Build(rig);
    EXPECT_EQ(rig.BuildPane(), kSummary);
    // The project's dependency list names it too.
    EXPECT_EQ(rig.project->GetDependencies(), std::vector<std::string>{"more.inc"});
    EXPECT_TRUE(rig.ui.boxes.empty());
}

// Compile (Ctrl+F7) of one source records its includes as F7 would: the F7
// after it only links, and the include edited and set back in time is built.
TEST(BuildRecords, CompileOneFileRecordsTheIncludesAsF7Does) {
    Rig rig;
    rig.NewProject();
    const std::string include = rig.projectFolder + "defs.inc";
    std::ofstream(include) << "VAL     equ     1\n";
    std::string source = Source(1);
    source.replace(source.find("ld a,1"), 6, "ld a,VAL");
    const std::string path = rig.AddText("val.s", "        include \"defs.inc\"\n" + source);
    rig.docs.docs.push_back({path});
    rig.docs.active = 0;
    rig.window.focus = nwb::FocusOwner::Other;
    rig.Command(res::ID_BUILD_COMPILE);
    rig.Pump();
    ASSERT_EQ(rig.BuildPane(), "Compiling...\nval.s\nval.o - 0 error(s), 0 warning(s)\n");
    Build(rig);
    EXPECT_EQ(rig.BuildPane(), "Linking...\n\n" + std::string(kSummary));
    const auto time = fs::last_write_time(include);
    std::ofstream(include) << "VAL     equ     9\n";
    fs::last_write_time(include, time - std::chrono::hours(1));
    Build(rig);
    EXPECT_EQ(Count(rig.BuildPane(), "Building...\nval.s\n"), 1) << rig.BuildPane();
    EXPECT_NE(ReadFile(rig.projectFolder + "demo.ld").find(std::string{kLoadA, 9}), std::string::npos);
    EXPECT_TRUE(rig.ui.boxes.empty());
}

// A C source goes through the compiler and then the assembler, which then
// gets "-J" whatever the settings say: the check must ask about the very runs
// the build made, so a build with the release defaults (transform jumps off)
// is current at once after.
TEST(BuildRecords, ACProjectWithTheReleaseDefaultsIsCurrentAtOnceAfterItsBuild) {
    // The shipped database, the compiler installed beside the program under the name it gives.
    Rig rig("proj", "", false);
    fs::create_symlink(NV_FAKE_COMPILER, rig.programFolder + "nccorvon.so");
    rig.NewProject();
    nwb::NrBuildTools& tools = rig.frame->Build().Tools();
    tools.GetCompiler()->SetDefaults();
    tools.GetAssembler()->SetDefaults();
    tools.GetLinker()->SetDefaults();
    ASSERT_FALSE(tools.Assembler()->Settings().transformJumps);
    // The stand-in compiler passes an "emit.c" on as its output, with one line in front.
    rig.AddText("emit.c", Source(5));
    Build(rig);
    // The stand-in compiler warns twice.
    ASSERT_TRUE(EndsWith(rig.BuildPane(), "\ndemo.ld - 0 error(s), 2 warning(s)\n")) << rig.BuildPane();
    bool hex = true, absolute = true, both = true;
    rig.frame->Build().GetOutOfDateValues(hex, absolute, both);
    EXPECT_FALSE(rig.project->IsOutOfDate(hex, absolute, both));
    Build(rig);
    EXPECT_EQ(rig.BuildPane(), kSummary);
}

// Modes bind an ordinary user only: records that user may not read are no
// records; F7 builds again and puts readable ones in their place.
TEST(BuildRecords, RecordsAnOrdinaryUserMayNotReadAreBuiltAgainAndReplaced) {
    const std::optional<std::string> seen = AsOrdinaryUser([] {
        Rig rig;
        rig.NewProject();
        rig.AddText("val.s", Source(1));
        Build(rig);
        std::string said;
        for (const char* output : {"val.o", "demo.ld"}) {
            const std::string record = rig.projectFolder + output + nwb::kBuildRecordExtension;
            said += std::string(output) + (::chmod(record.c_str(), 0) == 0 ? " unreadable; " : " has no record; ");
        }
        Build(rig);
        said += rig.BuildPane() + "|";
        Build(rig);
        return said + rig.BuildPane();
    });
    if (!seen) GTEST_SKIP() << "no ordinary user to run as";
    EXPECT_EQ(*seen, std::string("val.o unreadable; demo.ld unreadable; Building...\nval.s\n0 error(s), 0 warning(s)\n"
                                 "Linking...\n\n") +
                         kSummary + "|" + kSummary);
}

}  // namespace
}  // namespace buildtest
