/*
 * Checks how a link job and its linker settings become the text of a link command file, and how
 * that text reaches the disk. CommandFileLines turns both into a list of lines, each holding its
 * text, the setting it comes from and the character it was refused for, if there is one. The tests
 * compare the joined text with golden files, look for the refused line, and hand the same list to
 * WriteCommandFile. That call checks for refusals before it echoes or writes anything, so a list
 * with a refused line leaves the disk as it was. Each case starts from a JobRig of its own, so
 * settings do not carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "build_fixture.h"
#include "common/file_size_limit.h"
#include "ide/build/command_file.h"
#include "linker_fixture.h"

namespace nwb {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does, so a missing
// golden file shows up as a text mismatch and not as an open error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Nothing is put between the lines because each text carries its own line end; the result can be
// compared byte for byte with a file's contents.
std::string joined(const std::vector<CommandLine>& lines) {
    std::string text;
    for (const CommandLine& l : lines) text += l.text;
    return text;
}

// The job keeps a pointer to the target beside it in the same object. A copied rig would still
// point at the first one's target, so build each rig where it is used.
struct JobRig {
    TARGETINFO target;
    LinkJob job;
    LinkerSettings settings;
    JobRig() {
        // Two spaces, so the order lists with an entry here are 0 and 1; the order tests below
        // rely on that count.
        test::setSpaces(target, {{"ROM", 0, 0x8000}, {"RAM", 0x8000, 0x800}});
        job.target = &target;
        job.projectFolder = "/work/proj/";
        job.projectName = "demo";
        // A mix of kinds on purpose: sources, a header, an object, a text file and a library,
        // inside and outside the project folder. The golden files fix which of them reach the
        // command file and in what form.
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
             // The chained assignment switches the whole group on, so one golden file covers the
             // rows together. The bank vector below is 508 in decimal, so its digits differ
             // between this case and the decimal one.
             s.both = s.hex = s.debugInfo = s.mapFile = s.suppressWarnings = s.bankVectors = s.warningsAsErrors = 1;
             s.quiet = 1;  // an argument of the run, not a line
             s.bankVector = 0x1FC;
             // The list has blanks around names, an entry of blanks alone between two commas, and
             // both absolute and relative paths, so the splitting and trimming are part of what
             // the golden text fixes.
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
        // Matching text is not enough: a line could read correctly and still be marked as refused,
        // which would stop the write.
        for (const CommandLine& l : lines) EXPECT_FALSE(l.unsafe()) << l.text;
    }
}

TEST(CommandFile, AnOrderListBeyondTheTargetsSpacesIsNotWritten) {
    JobRig rig;
    // With two spaces, index 2 is the first one past the end, while index 1 is the last that
    // counts. The "data" entry shows that order lists are written at all; without it the missing
    // "orphan" would prove little.
    SetField(rig.settings.orders[2].Append()->section, "orphan");
    SetField(rig.settings.orders[1].Append()->section, "data");
    const std::string text = joined(CommandFileLines(rig.settings, rig.job));
    EXPECT_NE(text.find("Order data\n"), std::string::npos);
    EXPECT_EQ(text.find("orphan"), std::string::npos);
}

// Each refused line names the setting it comes from and the character it cannot carry.
TEST(CommandFile, FieldsThatWouldReadAsOtherCommandsAreRefusedByFieldAndCharacter) {
    // Each row spoils one value of a fresh rig. The NUL row gives its length, 7 (three characters,
    // the NUL, three more), because a string built from the bare literal would end at the NUL and
    // lose what is tested.
    const struct {
        const char* name;
        std::function<void(LinkerSettings&, LinkJob&)> set;
        const char* field;
        char refused;
    } cases[] = {
        {"a quote in the project folder", [](LinkerSettings&, LinkJob& j) { j.projectFolder = "/work/pro\"j/"; },
         kFieldProjectFolder, '"'},
        {"a quote in an object's path",
         [](LinkerSettings&, LinkJob& j) {
             j.files.push_back({"/a\"b.o", "a\"b.o", "a\"b"});
         },
         kFieldProjectFiles, '"'},
        {"a quote in a library entry", [](LinkerSettings& s, LinkJob&) { s.libraries = "x\".lib"; }, kFieldModules,
         '"'},
        {"a line feed in a library entry", [](LinkerSettings& s, LinkJob&) { s.libraries = "first.o\nsecond.o"; },
         kFieldModules, '\n'},
        {"a NUL in a library entry", [](LinkerSettings& s, LinkJob&) { s.libraries = std::string("a.o\0b.o", 7); },
         kFieldModules, '\0'},
        {"a quote in an application library", [](LinkerSettings&, LinkJob& j) { j.appLibraries = {{"/opt/\"n.lib"}}; },
         kFieldApplicationLibraries, '"'},
        {"a line end in a symbol value",
         [](LinkerSettings& s, LinkJob&) {
             SetField(s.symbols.Append()->name, "X");
             // Written as it stands, this value would end the symbol's line after "1" and leave
             // "Range ROM 0,1" as a directive of its own. Head() is the node just appended, as the
             // list was empty before.
             SetField(s.symbols.Head()->value, "1\nRange ROM 0,1");
         },
         "Symbol Definition", '\n'},
        {"a carriage return in an order",
         [](LinkerSettings& s, LinkJob&) { SetField(s.orders[1].Append()->section, "da\rta"); }, "Ordering", '\r'},
        {"a carriage return in a project name", [](LinkerSettings&, LinkJob& j) { j.projectName = "de\rmo"; },
         kFieldProjectName, '\r'},
        // The linker reads no control character but the tab and no DEL, quoted or not.
        {"a control character in the project folder", [](LinkerSettings&, LinkJob& j) { j.projectFolder = "/work/a\x01" "b/"; },
         kFieldProjectFolder, '\x01'},
        {"an escape in a source's name",
         [](LinkerSettings&, LinkJob& j) { j.files.push_back({"/work/proj/x\x1B.s", "x\x1B.s", "x\x1B"}); },
         kFieldProjectFiles, '\x1B'},
        {"a DEL in an object's path", [](LinkerSettings&, LinkJob& j) { j.files.push_back({"/o\x7F.o", "o\x7F.o", "o\x7F"}); },
         kFieldProjectFiles, '\x7F'},
        {"a control character in a section name",
         [](LinkerSettings& s, LinkJob&) {
             LnkAssignNode* n = s.assignments.Append();
             // The literal is split because a hex escape takes all hex digits that follow:
             // "\x02de" would be read as one escape and not as 02h followed by "de".
             SetField(n->section, "co\x02" "de");
             SetField(n->space, "ROM");
         },
         "Assignments", '\x02'},
        // The grave accent stands only inside a quoted file name.
        {"a grave accent in an order", [](LinkerSettings& s, LinkJob&) { SetField(s.orders[1].Append()->section, "a`b"); },
         "Ordering", '`'},
        // A ';' would start a comment and cut the directive's names silently.
        {"a comment start in a group",
         [](LinkerSettings& s, LinkJob&) {
             SetField(s.groups.Append()->name, "G");
             SetField(s.groups.Head()->sections, "A;B");
         },
         "Grouping", ';'},
        {"a comment start in a noload",
         [](LinkerSettings& s, LinkJob&) { SetField(s.noloads.Append()->section, "A;B"); }, "Noloading", ';'},
        {"a comment start in a locate",
         [](LinkerSettings& s, LinkJob&) {
             SetField(s.locates.Append()->section, "C");
             SetField(s.locates.Head()->address, "10;0");
         },
         "Locating", ';'},
        {"a comment start in a copy's place",
         [](LinkerSettings& s, LinkJob&) {
             LnkCopyNode* n = s.copies.Append();
             SetField(n->section, "C");
             SetField(n->space, "RAM");
             SetField(n->at, "8000;1");
         },
         "Copies", ';'},
        {"a comment start in an overlay's address",
         [](LinkerSettings& s, LinkJob&) {
             LnkBankNode* n = s.banks.Append();
             SetField(n->section, "C");
             SetField(n->bankArea, "B");
             SetField(n->address, "2000;");
         },
         "Overlays", ';'},
        {"a comment start in an order",
         [](LinkerSettings& s, LinkJob&) { SetField(s.orders[1].Append()->section, "a;b"); }, "Ordering", ';'},
    };
    for (const auto& c : cases) {
        JobRig rig;
        c.set(rig.settings, rig.job);
        // Points into the list made below, so it is good only within this pass of the loop.
        const CommandLine* refused = nullptr;
        const std::vector<CommandLine> lines = CommandFileLines(rig.settings, rig.job);
        // Takes the first refused line, since one bad value, such as a project folder, may spoil
        // several lines.
        for (const CommandLine& l : lines)
            if (!refused && l.unsafe()) refused = &l;
        // Has to be an ASSERT: the next checks read through the pointer. A failure here ends the
        // test, so later rows are not tried.
        ASSERT_NE(refused, nullptr) << c.name;
        // Compares the characters of the names, not the pointers, so it does not matter where the
        // field's text is stored.
        EXPECT_STREQ(refused->field, c.field) << c.name;
        EXPECT_EQ(refused->refused, c.refused) << c.name;
    }
    // A symbol's value takes the rest of its line, a ';' with it: written as it stands.
    JobRig kept;
    SetField(kept.settings.symbols.Append()->name, "X");
    SetField(kept.settings.symbols.Head()->value, "1;2");
    const std::vector<CommandLine> keptLines = CommandFileLines(kept.settings, kept.job);
    EXPECT_TRUE(std::none_of(keptLines.begin(), keptLines.end(), [](const CommandLine& l) { return l.unsafe(); }));
    EXPECT_NE(joined(keptLines).find("Define X = 1;2\n"), std::string::npos);
    // A grave accent (or a byte from 80h up) in a folder, source or library name is the linker's, quoted.
    JobRig grave;
    grave.job.projectFolder = "/work/it`s caf\xC3\xA9/";
    grave.job.files.push_back({"/work/it`s caf\xC3\xA9/b`q.s", "b`q.s", "b`q"});
    grave.settings.libraries = "/opt/x`y.lib";
    const std::vector<CommandLine> graveLines = CommandFileLines(grave.settings, grave.job);
    EXPECT_TRUE(std::none_of(graveLines.begin(), graveLines.end(), [](const CommandLine& l) { return l.unsafe(); }));
    // The source b`q.s appears as its object b`q.o, and the library entry follows directly after
    // the last project file. Searching for both lines as one string checks their order as well as
    // the quoting.
    EXPECT_NE(joined(graveLines).find("\"/work/it`s caf\xC3\xA9/b`q.o\"\n\"/opt/x`y.lib\"\n"), std::string::npos)
        << joined(graveLines);
    // The message says both.
    CommandLine line{"\"x\".lib\"\n", kFieldModules, '"'};
    EXPECT_EQ(
        RefusedLineText(line),
        "Object/Library modules: the link command file cannot carry a double quote (\"); the linker did not run.");
    // A character that cannot be shown in a message is given by its code in two hex digits, here
    // 0x01, where the quote above is named in words.
    CommandLine control{"\"/a\x01\"\n", kFieldProjectFolder, '\x01'};
    EXPECT_EQ(RefusedLineText(control),
              "Project folder: the link command file cannot carry the character 0x01; the linker did not run.");
}

TEST(CommandFile, WritingEchoesEachLineThenWritesIt) {
    test::TempFolder folder("nwbcmd");
    test::RecordingOutput out;
    JobRig rig;
    const std::vector<CommandLine> lines = CommandFileLines(rig.settings, rig.job);
    const std::string path = (folder.path() / "demo.cmd").string();
    // The temporary stream closes at the end of the statement, so the old contents are on disk
    // before the write under test starts.
    std::ofstream(path) << "old contents that are longer than the new file will be, so emptying shows\n";
    ASSERT_EQ(WriteCommandFile(path, lines, out).status, CommandFileStatus::Written);
    EXPECT_EQ(readFile(path), joined(lines));
    std::vector<std::string> texts;
    for (const CommandLine& l : lines) texts.push_back(l.text);
    // The echo has to match line for line, in order and with the line ends kept.
    EXPECT_EQ(out.tool, texts);

    const CommandFileResult missing = WriteCommandFile((folder.path() / "no/such/demo.cmd").string(), lines, out);
    EXPECT_EQ(missing.status, CommandFileStatus::NotCreated);
    // The reason names the folder and not the command file, followed by the system's text for the
    // error.
    EXPECT_EQ(missing.reason,
              "cannot create a file in " + (folder.path() / "no/such").string() + ": " + std::strerror(ENOENT));
}

// Names of the folder, for what a failed write may have left beside the command file.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    // Directory iteration has no set order; sorting makes the list comparable.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CommandFile, AFailedOrRefusedWriteLeavesNoPartialFile) {
    test::TempFolder folder("nwbcmd");
    JobRig rig;
    std::vector<CommandLine> lines = CommandFileLines(rig.settings, rig.job);
    const std::string path = (folder.path() / "demo.cmd").string();
    const std::string old = "; the command file of an earlier link\n";
    {
        // A device is written into: the first line's write fails and nothing follows it.
        test::RecordingOutput out;
        folder.link("full.cmd", "/dev/full");
        const CommandFileResult r = WriteCommandFile((folder.path() / "full.cmd").string(), lines, out);
        EXPECT_EQ(r.status, CommandFileStatus::WriteFailed);
        EXPECT_EQ(r.reason, std::strerror(ENOSPC));
        // One echoed line shows that the echo comes before the write, and that the failure is
        // noticed at that line rather than when the file is closed.
        EXPECT_EQ(out.tool.size(), 1u);
        // The link itself must survive: the write goes through it to the device and does not put a
        // regular file in its place.
        EXPECT_TRUE(fs::is_symlink(folder.path() / "full.cmd"));
        fs::remove(folder.path() / "full.cmd");
    }
    {
        // A regular file: a write that fails midway (a file-size limit, as a full disk) keeps the old file whole.
        std::ofstream(path) << old;
        test::RecordingOutput out;
        CommandFileResult r;
        {
            // The limit of 64 bytes lasts only for this block, so the checks and later writes run
            // without it. The result is declared outside to outlive it.
            const ScopedFileSizeLimit limit(64);
            ASSERT_TRUE(limit.ok());
            r = WriteCommandFile(path, lines, out);
        }
        EXPECT_EQ(r.status, CommandFileStatus::WriteFailed);
        EXPECT_EQ(r.reason, std::strerror(EFBIG));
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(names(folder.path()), std::vector<std::string>{"demo.cmd"});
    }
    {
        // A refused line: nothing is made, echoed or replaced.
        test::RecordingOutput out;
        ASSERT_GT(lines.size(), 2u);
        // The text stays good and only the mark is set, so the refusal must come from the mark.
        // Two good lines stand before it, so an empty echo shows that the whole list is checked
        // first.
        lines[2].refused = '\n';
        const CommandFileResult r = WriteCommandFile(path, lines, out);
        EXPECT_EQ(r.status, CommandFileStatus::Refused);
        // The result points into the caller's list, so that list must stay alive and unchanged in
        // size while the result is used.
        EXPECT_EQ(r.refused, &lines[2]);
        EXPECT_TRUE(out.tool.empty());
        EXPECT_EQ(readFile(path), old);
        fs::remove(path);
        // Once more with no old file there: a refusal must not create one either.
        EXPECT_EQ(WriteCommandFile(path, lines, out).status, CommandFileStatus::Refused);
        EXPECT_TRUE(names(folder.path()).empty());
    }
}

}  // namespace
}  // namespace nwb
