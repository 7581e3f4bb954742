// The linker against hostile runs: outputs named like its inputs, runs ended
// early by a fatal report or a signal, the file-size limit, and object
// modules that do not hold together. Whatever happens, the inputs stay as
// they were, no work file is left, and a run that does not end normally
// leaves every earlier output as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "coff/archive.h"
#include "coff/objectbuilder.h"
#include "objectfixture.h"
#include "platform/outfile.h"
#include "qlinkrun.h"

namespace {

using namespace qlinktest;
using coff::Bytes;

// Starts the qlink program in the folder, its console text going to
// "console.txt"; `fileLimit` (bytes, 0 none) limits every file it writes;
// `stopAtStep` (0 none) stops it at that step of its outputs' commit.
pid_t startLink(const Folder& f, std::vector<std::string> args, rlim_t fileLimit = 0, int stopAtStep = 0) {
    args.insert(args.begin(), "qlink");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = f.dir().string();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        if (stopAtStep > 0) ::setenv(platform::kStopAtStepVariable, std::to_string(stopAtStep).c_str(), 1);
        if (fileLimit) {
            const struct rlimit limit = {fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const int out = ::open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 1) < 0) ::_exit(127);
        ::execv(QLINK_PATH, argv.data());
        ::_exit(127);
    }
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Output temporaries ("nvo...") in the folder.
bool outputPending(const Folder& f) {
    for (const auto& e : std::filesystem::directory_iterator(f.dir()))
        if (e.path().filename().string().rfind("nvo", 0) == 0) return true;
    return false;
}

class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        f.write("prog.o", qlibtest::makeObject({"start"}));
        f.writeText("prog.lnk", "prog.o\n");
    }
    // Earlier outputs that a run must leave alone unless it ends normally.
    void writeOld(const std::vector<std::string>& names) const {
        for (const std::string& n : names) f.writeText(n, "old " + n + "\n");
    }
    bool isOld(const std::string& name) const { return f.exists(name) && f.text(name) == "old " + name + "\n"; }
    Folder f;
};

TEST_F(Hostile, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    // The library and the further command files each case may name.
    f.write("prog.lib", coff::encodeArchive({{"prog.o", 0, qlibtest::makeObject({"start"}), {"start"}}}));
    f.writeText("outer.lnk", "inner.lnk\n");
    f.writeText("inner.lnk", "prog.o\n");
    f.writeText("self.lnk", "-m self.lnk\nprog.o\n");
    f.writeText("in.hex", "prog.o\n");
    f.writeText("x.sym", "prog.o\n");
    std::filesystem::create_symlink("prog.o", f.path("alias.ld"));
    std::filesystem::create_hard_link(f.path("prog.lnk"), f.path("twin.map"));
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-m", "prog.o", "prog.o"}, "QLINK-F0012 Fatal: Error opening map file 'prog.o'\n"},
        {{"-m", "prog.lnk", "prog.lnk"}, "QLINK-F0012 Fatal: Error opening map file 'prog.lnk'\n"},
        {{"-m", "inner.lnk", "outer.lnk"}, "QLINK-F0012 Fatal: Error opening map file 'inner.lnk'\n"},
        {{"self.lnk"}, "QLINK-F0012 Fatal: Error opening map file 'self.lnk'\n"},
        {{"-m", "twin", "prog.lnk"}, "QLINK-F0012 Fatal: Error opening map file 'twin.map'\n"},
        {{"-o", "prog.o", "prog.o"}, "QLINK-F0014 Fatal: Error opening output file 'prog.o'\n"},
        {{"-o", "prog.lib", "prog.o", "prog.lib"}, "QLINK-F0014 Fatal: Error opening output file 'prog.lib'\n"},
        {{"-a", "-o", "in", "in.hex"}, "QLINK-F0014 Fatal: Error opening output file 'in.hex'\n"},
        {{"-a", "-g", "-o", "x", "x.sym"}, "QLINK-F0014 Fatal: Error opening output file 'x.sym'\n"},
        {{"-o", "alias", "prog.o"}, "QLINK-F0014 Fatal: Error opening output file 'alias.ld'\n"},
    };
    std::vector<std::pair<std::string, Bytes>> inputs;
    for (const char* n : {"prog.o", "prog.lnk", "prog.lib", "outer.lnk", "inner.lnk", "self.lnk", "in.hex", "x.sym"})
        inputs.emplace_back(n, f.read(n));
    for (const Case& c : cases) {
        std::vector<std::string> args{"-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = f.link(args);
        EXPECT_EQ(r.exitCode, 15) << c.out;
        EXPECT_EQ(r.out, c.out);
        for (const auto& [name, bytes] : inputs) EXPECT_TRUE(f.read(name) == bytes) << name << " changed by " << c.out;
        for (const char* n : {"a.ld", "in.hex.ld", "x.hex", "prog.map", "a.map"}) EXPECT_FALSE(f.exists(n)) << n;
        EXPECT_TRUE(f.workFiles().empty());
    }
    // Not an input: written as usual.
    EXPECT_EQ(f.link({"-q", "-m", "new", "-o", "out", "prog.o"}).exitCode, 0);
    EXPECT_TRUE(f.exists("new.map"));
    EXPECT_TRUE(f.exists("out.ld"));
}

