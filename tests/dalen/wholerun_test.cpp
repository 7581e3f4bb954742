// Whole DalenA, Mirrix and DalenF runs: the object's 16-bit units and the
// relocations on the words they patch, vectors in their sections, the load
// files of -a, and structured assembly on DalenF.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dalen/dalenrun.h"

namespace dalentest {
namespace {

std::string fileText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Reloc {
    std::uint32_t address;  // in units
    unsigned width;
    std::uint8_t operation;
    std::string symbol;
};

class DalenWholeRun : public DalenRun {
protected:
    std::vector<Reloc> relocations(const RunResult& r, const char* section) {
        std::vector<Reloc> out;
        const ObjSection* s = r.object.section(section);
        if (!s) return out;
        for (const coff::CoffRelocation& rel : s->relocations)
            out.push_back({rel.address, rel.fieldWidth(), rel.operation, orvoe2e::symbolName(r.object, rel.symbolIndex)});
        return out;
    }
};

// Units go into the object low byte first.
TEST_F(DalenWholeRun, ObjectUnitsAreLowByteFirst) {
    const RunResult r = assemble("\tADD A,#300\n\tRET\n", {"-pDalenA"});
    ASSERT_TRUE(r.haveObject) << output();
    const ObjSection* code = r.object.section("code");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(hex(code->data), "00 88 2C 01 65 00");
}

// JP and CALL to a label and to an external: the relocation sits on the
// address word.
TEST_F(DalenWholeRun, DalenAJumpsRelocateTheAddressWord) {
    const RunResult r = assemble("\t.extern ext\nlab:\tNOP\n\tJP lab\n\tCALL c,ext\n", {"-pDalenA"});
    ASSERT_TRUE(r.haveObject) << output();
    EXPECT_EQ(words(r.object.section("code")->data), "0000 4C00 0000 4940 0000");
    const std::vector<Reloc> rel = relocations(r, "code");
    ASSERT_EQ(rel.size(), 2u);
    EXPECT_EQ(rel[0].address, 2u);
    EXPECT_EQ(rel[0].width, 16u);
    EXPECT_EQ(rel[0].symbol, "code");
    EXPECT_EQ(rel[1].address, 4u);
    EXPECT_EQ(rel[1].symbol, "ext");
}

// Mirrix: a relative entry for a jump to an external; LD address,@Dn puts
// the address third and its relocation moves with it.
TEST_F(DalenWholeRun, MirrixRelocations) {
    const RunResult r = assemble("\t.extern ext\n\tNOP\n\tJP ext\n\tLD ext,@D1:0\n\tLD ext,X\n", {"-pMirrix"});
    ASSERT_TRUE(r.haveObject) << output();
    const std::vector<Reloc> rel = relocations(r, "code");
    ASSERT_EQ(rel.size(), 3u);
    EXPECT_EQ(rel[0].address, 2u);
    EXPECT_EQ(rel[0].operation, 3);  // relative
    EXPECT_EQ(rel[0].symbol, "ext");
    EXPECT_EQ(rel[1].address, 5u);
    EXPECT_EQ(rel[1].operation, 2);
    EXPECT_EQ(rel[1].symbol, "ext");
    EXPECT_EQ(rel[2].address, 7u);
    const std::string w = words(r.object.section("code")->data);
    EXPECT_EQ(w.substr(0, 9), "0000 0800");
    EXPECT_EQ(w.substr(15), "CD4A E638 0000 E050 0000");
}

// DalenF's branch value words relocate like DalenA's.
TEST_F(DalenWholeRun, DalenFJumpsRelocateTheValueWord) {
    const RunResult r = assemble("\t.extern ext\n\tJP.n ext\n\tLDXI X,#ext(SP)\n", {"-pDalenF"});
    ASSERT_TRUE(r.haveObject) << output();
    EXPECT_EQ(words(r.object.section(".text")->data), "4D08 0000 161A 0000");
    const std::vector<Reloc> rel = relocations(r, ".text");
    ASSERT_EQ(rel.size(), 2u);
    EXPECT_EQ(rel[0].address, 1u);
    EXPECT_EQ(rel[1].address, 3u);
}

// Vectors go to the vector section at their positions (as the listing
// shows each entry's location).
TEST_F(DalenWholeRun, VectorsLandInTheirSections) {
    RunResult r = assemble("\t.vector int0 = 1234h\n\t.vector reset = 5\n", {"-pDalenA", "-lt.lst"});
    EXPECT_EQ(r.codes(), "");
    std::string listing = fileText("t.lst");
    EXPECT_NE(listing.find("00000FFF 1234"), std::string::npos) << listing;
    EXPECT_NE(listing.find("00000FFC 0005"), std::string::npos);
    r = assemble("\t.vector break = 1234h\n\t.vector int2 = 7\n", {"-pDalenF", "-lt.lst"});
    EXPECT_EQ(r.codes(), "");
    EXPECT_EQ(words(r.image("$VectorA")), "1234");
    EXPECT_EQ(words(r.image("$VectorR")), "0007");
    listing = fileText("t.lst");
    EXPECT_NE(listing.find("0000FFFB 1234"), std::string::npos) << listing;
    EXPECT_NE(listing.find("000003FD 0007"), std::string::npos);
}

// -a: DalenA and Mirrix write one Intel hex file of word records (high byte
// first, word addresses) under the object's name; DalenF writes its code to
// ".pgm", its data to ".dat", and no object.
TEST_F(DalenWholeRun, AbsoluteLoadFiles) {
    const struct {
        const char* processor;
        const char* source;
        const char* record;
    } cases[] = {
        {"DalenA", "\t.org 10h\n\tADD A,#300\n", ":040010008800012C"},
        {"Mirrix", "\t.org 10h\n\tADD A,#600\n", ":0400100044000258"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processor);
        write("t.s", c.source);
        EXPECT_EQ(run({std::string("-p") + c.processor, "-a", "-ot.ihx", "t.s"}), 0) << output();
        EXPECT_EQ(fileText("t.ihx").substr(0, 17), c.record);
        EXPECT_FALSE(std::filesystem::exists("t.dat"));
        EXPECT_FALSE(std::filesystem::exists("t.pgm"));
    }
    write("t.s", "\t.org 10h\n\tLD X,#1234h\n");
    EXPECT_EQ(run({"-pDalenF", "-a", "-ot.o", "t.s"}), 0) << output();
    EXPECT_EQ(fileText("t.pgm").substr(0, 17), ":0400100008101234");
    EXPECT_TRUE(std::filesystem::exists("t.dat"));
    EXPECT_FALSE(std::filesystem::exists("t.o"));
}

// Structured assembly on DalenF: the order relations jump on unsigned
// conditions; "<" reaches the false label on carry.
TEST_F(DalenWholeRun, DalenFStructuredIf) {
    const RunResult r = assemble("\t.$if A < P\n\tNOP\n\t.$endif\n\t.$if A >= P\n\tNOP\n\t.$endif\n", {"-pDalenF"});
    EXPECT_EQ(r.codes(), "");
    EXPECT_EQ(words(r.image(".text")), "2117 4D40 0004 0000 2117 4C40 0008 0000");
}

}  // namespace
}  // namespace dalentest

