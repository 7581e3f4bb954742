// Failures of qlib: each prints its message, exits with 2, leaves the library
// on disk byte for byte as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <functional>

#include "coff/coff.h"
#include "objectfixture.h"
#include "qlibrunner.h"

namespace {

using qlibtest::banner;
using qlibtest::ByteVec;
using qlibtest::makeObject;
using qlibtest::ObjectLayout;
using qlibtest::ObjectPlan;
using qlibtest::RunResult;
using qlibtest::Workspace;

// Runs qlib against damaged inputs and checks that a failed run changes nothing on disk. The
// fixture builds one sound library and keeps its bytes; the tests cut or patch copies of those
// bytes, or of a made object, at fixed offsets of the archive and COFF formats, and hand the
// command line to a shared check that compares the library before and after. Numbers inside
// objects are patched low byte first, so 0x4000 is stored as 00 40 00 00, and the four bytes must
// already exist.
void putLe32At(ByteVec& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Holds the workspace and the bytes of a valid lib.a from which damaged variants are derived. A
// failed assertion in the setup keeps the test body from running, so no test works on an empty
// snapshot.
class QlibErrors : public ::testing::Test {
protected:
    void SetUp() override {
        // The second name is longer than the 8 bytes a COFF symbol record has for a name, so this
        // object needs a string table too.
        ws.write("a.o", makeObject({"alpha", "a_long_symbol_name"}, 9));
        ws.write("good.o", makeObject({"good"}, 6));
        ASSERT_EQ(ws.run({"-q", "-a", "lib.a", "a.o"}).exitCode, 0);
        library = ws.read("lib.a");
    }

    // Runs qlib and expects the message as the last line, exit code 2, the
    // library unchanged and no temporary file left.
    void expectFailure(const std::vector<std::string>& args, const std::string& message,
                       const std::string& libraryPath = "lib.a") {
        // Read before the run, since the comparison below is with the state just before this call,
        // not with the fixture's snapshot. A damaged library must stay damaged in the same way.
        const ByteVec before = ws.read(libraryPath);
        RunResult r = ws.run(args);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        // Compares the whole output, so nothing else may be printed, and the arguments must not
        // contain -q, which would drop the banner.
        EXPECT_EQ(r.out, banner() + message + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ws.read(libraryPath), before) << message;
        EXPECT_TRUE(ws.leftovers().empty());
    }

    Workspace ws;
    ByteVec library;
};

TEST_F(QlibErrors, BadMemberFilesLeaveTheLibrary) {
    ObjectLayout layout;
    ObjectPlan plan;
    plan.publics = {"p1", "a_long_public_name"};
    // A symbol record takes 18 bytes, so 20 bytes keep the first record and 2 bytes of the second.
    const ByteVec object = makeObject(plan, &layout);
    // Symbol table cut short.
    ws.write("truncated.o", ByteVec(object.begin(), object.begin() + layout.symbolTableOffset + 20));
    // String table cut short.
    ws.write("nostrings.o", ByteVec(object.begin(), object.end() - 3));
    // Long name pointing past the string table.
    ByteVec badName = object;
    // Record 5 starts 90 bytes into the table. Bytes 4 to 7 of a record with a long name hold its
    // offset in the string table, and 0x4000 lies far beyond this small one.
    putLe32At(badName, layout.symbolTableOffset + 18 * 5 + 4, 0x4000);
    ws.write("badname.o", badName);
    // Auxiliary count running past the table.
    ByteVec badAux = object;
    // Byte 17 of a record counts the auxiliary records after it. This is the last record, so a
    // count of 9 claims records that would lie past the table.
    badAux[layout.symbolTableOffset + 18 * (layout.symbolCount - 1) + 17] = 9;
    ws.write("badaux.o", badAux);
    // An object's magic, then the file ends inside its header.
    ws.write("shortheader.o", ByteVec(object.begin(), object.begin() + 12));
    std::filesystem::create_directory(ws.path("adir"));

    struct Case {
        std::string file;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"truncated.o", "Error reading library file"},
        {"nostrings.o", "Error reading library file"},
        {"badname.o", "Error reading library file"},
        {"badaux.o", "Error reading library file"},
        {"shortheader.o", "Error reading library file"},
        {"missing.o", "Cannot access filename 'missing.o'"},
        {"adir", "Cannot access filename 'adir'"},
        {"./nowhere/x.o", "Cannot access filename './nowhere/x.o'"},
    };
    // The runs share one lib.a without rebuilding it, because each is expected to leave it
    // untouched.
    for (const Case& c : cases) {
        for (const char* op : {"-a", "-r"}) {
            SCOPED_TRACE(std::string(op) + " " + c.file);
            // The good member first: the failure comes after some work was done.
            expectFailure({op, "lib.a", "good.o", c.file}, c.message);
        }
    }
    // A new library is not created either.
    RunResult r = ws.run({"-q", "-a", "fresh.a", "good.o", "truncated.o"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(ws.exists("fresh.a"));
}

TEST_F(QlibErrors, DamagedLibrariesAreRefusedByEveryOperation) {
    // The index header starts at 8, after the magic, and its size field is ten decimal digits at
    // 56 to 65. An index of 40 bytes puts the first member's header at 8 + 60 + 40 = 108.
    const std::size_t member = 8 + 60 + static_cast<std::size_t>(std::stoul(
                                   std::string(library.begin() + 56, library.begin() + 66)));
    struct Case {
        std::string what;
        std::function<ByteVec()> make;
        std::string message;
    };
    const std::string invalid = "Library file 'lib.a' is not a valid archive.";
    // The expected message depends on where reading stops: fewer than 8 bytes fail on the magic, a
    // cut inside a header on its 60 bytes, and wrong content in a complete header makes the
    // archive invalid. Each patch starts from a fresh copy, so damages don't add up.
    const std::vector<Case> cases = {
        {"text file", [] { std::string t(100, 't'); return ByteVec(t.begin(), t.end()); }, invalid},
        {"object file", [] { return makeObject({"x"}, 80); }, invalid},
        {"shorter than the magic", [] { return ByteVec{'!', '<', 'a'}; }, "Error reading object file (8 bytes)"},
        {"empty", [] { return ByteVec{}; }, "Error reading object file (8 bytes)"},
        {"ends in the index header", [&] { return ByteVec(library.begin(), library.begin() + 40); },
         "Error reading object file (60 bytes)"},
        {"first name not /", [&] { ByteVec b = library; b[8] = 'x'; return b; }, invalid},
        {"index end mark", [&] { ByteVec b = library; b[67] = ' '; return b; }, invalid},
        {"index size not a number", [&] { ByteVec b = library; b[60] = '?'; return b; }, invalid},
        {"index size past the end", [&] { ByteVec b = library; b[56] = '7'; return b; }, invalid},
        {"index count too large", [&] { ByteVec b = library; b[68] = 0x7F; return b; }, invalid},
        {"index offset off the member", [&] { ByteVec b = library; b[75] ^= 0x10; return b; }, invalid},
        {"member end mark", [&] { ByteVec b = library; b[member + 58] = '\''; return b; }, invalid},
        {"ends in a member header", [&] { return ByteVec(library.begin(), library.begin() + member + 30); },
         "Error reading object file (60 bytes)"},
        {"ends in a member", [&] { return ByteVec(library.begin(), library.end() - 20); },
         "Error reading library file"},
        {"member is a cut object", [&] {
             // Header size kept consistent, symbol count made impossible.
             ByteVec b = library;
             // Offset 12 of a COFF header is the symbol count. 0x00FFFFFF records of 18 bytes
             // would need about 300 MB, while the archive around the object stays well formed.
             putLe32At(b, member + 60 + 12, 0x00FFFFFF);
             return b;
         }, "Error reading library file"},
    };
    for (const Case& c : cases) {
        // Written once per case, not per operation, as no operation may alter it.
        ws.write("lib.a", c.make());
        for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
                 {"-t", "lib.a"}, {"-a", "lib.a", "good.o"}, {"-d", "lib.a", "a.o"}, {"-r", "lib.a", "a.o"},
                 {"-x", "lib.a", "a.o"}}) {
            SCOPED_TRACE(c.what + " with " + args[0]);
            expectFailure(args, c.message);
        }
    }
}

// With -a a library that doesn't exist is no error, so for a missing folder the first thing to
// fail is the intermediate file.
TEST_F(QlibErrors, LibraryThatIsNoFileOrFolderThatIsMissing) {
    std::filesystem::create_directory(ws.path("libdir"));
    RunResult r = ws.run({"-a", "libdir", "good.o"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, banner() + "Cannot open 'libdir'\n");
    EXPECT_TRUE(std::filesystem::is_directory(ws.path("libdir")));

    r = ws.run({"-a", "nofolder/lib.a", "good.o"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, banner() + "Cannot open intermediate file.\n");
    EXPECT_TRUE(ws.leftovers().empty());
}

TEST_F(QlibErrors, ExtractNeverWritesOutsideTheCurrentFolder) {
    // A library made elsewhere with member names that are paths.
    auto header = [](const std::string& name, std::size_t size) {
        // The fields add up to the 60 bytes of a header: 16 for the name, 32 for date, ids and
        // mode, 10 for the zero-padded size and 2 for the end mark. A size of 2 becomes
        // 0000000002.
        std::string h = name;
        h.resize(16, ' ');
        std::string sz = std::to_string(size);
        sz.insert(0, 10 - sz.size(), '0');
        return h + "0           0     0     0       " + sz + "`\n";
    };
    // The index holds just a zero count. It is built with a length, since a literal would end at
    // its first zero byte. Members of 2 bytes keep the next header on an even offset.
    std::string text = std::string("!<arch>\n") + "/               0           0     0     0       0000000004`\n" +
                       std::string(4, '\0') + header("..", 2) + "xx" + header("a\\b.o", 2) + "yy" +
                       header("...", 2) + "zz";
    ws.writeText("paths.a", text);
    // Listing has to work first, which shows that the failures below come from the names and not
    // from a malformed archive.
    ASSERT_EQ(ws.run({"-q", "-t", "paths.a"}).exitCode, 0);
    for (const char* name : {"..", "a\\b.o", "..."}) {
        SCOPED_TRACE(name);
        expectFailure({"-x", "paths.a", name}, std::string("Error opening member '") + name + "'", "paths.a");
    }
    // The name \"..\" can't be checked this way, because the parent folder exists anyway.
    EXPECT_FALSE(ws.exists("a\\b.o"));
    EXPECT_FALSE(ws.exists("..."));
}

}  // namespace
