// Load files (-a) and the symbol file (-g) through whole runs: the exact
// Intel hex lines for byte, word and long sections, which file each section
// goes to, and what a failed run leaves behind.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "coff/coff.h"
#include "qasm/core/loadfiles/load_files.h"
#include "runfixture.h"

namespace {

using namespace runfix;
using Names = std::vector<std::string>;

// One record line, its checksum computed here.
std::string rec(unsigned type, unsigned address, const std::vector<std::uint8_t>& data = {}) {
    char buf[8];
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(buf, sizeof buf, ":%02X", static_cast<unsigned>(data.size()));
    std::string line = buf;
    std::snprintf(buf, sizeof buf, "%04X%02X", address, type);
    line += buf;
    for (std::uint8_t b : data) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
        sum += b;
    }
    std::snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + buf;
}

const std::string kClosing = ":00000003FD\n:00000001FF\n";

std::string byteList(unsigned first, unsigned count) {
    std::string s;
    for (unsigned i = 0; i < count; ++i) s += (i ? ", " : "") + std::to_string(first + i);
    return s;
}

class LoadFileRun : public ModuleRunTest {};

TEST_F(LoadFileRun, ByteRecordsAcross64K) {
    const std::string source = "\t.org 1000H\n\t.byte " + byteList(0, 20) + "\n\t.org 0FFF8H\n\t.byte " +
                               byteList(0x40, 24) + "\n";
    const std::string expected =
        ":10100000000102030405060708090A0B0C0D0E0F68\n"
        ":041010001011121396\n"
        ":08FFF8004041424344454647E5\n"
        ":020000040001F9\n"
        ":1000000048494A4B4C4D4E4F5051525354555657F8\n" +
        kClosing;
    // Without -o nothing is written.
    ASSERT_EQ(assemble("prog.s", source, {"-q", "-a", "-pOrvoB"}), 0) << output();
    EXPECT_EQ(folderNames(), (Names{"prog.s"}));
    ASSERT_EQ(run({"-q", "-a", "-pOrvoB", "-o", "prog.s"}), 0) << output();
    EXPECT_EQ(readText("prog.hex"), expected);
    EXPECT_EQ(folderNames(), (Names{"prog.hex", "prog.s"}));
    // The -o name is the name of the one load file of this processor.
    std::filesystem::remove("prog.hex");
    ASSERT_EQ(assemble("prog.s", source, {"-q", "-a", "-pOrvoB", "-oout.hex"}), 0) << output();
    EXPECT_EQ(readText("out.hex"), expected);
    EXPECT_EQ(folderNames(), (Names{"out.hex", "prog.s"}));
}

// Fields against labels of the source are resolved with the sections'
// addresses; external ones keep what was assembled. With -g the symbol file
// lists the public and external symbols.
TEST_F(LoadFileRun, ResolvedFieldsAndSymbolFile) {
    const std::string source =
        "start::\t.byte 1, 2\n"
        "a_public_name_that_goes_beyond_thirty_characters::\n"
        "\t.int there\n"
        "\t.int ext##+5\n"
        "\tjr there\n"
        "\t.data\n"
        "\t.byte 0\n"
        "there::\t.byte 7\n";
    ASSERT_EQ(assemble("prog.s", source, {"-q", "-a", "-g", "-P", "-pOrvoB", "-o"}), 0) << output();
    // ".text" comes first in its class at 0 and ".data" follows it at 8;
    // "there" is at 9, one unit after the end of the relative jump.
    EXPECT_EQ(readText("prog.hex"), rec(0, 0, {1, 2, 9, 0, 5, 0, 0x18, 1}) + rec(0, 8, {0, 7}) + kClosing);
    EXPECT_EQ(readText("prog.sym"), "start    X 00000000\n"
                                    "a_public_name_that_goes_beyond X 00000002\n"
                                    "there    X 00000009\n"
                                    "ext      X 00000000\n");
    EXPECT_EQ(folderNames(), (Names{"prog.hex", "prog.s", "prog.sym"}));
}

// An absolute section's fields against labels of relocatable sections are
// resolved where the section's origin puts them: "start" in ".text" at 0,
// "there" in ".data", which follows ".text" at 3. (The section is defined
// first: one that only .asect names has no address space without a linker
// command file.)
TEST_F(LoadFileRun, AbsoluteSectionFieldsAgainstRelocatableLabels) {
    const std::string source =
        "\t.byte 1, 2\n"
        "start:\t.byte 3\n"
        "\t.data\n"
        "\t.byte 0\n"
        "there:\t.byte 7\n"
        "\t.define abs\n"
        "\t.asect abs,100H\n"
        "\t.word start\n"
        "\tjp start\n"
        "\t.word there\n"
        "\tjp there\n";
    ASSERT_EQ(assemble("prog.s", source, {"-q", "-a", "-pOrvoB", "-o"}), 0) << output();
    EXPECT_EQ(readText("prog.hex"), rec(0, 0x100, {2, 0, 0xC3, 2, 0, 4, 0, 0xC3, 4, 0}) + rec(0, 0, {1, 2, 3}) +
                                        rec(0, 3, {0, 7}) + kClosing);
}