namespace dalentest {
namespace {

// The bundled DalenA sample assembles cleanly into the load file the README
// shows: code, then data bank 0, then data bank 1.
TEST_F(DalenWholeRun, BundledSampleLoadFile) {
    std::filesystem::copy_file(std::string(SAMPLES_DIR) + "/scale.s", "scale.s");
    EXPECT_EQ(run({"-pDalenA", "-a", "-oscale.ihx", "scale.s"}), 0) << output();
    EXPECT_EQ(fileText("scale.ihx"),
              ":1C0000001D00180097541331680001084C5000024800000B006500370E08006507\n"
              ":12000000000200070001000800020008000100080000C9\n"
              ":1001000000030001000400010005000900020006D0\n"
              ":00000003FD\n"
              ":00000001FF\n");
}

}  // namespace
}  // namespace dalentest

namespace dalentest {
namespace {

// DalenD: Velk code and DalenA sections in one run, each section assembled
// by its own module (Velk bytes in "code", DalenA words in "text").
TEST_F(DalenWholeRun, DalenDAssemblesEachSectionWithItsModule) {
    const RunResult r = assemble("\tnop\n\t.sect text\n\tADD A,#300\n\tJP here\nhere:\tRET\n\t.sect code\n\tret\n",
                                 {"-pDalenD"});
    EXPECT_EQ(r.codes(), "") << output();
    ASSERT_TRUE(r.haveObject);
    EXPECT_EQ(hex(r.object.section("code")->data), "FF AF");
    EXPECT_EQ(words(r.object.section("text")->data), "8800 012C 4C00 0004 0065");
}

}  // namespace
}  // namespace dalentest