TEST_F(Hostile, TheMapIsPutInPlaceWithTheOutputsOrNotAtAll) {
    Bytes truncated = qlibtest::makeObject({"other"});
    truncated.resize(40);
    f.write("bad.o", truncated);
    f.writeText("undef.lnk", "prog.o\ndefine x = nothing\n");
    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        int exit;
        bool newMap, newLd;
    } cases[] = {
        {"a link without errors", {"prog.o"}, 0, true, true},
        {"a link with errors: the map only", {"undef.lnk"}, 1, true, false},
        {"a fatal report while loading: neither", {"prog.o", "bad.o"}, 15, false, false},
    };
    for (const Case& c : cases) {
        writeOld({"m.map", "a.ld"});
        std::vector<std::string> args{"-q", "-m", "m.map"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        const RunResult r = f.linkHere(args);
        EXPECT_EQ(r.exitCode, c.exit) << c.what << "\n" << r.out;
        EXPECT_EQ(!isOld("m.map"), c.newMap) << c.what;
        EXPECT_EQ(!isOld("a.ld"), c.newLd) << c.what;
        if (c.newMap) {
            EXPECT_NE(f.text("m.map").find("End of link map:"), std::string::npos) << c.what;
        }
        EXPECT_TRUE(f.workFiles().empty()) << c.what;
    }
}

TEST_F(Hostile, ASignalDuringTheMapLeavesTheOldOutputsAndNoWorkFile) {
    // The run stops itself once its first output is finished, the map's work file still
    // pending; the signal comes there. Its stop or its end, whichever comes first, is
    // waited for: nothing depends on how fast the machine runs it.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        writeOld({"m.map", "a.ld"});
        const pid_t child = startLink(f, {"-q", "-m", "m.map", "prog.lnk"}, 0, 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the run ended before its outputs were put in place";
        EXPECT_TRUE(outputPending(f));
        ::kill(child, sig);
        ::kill(child, SIGCONT);
        status = waitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended without the signal";
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(isOld("m.map"));
        EXPECT_TRUE(isOld("a.ld"));
        EXPECT_TRUE(f.workFiles().empty());
    }
}

TEST_F(Hostile, AWritePastTheFileSizeLimitIsAFatalReportWithNothingLeft) {
    // A section of 16K makes an absolute file past the limit; 2000 comment
    // lines make a map past it (while the work file of the commands, two
    // characters a line, stays below it).
    f.write("big.o", coff::buildObject(coff::kProcOrvoB, {{"blob", 0x800, Bytes(16384, 0x5A), {}}}, {}));
    std::string talk = "prog.o\n";
    for (int i = 0; i < 2000; ++i) talk += ";\n";
    f.writeText("talk.lnk", talk);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"absolute file", {"-q", "-m", "m.map", "big.o"}, "QLINK-F0015 Fatal: Error writing to object file\n"},
        {"load file", {"-q", "-a", "-m", "m.map", "big.o"}, "QLINK-F0015 Fatal: Error writing to object file\n"},
        {"map", {"-q", "-m", "m.map", "talk.lnk"}, "QLINK-F0013 Fatal: Error writing to map file\n"},
    };
    for (const Case& c : cases) {
        writeOld({"m.map", "a.ld", "a.hex"});
        const int status = waitFor(startLink(f, c.args, 8192));
        ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 15) << c.what;
        EXPECT_EQ(f.text("console.txt"), c.out) << c.what;
        for (const char* n : {"m.map", "a.ld", "a.hex"}) EXPECT_TRUE(isOld(n)) << c.what << ": " << n;
        EXPECT_TRUE(f.workFiles().empty()) << c.what;
    }
}

