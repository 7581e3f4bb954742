// The qlink program as a user runs it: usage, options, report forms, exit
// codes, input classification and command-file errors.
#include <gtest/gtest.h>

#include "coff/archive.h"
#include "objectfixture.h"
#include "qlinkrun.h"

namespace {

using namespace qlinktest;

// Runs the linker on small files in a folder and compares its exit code, its printed text and the
// files it leaves. gtest makes a new fixture for each test, so SetUp fills a new Folder with two
// objects of different processor families and a command file holding just a comment. A test adds
// its own files, runs link or linkHere and judges the RunResult, often with the text of a map
// file. The expected exit codes are 0 for a finished link, 1 for a warning turned into an error, 2
// for a usage error and 15 for a fatal one. Many tests also require workFiles() to be empty, after
// failures too.
class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        // Objects of two families, an archive without members and a small command file.
        f.write("orvo.o", qlibtest::makeObject({"start"}));
        // This object needs a plan because its processor differs from that of orvo.o. The two
        // cannot be linked together, so a test that wants a successful link picks one of them.
        qlibtest::ObjectPlan other;
        other.processor = coff::kProcVelk;
        other.publics = {"vstart"};
        f.write("velk.o", qlibtest::makeObject(other));
        // The comment line gives this file a line of its own in the map's command list, which the
        // reading-order test looks for.
        f.writeText("empty.cmd", "; nothing\n");
    }
    Folder f;
};

// A usage error prints the banner even under -q: the case with "-q" alone expects the same text as
// the case with no arguments.
TEST_F(Driver, UsageReportsExitTwoWithBannerMessageAndUsageLine) {
    struct Case {
        std::vector<std::string> args;
        // Stands between banner and usage line. It is empty for "-?", which prints just those two
        // and still exits with 2.
        std::string message;  // "" for none
    } cases[] = {
        {{}, "No input filenames specified.\n"},
        {{"-q"}, "No input filenames specified.\n"},
        {{"-?", "orvo.o"}, ""},
        {{"-a", "-a", "orvo.o"}, "Option 'a' repeated.\n"},
        {{"-A", "-A", "orvo.o"}, "Option 'A' repeated.\n"},
        {{"-g", "-g", "orvo.o"}, "Option 'g' repeated.\n"},
        {{"-W", "-q", "-W", "orvo.o"}, "Option 'W' repeated.\n"},
        {{"-x", "orvo.o"}, "Invalid option 'x'\n"},
        {{"-\x01", "orvo.o"}, "Invalid option ' '\n"},
        {{"orvo.o", "-o"}, "Option 'o' requires a parameter.\n"},
        {{"orvo.o", "-m"}, "Option 'm' requires a parameter.\n"},
        {{"-ofoo", "-o", "bar", "orvo.o"}, "Option 'o' repeated.\n"},
        {{"missing.o"}, "Cannot open filename 'missing.o'\n"},
    };
    for (const Case& c : cases) {
        // The subtraction gives the case's index, which works because the loop binds c by
        // reference into the array. Cases 0 to 2 run through link, the later ones through
        // linkHere, so a row inserted among the first three pushes another row over to the other
        // helper.
        const bool program = &c - cases < 3;
        const RunResult r = program ? f.link(c.args) : f.linkHere(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_EQ(r.out, banner() + c.message + usageLine());
        EXPECT_TRUE(f.workFiles().empty());
    }
}

// The order of -a and -A matters: "-A -a" leaves just the hex file, "-a -A" leaves both files. -g
// yields a .sym file only together with -a here, and an -o name that has an extension, p.x, is
// kept as it stands.
TEST_F(Driver, OptionCombinationsThatAreAccepted) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;    // outputs that must exist
        // Guards against a default name being written beside the requested one, such as a.ld after
        // "-ofoo".
        std::vector<std::string> absent;   // outputs that must not
    } cases[] = {
        {{"-q", "-A", "-a", "orvo.o"}, {"a.hex"}, {"a.ld"}},
        {{"-q", "-a", "-A", "orvo.o"}, {"a.hex", "a.ld"}, {}},
        {{"-q", "orvo.o"}, {"a.ld"}, {"a.hex"}},
        {{"-q", "-ofoo", "orvo.o"}, {"foo.ld"}, {"a.ld"}},
        {{"-q", "-o", "bar", "orvo.o"}, {"bar.ld"}, {"a.ld"}},
        {{"-q", "-g", "orvo.o"}, {"a.ld"}, {"a.sym"}},
        {{"-q", "-a", "-g", "-o", "p", "orvo.o"}, {"p.hex", "p.sym"}, {"p.ld"}},
        {{"-q", "-A", "-o", "p.x", "orvo.o"}, {"p.x"}, {"p.hex"}},
    };
    for (const Case& c : cases) {
        // The cases share one folder, so old outputs must go first: the second case leaves a.ld,
        // which the fourth requires to be absent. A case with a new output name needs that name in
        // this list. Removing a file that does not exist is no error.
        for (const char* n : {"a.ld", "a.hex", "a.sym", "foo.ld", "bar.ld", "p.hex", "p.sym", "p.ld", "p.x"})
            std::filesystem::remove(f.path(n));
        const RunResult r = f.linkHere(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // With -q a successful link prints nothing, not even the banner.
        EXPECT_EQ(r.out, "");
        for (const std::string& n : c.files) EXPECT_TRUE(f.exists(n)) << n;
        for (const std::string& n : c.absent) EXPECT_FALSE(f.exists(n)) << n;
        EXPECT_TRUE(f.workFiles().empty());
    }
}

