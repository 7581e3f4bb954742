#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "build_fixture.h"
#include "ide/build/command_file.h"
#include "linker_fixture.h"

namespace nwb {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string joined(const std::vector<CommandLine>& lines) {
    std::string text;
    for (const CommandLine& l : lines) text += l.text;
    return text;
}

struct JobRig {
    TARGETINFO target;
    LinkJob job;
    LinkerSettings settings;
    JobRig() {
        test::setSpaces(target, {{"ROM", 0, 0x8000}, {"RAM", 0x8000, 0x800}});
        job.target = &target;
        job.projectFolder = "/work/proj/";
        job.projectName = "demo";
        job.files = {
            {"/work/proj/main.s", "main.s", "main"},      {"/work/proj/util.C", "util.C", "util"},
            {"/work/proj/defs.h", "defs.h", "defs"},      {"/work/proj/lib/extra.o", "extra.o", "extra"},
            {"/work/proj/readme.txt", "readme.txt", "readme"}, {"/opt/libs/rt.lib", "rt.lib", "rt"},
        };
        job.appLibraries = {{"/opt/app/net.lib"}};
    }
};

TEST(CommandFile, GoldenFiles) {
    const struct {
        const char* golden;
        std::function<void(LinkerSettings&, LinkJob&)> set;
    } cases[] = {
        {"coff_only.cmd", [](LinkerSettings&, LinkJob&) {}},
        {"hex_only_decimal.cmd",
         [](LinkerSettings& s, LinkJob&) {
             s.hex = 1;
             s.mapFile = 1;
             s.radix = kRadixDecimal;
         }},
        {"every_row_hex.cmd",
         [](LinkerSettings& s, LinkJob& job) {
             s.both = s.hex = s.debugInfo = s.mapFile = s.suppressWarnings = s.bankVectors = s.warningsAsErrors = 1;
             s.quiet = 1;  // an argument of the run, not a line
             s.bankVector = 0x1FC;
             s.libraries = "kernel.lib, /opt/k/drv.lib , ,sub/x.lib";
             s.boundsMode = kBoundsLength;  // the option list's business only
             test::fillEveryList(s);
             job.projectFolder = "/work/proj";  // the folder gets its '/'
         }},
        {"every_row_decimal.cmd",
         [](LinkerSettings& s, LinkJob&) {
             s.both = s.hex = s.debugInfo = s.mapFile = s.suppressWarnings = s.bankVectors = s.warningsAsErrors = 1;
             s.bankVector = 0x1FC;
             s.libraries = "kernel.lib, /opt/k/drv.lib , ,sub/x.lib";
             s.radix = kRadixDecimal;
             test::fillEveryList(s);
         }},
    };
    for (const auto& c : cases) {
        JobRig rig;
        c.set(rig.settings, rig.job);
        const std::vector<CommandLine> lines = CommandFileLines(rig.settings, rig.job);
        EXPECT_EQ(joined(lines), readFile(fs::path(NV_FIXTURES_DIR) / c.golden)) << c.golden;
        for (const CommandLine& l : lines) EXPECT_FALSE(l.unsafe) << l.text;
    }
}

TEST(CommandFile, AnOrderListBeyondTheTargetsSpacesIsNotWritten) {
    JobRig rig;
    SetField(rig.settings.orders[2].Append()->section, "orphan");
    SetField(rig.settings.orders[1].Append()->section, "data");
    const std::string text = joined(CommandFileLines(rig.settings, rig.job));
    EXPECT_NE(text.find("Order data\n"), std::string::npos);
    EXPECT_EQ(text.find("orphan"), std::string::npos);
}

TEST(CommandFile, FieldsThatWouldReadAsOtherCommandsAreUnsafe) {
    const struct {
        const char* name;
        std::function<void(LinkerSettings&, LinkJob&)> set;
    } cases[] = {
        {"a quote in a source's folder", [](LinkerSettings&, LinkJob& j) { j.projectFolder = "/work/pro\"j/"; }},
        {"a quote in an object's path", [](LinkerSettings&, LinkJob& j) { j.files.push_back({"/a\"b.o", "a\"b.o", "a\"b"}); }},
        {"a quote in a library entry", [](LinkerSettings& s, LinkJob&) { s.libraries = "x\".lib"; }},
        {"a line end in a symbol value", [](LinkerSettings& s, LinkJob&) {
             SetField(s.symbols.Append()->name, "X");
             SetField(s.symbols.Head()->value, "1\nRange ROM 0,1");
         }},
        {"a carriage return in a project name", [](LinkerSettings&, LinkJob& j) { j.projectName = "de\rmo"; }},
    };
    for (const auto& c : cases) {
        JobRig rig;
        c.set(rig.settings, rig.job);
        bool unsafe = false;
        for (const CommandLine& l : CommandFileLines(rig.settings, rig.job)) unsafe = unsafe || l.unsafe;
        EXPECT_TRUE(unsafe) << c.name;
    }
}

TEST(CommandFile, WritingEchoesEachLineThenWritesIt) {
    test::TempFolder folder("nwbcmd");
    test::RecordingOutput out;
    JobRig rig;
    const std::vector<CommandLine> lines = CommandFileLines(rig.settings, rig.job);
    const std::string path = (folder.path() / "demo.cmd").string();
    std::ofstream(path) << "old contents that are longer than the new file will be, so emptying shows\n";
    ASSERT_EQ(WriteCommandFile(path, lines, out), CommandFileStatus::Written);
    EXPECT_EQ(readFile(path), joined(lines));
    std::vector<std::string> texts;
    for (const CommandLine& l : lines) texts.push_back(l.text);
    EXPECT_EQ(out.tool, texts);

    EXPECT_EQ(WriteCommandFile((folder.path() / "no/such/demo.cmd").string(), lines, out), CommandFileStatus::NotCreated);
}

TEST(CommandFile, WritingStopsAtAFailedOrUnsafeLine) {
    test::TempFolder folder("nwbcmd");
    JobRig rig;
    std::vector<CommandLine> lines = CommandFileLines(rig.settings, rig.job);
    {
        test::RecordingOutput out;
        folder.link("full.cmd", "/dev/full");
        EXPECT_EQ(WriteCommandFile((folder.path() / "full.cmd").string(), lines, out), CommandFileStatus::WriteFailed);
        EXPECT_EQ(out.tool.size(), 1u);  // nothing after the failed line
        EXPECT_TRUE(fs::is_symlink(folder.path() / "full.cmd"));
    }
    {
        test::RecordingOutput out;
        lines[2].unsafe = true;
        const std::string path = (folder.path() / "demo.cmd").string();
        EXPECT_EQ(WriteCommandFile(path, lines, out), CommandFileStatus::WriteFailed);
        EXPECT_EQ(readFile(path), lines[0].text + lines[1].text);  // what was written stays
    }
}

}  // namespace
}  // namespace nwb