// Relocatable sections go where a link would put them: each, in order, into
// the first stretch that no absolute section fills and that holds it at its
// alignment; the listing shows where each stands.
TEST_F(LoadFileRun, RelocatableSectionsGoAroundAbsoluteOnesAtTheirAlignment) {
    const std::string source =
        "\t.define fixed, org=1\n"
        "\t.sect fixed\n"
        "\t.byte 1, 2\n"
        "\t.text\n"
        "\t.byte 3, 4, 5\n"  // too long for 0: after "fixed"
        "\t.data\n"
        "\t.align 4\n"
        "\t.byte 8, 9\n";  // at the next multiple of 4 after ".text"
    ASSERT_EQ(assemble("prog.s", source, {"-q", "-a", "-l", "-pOrvoB", "-o"}), 0) << output();
    EXPECT_EQ(readText("prog.hex"), rec(0, 1, {1, 2}) + rec(0, 3, {3, 4, 5}) + rec(0, 8, {8, 9}) + kClosing);
    const std::string listing = readText("prog.lst");
    for (const char* line : {"00000001 01 02 ", "00000003 03 04 05 ", "00000008 08 09 "})
        EXPECT_NE(listing.find(line), std::string::npos) << line << " not in\n" << listing;
}

// Word sections carry word addresses; past 0xFFFF they get an extended
// address record instead of wrapping to 0.
TEST_F(LoadFileRun, WordRecords) {
    bind(nullptr);  // the test module from the tests' folder serves DalenA
    ASSERT_EQ(assemble("prog.s", "\t.org 0FFFEH\n\tfake 1\n\tfake 2\n\tfake 3\n", {"-q", "-a", "-pDalenA", "-o"}), 0)
        << output();
    const std::string expected = rec(0, 0xFFFE, {0xFA, 1, 0xFA, 2}) + rec(4, 0, {0, 1}) + rec(0, 0, {0xFA, 3}) + kClosing;
    EXPECT_EQ(readText("prog.ihx"), expected);
    EXPECT_EQ(folderNames(), (Names{"prog.ihx", "prog.s"}));
    // DalenA has only its second file, which takes the -o name.
    ASSERT_EQ(run({"-q", "-a", "-pDalenA", "-ow.ihx", "prog.s"}), 0) << output();
    EXPECT_EQ(readText("w.ihx"), expected);
}

TEST_F(LoadFileRun, LongRecords) {
    bind(everyModule());
    std::string data;
    for (unsigned i = 1; i <= 22; ++i) data += "\t.long " + std::to_string(i * 0x01020304u) + "\n";
    ASSERT_EQ(assemble("prog.s", "\t.org 0FFF4H\n" + data, {"-q", "-a", "-pTolq", "-o"}), 0) << output();
    // Eight longs at most per record, most significant byte first, and no
    // record across the 64K boundary.
    auto longs = [](unsigned from, unsigned to) {
        std::vector<std::uint8_t> bytes;
        for (unsigned i = from; i <= to; ++i)
            for (unsigned k = 1; k <= 4; ++k) bytes.push_back(static_cast<std::uint8_t>(k * i));
        return bytes;
    };
    EXPECT_EQ(readText("prog.pgm"), rec(0, 0xFFF4, longs(1, 8)) + rec(0, 0xFFFC, longs(9, 12)) + rec(4, 0, {0, 1}) +
                                        rec(0, 0, longs(13, 20)) + rec(0, 8, longs(21, 22)) + kClosing);
    EXPECT_EQ(readText("prog.dat"), kClosing);
}

// Velk writes class-8 byte sections to ".hex" and the others to ".dat"; each
// file starts from upper address 0 of its own.
TEST_F(LoadFileRun, EachFileKeepsItsOwnUpperAddress) {
    bind(everyModule());
    const std::string source = "\t.org 1FFF0H\n\t.byte 1, 2\n\t.data\n\t.org 20H\n\t.byte 3\n";
    ASSERT_EQ(assemble("prog.s", source, {"-q", "-a", "-pVelk", "-o"}), 0) << output();
    EXPECT_EQ(readText("prog.hex"), ":020000040001F9\n" + rec(0, 0xFFF0, {1, 2}) + kClosing);
    EXPECT_EQ(readText("prog.dat"), rec(0, 0x20, {3}) + kClosing);
}

// Without header flag 0x80 (Velk) fields of byte sections are high byte
// first; an 8-bit field is the byte at its own address.
TEST_F(LoadFileRun, BigEndianFieldsAreResolvedInPlace) {
    bind(everyModule());
    const std::string source = "\t.byte 1\n\t.byte there\n\t.byte 0AAH\n\t.int there\n\t.text\n\t.byte 0\nthere\t.byte 0\n";
    ASSERT_EQ(assemble("prog.s", source, {"-q", "-a", "-pVelk", "-o"}), 0) << output();
    // "code" at 0 and ".text" after it at 5, both class 8.
    EXPECT_EQ(readText("prog.hex"), rec(0, 0, {1, 6, 0xAA, 0, 6}) + rec(0, 5, {0, 0}) + kClosing);
}

