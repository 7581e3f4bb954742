// The qlib operations, checked on the bytes they leave on disk with the
// tests' own archive parser.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "coff/coff.h"
#include "objectfixture.h"
#include "qlibrunner.h"

namespace {

using qlibtest::banner;
using qlibtest::ByteVec;
using qlibtest::CheckedArchive;
using qlibtest::checkArchive;
using qlibtest::makeObject;
using qlibtest::ObjectPlan;
using qlibtest::RunResult;
using qlibtest::Workspace;

const char* const kHeading =
    "Member name        Size Symbols Date\n"
    "---------------- ------ ------- ------------------------\n";

std::vector<std::string> memberNames(const CheckedArchive& a) {
    std::vector<std::string> names;
    for (const auto& m : a.members) {
        names.push_back(m.name);
    }
    return names;
}

// The index a correct library has for its members: each member's names,
// each with that member's header offset. Its count check is fatal: callers
// wrap it in ASSERT_NO_FATAL_FAILURE before they index the members.
void expectIndexMatches(const CheckedArchive& a, const std::vector<std::vector<std::string>>& symbolsPerMember) {
    ASSERT_EQ(a.problem, "");
    ASSERT_EQ(a.members.size(), symbolsPerMember.size());
    std::vector<std::string> names;
    std::vector<std::uint32_t> offsets;
    for (std::size_t i = 0; i < a.members.size(); ++i) {
        for (const std::string& s : symbolsPerMember[i]) {
            names.push_back(s);
            offsets.push_back(static_cast<std::uint32_t>(a.members[i].headerOffset));
        }
    }
    EXPECT_EQ(a.names, names);
    EXPECT_EQ(a.offsets, offsets);
}

class QlibCommands : public ::testing::Test {
protected:
    // a.o: odd size, short and long publics, plus symbols the index leaves out.
    // b.o: even size. c.o: no publics.
    void SetUp() override {
        ObjectPlan a;
        a.publics = {"_main", "a_long_public_symbol", "x"};
        a.externs = {"_puts", "extern_long_name"};
        a.statics = {"static_long_name"};
        a.absolutes = {"ABS"};
        a.codeBytes = 12;
        objA = makeObject(a);
        objB = makeObject({"b_entry", "b2"}, 10);
        objC = makeObject({}, 4);
        ASSERT_EQ(objA.size() % 2, 1u);
        ASSERT_EQ(objB.size() % 2, 0u);
        ws.write("a.o", objA);
        ws.write("b.o", objB);
        ws.write("c.o", objC);
        ws.setDate("a.o", 100);
        ws.setDate("b.o", 86400 * 365);
        ws.setDate("c.o", 1700000000);
    }

    CheckedArchive library(const std::string& path = "lib.a") { return checkArchive(ws.read(path)); }

    void expectNoLeftovers() { EXPECT_TRUE(ws.leftovers().empty()); }

