// Calls into a banked section with overlay support (-v) on OrvoB and OrvoBS:
// whether the relocation names a global symbol or, for a routine of the
// caller's own module, the section itself, a call whose room before its
// opcode takes the vector call goes through the bank vector; a call that has
// no such room, or a conditional one, is said and stays as assembled;
// an address that is no call operand is left alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fieldrun.h"
#include "qlinkrun.h"

// Named: the test files of this program share one unit when built together.
namespace bankcalls {

using qlinktest::Folder;
using qlinktest::RunResult;

struct Chip {
    const char* processor;
    const char* bankArea;  // the bank area: one bank of the chip's size
};

// OrvoB banks are 4K, OrvoBS banks 1K; the image of the banked section lies
// in the bank after the area's, so the bank difference is 1.
const Chip kOrvoB{"-pOrvoB", "%1000:%1FFF"};
const Chip kOrvoBS{"-pOrvoBS", "%400:%7FF"};

struct Case {
    const char* what;
    const Chip& chip;
    const char* caller;  // code of the caller's module, which also holds `banked` unless `callee` is given
    const char* callee;  // a module of its own holding `banked`, or null
    std::vector<std::uint32_t> plain;  // the caller's .text from address 0 linked without -v
    std::vector<std::uint32_t> bytes;  // and with -v
    const char* said;
};

// `banked` holds a `ret` at its start and `df` after it.
const char* const kBanked = "        .sect \"banked\"\n        ret\ndf:     ret\n";

const Case kCases[] = {
    {"same module: the relocation names the section", kOrvoB, "        .text\n        nop\n        call df\n", nullptr,
     {0x00, 0xCD, 0x01, 0x10}, {0xFF, 0x01, 0x01, 0x10}, ""},
    {"same module, a global routine", kOrvoB, "        .global df\n        .text\n        nop\n        call df\n", nullptr,
     {0x00, 0xCD, 0x01, 0x10}, {0xFF, 0x01, 0x01, 0x10}, ""},
    {"another module", kOrvoB, "        .extern df\n        .text\n        nop\n        call df\n", "        .global df\n",
     {0x00, 0xCD, 0x01, 0x10}, {0xFF, 0x01, 0x01, 0x10}, ""},
    {"same module, no room before the call", kOrvoB, "        .text\n        ld a,1\n        call df\n", nullptr,
     {0x3E, 0x01, 0xCD, 0x01, 0x10}, {0x3E, 0x01, 0xCD, 0x01, 0x10},
     "QLINK-W0012 Warning: Call in 'c.s' at 00000003 into banked section 'banked' cannot go through the bank vector: it "
     "stays a plain call\n"},
    {"another module, a conditional call", kOrvoB, "        .extern df\n        .text\n        nop\n        call z,df\n",
     "        .global df\n", {0x00, 0xCC, 0x01, 0x10}, {0x00, 0xCC, 0x01, 0x10},
     "QLINK-W0012 Warning: Call in 'c.s' at 00000002 into banked section 'banked' cannot go through the bank vector: it "
     "stays a plain call\n"},
    {"an address in data is no call", kOrvoB, "        .text\n        nop\n        .word df\n", nullptr, {0x00, 0x01, 0x10}, {0x00, 0x01, 0x10}, ""},
    {"OrvoBS, same module", kOrvoBS, "        .text\n        nop\n        nop\n        call df\n", nullptr,
     {0x00, 0x00, 0xCD, 0x01, 0x04}, {0xFF, 0x04, 0x00, 0x01, 0x04}, ""},
    {"OrvoBS, another module", kOrvoBS, "        .extern df\n        .text\n        nop\n        nop\n        call df\n",
     "        .global df\n", {0x00, 0x00, 0xCD, 0x01, 0x04}, {0xFF, 0x04, 0x00, 0x01, 0x04}, ""},
    {"OrvoBS, one zero byte only", kOrvoBS, "        .text\n        ld a,1\n        nop\n        call df\n", nullptr,
     {0x3E, 0x01, 0x00, 0xCD, 0x01, 0x04}, {0x3E, 0x01, 0x00, 0xCD, 0x01, 0x04},
     "QLINK-W0012 Warning: Call in 'c.s' at 00000004 into banked section 'banked' cannot go through the bank vector: it "
     "stays a plain call\n"},
};

TEST(BankCalls, GoThroughTheVectorFromTheSameModuleAsFromAnother) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Folder f;
        std::string objects = "c.o\n";
        if (c.callee) {
            f.assemble("c", c.caller, c.chip.processor);
            f.assemble("d", std::string(c.callee) + kBanked, c.chip.processor);
            objects += "d.o\n";
        } else {
            f.assemble("c", std::string(c.caller) + kBanked, c.chip.processor);
        }
        f.writeText("b.lnk", objects + "assign banked ROM\nbankarea W ROM " + c.chip.bankArea + "\nbank banked W\n");
        // Without -v every call stays as assembled, and nothing is said;
        // with it, through the program as a user runs it.
        for (const bool vector : {false, true}) {
            const RunResult r = vector ? f.link({"-q", "-a", "-v", "b.lnk"}) : f.linkHere({"-q", "-a", "b.lnk"});
            ASSERT_EQ(r.exitCode, 0) << r.out;
            EXPECT_EQ(r.out, vector ? c.said : "");
            const auto units = qlinktest::loadUnits(f.text("a.hex"), 1);
            const std::vector<std::uint32_t>& want = vector ? c.bytes : c.plain;
            std::vector<std::uint32_t> got;
            for (std::uint32_t a = 0; a < want.size(); ++a) got.push_back(units.count(a) ? units.at(a) : 0x100);
            EXPECT_EQ(got, want) << (vector ? "-v" : "without -v");
        }
    }
}

}  // namespace bankcalls