// A module whose pieces point outside it is reported when it is read, as
// that input's fault with its name; nothing of the link goes on.
TEST_F(Hostile, ObjectsThatDoNotHoldTogetherAreReportedWhenRead) {
    using namespace coff;
    const std::uint32_t rom = 0x800;
    // Symbol 4 is the first further symbol (after ".file" and one section).
    const Bytes pastBytes = buildObject(kProcOrvoB, {{"code", rom, Bytes(4), {{3, 4, 2, 16}}}}, {{"x", 0, -1}});
    const Bytes pastWords = buildObject(kProcDalenA, {{"code", 0x100, Bytes(4), {{2, 4, 0, 16}}}}, {{"x", 0, -1}});
    const Bytes pastLongField = buildObject(kProcDalenA, {{"code", 0x100, Bytes(4), {{1, 4, 0, 32}}}}, {{"x", 0, -1}});
    const Bytes beforeAbsolute =
        buildObject(kProcOrvoB, {{"fix", rom | kSectionAbsolute, Bytes(4), {{0xFF, 4, 2, 8}}, 0x100}}, {{"x", 0, -1}});
    const Bytes strangeSection = buildObject(kProcOrvoB, {{"$Odd", 0, Bytes(2), {}}}, {});
    Bytes linesPast = buildObject(kProcOrvoB, {{"code", rom, Bytes(4), {}}}, {});
    CoffSectionHeader h;
    decode(ByteSpan(linesPast.data() + 20, 40), h);
    h.lineNumberOffset = 20;
    h.lineNumberCount = 1000;
    Bytes header;
    encode(h, header);
    std::copy(header.begin(), header.end(), linesPast.begin() + 20);
    // A field in the hole between two pad entries of the module: data at
    // 0..1 and 8..9, the field at 4.
    Bytes pads;
    for (std::uint32_t v : {0u, 2u, 8u, 2u}) putLe32(pads, v);
    Bytes inHole = buildObject(kProcOrvoB, {{"code", rom, Bytes(4), {{4, 6, 2, 8}}}, {"$Pad", 0, pads, {}}}, {{"x", 0, -1}});
    CoffFileHeader fh;
    decode(ByteSpan(inHole.data(), inHole.size()), fh);
    const std::size_t aux = fh.symbolTableOffset + 18 * 3;  // the aux entry of "code"
    inHole[aux + 8] = 2;
    struct Case {
        const char* what;
        Bytes object;
    } cases[] = {
        {"byte field past the data", pastBytes},   {"word field past the data", pastWords},
        {"32-bit field in the last word", pastLongField}, {"field before an absolute section", beforeAbsolute},
        {"section of no space", strangeSection}, {"line numbers past the end", linesPast},
        {"field between pad entries", inHole},
    };
    for (const Case& c : cases) {
        f.write("bad.o", c.object);
        writeOld({"a.ld", "m.map"});
        const RunResult r = f.linkHere({"-q", "-m", "m.map", "bad.o"});
        EXPECT_EQ(r.exitCode, 15) << c.what;
        EXPECT_EQ(r.out, "QLINK-F0010 Fatal: Error reading from file 'bad.o'\n") << c.what;
        EXPECT_TRUE(isOld("a.ld") && isOld("m.map")) << c.what;
        EXPECT_TRUE(f.workFiles().empty()) << c.what;
    }
    // The field sound, the same links go through.
    f.write("good.o", buildObject(kProcOrvoB, {{"code", rom, Bytes(4), {{2, 4, 2, 16}}}}, {{"x", 0, -1}}));
    EXPECT_EQ(f.linkHere({"-q", "good.o"}).out, "");
    // A library member is named with its library.
    f.write("main.o", buildObject(kProcOrvoB, {{"main", rom, Bytes(2), {{0, 4, 2, 16}}}}, {{"x"}}));
    const Bytes member = buildObject(kProcOrvoB, {{"code", rom, Bytes(4), {{3, 4, 2, 16}}}}, {{"x", 0, 1}});
    f.write("b.lib", encodeArchive({{"bad.o", 0, member, {"x"}}}));
    const RunResult r = f.linkHere({"-q", "main.o", "b.lib"});
    EXPECT_EQ(r.exitCode, 15);
    EXPECT_EQ(r.out, "QLINK-F0010 Fatal: Error reading from file 'b.lib(bad.o)'\n");
    EXPECT_TRUE(f.workFiles().empty());
}

}  // namespace
