// Links of objects that qasm writes at test time: resolution, library
// search, allocation commands, placement, relocation and the outputs; and
// qlink32.so driven by a test host.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "coff/coffreader.h"
#include "common/tool_run.h"
#include "qlinkrun.h"

namespace {

using namespace qlinktest;

// The code part is 13 bytes: four three-byte instructions and the ret. The second .text carries on
// where the first stopped, so helper lands at 0Ch, right behind the jp. The .end line makes start
// the entry point, which several tests rely on.
const char* kMain =
    "        .global start, helper, counter\n"
    "        .extern other\n"
    "        .text\n"
    "start:  call helper\n"
    "        call other\n"
    "        ld hl,counter\n"
    "        jp start\n"
    "        .data\n"
    "counter: .byte 1,2\n"
    "        .text\n"
    "helper: ret\n"
    "        .end start\n";
// Four bytes of code. It calls back into the first module, so neither object can be resolved
// without the other.
const char* kOther =
    "        .global other\n"
    "        .extern start\n"
    "        .text\n"
    "other:  call start\n"
    "        ret\n";

// GoogleTest makes a new fixture object for each test, so every test has its own Folder. Within
// one test the folder is shared, and files of an earlier run stay there unless they are removed.
class Link : public ::testing::Test {
protected:
    Folder f;
};

TEST_F(Link, TwoModulesCallingEachOtherGiveHexSymAndLd) {
    f.assemble("main", kMain);
    f.assemble("other", kOther);
    const RunResult r = f.link({"-q", "-A", "-g", "-o", "prog", "main.o", "other.o"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // main's .text at 0 (13 bytes), other's .text right after it at 0Dh,
    // .data after the code at 11h; fields low byte first.
    EXPECT_EQ(f.text("prog.hex"),
              hexRecord(0x0000, {0xCD, 0x0C, 0x00, 0xCD, 0x0D, 0x00, 0x21, 0x11, 0x00, 0xC3, 0x00, 0x00, 0xC9}) +
                  hexRecord(0x000D, {0xCD, 0x00, 0x00, 0xC9}) + hexRecord(0x0011, {0x01, 0x02}) + ":00000003FD\r\n" +
                  ":00000001FF\r\n");
    // Newest symbol first.
    EXPECT_EQ(f.text("prog.sym"), "other    X 0000000D\r\ncounter  X 00000011\r\nhelper   X 0000000C\r\nstart    X 00000000\r\n");
    // The absolute file reads back with the project's reader.
    const coff::Bytes ld = f.read("prog.ld");
    coff::CoffObjectSymbols symbols;
    // Stops the test here on failure, since everything below looks into the symbols just read.
    ASSERT_EQ(coff::readCoffSymbols(coff::ByteSpan(ld.data(), ld.size()), symbols), coff::CoffReadStatus::Ok);
    EXPECT_EQ(symbols.header.magic, coff::kProcOrvoB);
    EXPECT_EQ(symbols.header.optionalHeaderSize, 28);
    EXPECT_EQ(symbols.header.flags, coff::kFileLittleEndian);
    std::vector<std::string> names;
    for (const auto& s : symbols.symbols) names.push_back(std::string(*symbols.nameOf(s.symbol)));
    // Each module's names follow a ".file" entry of their own, in the order the modules were
    // given. The section names and "$Pad" come after all modules.
    EXPECT_EQ(names, (std::vector<std::string>{".file", "start", "helper", "counter", ".file", "other", ".text", ".data", "$Pad"}));
    coff::CoffSectionHeader text;
    // The section headers start behind the 20 bytes of the COFF file header and the 28 bytes of
    // optional header checked above, hence offset 48. One header is 40 bytes long, and the first
    // one describes .text.
    ASSERT_TRUE(coff::decode(coff::ByteSpan(ld.data() + 48, 40), text));
    EXPECT_EQ(text.virtualAddress, 0u);
    // Both modules' code forms one section: 13 bytes from main and 4 from other.
    EXPECT_EQ(text.size, 17u);
    EXPECT_EQ(text.flags, 0x800u);
    // Byte 1 is the low half of the first call's operand. 0Ch there shows that the load file holds
    // relocated code, not the object's raw bytes.
    EXPECT_EQ(ld[text.dataOffset + 1], 0x0C);
}

TEST_F(Link, ResolutionReportsDuplicatesAndUndefinedOnce) {
    f.assemble("main", kMain);
    f.assemble("dup", "        .global start\n        .text\nstart:  nop\n");
    f.assemble("calls", "        .extern nowhere\n        .text\n        call nowhere\n        jp nowhere\n        ld hl,nowhere\n");
    // other.o is left out on purpose, so this one link has both a second definition of start and a
    // missing definition of other. The duplicate is reported first.
    RunResult r = f.linkHere({"-q", "main.o", "dup.o"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "QLINK-E0003 Error: Symbol 'start' is already defined\n"
                     "QLINK-E0004 Error: Symbol 'other' is undefined\n");
    // A link with errors exits with 1 and leaves no load file.
    EXPECT_FALSE(f.exists("a.ld"));
    r = f.linkHere({"-q", "calls.o"});
    // The module uses nowhere in three instructions, yet there is a single message.
    EXPECT_EQ(r.out, "QLINK-E0004 Error: Symbol 'nowhere' is undefined\n");
    // Failed links must clear away their temporary files too.
    EXPECT_TRUE(f.workFiles().empty());
}

TEST_F(Link, LibraryMembersAreLoadedAsNeededAndRestartTheSearch) {
    f.assemble("main", "        .extern funcA, funcC\n        .text\n        call funcA\n        call funcC\n");
    f.assemble("libA", "        .global funcA\n        .extern funcB\n        .text\nfuncA:  call funcB\n        ret\n");
    f.assemble("libB", "        .global funcB\n        .text\nfuncB:  ret\n");
    f.assemble("libC", "        .global funcC, onlyC\n        .text\nfuncC:  ret\nonlyC:  ret\n");
    // The order of the members is part of the test. libA needs libB, and libC stands in front of
    // both, so the order of loading shown below cannot be confused with the order main asks in.
    ASSERT_EQ(f.runProgram(QLIB_PATH, {"-a", "prog.lib", "libC.o", "libA.o", "libB.o"}).exitCode, 0);
    RunResult r = f.linkHere({"-q", "-a", "-g", "-m", "m.map", "main.o", "prog.lib"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The newest name first: C (for funcC, at 6 after main's two calls), then
    // A (for funcA), then B, which A needs (the walk restarts after A).
    EXPECT_EQ(f.text("a.sym"), "funcB    X 0000000C\r\nfuncA    X 00000008\r\nonlyC    X 00000007\r\nfuncC    X 00000006\r\n");
    // One line each for main, libC, libA and libB: a member is loaded once, however often the
    // search goes round.
    EXPECT_EQ(linesWith(f.text("m.map"), "Module:").size(), 4u);
    // Each module's part follows the one before: main's two calls take 0 to 5, libC's two rets 6
    // and 7, libA 8 to 0Bh, and libB 0Ch. The calls in main therefore hold 0008h and 0006h.
    EXPECT_EQ(f.text("a.hex"), hexRecord(0x0, {0xCD, 0x08, 0x00, 0xCD, 0x06, 0x00}) + hexRecord(0x6, {0xC9, 0xC9}) +
                                   hexRecord(0x8, {0xCD, 0x0C, 0x00, 0xC9}) + hexRecord(0xC, {0xC9}) +
                                   ":00000003FD\r\n:00000001FF\r\n");
    // A name that a define command registers is not searched for.
    f.writeText("def.lnk", "main.o\nprog.lib\ndefine funcC = 1234h\n");
    // The command file stands in for the command line: its lines name the inputs as well as the
    // commands.
    r = f.linkHere({"-q", "-a", "-g", "def.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // With funcC defined by the command, libC stays out, and onlyC with it. libA moves down from 8
    // to 6 and libB from 0Ch to 0Ah.
    EXPECT_EQ(f.text("a.sym"), "funcC    X 00001234\r\nfuncB    X 0000000A\r\nfuncA    X 00000006\r\n");
}

TEST_F(Link, AssignOrderRangeAndLocatePlaceSections) {
    f.assemble("secs", "        .sect \"alpha\"\n        .byte 1,2,3\n        .sect \"beta\"\n        .byte 4,5\n");
    // The last range given for a space replaces earlier ones, so the row with two ranges places
    // from 200h. A range on a section fixes its whole span: alpha shows 10h, not its 3 bytes, and
    // a section in a bank area likewise shows 1000h. Of two assignments of one section the first
    // stands. A located group sets its members end to end: alpha at 200h to 202h, then beta at
    // 203h. An empty alpha or beta means that the section has no line in the map.
    struct Case {
        std::string commands;
        std::string out;     // messages
        std::string alpha;   // map lines "base top span" of the sections
        std::string beta;
    } cases[] = {
        {"", "QLINK-E0031 Error: 'beta' has not been assigned to an address space\n"
             "QLINK-E0031 Error: 'alpha' has not been assigned to an address space\n", "", ""},
        // The object holds beta before alpha: first met, first placed.
        {"assign alpha ROM\nassign BETA rom\n", "", "00000002 00000004        3h", "00000000 00000001        2h"},
        {"assign alpha ROM\nassign beta ROM\norder alpha, beta\n", "", "00000000 00000002        3h", "00000003 00000004        2h"},
        {"assign alpha ROM\nassign beta ROM\nrange ROM %100,%100\n", "", "00000102 00000104        3h", "00000100 00000101        2h"},
        {"assign alpha ROM\nassign beta ROM\nrange ROM %100,%100\nrange ROM %200,%100\n", "", "00000202 00000204        3h",
         "00000200 00000201        2h"},
        {"assign alpha ROM\nassign beta ROM\nlocate beta 40h\n", "", "00000000 00000002        3h", "00000040 00000041        2h"},
        {"assign alpha ROM\nassign beta ROM\nrange alpha 10h:1Fh\n", "", "00000010 0000001F       10h", "00000000 00000001        2h"},
        {"assign alpha ROM\nassign alpha INTIO\nassign beta ROM\n",
         "QLINK-E0032 Error: 'alpha' cannot be assigned to multiple address spaces\n", "00000002 00000004        3h",
         "00000000 00000001        2h"},
        {"assign alpha ROM\nassign beta NOWHERE\n", "QLINK-E0027 Error: 'NOWHERE' is not an address space name\n"
                                                    "QLINK-E0031 Error: 'beta' has not been assigned to an address space\n",
         "00000000 00000002        3h", ""},
        {"assign alpha ROM\nassign beta ROM\nrange alpha 0:0FFh, 80h:17Fh\n", "QLINK-E0009 Error: Address ranges overlap in 'alpha'\n",
         "00000002 00000004        3h", "00000000 00000001        2h"},
        {"assign alpha ROM\nassign beta INTIO\norder alpha, beta\n",
         "QLINK-E0033 Error: Ordered sections must be in the same address space\n", "00000000 00000002        3h",
         "00000000 00000001        2h"},
        {"assign alpha ROM\nassign beta ROM\nlocate ROM 0\nlocate nothing 0\n",
         "QLINK-E0028 Error: 'ROM' is not a control section name\nQLINK-E0028 Error: 'nothing' is not a control section name\n",
         "00000002 00000004        3h", "00000000 00000001        2h"},
        {"assign alpha ROM\nassign beta ROM\nrange beta 8:9\norder beta\norder beta\n",
         "QLINK-W0007 Warning: Ordering of 'beta' overrides range specification\n"
         "QLINK-W0008 Warning: Duplicate specification of 'beta' ignored\n",
         "00000002 00000004        3h", "00000000 00000001        2h"},
        {"assign alpha ROM\nassign beta ROM\nrange nothing 1:2\nrange alpha\ncopy alpha nowhere\ncopy nothing ROM\n",
         "QLINK-E0029 Error: 'nothing' is neither an address space nor a control section name\n"
         "QLINK-E0002 Error: Syntax error\n"
         "QLINK-E0027 Error: 'nowhere' is not an address space name\n"
         "QLINK-E0028 Error: 'nothing' is not a control section name\n",
         "00000002 00000004        3h", "00000000 00000001        2h"},
        {"assign alpha ROM\nassign beta ROM\nbankvector 60\nbankvector 24\ndefine\ndefine x 1\ndefine y = 1\ndefine y = 2\n",
         "QLINK-E0041 Error: Invalid bank vector address\nQLINK-E0025 Error: Expected a symbol name\n"
         "QLINK-E0026 Error: Expected an assignment operator (=)\nQLINK-E0003 Error: Symbol 'y' is already defined\n",
         "00000002 00000004        3h", "00000000 00000001        2h"},
        {"assign alpha ROM\nassign beta ROM\nbankarea W ROM %1000:%1FFF\nbankarea V ROM %800:%FFF\nbank beta V\nbank beta W\n",
         "QLINK-E0042 Error: Invalid bank address alignment\nQLINK-E0035 Error: 'V' is not a bank area name\n",
         "00000000 00000002        3h", "00001000 00001FFF     1000h"},
        {"assign alpha ROM\nassign beta ROM\ngroup g = alpha, beta\nlocate g 200h\n", "", "00000200 00000202        3h",
         "00000203 00000204        2h"},
        {"assign alpha ROM\nassign beta INTIO\ngroup g = alpha, beta\n", "QLINK-E0043 Error: Invalid section grouping for 'g'\n",
         "00000000 00000002        3h", "00000003 00000004        2h"},
        {"assign alpha ROM\nassign beta ROM\ngroup rom = alpha\n", "QLINK-E0043 Error: Invalid section grouping for 'rom'\n",
         "00000002 00000004        3h", "00000000 00000001        2h"},
    };
    for (const Case& c : cases) {
        // The object comes first in the file, so its sections are known by the time the commands
        // name them.
        f.writeText("c.lnk", "secs.o\n" + c.commands);
        // The map is wanted from failing links as well: most rows with errors still state where
        // the sections went, which shows that a refused command leaves the rest of the link in
        // order.
        const RunResult r = f.linkHere({"-q", "-m", "m.map", "c.lnk"});
        EXPECT_EQ(r.out, c.out) << c.commands;
        const std::string map = f.text("m.map");
        const auto alpha = linesWith(map, "alpha                            relocatable");
        const auto beta = linesWith(map, "beta                             relocatable");
        // The name column takes 33 characters and "relocatable" with its blank 12 more, so
        // position 45 is where base, top and span begin. The test for empty comes first because
        // front() needs at least one line.
        EXPECT_EQ(alpha.empty() ? "" : alpha.front().substr(45), c.alpha) << c.commands << map;
        EXPECT_EQ(beta.empty() ? "" : beta.front().substr(45), c.beta) << c.commands;
    }
}

// A range of a space (the memory map), of a section, a bank area, a located
// section or a copy at an address may end at FFFFFFFFh; one that would run
// past it is refused where it is written, never wrapped around to 0.
TEST_F(Link, RangesEndAtTheLastAddressAndNeverWrap) {
    f.assemble("secs", "        .sect \"alpha\"\n        .byte 1,2,3\n        .sect \"beta\"\n        .byte 4,5\n");
    // The tail shared by all E0045 messages. That error is for a start and a length that are each
    // valid but together pass the last address.
    const std::string past = " runs past the end of the address space\n";
    // The message for a single value that does not fit in 32 bits, which is refused before any
    // range is formed from it.
    const std::string overflow = "QLINK-E0019 Error: Integral constant overflow\n";
    // Each limit is tried from both sides. The range "%FFFFFFFB,5" is exactly full: beta takes FB
    // and FC, alpha FD to FF. A refused command changes nothing, so alpha falls back to 2 to 4 and
    // beta to 0 and 1. A refused bankarea also costs the bank command that uses it, hence two
    // messages. In the last row the sum passes the top on the way but comes back to FFFFFFFEh,
    // where the two bytes of beta just fit.
    struct Case {
        std::string commands;
        std::string out;  // messages; none: the link is good
        std::string alpha;  // map line "base top span"
        std::string beta;
    } cases[] = {
        {"range ROM %FFFFFF00,%100\n", "", "FFFFFF02 FFFFFF04        3h", "FFFFFF00 FFFFFF01        2h"},
        {"range ROM %FFFFFFFB,5\n", "", "FFFFFFFD FFFFFFFF        3h", "FFFFFFFB FFFFFFFC        2h"},
        {"range ROM %FFFFFFFB:%FFFFFFFF\n", "", "FFFFFFFD FFFFFFFF        3h", "FFFFFFFB FFFFFFFC        2h"},
        {"range ROM %FFFFFF00,%101\n", "QLINK-E0045 Error: Address range of 'ROM' at FFFFFF00" + past, "00000002 00000004        3h",
         "00000000 00000001        2h"},
        {"range ROM %FFFFFFFF,%FFFFFFFF\n", "QLINK-E0045 Error: Address range of 'ROM' at FFFFFFFF" + past,
         "00000002 00000004        3h", "00000000 00000001        2h"},
        {"range ROM 0,10h, %FFFFFFF0,11h\n", "QLINK-E0045 Error: Address range of 'ROM' at FFFFFFF0" + past,
         "00000002 00000004        3h", "00000000 00000001        2h"},
        {"range alpha %FFFFFFFD,3\n", "", "FFFFFFFD FFFFFFFF        3h", "00000000 00000001        2h"},
        {"range alpha %FFFFFFFE,3\n", "QLINK-E0045 Error: Address range of 'alpha' at FFFFFFFE" + past,
         "00000002 00000004        3h", "00000000 00000001        2h"},
        {"bankarea W ROM %FFFFF000,%1000\nbank beta W\n", "", "00000000 00000002        3h", "FFFFF000 FFFFFFFF     1000h"},
        {"bankarea W ROM %FFFFF000,%1001\nbank beta W\n",
         "QLINK-E0045 Error: Address range of 'W' at FFFFF000" + past + "QLINK-E0035 Error: 'W' is not a bank area name\n",
         "00000002 00000004        3h", "00000000 00000001        2h"},
        {"locate beta %FFFFFFFE\n", "", "00000000 00000002        3h", "FFFFFFFE FFFFFFFF        2h"},
        {"locate beta %FFFFFFFF\n", "QLINK-E0045 Error: Address range of 'beta' at FFFFFFFF" + past,
         "00000002 00000004        3h", "00000000 00000001        2h"},
        {"copy alpha ROM at %FFFFFFFE\n", "QLINK-E0045 Error: Address range of 'alpha' at FFFFFFFE" + past,
         "00000002 00000004        3h", "00000000 00000001        2h"},
        // Written as a sum, a difference or a product, the value is what is checked, never its low 32 bits.
        {"range ROM %1000:%FFFFFFFF+%1100\n", overflow, "00000002 00000004        3h", "00000000 00000001        2h"},
        {"range ROM %1000,%FFFFFFFF+%10\n", overflow, "00000002 00000004        3h", "00000000 00000001        2h"},
        {"range alpha %FFFFFFFF+%101:%1FF\n", overflow, "00000002 00000004        3h", "00000000 00000001        2h"},
        {"locate beta %FFFFFFFF+%1000\n", overflow, "00000002 00000004        3h", "00000000 00000001        2h"},
        {"locate beta %10-%20\n", overflow, "00000002 00000004        3h", "00000000 00000001        2h"},
        {"locate beta %10000*%10000\n", overflow, "00000002 00000004        3h", "00000000 00000001        2h"},
        {"copy alpha ROM at %FFFFFFF0+%20\n", overflow, "00000002 00000004        3h", "00000000 00000001        2h"},
        {"bankarea W ROM %FFFFFFFF+%1001,%1000\nbank beta W\n", overflow + "QLINK-E0035 Error: 'W' is not a bank area name\n",
         "00000002 00000004        3h", "00000000 00000001        2h"},
        {"bankarea W ROM %1000,%1000\nbank beta W %FFFFFFFF+%1001\n", overflow, "00000002 00000004        3h",
         "00000000 00000001        2h"},
        {"locate beta %FFFFFFFF+1-2\n", "", "00000000 00000002        3h", "FFFFFFFE FFFFFFFF        2h"},
    };
    for (const Case& c : cases) {
        // ROM starts out with two ranges, one at the bottom and one at the very top, so that
        // sections located near FFFFFFFFh lie within the space. A row that gives its own range for
        // ROM replaces both.
        f.writeText("c.lnk", "secs.o\nassign alpha ROM\nassign beta ROM\nrange ROM 0:0FFFFh, %FFFFF000:%FFFFFFFF\n" + c.commands);
        // All rows write to the same folder. Without this, the a.hex of an earlier good link would
        // still be there when a failing one is checked.
        std::filesystem::remove(f.path("a.hex"));
        const RunResult r = f.linkHere({"-q", "-a", "-m", "m.map", "c.lnk"});
        EXPECT_EQ(r.out, c.out) << c.commands;
        // An empty message column also means a good link, so it decides the exit code here and the
        // presence of a.hex below.
        EXPECT_EQ(r.exitCode, c.out.empty() ? 0 : 1) << c.commands;
        EXPECT_EQ(f.exists("a.hex"), c.out.empty()) << c.commands;
        const std::string map = f.text("m.map");
        const auto alpha = linesWith(map, "alpha                            relocatable");
        const auto beta = linesWith(map, "beta                             relocatable");
        // The map is written even when the link fails, which lets the failing rows show the
        // default placement.
        EXPECT_EQ(alpha.empty() ? "" : alpha.front().substr(45), c.alpha) << c.commands << map;
        EXPECT_EQ(beta.empty() ? "" : beta.front().substr(45), c.beta) << c.commands;
    }
    // A copy may end at the last address too.
    f.writeText("c.lnk", "secs.o\nassign alpha ROM\nassign beta ROM\nrange ROM 0:0FFFFh, %FFFFF000:%FFFFFFFF\n"
                         "copy alpha ROM at %FFFFFFFD\n");
    const RunResult r = f.linkHere({"-q", "-a", "-m", "m.map", "c.lnk"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Three bytes from FFFFFFFDh use the last address exactly; the row above that starts one
    // address higher is refused.
    EXPECT_EQ(linesWith(f.text("m.map"), "$Copy1.alpha").front(),
              "$Copy1.alpha                     * copy of * FFFFFFFD FFFFFFFF        3h");
}

TEST_F(Link, CopiesAreNamedByCountAndNoloadLeavesTheLoadFile) {
    f.assemble("secs", "        .sect \"alpha\"\n        .byte 1,2,3\n        .sect \"beta\"\n        .byte 4,5\n");
    // beta takes 0 and 1 and alpha 2 to 4. The first copy goes where it is told, at 100h. The
    // second has no address and is placed in the next free room, at 5.
    f.writeText("c.lnk", "secs.o\nassign alpha ROM\nassign beta ROM\ncopy alpha ROM at 100h\ncopy alpha ROM\nnoload beta\n");
    const RunResult r = f.linkHere({"-q", "-A", "-m", "m.map", "c.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string map = f.text("m.map");
    EXPECT_EQ(linesWith(map, "$Copy1.alpha").front(), "$Copy1.alpha                     * copy of * 00000100 00000102        3h");
    EXPECT_EQ(linesWith(map, "$Copy2.alpha").front(), "$Copy2.alpha                     * copy of * 00000005 00000007        3h");
    // Copies carry the image; the copied section and the noload one write nothing.
    EXPECT_EQ(f.text("a.hex"), hexRecord(0x100, {1, 2, 3}) + hexRecord(0x5, {1, 2, 3}) + ":00000003FD\r\n:00000001FF\r\n");
}

TEST_F(Link, RecordsSplitAtSixteenBytesAndAt64K) {
    std::string data = "        .sect \"blob\"\n";
    // Each byte holds its own index, so a lost, repeated or swapped piece shows up in the records.
    for (int i = 0; i < 40; ++i) data += "        .byte " + std::to_string(i) + "\n";
    f.assemble("blob", data);
    f.writeText("c.lnk", "blob.o\nassign blob ROM\nrange ROM 0FFF8h:1FFFFh\n");
    const RunResult r = f.linkHere({"-q", "-a", "c.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<unsigned> b;
    for (unsigned i = 0; i < 40; ++i) b.push_back(i);
    // Cuts n values from the given index on; the three cuts used below, 8, 16 and 16, add up to
    // all 40.
    auto part = [&](unsigned from, unsigned n) { return std::vector<unsigned>(b.begin() + from, b.begin() + from + n); };
    // From FFF8h only 8 bytes remain before 10000h, and a record's address field has just 16 bits,
    // so the first record is cut short there. The record of type 04 then sets the upper half of
    // the address to 0001, and the count starts again at 0000 with full records of 16.
    EXPECT_EQ(f.text("a.hex"), hexRecord(0xFFF8, part(0, 8)) + ":020000040001F9\r\n" + hexRecord(0x0000, part(8, 16)) +
                                   hexRecord(0x0010, part(24, 16)) + ":00000003FD\r\n:00000001FF\r\n");
}

TEST_F(Link, RelocationRangeErrorsAndTheRelaxedCheck) {
    // The call has a 16-bit address field, which 10000h does not fit. The short jump to near is in
    // reach and must cause no message.
    f.assemble("far", "        .extern faraway\n        .text\n        call faraway\n        jr z,near\nnear:   ret\n");
    f.writeText("c.lnk", "far.o\ndefine faraway = 10000h\n");
    RunResult r = f.linkHere({"-q", "c.lnk"});
    EXPECT_EQ(r.exitCode, 1);
    // The address is that of the field and not of the instruction: the opcode stands at 0, its
    // operand at 1.
    EXPECT_EQ(r.out, "QLINK-E0007 Error: Address range error in 'far.s' at 00000001 using 'faraway'\n");
    // With -r the same link succeeds, and the field simply receives the low 16 bits of 10000h,
    // which are 0000.
    r = f.linkHere({"-q", "-r", "-a", "c.lnk"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Nine characters of record header and four data bytes make 17: CD 00 00 for the call and 28
    // for the opcode of the jump. The comparison stops before the jump's distance.
    EXPECT_EQ(f.text("a.hex").substr(0, 17), ":06000000CD000028");
}

TEST_F(Link, EntryPointFromTheCommandOrAModule) {
    f.assemble("main", kMain);
    f.assemble("other", kOther);
    // The entry point on the command line wins over the .end line of main, which is only warned
    // about.
    RunResult r = f.linkHere({"-q", "-a", "-e", "helper+1", "main.o", "other.o"});
    EXPECT_EQ(r.out, "QLINK-W0002 Warning: Entry point from file 'main.o' ignored\n");
    // helper is at 0Ch, so helper+1 is 000D in the address field of the type 03 record. The
    // checksum follows from it: 0Dh + 03h is 10h, and its complement is F0.
    EXPECT_NE(f.text("a.hex").find(":00000D03F0\r\n"), std::string::npos);
    r = f.linkHere({"-q", "-a", "-e", "nothing", "other.o", "main.o"});
    // The module's entry point is dropped before the expression is evaluated, so the warning still
    // comes first although the command's own entry fails. The one undefined name then gives three
    // errors in turn.
    EXPECT_EQ(r.out, "QLINK-W0002 Warning: Entry point from file 'main.o' ignored\n"
                     "QLINK-E0004 Error: Symbol 'nothing' is undefined\n"
                     "QLINK-E0011 Error: Cannot evaluate entry point expression\n"
                     "QLINK-E0020 Error: Expected an address expression\n");
    EXPECT_EQ(r.exitCode, 1);
}

// The map with its dates replaced: "<date>" in page headers, "<stamp>" for
// the run's and the modules' time stamps (24 characters each).
std::string withoutDates(const std::string& map) {
    // Has to match the page header up to the date, blanks included, since the date is taken to
    // start right behind it.
    const std::string header = "Norvane Linkage Editor.  Version C2.12    ";
    std::istringstream in(map);
    std::string line, out;
    while (std::getline(in, line)) {
        // Searched for anywhere in the line, because from the second page on a form feed stands in
        // front of the header. What precedes the header and the page number behind it are both
        // kept.
        const std::size_t h = line.find(header);
        const std::size_t page = line.find("   Page: ");
        if (h != std::string::npos && page != std::string::npos) {
            line = line.substr(0, h + header.size()) + "<date>" + line.substr(page);
        } else if (line.rfind("Date:      ", 0) == 0) {
            line = "Date:      <stamp>";
        } else if (line.rfind("Module: ", 0) == 0 && line.size() > 24) {
            // The stamp is the last 24 characters of the line. The length test above keeps the
            // subtraction from going below zero.
            line = line.substr(0, line.size() - 24) + "<stamp>";
        }
        // getline drops the line end, so it is put back here; the result always ends in a newline.
        out += line + "\n";
    }
    return out;
}

TEST_F(Link, MapFileOfTwoModules) {
    f.assemble("main", kMain);
    f.assemble("other", kOther);
    const RunResult r = f.link({"-q", "-m", "m.map", "main.o", "other.o"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string map = f.text("m.map");
    // The stamps change from one run to the next, so they are replaced before the exact
    // comparison.
    map = withoutDates(map);
    const std::string page = "Norvane Linkage Editor.  Version C2.12    <date>   Page:    ";
    // Spans in the space and section tables are hexadecimal and marked with h, while sizes within
    // modules are decimal: the code is 11h in all, made of 13 and 4 bytes. In the cross reference
    // a definition comes before the references, and uses inside the defining module are not
    // listed: main jumps to its own start, yet only other.s is shown as a reference. A later
    // module's .text is counted in the one .text line of the section table.
    const std::string expected =
        page + "1\n\n"
        "LINK MAP:\n"
        "\n"
        "Date:      <stamp>\n"
        "Processor: OrvoB\n"
        "Files:     [Object ] main.o\n"
        "           [Object ] other.o\n"
        "\n"
        "COMMAND LIST:\n"
        "=============\n"
        "     1: -q -m m.map main.o other.o \n"
        "\f" + page + "2\n\n"
        "SPACE ALLOCATION:\n"
        "=================\n"
        "\n"
        "Space                            Base     Top      Span    \n"
        "-------------------------------- -------- -------- --------\n"
        "ROM                              00000000 00000012       13h\n"
        "\n"
        "SEGMENTS WITHIN SPACE:\n"
        "======================\n"
        "\n"
        "ROM                              Type        Base     Top      Span     \n"
        "-------------------------------- ----------- -------- -------- -------- \n"
        ".data                            relocatable 00000011 00000012        2h\n"
        ".text                            relocatable 00000000 00000010       11h\n"
        "\n"
        "\f" + page + "3\n\n"
        "SEGMENTS WITHIN MODULES:\n"
        "========================\n"
        "\n"
        "Module: main.s (File: main.o) <stamp>\n"
        "         Name                             Base     Top      Size     \n"
        "         -------------------------------- -------- -------- -------- \n"
        "Segment: .text                            00000000 0000000C       13\n"
        "Segment: .data                            00000011 00000012        2\n"
        "\n"
        "Module: other.s (File: other.o) <stamp>\n"
        "         Name                             Base     Top      Size     \n"
        "         -------------------------------- -------- -------- -------- \n"
        "Segment: .text                            0000000D 00000010        4\n"
        "\n"
        "\f" + page + "4\n\n"
        "EXTERNAL DEFINITIONS BY ADDRESS:\n"
        "================================\n"
        "\n"
        "Symbol                           Address  Module       Segment                         \n"
        "-------------------------------- -------- ------------ --------------------------------\n"
        "start                            00000000 main.s       .text\n"
        "helper                           0000000C main.s       .text\n"
        "other                            0000000D other.s      .text\n"
        "counter                          00000011 main.s       .data\n"
        "\n"
        "    4 External symbols.\n"
        "\f" + page + "5\n\n"
        "EXTERNAL DEFINITIONS BY NAME:\n"
        "=============================\n"
        "\n"
        "Symbol                           Address  Module       Segment                         \n"
        "-------------------------------- -------- ------------ --------------------------------\n"
        "counter                          00000011 main.s       .data\n"
        "helper                           0000000C main.s       .text\n"
        "other                            0000000D other.s      .text\n"
        "start                            00000000 main.s       .text\n"
        "\n"
        "    4 External symbols.\n"
        "\f" + page + "6\n\n"
        "SYMBOL CROSS REFERENCE:\n"
        "=======================\n"
        "\n"
        "Symbol                           Module       Use        \n"
        "-------------------------------- ------------ ---------- \n"
        "counter                          main.s       Definition\n"
        "helper                           main.s       Definition\n"
        "other                            other.s      Definition\n"
        "                                 main.s       Reference\n"
        "start                            main.s       Definition\n"
        "                                 other.s      Reference\n"
        "ENTRY POINT:\n"
        "============\n"
        "0000 Set from module 'main.s'.\n"
        "\n"
        "End of link map:\n"
        "================\n"
        "    0 Warnings\n"
        "    0 Errors\n";
    EXPECT_EQ(map, expected);
}

TEST_F(Link, MapPagesRepeatTheirHeadingsAndEchoErrors) {
    std::string source = "        .text\n";
    // One global label and a one-byte nop for each symbol, which fills the symbol tables without
    // making the code large.
    for (int i = 0; i < 80; ++i) source += "        .global s" + std::to_string(i) + "\ns" + std::to_string(i) + ":  nop\n";
    f.assemble("many", source);
    f.writeText("c.lnk", "many.o\nrange nothing 0:1\n");
    const RunResult r = f.linkHere({"-q", "-m", "m.map", "c.lnk"});
    EXPECT_EQ(r.exitCode, 1);
    const std::string map = f.text("m.map");
    // The second-pass error stands after the command list, as on the console.
    const std::size_t error = map.find("QLINK-E0029 Error: 'nothing' is neither an address space nor a control section name\n");
    // Must stop here if the message is missing, as the comparisons below need its real position.
    ASSERT_NE(error, std::string::npos);
    EXPECT_LT(map.find("     3: range nothing 0:1\n"), error);
    EXPECT_LT(error, map.find("SPACE ALLOCATION:"));
    // 80 symbols do not fit one page: the next page repeats the column lines.
    const std::size_t byName = map.find("EXTERNAL DEFINITIONS BY NAME:");
    // A form feed starts each page, so the first one behind the heading opens the page on which
    // the table goes on.
    const std::size_t next = map.find("\f", byName);
    ASSERT_NE(next, std::string::npos);
    // Cuts the first four lines of that page by stepping over four line ends: the page header, a
    // blank line, the column titles and the dashes.
    const std::string rest = map.substr(next, map.find("\n", map.find("\n", map.find("\n", map.find("\n", next) + 1) + 1) + 1) - next);
    // The titles come directly after the blank line, so the continued page repeats the columns but
    // not the heading of the table.
    EXPECT_NE(rest.find("\n\nSymbol                           Address  Module       Segment"), std::string::npos) << rest;
}

// The tool library loaded by file name through the tool host.
TEST_F(Link, ToolLibraryRunsWholeLinksForAHost) {
    f.assemble("main", kMain);
    f.assemble("other", kOther);
    // An option that does not exist, placed in a command file so that the message has to give the
    // file and line.
    f.writeText("bad.lnk", "-k\n");
    toolhost::ToolLibrary lib;
    // An assertion that fails inside a helper only leaves the helper. This wrapper ends the test
    // as well, so nothing is called in a library that did not load.
    ASSERT_NO_FATAL_FAILURE(openToolLibrary(lib, QLINK32_PATH, toolhost::kLinkerEntry));
    const std::filesystem::path previous = std::filesystem::current_path();
    // The library works inside this process, so relative names such as main.o are looked up in the
    // process's current folder. The old one is kept to be restored at the end; otherwise later
    // tests would start in this test's folder.
    std::filesystem::current_path(f.dir());
    CollectingRun host;
    // One call is one complete link. The host's text is cleared first, so it holds the messages of
    // that call alone, and the two counts come back through the pointers.
    auto run = [&](std::vector<std::string> args, std::int32_t& errors, std::int32_t& warnings) {
        DllEntryArgs a{};
        a.errors = &errors;
        a.warnings = &warnings;
        host.clear();
        return callTool(lib, "qlink32", std::move(args), a, &host);
    };
    // Set to -1, which no count can be, so that a value the library failed to write would show.
    std::int32_t errors = -1, warnings = -1;
    // Without arguments the result is 2, with the banner and the usage line. Elsewhere in these
    // tests 1 stands for a link with errors and 15 for one ended by a fatal message.
    EXPECT_EQ(run({}, errors, warnings), 2);
    std::string expected = banner() + "No input filenames specified.\n" + usageLine();
    std::string crlf;
    // The host receives lines ending in carriage return and line feed, while the shared helpers
    // give plain newlines, so the expected text is converted before comparing.
    for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(host.text, crlf);
    EXPECT_EQ(run({"-q", "bad.lnk"}, errors, warnings), 15);
    EXPECT_EQ(host.text, "QLINK-F0002 Fatal: file bad.lnk: line 0001: Invalid option 'k'\r\n");
    // The fatal message itself counts as an error.
    EXPECT_EQ(errors, 1);
    // Two links in one process are independent.
    for (int i = 0; i < 2; ++i) {
        // The counts must be 0 again although the call before failed, and the second round must
        // not see the symbols of the first, which would be reported as already defined.
        EXPECT_EQ(run({"-q", "-a", "-o", "lib" + std::to_string(i), "main.o", "other.o"}, errors, warnings), 0) << host.text;
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(warnings, 0);
        // Length 0D, address 0000 and type 00: main's 13 bytes at address 0, the same in both
        // rounds.
        EXPECT_EQ(f.text("lib" + std::to_string(i) + ".hex").substr(0, 9), ":0D000000");
    }
    // Shows that the library asked the host about cancelling while it worked; the cancel below
    // depends on these questions.
    EXPECT_GT(host.cancelPolls, 0);
    // A cancel ends the link as a fatal run and leaves no output.
    host.cancelAnswer = true;
    EXPECT_EQ(run({"-q", "-a", "-o", "stopped", "main.o", "other.o"}, errors, warnings), 15);
    EXPECT_EQ(host.text, "QLINK-F0001 Fatal: Link cancelled by user\r\n");
    EXPECT_FALSE(f.exists("stopped.hex"));
    host.cancelAnswer = false;
    // Goes back before the fixture is destroyed, so the process does not remain in a folder that
    // belongs to this test.
    std::filesystem::current_path(previous);
    // Covers all the calls above together: the good links, the fatal one and the cancelled one
    // must each have removed their temporary files.
    EXPECT_TRUE(f.workFiles().empty());
}

}  // namespace