    Workspace ws;
    ByteVec objA, objB, objC;
};

TEST_F(QlibCommands, AddWritesTheLayoutByteForByte) {
    RunResult r = ws.run({"-a", "lib.a", "a.o", "b.o", "c.o"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, banner());
    CheckedArchive a = library();
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(a, {{"_main", "a_long_public_symbol", "x"}, {"b_entry", "b2"}, {}}));
    // 5 entries, names 6 + 21 + 2 + 8 + 3 = 40 bytes: S = 4 + 20 + 40.
    EXPECT_EQ(a.indexSize, 64u);
    EXPECT_EQ(a.members[0].headerOffset, 8u + 60 + 64);
    EXPECT_EQ(a.members[1].headerOffset, a.members[0].headerOffset + 60 + objA.size() + 1);
    EXPECT_EQ(a.members[2].headerOffset, a.members[1].headerOffset + 60 + objB.size());
    EXPECT_EQ(a.members[0].rawHeader, qlibtest::expectedMemberHeader("a.o", 100, objA.size()));
    EXPECT_EQ(a.members[1].rawHeader, qlibtest::expectedMemberHeader("b.o", 86400 * 365, objB.size()));
    EXPECT_EQ(a.members[2].rawHeader, qlibtest::expectedMemberHeader("c.o", 1700000000, objC.size()));
    EXPECT_EQ(a.members[0].bytes, objA);
    EXPECT_EQ(a.members[1].bytes, objB);
    EXPECT_EQ(a.members[2].bytes, objC);
    expectNoLeftovers();
}

TEST_F(QlibCommands, DeleteOnMissingLibraryWritesTheEmptyLibrary) {
    RunResult r = ws.run({"-d", "new.lib", "a.o"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string expected = std::string("!<arch>\n") + "/               0           0     0     0       " +
                                 "0000000004`\n" + std::string(4, '\0');
    EXPECT_EQ(ws.read("new.lib"), ByteVec(expected.begin(), expected.end()));
    r = ws.run({"-t", "new.lib"});
    EXPECT_EQ(r.out, banner() + kHeading);
}

TEST_F(QlibCommands, ListFormatAndNamedMembers) {
    ASSERT_EQ(ws.run({"-q", "-a", "lib.a", "a.o", "b.o", "c.o"}).exitCode, 0);
    char line[3][200];
    std::snprintf(line[0], sizeof line[0], "%-16.16s %6lu %7lu %s", "a.o", (unsigned long)objA.size(), 3ul,
                  "Thu Jan  1 00:01:40 1970\n");
    std::snprintf(line[1], sizeof line[1], "%-16.16s %6lu %7lu %s", "b.o", (unsigned long)objB.size(), 2ul,
                  "Fri Jan  1 00:00:00 1971\n");
    std::snprintf(line[2], sizeof line[2], "%-16.16s %6lu %7lu %s", "c.o", (unsigned long)objC.size(), 0ul,
                  "Tue Nov 14 22:13:20 2023\n");
    RunResult r = ws.run({"-t", "lib.a"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, banner() + kHeading + line[0] + line[1] + line[2]);
    // Named members only, matched without regard to case; unknown names are ignored.
    r = ws.run({"-q", "-t", "lib.a", "C.O", "nothere.o", "A.o"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string(kHeading) + line[0] + line[2]);
}

TEST_F(QlibCommands, AddTwiceKeepsBothReplaceSwapsInPlace) {
    ASSERT_EQ(ws.run({"-a", "lib.a", "a.o", "b.o"}).exitCode, 0);
    ASSERT_EQ(ws.run({"-a", "lib.a", "a.o"}).exitCode, 0);
    EXPECT_EQ(memberNames(library()), (std::vector<std::string>{"a.o", "b.o", "a.o"}));
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(library(), {{"_main", "a_long_public_symbol", "x"}, {"b_entry", "b2"},
                                                           {"_main", "a_long_public_symbol", "x"}}));

    ASSERT_EQ(ws.run({"-a", "other.a", "a.o", "b.o", "c.o"}).exitCode, 0);
    const ByteVec newB = makeObject({"b_replaced_entry"}, 7);
    ws.write("b.o", newB);
    ws.setDate("b.o", 5000);
    ws.write("d.o", makeObject({"d1"}, 2));
    // Given with a folder and in capitals, it still replaces b.o where it
    // stood, under the name it is given.
    ws.write("sub/dir/B.O", newB);
    RunResult r = ws.run({"-r", "other.a", "d.o", "sub/dir/B.O"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    CheckedArchive a = library("other.a");
    // d.o, new to the library, comes last.
    EXPECT_EQ(memberNames(a), (std::vector<std::string>{"a.o", "B.O", "c.o", "d.o"}));
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(a, {{"_main", "a_long_public_symbol", "x"}, {"b_replaced_entry"}, {}, {"d1"}}));
    EXPECT_EQ(a.members[1].bytes, newB);
    EXPECT_EQ(a.members[0].bytes, objA);
    expectNoLeftovers();
}

// A name given twice in one replace is replaced as by two replaces in a row:
// one member of that name, the last file's, whether the library held it
// (once, or twice from adds) or not, and run after run.
TEST_F(QlibCommands, ReplaceNamingOneObjectTwiceLeavesOneMember) {
    const ByteVec second = makeObject({"b_second"}, 3);
    ws.write("sub/b.o", second);
    for (int run = 0; run < 2; ++run) {
        RunResult r = ws.run({"-q", "-r", "lib.a", "b.o", "b.o"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(memberNames(library()), (std::vector<std::string>{"b.o"})) << "run " << run;
    }
    // New to the library: at the place of its first naming, with the last file's bytes.
    ASSERT_EQ(ws.run({"-q", "-r", "lib.a", "b.o", "a.o", "sub/b.o"}).exitCode, 0);
    CheckedArchive a = library();
    EXPECT_EQ(memberNames(a), (std::vector<std::string>{"b.o", "a.o"}));
    EXPECT_EQ(a.members[0].bytes, second);
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(a, {{"b_second"}, {"_main", "a_long_public_symbol", "x"}}));

    // A library that adds left with two members of one name keeps one.
    ASSERT_EQ(ws.run({"-q", "-a", "two.a", "a.o", "b.o", "c.o", "b.o"}).exitCode, 0);
    ASSERT_EQ(ws.run({"-q", "-r", "two.a", "sub/b.o", "b.o"}).exitCode, 0);
    a = library("two.a");
    EXPECT_EQ(memberNames(a), (std::vector<std::string>{"a.o", "b.o", "c.o"}));
    EXPECT_EQ(a.members[1].bytes, objB);
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(a, {{"_main", "a_long_public_symbol", "x"}, {"b_entry", "b2"}, {}}));
    expectNoLeftovers();
}

TEST_F(QlibCommands, DeleteMatchesWithoutCaseAndIgnoresUnknownNames) {
    ASSERT_EQ(ws.run({"-a", "lib.a", "a.o", "b.o", "c.o"}).exitCode, 0);
    RunResult r = ws.run({"-d", "lib.a", "B.O", "missing.o"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    CheckedArchive a = library();
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(a, {{"_main", "a_long_public_symbol", "x"}, {}}));
    EXPECT_EQ(memberNames(a), (std::vector<std::string>{"a.o", "c.o"}));
    EXPECT_EQ(a.members[1].bytes, objC);
    EXPECT_EQ(a.members[1].date, 1700000000u);  // kept from the library
    expectNoLeftovers();
}

TEST_F(QlibCommands, ExtractWritesNamedMembersOnly) {
    ASSERT_EQ(ws.run({"-a", "lib.a", "a.o", "b.o", "c.o"}).exitCode, 0);
    for (const char* name : {"a.o", "b.o", "c.o"}) {
        std::filesystem::remove(ws.path(name));
    }
    ASSERT_EQ(ws.run({"-x", "lib.a"}).exitCode, 0);  // no names: nothing
    EXPECT_FALSE(ws.exists("a.o"));
    RunResult r = ws.run({"-x", "lib.a", "A.O", "c.o", "zzz.o"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, banner());
    EXPECT_EQ(ws.read("a.o"), objA);  // under the member's own name
    EXPECT_EQ(ws.read("c.o"), objC);
    EXPECT_FALSE(ws.exists("b.o"));
    EXPECT_FALSE(ws.exists("zzz.o"));
    expectNoLeftovers();
    // An existing file of that name is replaced, not written through.
    ws.writeText("target.txt", "keep me");
    std::filesystem::remove(ws.path("a.o"));
    std::filesystem::create_symlink("target.txt", ws.path("a.o"));
    ASSERT_EQ(ws.run({"-x", "lib.a", "a.o"}).exitCode, 0);
    EXPECT_EQ(ws.read("a.o"), objA);
    EXPECT_FALSE(std::filesystem::is_symlink(ws.path("a.o")));
    EXPECT_EQ(ws.read("target.txt"), ByteVec({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

// Extraction goes through the shared output helper: a device or FIFO of the
// member's name is written into and kept, a file the user may not write is
// refused and left as it was, a replaced file keeps its mode; a link of that
// name, even a dangling one, is replaced and nothing is written where it points.
TEST_F(QlibCommands, ExtractKeepsDevicesAndFifosRefusesReadOnlyFilesAndReplacesLinks) {
    namespace fs = std::filesystem;
    ASSERT_EQ(ws.run({"-a", "lib.a", "a.o", "b.o", "c.o"}).exitCode, 0);
    for (const char* name : {"a.o", "b.o", "c.o"}) {
        fs::remove(ws.path(name));
    }
    const bool root = ::geteuid() == 0;

    // Only root may make a device node: the null device, under the member's name.
    if (root) {
        ASSERT_EQ(::mknod(ws.path("a.o").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        RunResult r = ws.run({"-x", "lib.a", "a.o"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_TRUE(fs::is_character_file(ws.path("a.o")));
        fs::remove(ws.path("a.o"));
    }

    // A FIFO gets the member's bytes; its read end is open before the run,
    // so the write does not wait and the bytes wait in the pipe.
    ASSERT_EQ(::mkfifo(ws.path("b.o").c_str(), 0644), 0);
    const int reader = ::open(ws.path("b.o").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    RunResult r = ws.run({"-x", "lib.a", "b.o"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    ByteVec piped(objB.size() + 16);
    const ssize_t got = ::read(reader, piped.data(), piped.size());
    ::close(reader);
    piped.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_EQ(piped, objB);
    EXPECT_TRUE(fs::is_fifo(ws.path("b.o")));
    fs::remove(ws.path("b.o"));

    // Root may write any file, so a read-only one is refused only for others.
    ws.writeText("c.o", "old");
    fs::permissions(ws.path("c.o"), fs::perms(0444));
    r = ws.run({"-x", "lib.a", "c.o"});
    if (!root) {
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, banner() + "Error opening member 'c.o'\n");
        EXPECT_EQ(ws.read("c.o"), ByteVec({'o', 'l', 'd'}));
    }
    fs::permissions(ws.path("c.o"), fs::perms(0640));
    r = ws.run({"-x", "lib.a", "c.o"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ws.read("c.o"), objC);
    EXPECT_EQ(fs::status(ws.path("c.o")).permissions(), fs::perms(0640));

    // Links, dangling or to a folder outside, are replaced by the member.
    fs::create_directory(ws.path("outside"));
    fs::create_symlink("outside/new.o", ws.path("a.o"));
    fs::create_symlink("outside", ws.path("b.o"));
    r = ws.run({"-x", "lib.a", "a.o", "b.o"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const char* name : {"a.o", "b.o"}) {
        EXPECT_FALSE(fs::is_symlink(ws.path(name))) << name;
    }
    EXPECT_EQ(ws.read("a.o"), objA);
    EXPECT_EQ(ws.read("b.o"), objB);
    EXPECT_TRUE(fs::is_empty(ws.path("outside")));
    expectNoLeftovers();
}

TEST_F(QlibCommands, SymbolsOptionPrintsTheIndexOrder) {
    RunResult r = ws.run({"-s", "-a", "lib.a", "b.o", "a.o"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, banner() +
                         "Symbol defined: 'b_entry'\nSymbol defined: 'b2'\nSymbol defined: '_main'\n"
                         "Symbol defined: 'a_long_public_symbol'\nSymbol defined: 'x'\n");
    r = ws.run({"-q", "-d", "-s", "lib.a", "b.o"});
    EXPECT_EQ(r.out, "Symbol defined: '_main'\nSymbol defined: 'a_long_public_symbol'\nSymbol defined: 'x'\n");
    // No rewrite, no symbols.
    r = ws.run({"-q", "-s", "-x", "lib.a"});
    EXPECT_EQ(r.out, "");
}

TEST_F(QlibCommands, NamesAreFileNamesCutTo16) {
    ws.write("deep/folder/exactly16chars.o", objB);
    ws.write("deep/a_name_longer_than_16.o", objA);
    ws.write("foreign.bin", ByteVec(40, 'F'));  // no object module: kept without symbols
    RunResult r = ws.run({"-a", "lib.a", "deep/folder/exactly16chars.o", "deep/a_name_longer_than_16.o", "foreign.bin"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    CheckedArchive a = library();
    EXPECT_EQ(memberNames(a), (std::vector<std::string>{"exactly16chars.o", "a_name_longer_th", "foreign.bin"}));
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(a, {{"b_entry", "b2"}, {"_main", "a_long_public_symbol", "x"}, {}}));
    // The name fills its field: the date follows with no blank between.
    EXPECT_EQ(a.members[0].rawHeader.substr(0, 16), "exactly16chars.o");
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(a.members[0].rawHeader[16])));
    // The same long path finds its member again.
    ws.write("deep/a_name_longer_than_16.o", objC);
    ASSERT_EQ(ws.run({"-r", "lib.a", "deep/a_name_longer_than_16.o"}).exitCode, 0);
    a = library();
    ASSERT_EQ(a.members.size(), 3u);
    EXPECT_EQ(a.members[1].bytes, objC);
    std::filesystem::remove(ws.path("a_name_longer_th"));
    ASSERT_EQ(ws.run({"-x", "lib.a", "deep/a_name_longer_than_16.o"}).exitCode, 0);
    EXPECT_EQ(ws.read("a_name_longer_th"), objC);
}

TEST_F(QlibCommands, LibraryInAnotherFolderIsReplacedThere) {
    std::filesystem::create_directory(ws.path("libs"));
    ASSERT_EQ(ws.run({"-a", "libs/lib.a", "a.o"}).exitCode, 0);
    ASSERT_EQ(ws.run({"-a", "libs/lib.a", "b.o"}).exitCode, 0);
    EXPECT_EQ(memberNames(library("libs/lib.a")), (std::vector<std::string>{"a.o", "b.o"}));
    ASSERT_EQ(ws.run({"-a", ws.path("libs/lib.a").string(), "c.o"}).exitCode, 0);
    EXPECT_EQ(memberNames(library("libs/lib.a")), (std::vector<std::string>{"a.o", "b.o", "c.o"}));
    EXPECT_TRUE(ws.leftovers("libs").empty());
    expectNoLeftovers();
}

TEST_F(QlibCommands, EveryProcessorIdGetsIndexed) {
    std::vector<std::string> args = {"-a", "lib.a"};
    std::vector<std::vector<std::string>> expected;
    for (std::uint16_t id : {0xA3B1, 0xA3B2, 0xA3B3, 0xA3B4, 0xA3D1, 0xA3D2, 0xA3D3, 0xA3E1, 0xA3E2, 0xA3E3,
                             0xA3E4, 0xA3E5, 0x014C}) {
        ObjectPlan plan;
        plan.processor = id;
        const std::string symbol = "sym_" + std::to_string(id);
        plan.publics = {symbol};
        const std::string file = "p" + std::to_string(id) + ".o";
        ws.write(file, makeObject(plan));
        args.push_back(file);
        // An id the system does not have is stored without index entries.
        expected.push_back(id == 0x014C ? std::vector<std::string>{} : std::vector<std::string>{symbol});
    }
    ASSERT_EQ(ws.run(args).exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(library(), expected));
}

TEST_F(QlibCommands, ManyMembersAndSymbols) {
    std::vector<std::string> args = {"-q", "-a", "big.lib"};
    std::vector<std::vector<std::string>> expected;
    for (int m = 0; m < 60; ++m) {
        std::vector<std::string> publics;
        for (int s = 0; s < 25; ++s) {
            // Short, exactly 8, long, and over 132 characters (the index keeps 132).
            std::string name = "m" + std::to_string(m) + "s" + std::to_string(s);
            if (s % 4 == 1) name.resize(8, '_');
            if (s % 4 == 2) name += "_a_long_name_for_the_string_table";
            if (s % 4 == 3) name += std::string(140, 'q');
            publics.push_back(name);
        }
        std::vector<std::string> indexed = publics;
        for (std::string& n : indexed) n.resize(std::min<std::size_t>(n.size(), 132));
        expected.push_back(indexed);
        const std::string file = "mod" + std::to_string(m) + ".o";
        ws.write(file, makeObject(publics, static_cast<std::size_t>(m)));
        args.push_back(file);
    }
    ASSERT_EQ(ws.run(args).exitCode, 0);
    CheckedArchive a = library("big.lib");
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(a, expected));
    // Deleting every other member rebuilds the index for the rest.
    std::vector<std::string> del = {"-q", "-d", "big.lib"};
    std::vector<std::vector<std::string>> kept;
    for (int m = 0; m < 60; ++m) {
        if (m % 2 == 0) del.push_back("MOD" + std::to_string(m) + ".O");
        else kept.push_back(expected[static_cast<std::size_t>(m)]);
    }
    ASSERT_EQ(ws.run(del).exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(library("big.lib"), kept));
    RunResult r = ws.run({"-q", "-t", "big.lib"});
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + 30);
    EXPECT_NE(r.out.find("mod59.o"), std::string::npos);
    EXPECT_NE(r.out.find("     25 "), std::string::npos);
}

// Files that are no object module of the system are stored as they are,
// without index entries, and come back out unchanged.
TEST_F(QlibCommands, FilesThatAreNoObjectsAreStoredWithoutSymbols) {
    ws.writeText("tiny.txt", "abc");
    ws.writeText("notes.txt", "forty bytes of plain text, no object....");
    ObjectPlan foreign;
    foreign.processor = 0x8664;
    foreign.publics = {"ignored"};
    ws.write("foreign.o", makeObject(foreign));
    ASSERT_EQ(ws.run({"-q", "-a", "lib.a", "tiny.txt", "a.o", "notes.txt", "foreign.o"}).exitCode, 0);
    CheckedArchive a = library();
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(a, {{}, {"_main", "a_long_public_symbol", "x"}, {}, {}}));
    EXPECT_EQ(a.members[0].bytes, ByteVec({'a', 'b', 'c'}));
    RunResult r = ws.run({"-q", "-t", "lib.a", "tiny.txt"});
    EXPECT_NE(r.out.find("tiny.txt              3       0 "), std::string::npos) << r.out;
    std::filesystem::remove(ws.path("notes.txt"));
    ASSERT_EQ(ws.run({"-x", "lib.a", "notes.txt"}).exitCode, 0);
    EXPECT_EQ(ws.read("notes.txt").size(), 40u);
}

TEST_F(QlibCommands, ForeignNameTerminatorsAndIndexAreReadBack) {
    // A library written elsewhere: names ending in "/", its own member order.
    std::string text = std::string("!<arch>\n") + "/               0           0     0     0       0000000004`\n" +
                       std::string(4, '\0') + "name.o/         77          0     0     644     " + "0000000004`\n" +
                       "abcd";
    ws.writeText("foreign.a", text);
    RunResult r = ws.run({"-q", "-t", "foreign.a"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, std::string(kHeading) + "name.o                4       0 Thu Jan  1 00:01:17 1970\n");
    ASSERT_EQ(ws.run({"-a", "foreign.a", "b.o"}).exitCode, 0);
    CheckedArchive a = library("foreign.a");
    ASSERT_NO_FATAL_FAILURE(expectIndexMatches(a, {{}, {"b_entry", "b2"}}));
    EXPECT_EQ(a.members[0].rawHeader, qlibtest::expectedMemberHeader("name.o", 77, 4));
}

}  // namespace

namespace {

TEST_F(QlibCommands, LibraryFileIsNeverDestroyed) {
    // A linked library: the link stays and its target gets the new library.
    std::filesystem::create_directory(ws.path("libs"));
    ASSERT_EQ(ws.run({"-a", "libs/real.a", "a.o"}).exitCode, 0);
    std::filesystem::create_symlink("libs/real.a", ws.path("lnk.a"));
    ASSERT_EQ(ws.run({"-a", "lnk.a", "b.o"}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(ws.path("lnk.a")));
    EXPECT_EQ(memberNames(library("libs/real.a")), (std::vector<std::string>{"a.o", "b.o"}));
    EXPECT_TRUE(ws.leftovers("libs").empty());

    // A replaced library keeps its mode.
    std::filesystem::permissions(ws.path("libs/real.a"), std::filesystem::perms(0640));
    ASSERT_EQ(ws.run({"-d", "libs/real.a", "a.o"}).exitCode, 0);
    EXPECT_EQ(std::filesystem::status(ws.path("libs/real.a")).permissions(), std::filesystem::perms(0640));

    // A member named like the library is never extracted over it.
    ws.write("x.lib", objC);
    ASSERT_EQ(ws.run({"-a", "two.a", "x.lib", "b.o"}).exitCode, 0);
    std::filesystem::rename(ws.path("two.a"), ws.path("x.lib"));
    for (const char* spelling : {"x.lib", "./x.lib", "libs/../x.lib"}) {
        SCOPED_TRACE(spelling);
        RunResult r = ws.run({"-x", spelling, "x.lib"});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.out, banner() + "Error opening member 'x.lib'\n");
        EXPECT_EQ(memberNames(library("x.lib")), (std::vector<std::string>{"x.lib", "b.o"}));
    }
    expectNoLeftovers();
}

}  // namespace
