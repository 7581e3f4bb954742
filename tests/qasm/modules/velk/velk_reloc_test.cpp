// Operands the linker settles: each relocation lands on the field it
// patches; and JR relaxation with -J, whose long form carries its own.
#include <gtest/gtest.h>

#include <string>

#include "qasm/modules/velk/modulerun.h"

namespace velktest {
namespace {

using orvoe2e::symbolName;

struct RelocCase {
    const char* statement;  // assembled at offset 4 of "code"
    const char* bytes;
    std::uint32_t address;  // of the patched field, from the statement
    unsigned width;
    std::uint8_t operation;
    const char* symbol;
};

// "lab" lies 3 bytes into "code", "tlab" 4 into ".text", "rlab" 2 into the
// register-file section "data"; "ext" is external.
const RelocCase kCases[] = {
    {"jp ext", "8D 00 00", 1, 16, 2, "ext"},
    {"jp tlab", "8D 00 04", 1, 16, 2, ".text"},
    {"jp nz,lab", "ED 00 03", 1, 16, 2, "code"},
    {"call ext", "D6 00 00", 1, 16, 2, "ext"},
    {"call tlab", "D6 00 04", 1, 16, 2, ".text"},
    // Short jumps out of the section: the displacement from the field's end.
    {"jr tlab", "8B FE", 1, 8, 3, ".text"},
    {"jr ext", "8B FA", 1, 8, 3, "ext"},
    {"jr c,ext", "7B FA", 1, 8, 3, "ext"},
    // An absolute target from relocatable code is only reached once placed.
    {"jr 10h", "8B 0A", 1, 8, 1, "code"},
    // LDX: the 12-bit address behind the register nibble.
    {"ldx r1,ext", "84 10 00", 1, 12, 2, "ext"},
    {"ldx ext,r2", "94 20 00", 1, 12, 2, "ext"},
    {"ldx rlab,@r2", "95 20 02", 1, 12, 2, "data"},
    {"ldx @r3,rlab", "85 30 02", 1, 12, 2, "data"},
    // Register-file addresses and immediates.
    {"ld r1,rlab", "18 02", 1, 8, 2, "data"},
    {"ld r1,#ext", "1C 00", 1, 8, 2, "ext"},
    {"ld 20h,#ext", "E6 20 00", 2, 8, 2, "ext"},
    {"add rlab,#5", "06 02 05", 1, 8, 2, "data"},
    {"clr ext", "B0 00", 1, 8, 2, "ext"},
};

class VelkRelocation : public ModuleRun {
protected:
    RunResult around(const std::string& statement, std::vector<std::string> options) {
        return assemble("\t.extern ext\n\t.byte 1,2,3\nlab:\t.byte 4\n\t" + statement +
                            "\n\t.text\n\t.byte 1,2,3,4\ntlab:\t.byte 0\n\t.sect \"data\"\n\t.byte 1,2\nrlab:\t.byte 0\n",
                        std::move(options));
    }
};

TEST_F(VelkRelocation, EachFieldCarriesItsRelocation) {
    for (const RelocCase& c : kCases) {
        SCOPED_TRACE(c.statement);
        const RunResult r = around(c.statement, {"-pVelk+"});
        ASSERT_TRUE(r.haveObject) << output();
        EXPECT_EQ(r.codes(), "");
        const ObjSection* code = r.object.section("code");
        ASSERT_NE(code, nullptr);
        const std::size_t length = (std::string(c.bytes).size() + 1) / 3;
        EXPECT_EQ(hex(code->data, 4, length), c.bytes);
        ASSERT_EQ(code->relocations.size(), 1u);
        const coff::CoffRelocation& rel = code->relocations[0];
        EXPECT_EQ(rel.address, c.address + 4);
        EXPECT_EQ(rel.fieldWidth(), c.width);
        EXPECT_EQ(rel.operation, c.operation);
        EXPECT_EQ(symbolName(r.object, rel.symbolIndex), c.symbol);
    }
}

// With -J a JR that cannot stay short becomes JP, with the 16-bit relocation
// of the long form; one that reaches stays short.
TEST_F(VelkRelocation, RelaxedJumpsBecomeLong) {
    const struct {
        const char* statement;
        const char* bytes;
        int relocations;  // 16-bit, at the statement's offset 1
        const char* symbol;
    } cases[] = {
        {"jr ext", "8D 00 00", 1, "ext"},
        {"jr nz,ext", "ED 00 00", 1, "ext"},
        {"jr 10h", "8D 00 10", 0, ""},
        {"jr c,10h", "7D 00 10", 0, ""},
        {"jr lab", "8B FD", 0, ""},
        {"jr tlab", "8B FE", -1, ".text"},  // another section: short, relative
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const RunResult r = around(c.statement, {"-pVelk+", "-J"});
        ASSERT_TRUE(r.haveObject) << output();
        const ObjSection* code = r.object.section("code");
        ASSERT_NE(code, nullptr);
        const std::size_t length = (std::string(c.bytes).size() + 1) / 3;
        EXPECT_EQ(hex(code->data, 4, length), c.bytes);
        EXPECT_EQ(code->data.size(), 4 + length);
        ASSERT_EQ(code->relocations.size(), c.relocations == 0 ? 0u : 1u);
        if (c.relocations == 0) continue;
        EXPECT_EQ(code->relocations[0].address, 5u);
        EXPECT_EQ(code->relocations[0].fieldWidth(), c.relocations > 0 ? 16u : 8u);
        EXPECT_EQ(code->relocations[0].operation, c.relocations > 0 ? 2 : 3);
        EXPECT_EQ(symbolName(r.object, code->relocations[0].symbolIndex), c.symbol);
    }
}

TEST_F(VelkRelocation, OutOfReachInTheSectionGrowsWithItsRelocation) {
    const RunResult r = assemble("\tjr far\n\tjr nz,far\n\tjr far2\n\t.blkb 200\nfar:\tnop\nfar2:\n", {"-pVelk", "-J"});
    ASSERT_TRUE(r.haveObject) << output();
    const ObjSection* code = r.object.section("code");
    ASSERT_NE(code, nullptr);
    // far = 3 + 3 + 3 + 200 = 0D1h.
    EXPECT_EQ(hex(code->data, 0, 9), "8D 00 D1 ED 00 D1 8D 00 D2");
    ASSERT_EQ(code->relocations.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(code->relocations[i].address, 3u * i + 1);
        EXPECT_EQ(code->relocations[i].fieldWidth(), 16u);
        EXPECT_EQ(symbolName(r.object, code->relocations[i].symbolIndex), "code");
    }
}

// The first jump's growth moves the second one's target out of reach; the
// rounds go on until nothing changes.
TEST_F(VelkRelocation, ChainedGrowthSettles) {
    const RunResult r = assemble("top:\tjr far\n\t.blkb 124,0FFh\n\tjr top\n\tjr top\n\t.blkb 200,0\nfar:\tnop\n", {"-pVelk", "-J"});
    ASSERT_TRUE(r.haveObject) << output();
    const ObjSection* code = r.object.section("code");
    ASSERT_NE(code, nullptr);
    // jr far: 0-2; .blkb: 3-126; jr top at 127 grows (-129 after the first
    // growth), and so does the one after it; far = 133 + 200 = 14Dh.
    EXPECT_EQ(hex(code->data, 0, 3), "8D 01 4D");
    EXPECT_EQ(hex(code->data, 127, 6), "8D 00 00 8D 00 00");
    EXPECT_EQ(code->data.size(), 334u);
}

TEST_F(VelkRelocation, ShortOnlyWhereNothingMayGrow) {
    const struct {
        const char* source;
        std::vector<std::string> options;
        const char* codes;
    } cases[] = {
        {"\tjr far\n\t.blkb 200\nfar:\tnop\n", {"-pVelk"}, "E73"},
        {"\t.org 100h\n\tjr far\n\t.blkb 200\nfar:\tnop\n", {"-pVelk", "-J"}, "E73"},
        {"\t.org 100h\n\tjr 300h\n", {"-pVelk", "-J"}, "E73"},
        {"\tdjnz r1,far\n\t.blkb 200\nfar:\tnop\n", {"-pVelk", "-J"}, "E74"},
        {"\tbtj 1,2,r3,far\n\t.blkb 200\nfar:\tnop\n", {"-pVelk+", "-J"}, "E74"},
        {"\tbtjz 2,r3,far\n\t.blkb 127\nfar:\tnop\n", {"-pVelk+", "-J"}, ""},
        {"\tbtjz 2,r3,far\n\t.blkb 128\nfar:\tnop\n", {"-pVelk+", "-J"}, "E74"},
        {"\tdjnz r1,far\n\t.blkb 127\nfar:\tnop\n", {"-pVelk", "-J"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const RunResult r = assemble(c.source, c.options);
        EXPECT_EQ(r.codes(), c.codes) << output();
    }
}

}  // namespace
}  // namespace velktest