namespace bankcalls {

// OrvoN and OrvoI objects carry OrvoB's processor id, but the chip has no
// bank vector: -v leaves their calls as assembled, in either mode, and says
// that it is ignored; so it does on a chip of another family. An OrvoN
// object written before objects said so still keeps its 24-bit calls.
TEST(BankCalls, OnlyOrvoBAndOrvoBSRewriteCalls) {
    const struct {
        const char* what;
        const char* processor;
        const char* source;
        bool unmarked;  // the object's OrvoN mark taken away
        std::vector<std::uint32_t> bytes;
        const char* said;
    } rows[] = {
        {"OrvoN", "-pOrvoN", "        .text\n        nop\n        call df\n", false, {0x00, 0xCD, 0x01, 0x10},
         "QLINK-W0014 Warning: Option -v ignored: OrvoN has no bank calls\n"},
        {"OrvoN, ADL", "-pOrvoN", "        .assume adl=1\n        .text\n        nop\n        call df\n", false,
         {0x00, 0xCD, 0x01, 0x10, 0x00}, "QLINK-W0014 Warning: Option -v ignored: OrvoN has no bank calls\n"},
        {"OrvoI", "-pOrvoI", "        .text\n        nop\n        call df\n", false, {0x00, 0xCD, 0x01, 0x10},
         "QLINK-W0014 Warning: Option -v ignored: OrvoN has no bank calls\n"},
        {"OrvoI, ADL", "-pOrvoI", "        .assume adl=1\n        .text\n        nop\n        call df\n", false,
         {0x00, 0xCD, 0x01, 0x10, 0x00}, "QLINK-W0014 Warning: Option -v ignored: OrvoN has no bank calls\n"},
        {"OrvoN, ADL, an object without the mark", "-pOrvoN", "        .assume adl=1\n        .text\n        nop\n        call df\n",
         true, {0x00, 0xCD, 0x01, 0x10, 0x00}, ""},
        {"OrvoBL", "-pOrvoBL", "        .text\n        nop\n        call df\n", false, {0xFF, 0x01, 0x01, 0x10}, ""},
        {"OrvoD", "-pOrvoD", "        .text\n        nop\n        call df\n", false, {0x00, 0xCD, 0x01, 0x10},
         "QLINK-W0014 Warning: Option -v ignored: OrvoD has no bank calls\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Folder f;
        f.assemble("c", std::string(row.source) + kBanked, row.processor);
        if (row.unmarked) {
            auto bytes = f.read("c.o");
            bytes[19] = static_cast<std::uint8_t>(bytes[19] & ~1u);  // header flags, high byte: 0x100
            f.write("c.o", bytes);
        }
        f.writeText("b.lnk", "c.o\nassign banked ROM\nbankarea W ROM %1000:%1FFF\nbank banked W\n");
        const RunResult r = f.linkHere({"-q", "-a", "-v", "b.lnk"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out, row.said);
        const auto units = qlinktest::loadUnits(f.text("a.hex"), 1);
        std::vector<std::uint32_t> got;
        for (std::uint32_t a = 0; a < row.bytes.size(); ++a) got.push_back(units.count(a) ? units.at(a) : 0x100);
        EXPECT_EQ(got, row.bytes);
    }
}

// -v on every -p name: said to be ignored, naming the chip, on all but
// OrvoB and OrvoBS and their other names.
TEST(BankCalls, MinusVIsSaidToBeIgnoredOnEveryChipWithoutBankCalls) {
    const struct {
        const char* processor;
        const char* code;
        bool words;
        const char* chip;  // the chip the warning names, or null where -v rewrites calls
    } rows[] = {
        {"OrvoN", ".text", false, "OrvoN"},     {"OrvoI", ".text", false, "OrvoN"},
        {"OrvoB", ".text", false, nullptr},     {"OrvoBL", ".text", false, nullptr},
        {"OrvoBS", ".text", false, nullptr},    {"OrvoBSL", ".text", false, nullptr},
        {"OrvoD", ".sect code", false, "OrvoD"}, {"OrvoDL", ".sect code", false, "OrvoD"},
        {"OrvoDS", ".sect code", false, "OrvoD"}, {"OrvoDSL", ".sect code", false, "OrvoD"},
        {"Velk", ".text", false, "Velk"},       {"VelkRa", ".text", false, "Velk"},
        {"VelkRe", ".sect code", false, "Velk/DSP"}, {"DalenD", ".sect code", false, "Velk/DalenA"},
        {"Velk+", ".text", false, "Velk+Plus"}, {"VelkMini", ".text", false, "Velk+Plus"},
        {"DalenF", ".sect .text", true, "DalenF"}, {"Mirrix", ".text", true, "DalenA"},
        {"DalenA", ".text", true, "DalenA"},    {"PavoJ", ".text", true, "DalenB"},
        {"DalenB", ".text", true, "DalenB"},    {"DalenC", ".text", true, "DalenC"},
        {"Tolq", ".text", true, "Tolq"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.processor);
        Folder f;
        f.writeText("c.s", std::string("        ") + row.code + (row.words ? "\n        .word 1\n" : "\n        .byte 1\n"));
        const RunResult a = fieldrun::assemble(f, {std::string("-p") + row.processor, "-q", "-oc.o", "c.s"});
        ASSERT_EQ(a.exitCode, 0) << a.out;
        const RunResult r = f.linkHere({"-q", "-a", "-v", "c.o"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out, row.chip ? std::string("QLINK-W0014 Warning: Option -v ignored: ") + row.chip + " has no bank calls\n" : "");
    }
}

}  // namespace bankcalls