TEST_F(Driver, InputsAreClassifiedByTheirFirstBytes) {
    // A ten-byte text without an id or the archive magic is a command file.
    f.writeText("ten.txt", "orvo.o  \n;");
    // The text also shows that blanks after a file name are accepted and that the last line needs
    // no newline.
    RunResult r = f.link({"-q", "-m", "m.map", "ten.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string map = f.text("m.map");
    // The command file is listed before the object it names, so the map shows where each input
    // came from.
    EXPECT_NE(map.find("Files:     [Command] ten.txt\n           [Object ] orvo.o\n"), std::string::npos) << map;
    EXPECT_NE(map.find("Processor: OrvoB\n"), std::string::npos);

    // The objects are fine one by one; the second is refused because the first is of another
    // family, so the message names velk.o.
    r = f.link({"-q", "orvo.o", "velk.o"});
    EXPECT_EQ(r.exitCode, 15);
    EXPECT_EQ(r.out, "QLINK-F0006 Fatal: File 'velk.o': incompatible type\n");

    // An archive whose first member is not the "/" index is corrupt.
    coff::Bytes lib(coff::kArchiveMagic.begin(), coff::kArchiveMagic.end());
    // The member is well formed apart from its place: its header promises 4 bytes and 4 bytes
    // follow. That leaves the missing index as the reason for the refusal.
    coff::ArMemberHeader h;
    h.name = "orvo.o";
    h.size = 4;
    coff::encode(h, lib);
    lib.insert(lib.end(), {1, 2, 3, 4});
    f.write("noindex.lib", lib);
    r = f.link({"-q", "orvo.o", "noindex.lib"});
    EXPECT_EQ(r.exitCode, 15);
    EXPECT_EQ(r.out, "QLINK-F0022 Fatal: Library file 'noindex.lib' is corrupt\n");
    EXPECT_TRUE(f.workFiles().empty());
}

TEST_F(Driver, CommandFileErrorsNameTheFileAndLine) {
    struct Case {
        std::string text;
        std::string out;
    } cases[] = {
        {"orvo.o\n\nnothere.o\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0003: Cannot open filename 'nothere.o'\n"},
        {"orvo.o extra\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0001: Extra characters on line\n"},
        {"123\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0001: Extra characters on line\n"},
        {"-z\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0001: Invalid option 'z'\n"},
        {"-?\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0001: Invalid option '?'\n"},
        {"-w\n-w\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0002: Option 'w' repeated.\n"},
        {"-m\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0001: Missing map file name.\n"},
        {"-o\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0001: Missing object file name.\n"},
        {"-o 12\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0001: Invalid object file name.\n"},
        {"-m =\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0001: Invalid map file name.\n"},
        {"group g x\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0001: Syntax error.\n"},
        {"group g = a,\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0001: Syntax error.\n"},
        {"cmd.lnk\n", "QLINK-F0008 Fatal: File 'cmd.lnk' already specified\n"},
        {"./cmd.lnk\n", "QLINK-F0008 Fatal: File './cmd.lnk' already specified\n"},
        {"alias.lnk\n", "QLINK-F0008 Fatal: File 'alias.lnk' already specified\n"},
        {"twin.lnk\n", "QLINK-F0008 Fatal: File 'twin.lnk' already specified\n"},
        {"other.lnk\n", "QLINK-F0008 Fatal: File 'cmd.lnk' already specified\n"},
        // A byte no line may hold: the byte, what it is, its line and column.
        {"orvo.o ; \x80\n",
         "QLINK-F0007 Fatal: File 'cmd.lnk', line 0001, column 10: byte 80h (not ASCII) is allowed only inside a file name\n"},
        {std::string("orvo.o\n\x01\n"),
         "QLINK-F0007 Fatal: File 'cmd.lnk', line 0002, column 1: byte 01h (a control character) is not allowed\n"},
        {std::string("a\0b\n", 4),
         "QLINK-F0007 Fatal: File 'cmd.lnk', line 0001, column 2: byte 00h (a control character) is not allowed\n"},
        {"\"or\x7Fvo.o\"\n", "QLINK-F0007 Fatal: File 'cmd.lnk', line 0001, column 4: byte 7Fh (DEL) is not allowed\n"},
        {"; x\n-o \"out\x1B\"\n",
         "QLINK-F0007 Fatal: File 'cmd.lnk', line 0002, column 8: byte 1Bh (a control character) is not allowed\n"},
        {"orvo.o ; it`s\n",
         "QLINK-F0007 Fatal: File 'cmd.lnk', line 0001, column 12: byte 60h ('`') is allowed only inside a quoted file name\n"},
    };
    // The same command file under other names: a symbolic link, a second
    // hard link; and a command file that names the first one back.
    f.writeText("cmd.lnk", "");
    // The link's target is relative and is resolved from the link's own folder. Together with the
    // hard link it shows that a repeated file is recognised by identity, since its spelling
    // differs each time.
    std::filesystem::create_symlink("cmd.lnk", f.path("alias.lnk"));
    std::filesystem::create_hard_link(f.path("cmd.lnk"), f.path("twin.lnk"));
    // This closes a loop of two files: cmd.lnk names other.lnk, which names cmd.lnk again. The
    // message uses the name written in other.lnk, the place where the loop closes.
    f.writeText("other.lnk", "orvo.o\ncmd.lnk\n");
    for (const Case& c : cases) {
        // Rewrites the file under the same name for each case. twin.lnk stays the same file only
        // as long as this writes in place and does not put a new file there.
        f.writeText("cmd.lnk", c.text);
        const RunResult r = f.linkHere({"-q", "cmd.lnk"});
        EXPECT_EQ(r.exitCode, 15) << c.text;
        EXPECT_EQ(r.out, c.out) << c.text;
        EXPECT_TRUE(f.workFiles().empty());
    }
    // The same missing file on the command line is a usage error.
    EXPECT_EQ(f.linkHere({"-q", "nothere.o"}).exitCode, 2);
    // An entry point on the command line is no file's line: its column is said.
    const RunResult entry = f.linkHere({"-q", "-e", "1+\x02", "orvo.o"});
    // A bad expression is fatal, unlike the missing file above, which exits with 2. In "1+\x02"
    // the digit is column 1, the plus sign column 2 and the control byte column 3.
    EXPECT_EQ(entry.exitCode, 15);
    EXPECT_EQ(entry.out, "QLINK-F0007 Fatal: Expression, column 3: byte 02h (a control character) is not allowed\n");
}

// A file name is bytes: those from 80h up are taken inside the file names of
// a command file, quoted or plain (inputs, libraries, the -o and -m names),
// and the grave accent inside quoted ones; anywhere else they are junk.
TEST_F(Driver, BytesFrom80hUpAndTheGraveAccentAreTakenInFileNames) {
    // The first name holds a blank and so has to be quoted in a command file; the second has none
    // and tests the unquoted form; the third holds the grave accent, which needs the quotes.
    const std::string spaced = "Projekt caf\xC3\xA9 \xC3\xBC", plain = "zo\xC3\xAB", grave = "it`s";
    std::filesystem::create_directories(f.path(spaced));
    std::filesystem::create_directories(f.path(plain));
    std::filesystem::create_directories(f.path(grave));
    f.write(spaced + "/orvo.o", qlibtest::makeObject({"start"}));
    f.write(plain + "/\xC3\xA9t\xC3\xA9.o", qlibtest::makeObject({"start"}));
    f.write(grave + "/orvo.o", qlibtest::makeObject({"start"}));
    const std::string library = spaced + "/biblioth\xC3\xA8que.lib";
    // An ASSERT, because the last part of the test links against this library. Its member is
    // velk.o, the same family as the object linked there.
    ASSERT_EQ(f.runProgram(QLIB_PATH, {"-a", library, "velk.o"}).exitCode, 0);
    const auto junk = [](int line, int column, const char* what) {
        return "QLINK-F0007 Fatal: File 'cmd.lnk', line 000" + std::to_string(line) + ", column " +
               std::to_string(column) + ": byte " + what + "\n";
    };
    // Each two-byte letter in the failing cases starts with C3h, and the first forbidden byte is
    // the one reported. In "velk.o ; caf\xC3\xA9" twelve bytes come before it, hence column 13.
    const std::string high = "C3h (not ASCII) is allowed only inside a file name";
    const std::string unquoted = "60h ('`') is allowed only inside a quoted file name";
    struct Case {
        std::string text;
        std::string out;
        // Left empty for the failing cases, which are judged by message and exit code.
        std::vector<std::string> made;  // files the link leaves
    } cases[] = {
        {"\"" + spaced + "/orvo.o\"\n-o \"" + spaced + "/Demo\"\n-m \"" + spaced + "/Demo.map\"\n", "",
         {spaced + "/Demo.ld", spaced + "/Demo.map"}},
        {plain + "/\xC3\xA9t\xC3\xA9.o\n-o " + plain + "/sortie\n-m" + plain + "/carte.map\n", "",
         {plain + "/sortie.ld", plain + "/carte.map"}},
        {plain + "/nothere.o\n", "QLINK-F0002 Fatal: file cmd.lnk: line 0001: Cannot open filename '" + plain + "/nothere.o'\n", {}},
        {"\"" + grave + "/orvo.o\"\n-o \"" + grave + "/Demo\"\n-m \"" + grave + "/Demo.map\"\n", "",
         {grave + "/Demo.ld", grave + "/Demo.map"}},
        // Outside a file name: a comment, a quoted section name, a symbol, an expression, after a name.
        {"velk.o ; caf\xC3\xA9\n", junk(1, 13, high.c_str()), {}},
        {"velk.o\nrange \"caf\xC3\xA9\" 0:1\n", junk(2, 11, high.c_str()), {}},
        {"velk.o\ndefine caf\xC3\xA9 = 1\n", junk(2, 11, high.c_str()), {}},
        {"velk.o\n-e 1 ; \xC3\xBC\n", junk(2, 8, high.c_str()), {}},
        {"velk.o\n-o sortie \xC3\xBC\n", junk(2, 11, high.c_str()), {}},
        {"\"velk.o\" \xC3\xBC\n", junk(1, 10, high.c_str()), {}},
        // The grave accent outside a quoted file name: a plain one, a quoted section name, a comment.
        {grave + "/orvo.o\n", junk(1, 3, unquoted.c_str()), {}},
        {"velk.o\nrange \"a`b\" 0:1\n", junk(2, 9, unquoted.c_str()), {}},
        {"velk.o\n-o sortie ; `\n", junk(2, 13, unquoted.c_str()), {}},
    };
    for (const Case& c : cases) {
        f.writeText("cmd.lnk", c.text);
        const RunResult r = f.linkHere({"-q", "cmd.lnk"});
        // The expected exit code follows from the expected text: no text means success, any text
        // means a fatal error.
        EXPECT_EQ(r.exitCode, c.out.empty() ? 0 : 15) << c.text;
        EXPECT_EQ(r.out, c.out) << c.text;
        for (const std::string& made : c.made) {
            EXPECT_TRUE(f.exists(made)) << c.text << made;
            // Removed once checked, so that a later case cannot pass on a file left over from this
            // one.
            std::filesystem::remove(f.path(made));
        }
        EXPECT_TRUE(f.workFiles().empty());
    }
    // A library, read under its name.
    f.writeText("cmd.lnk", "velk.o\n\"" + library + "\"\n-m m.map\n");
    const RunResult r = f.linkHere({"-q", "cmd.lnk"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The map shows the library's name without the quotes of the command file and with its bytes
    // unchanged.
    EXPECT_NE(f.text("m.map").find("[Library] " + library + "\n"), std::string::npos) << f.text("m.map");
}

TEST_F(Driver, CommandFilesNameInputsInOrderAndNestAndTakeOptions) {
    f.writeText("inner.lnk", "\"orvo.o\"\n");
    // -q is given only here, so the empty output checked below proves that options in a command
    // file count. -A comes after the nested file and still takes effect: both linked.hex and
    // linked.ld must exist.
    f.writeText("outer.lnk", "; inputs and options\n-o linked\n-q\n./inner.lnk\n-A\n");
    const RunResult r = f.link({"-m", "m.map", "outer.lnk"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(f.exists("linked.hex"));
    EXPECT_TRUE(f.exists("linked.ld"));
    const std::string map = f.text("m.map");
    EXPECT_NE(map.find("Files:     [Command] outer.lnk\n           [Command] ./inner.lnk\n           [Object ] orvo.o\n"),
              std::string::npos) << map;
    EXPECT_NE(map.find("     1: -m m.map outer.lnk \n     2: ; inputs and options\n     3: -o linked\n"), std::string::npos) << map;
    // outer.lnk has five lines, numbered 2 to 6, so the line of inner.lnk is 7: a nested file's
    // text comes after the whole file that names it, not in the middle of it.
    EXPECT_NE(map.find("     7: \"orvo.o\"\n"), std::string::npos) << map;
}

TEST_F(Driver, CommandFilesAreReadInTheOrderTheyAreNamed) {
    // top names one and two; one names an object and three; three and two
    // name one object each: each file's inputs follow it, before the next.
    f.writeText("top.lnk", "one.lnk\ntwo.lnk\n");
    // Naming three.lnk here separates the two possible orders: going level by level would read
    // two.lnk before it, whereas the map must show three.lnk first.
    f.writeText("one.lnk", "orvo.o\nthree.lnk\n");
    f.writeText("three.lnk", "; three\n");
    f.writeText("two.lnk", "empty.cmd\n");
    const RunResult r = f.linkHere({"-q", "-m", "m.map", "top.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string map = f.text("m.map");
    EXPECT_NE(map.find("Files:     [Command] top.lnk\n           [Command] one.lnk\n           [Object ] orvo.o\n"
                       "           [Command] three.lnk\n           [Command] two.lnk\n           [Command] empty.cmd\n"),
              std::string::npos) << map;
    // The command list follows the same order.
    EXPECT_NE(map.find("     4: orvo.o\n     5: three.lnk\n     6: ; three\n     7: empty.cmd\n     8: ; nothing\n"),
              std::string::npos) << map;
}

TEST_F(Driver, DisplayNameOfALongInputKeepsItsLast28Characters) {
    // At the boundary: 30 characters are shown whole, 31 as "..." and the last 28.
    const std::pair<std::string, std::string> boundary[] = {
        {"abcdefghijklmnopqrstuvwxyz.txt", "abcdefghijklmnopqrstuvwxyz.txt"},
        {"0abcdefghijklmnopqrstuvwxyz.txt", "...cdefghijklmnopqrstuvwxyz.txt"},
    };
    for (const auto& [name, shown] : boundary) {
        // The invalid option is there to provoke a fatal message, which is where the shortened
        // name can be read. Of the 31 characters the first three, "0ab", give way to the dots.
        f.writeText(name, "-k\n");
        EXPECT_EQ(f.link({"-q", name}).out, "QLINK-F0002 Fatal: file " + shown + ": line 0001: Invalid option 'k'\n");
    }
    const std::string dir = "a_folder_with_a_long_name";
    std::filesystem::create_directories(f.path(dir));
    const std::string name = dir + "/commands_file.txt";  // 43 characters
    f.writeText(name, "-k\n");
    const RunResult r = f.link({"-q", name});
    // Of the 43 characters the first 15, "a_folder_with_a", are dropped, which leaves
    // "_long_name/commands_file.txt".
    EXPECT_EQ(r.out, "QLINK-F0002 Fatal: file ..." + name.substr(name.size() - 28) + ": line 0001: Invalid option 'k'\n");
    // Characters, not bytes: 35 of them in 55 bytes, and the cut splits none.
    std::string letters;
    // Each letter takes two bytes, so counting bytes and counting characters give different cuts.
    for (int i = 0; i < 20; ++i) letters += "\xC3\xA9";
    const std::string utf8 = "a_folder_" + letters + "/xy.txt";
    std::filesystem::create_directories(f.path("a_folder_" + letters));
    f.writeText(utf8, "-k\n");
    // The 28 characters kept are one underscore, the twenty letters and the seven of "/xy.txt". A
    // cut at 28 bytes would keep ten letters and half of another.
    EXPECT_EQ(f.link({"-q", utf8}).out, "QLINK-F0002 Fatal: file ..._" + letters + "/xy.txt: line 0001: Invalid option 'k'\n");
}

TEST_F(Driver, WarningsSuppressedOrTurnedIntoOneError) {
    // Each bankvector line causes one warning, so the test can tell what happens once from what
    // happens per warning.
    f.writeText("w.lnk", "orvo.o\nbankvector 8 9\nbankvector 16 17\n");
    RunResult r = f.link({"-q", "w.lnk"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "QLINK-W0001 Warning: Extra characters on command line\n"
                     "QLINK-W0001 Warning: Extra characters on command line\n");
    r = f.link({"-q", "-w", "-m", "w.map", "w.lnk"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    // Under -w the warnings are not counted either: the map's totals stay at zero.
    EXPECT_NE(f.text("w.map").find("    0 Warnings\n    0 Errors\n"), std::string::npos);
    // The links above succeeded and left a.ld; without this removal the check that -W writes no
    // output would fail on the old file.
    std::filesystem::remove(f.path("a.ld"));
    r = f.link({"-q", "-W", "w.lnk"});
    EXPECT_EQ(r.exitCode, 1);
    // The error follows the first warning and is not repeated after the second, which is still
    // printed as a warning.
    EXPECT_EQ(r.out, "QLINK-W0001 Warning: Extra characters on command line\n"
                     "QLINK-E0001 Error: Warning treated as an error: no output file generated\n"
                     "QLINK-W0001 Warning: Extra characters on command line\n");
    EXPECT_FALSE(f.exists("a.ld"));
    EXPECT_TRUE(f.workFiles().empty());
}

TEST_F(Driver, JunkInputsEndWithAMessageNeverACrash) {
    struct Case {
        coff::Bytes bytes;
        int exit;
        const char* code;
    };
    coff::Bytes good = qlibtest::makeObject({"start"});
    // Thirty bytes end inside the first section header, which starts at byte 20 as the indexes
    // below show.
    coff::Bytes truncated(good.begin(), good.begin() + 30);
    coff::Bytes badSymbols = good;
    badSymbols[12] = 0xFF;  // a symbol count far past the end
    coff::Bytes badSection = good;
    badSection[20 + 20] = 0xF0;  // raw data offset past the end
    badSection[20 + 21] = 0xFF;
    coff::Bytes junk;
    // 37 is odd, so the low byte runs through all 256 values before it repeats, and the bytes are
    // the same on every run. The first is 01h, a control character, hence F0007.
    for (int i = 0; i < 300; ++i) junk.push_back(static_cast<std::uint8_t>(i * 37 + 1));
    // These bytes are allowed in a command file, so the overlong line itself is what fails, with
    // F0002 instead of F0007.
    coff::Bytes longLine(5000, 'a');
    longLine.push_back('\n');
    const Case cases[] = {
        {truncated, 15, "F0010"}, {badSymbols, 15, "F0010"}, {badSection, 15, "F0010"},
        {junk, 15, "F0007"}, {longLine, 15, "F0002"},
    };
    for (const Case& c : cases) {
        // Each case goes under the same .o name, yet the last two are answered with command-file
        // errors: the content decides how an input is read, not its extension.
        f.write("bad.o", c.bytes);
        const RunResult r = f.linkHere({"-q", "bad.o"});
        EXPECT_EQ(r.exitCode, c.exit) << r.out;
        EXPECT_EQ(codes(r.out), c.code) << r.out;
        EXPECT_TRUE(f.workFiles().empty());
    }
}

}  // namespace