TEST_F(LoadFileRun, FailedRunLeavesNoLoadFile) {
    bind(everyModule());
    // An error in the source.
    EXPECT_EQ(assemble("prog.s", "\t.byte 1\n\t.byte 300\n", {"-q", "-a", "-g", "-pVelk", "-o"}), 1);
    EXPECT_EQ(folderNames(), (Names{"prog.s"}));
    // The second load file cannot take its name: the first is not left either.
    std::filesystem::create_directory("prog.dat");
    EXPECT_EQ(assemble("prog.s", "\t.byte 1\n\t.data\n\t.byte 2\n", {"-q", "-a", "-pVelk", "-o"}), 15);
    EXPECT_EQ(output(), "prog.s: line 0003: QASM-F0009 Fatal: Error opening object file 'prog.dat'\n");
    EXPECT_EQ(folderNames(), (Names{"prog.dat", "prog.s"}));
}

// Velk+ (and VelkMini) write one file, as the linker does for them: every
// section in the order of its first use, under the -o name or the derived
// ".hex"; the data from XDATA's start, 8000h, where a link puts them.
TEST_F(LoadFileRun, VelkPlusWritesOneFileOfEverySection) {
    bind(everyModule());
    const std::string source = "\t.text\n\t.byte 1\n\t.data\n\t.byte 2, 3\n";
    ASSERT_EQ(assemble("prog.s", source, {"-q", "-a", "-pVelk+", "-o"}), 0) << output();
    EXPECT_EQ(readText("prog.hex"), rec(0, 0, {1}) + rec(0, 0x8000, {2, 3}) + kClosing);
    EXPECT_EQ(folderNames(), (Names{"prog.hex", "prog.s"}));
    ASSERT_EQ(run({"-q", "-a", "-pVelk+", "-oplus.out", "prog.s"}), 0) << output();
    EXPECT_EQ(readText("plus.out"), readText("prog.hex"));
}

// What an absolute run writes is what its names say, for each kind of row: one file under the
// -o name, two named from the source; with -g the symbol file beside the source. The source
// lies in a folder of its own, so a name taken from the -o name and one taken from the source
// differ in their folder too.
TEST_F(LoadFileRun, AnAbsoluteRunWritesTheFilesItsNamesSay) {
    bind(everyModule());
    const struct {
        const char* processor;
        std::uint16_t id;
        std::set<std::string> files;
    } rows[] = {
        {"OrvoB", coff::kProcOrvoB, {"out.ld", "src/prog.sym"}},
        {"Velk", coff::kProcVelk, {"src/prog.hex", "src/prog.dat", "src/prog.sym"}},
        {"DalenD", coff::kProcDalenD, {"src/prog.hex", "src/prog.ihx", "src/prog.sym"}},
        {"DalenF", coff::kProcDalenF, {"src/prog.dat", "src/prog.pgm", "src/prog.sym"}},
        {"DalenC", coff::kProcDalenC, {"src/prog.dat", "src/prog.pgm", "src/prog.sym"}},
        {"Tolq", coff::kProcTolq, {"src/prog.dat", "src/prog.pgm", "src/prog.sym"}},
        {"DalenA", coff::kProcDalenA, {"out.ld", "src/prog.sym"}},
    };
    std::filesystem::create_directory("src");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.processor);
        OmfAbsoluteNames names;
        ASSERT_TRUE(omfAbsoluteNames(row.id, "src/prog.s", "out.ld", true, names));
        std::set<std::string> named{names.symbol};
        for (const std::string& load : names.load)
            if (!load.empty()) named.insert(load);
        EXPECT_EQ(named, row.files);

        ASSERT_EQ(assemble("src/prog.s", "\n", {"-q", "-a", "-g", std::string("-p") + row.processor, "-oout.ld"}), 0)
            << output();
        std::set<std::string> written;
        for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
            if (entry.is_regular_file()) written.insert(entry.path().lexically_relative(".").string());
        written.erase("src/prog.s");
        EXPECT_EQ(written, row.files);
        for (const std::string& file : written) std::filesystem::remove(file);
    }
    // Without -g no symbol file; a processor without a row names nothing.
    OmfAbsoluteNames names;
    ASSERT_TRUE(omfAbsoluteNames(coff::kProcVelk, "src/prog.s", "", false, names));
    EXPECT_EQ(names.load[0], "src/prog.hex");
    EXPECT_EQ(names.symbol, "");
    EXPECT_FALSE(omfAbsoluteNames(0, "src/prog.s", "out.ld", true, names));
    EXPECT_EQ(names.load[1], "");
}

}  // namespace
