// The module's tables and entry, relocations at their field offsets, JR and
// DJNZ with and without relaxation, the branch optimiser, ADL mode's
// lifetime, register symbols and the opcode statistics.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qasm/modules/orvob/bytetext.h"
#include "qasm/modules/orvob/fakecore.h"
#include "qasm/modules/orvob/orvob.h"

namespace {

// ---- Tables and entry.

TEST(OrvoTables, InstructionAndRegisterTablesAreSortedAndComplete) {
    FakeCore n(5);
    ProcessorDescriptor& d = n.descriptor();
    // The exact counts catch a row that was added or lost, which the order checks below would let
    // through.
    EXPECT_EQ(d.instructionCount, 94);
    EXPECT_EQ(d.registerCount, 35);
    // Strict less-than between neighbours rejects a duplicate name as well as a misplaced one.
    // strcmp orders by byte value, so letter case counts here.
    for (int i = 1; i < d.instructionCount; ++i)
        EXPECT_LT(std::strcmp(d.instructions[i - 1].mnemonic, d.instructions[i].mnemonic), 0) << d.instructions[i].mnemonic;
    for (int i = 1; i < d.registerCount; ++i)
        EXPECT_LT(std::strcmp(d.registers[i - 1].name, d.registers[i].name), 0) << d.registers[i].name;
    // Conditions are compared without regard to case, unlike the other tables in this test, so two
    // names differing only in case would fail as duplicates.
    for (int i = 1; i < d.conditionCount; ++i)
        EXPECT_LT(strcasecmp(d.conditions[i - 1].name, d.conditions[i].name), 0);
    for (int i = 1; i < orvob::kSuffixCount; ++i)
        EXPECT_LT(std::strcmp(orvob::kSuffixes[i - 1].name, orvob::kSuffixes[i].name), 0);
    EXPECT_EQ(orvob::kSuffixCount, 20);
    // OrvoB has its own smaller tables (77 and 28 rows against 94 and 35), so their order is
    // checked separately.
    FakeCore b(4);
    EXPECT_EQ(b.descriptor().instructionCount, 77);
    EXPECT_EQ(b.descriptor().registerCount, 28);
    for (int i = 1; i < b.descriptor().instructionCount; ++i)
        EXPECT_LT(std::strcmp(b.descriptor().instructions[i - 1].mnemonic, b.descriptor().instructions[i].mnemonic), 0);
}

TEST(OrvoTables, EntryFillsTheDescriptorPerModuleType) {
    FakeCore n(5);
    ProcessorDescriptor& d = n.descriptor();
    EXPECT_EQ(d.conditionCount, 12);
    EXPECT_NE(d.decoderLookup, nullptr);
    EXPECT_NE(d.parse, nullptr);
    EXPECT_NE(d.branchOptimiser, nullptr);
    EXPECT_EQ(d.opcodePageCount, 7);
    EXPECT_EQ(d.opcodePages, nullptr);  // pass 1 keeps no statistics
    EXPECT_EQ(d.vectorSection, nullptr);
    EXPECT_EQ(d.keywordCount, 0);
    // Element 0 is the jump mnemonic and the later elements are condition names, so the position
    // of each string matters as much as its text.
    const char* const* jumps = d.structuredJumps;
    EXPECT_STREQ(jumps[0], "jp");
    EXPECT_STREQ(jumps[1], "z");
    EXPECT_STREQ(jumps[2], "nz");
    EXPECT_STREQ(jumps[3], "c");
    EXPECT_STREQ(jumps[4], "");
    EXPECT_STREQ(jumps[5], "");
    EXPECT_STREQ(jumps[6], "nc");
    FakeCore b(4);
    EXPECT_EQ(b.descriptor().decoderLookup, nullptr);
    // A module type the library does not serve leaves the tables alone.
    b.descriptor().moduleType = 9;
    // The pointer is taken after the constructor has set the core up for type 4, so the comparison
    // shows that the second entry call did not replace the table.
    InstructionRow* before = b.descriptor().instructions;
    miEntryOrvoB(0, &b.mi_);
    EXPECT_EQ(b.descriptor().instructions, before);
}

TEST(OrvoTables, ConditionCodesAndInverses) {
    FakeCore n(5);
    struct C {
        const char* name;
        const char* inverse;
        int code;
    };
    // Twelve names share eight codes: ns and p are both 6, s and m both 7, nv and po both 4, v and
    // pe both 5. The two halves of an inverse pair differ only in the lowest bit, as with nc = 2
    // and c = 3.
    const C kExpected[] = {{"c", "nc", 3}, {"m", "p", 7},   {"nc", "c", 2},  {"ns", "s", 6}, {"nv", "v", 4}, {"nz", "z", 0},
                           {"p", "m", 6},  {"pe", "po", 5}, {"po", "pe", 4}, {"s", "ns", 7}, {"v", "nv", 5}, {"z", "nz", 1}};
    // The index ties the expected list to table order, so a new condition has to be inserted here
    // at its sorted place.
    for (int i = 0; i < 12; ++i) {
        EXPECT_STREQ(n.descriptor().conditions[i].name, kExpected[i].name);
        EXPECT_STREQ(n.descriptor().conditions[i].inverse, kExpected[i].inverse);
        EXPECT_EQ(n.descriptor().conditions[i].code, kExpected[i].code);
    }
}

TEST(OrvoTables, DecoderLookupStoresTheSuffixValue) {
    FakeCore n(5);
    ProcessorDescriptor& d = n.descriptor();
    const InstructionRow* ld = nullptr;
    const InstructionRow* ccf = nullptr;
    for (int i = 0; i < d.instructionCount; ++i) {
        if (!std::strcmp(d.instructions[i].mnemonic, "LD")) ld = &d.instructions[i];
        if (!std::strcmp(d.instructions[i].mnemonic, "CCF")) ccf = &d.instructions[i];
    }
    ASSERT_TRUE(ld && ccf);
    // Cleared first, so that the value read below can only come from the lookup. The lookup has
    // two results: the returned row, and the suffix value left in the core's token value.
    n.value_.suffix = 0;
    EXPECT_EQ(miDecoderLookupOrvoI(ld, ".LIL"), ld);
    EXPECT_EQ(n.value_.suffix, 0x0A);
    // The spelling may be in either case: the call above used capitals, this one small letters.
    EXPECT_EQ(miDecoderLookupOrvoI(ld, ".s.is"), ld);
    EXPECT_EQ(n.value_.suffix, 0x05);
    // Null means refusal. The first call fails on the suffix text, with a row that accepted two
    // other suffixes; the second is made with a different row, CCF.
    EXPECT_EQ(miDecoderLookupOrvoI(ld, ".sl"), nullptr);
    EXPECT_EQ(miDecoderLookupOrvoI(ccf, ".l"), nullptr);
}

// The short data size is refused only when it is still there after the
// parts without effect were dropped: a row whose data size has no effect
// warns (10) and does not also refuse (7). CALL itself takes JP's suffix
// bits, so ".s" selects the short data size without a message.
TEST(OrvoSuffix, ShortDataSizeIsCheckedAfterTheReduction) {
    // The pointer is not const because the test edits this row in place. The row belongs to the
    // module's own table, not to one FakeCore, so a change left behind would reach later tests.
    InstructionRow* call = nullptr;
    for (std::int32_t i = 0; i < orvob::orvonInstructionCount(); ++i)
        if (!std::strcmp(orvob::orvonInstructions()[i].mnemonic, "CALL")) call = &orvob::orvonInstructions()[i];
    ASSERT_NE(call, nullptr);
    // The low six flag bits are the ones this test replaces. Checking them first makes a changed
    // table fail here and not in the byte comparisons further on.
    EXPECT_EQ(call->flags & 0x3F, 7u);
    FakeCore core(5);
    FakeResult r = core.assemble("CALL.S 1234h");
    EXPECT_EQ(hex(r.bytes), "40 CD 34 12");
    EXPECT_EQ(joined(r.messages), "");
    // The same row with the length bit only.
    const std::uint32_t saved = call->flags;
    // Only the low six bits change, from 7 to 1; the other flags stay, so the row is still parsed
    // and encoded as CALL.
    call->flags = (saved & ~0x3Fu) | 1u;
    r = core.assemble("CALL.S 1234h");
    // The flags go back before the checks, so the shared table is whole again whatever they
    // report.
    call->flags = saved;
    // The bytes equal those of the unedited row, prefix 40 included. The edit shows only in the
    // message, a lone W10 with no error 7 beside it.
    EXPECT_EQ(hex(r.bytes), "40 CD 34 12");
    EXPECT_EQ(joined(r.messages), "W10");
}

// ---- Relocations at the field they patch.

struct RelocCase {
    // ADL mode before the statement. Without a suffix it decides the address width: JP ext has a
    // 16-bit field with the mode off and a 24-bit field with it on.
    bool adl;
    const char* source;
    const char* bytes;
    // Counted from the first emitted byte, mode prefix included: in 5B ED 43 00 00 00 three bytes
    // come before the address, so the offset is 3.
    int offset;
    int width;
    // An external is named by itself, a label by its section: lab gives "code" and far gives
    // "data". The label's own offset is then already in the bytes, as 50 01 for 0x150.
    const char* symbol;
};

TEST(OrvoRelocation, ExternalAndCrossSectionOperandsAtTheirFieldOffsets) {
    const RelocCase kCases[] = {
        {false, "LD (lab),BC", "ED 43 50 01", 2, 16, "code"},
        {false, "LD (ext),IX", "DD 22 00 00", 2, 16, "ext"},
        {false, "LD (ext),A", "32 00 00", 1, 16, "ext"},
        {false, "LD.LIL (ext),BC", "5B ED 43 00 00 00", 3, 24, "ext"},
        {true, "LD (ext),SP", "ED 73 00 00 00", 2, 24, "ext"},
        {false, "LD A,(ext)", "3A 00 00", 1, 16, "ext"},
        {false, "LD BC,(far)", "ED 4B 20 00", 2, 16, "data"},
        {false, "LD HL,far", "21 20 00", 1, 16, "data"},
        {false, "LD IY,ext", "FD 21 00 00", 2, 16, "ext"},
        {false, "LD A,ext", "3E 00", 1, 8, "ext"},
        {false, "LD (IX+2),ext", "DD 36 02 00", 3, 8, "ext"},
        {false, "ADD A,ext", "C6 00", 1, 8, "ext"},
        {false, "TSTIO ext", "ED 74 00", 2, 8, "ext"},
        {false, "JP ext", "C3 00 00", 1, 16, "ext"},
        {true, "JP ext", "C3 00 00 00", 1, 24, "ext"},
        {false, "CALL NZ,lab", "C4 50 01", 1, 16, "code"},
        {false, "CALL.IL far", "52 CD 20 00 00", 2, 24, "data"},
    };
    for (const RelocCase& c : kCases) {
        // A new core per case keeps ADL mode and earlier relocations from carrying over into the
        // next row.
        FakeCore core(5);
        core.defineLabel("lab", 0x150);
        core.defineOtherSectionLabel("far", 0x20);
        core.defineExternal("ext");
        FakeResult r = core.assemble(c.source, c.adl);
        SCOPED_TRACE(c.source);
        EXPECT_EQ(hex(r.bytes), c.bytes);
        EXPECT_TRUE(r.messages.empty()) << joined(r.messages);
        // This must stop the test on failure, because the lines below index element 0.
        ASSERT_EQ(r.relocations.size(), 1u);
        EXPECT_EQ(r.relocations[0].offset, c.offset);
        EXPECT_EQ(r.relocations[0].width, c.width);
        EXPECT_EQ(r.relocations[0].symbol, c.symbol);
    }
}

// ---- JR and DJNZ.

class OrvoBranch : public ::testing::Test {
protected:
    OrvoBranch() : core_(5) {
        // Displacements count from the end of the two-byte jump, 0x102. So near gives 0x110 -
        // 0x102 = 0x0E, and back130 gives 0x80 - 0x102 = -130. Moving this location changes what
        // each label stands for.
        core_.setLocation(0x100);
        core_.defineLabel("near", 0x110);
        core_.defineLabel("back", 0x82);      // displacement -128
        core_.defineLabel("tooback", 0x81);   // -129
        core_.defineLabel("ahead", 0x1CA);    // 200 bytes past the JR
        core_.defineLabel("back130", 0x80);
        core_.defineOtherSectionLabel("far", 0x20);
        core_.defineExternal("ext");
    }
    // Both passes run and the result is that of pass 2. Repeated calls in one test expect the same
    // displacement, so they rely on the location still being 0x100.
    FakeResult run(const char* line, bool adl = false) { return core_.assemble(line, adl); }
    FakeCore core_;
};

TEST_F(OrvoBranch, ShortJumpsInReach) {
    EXPECT_EQ(hex(run("JR near").bytes), "18 0E");
    EXPECT_EQ(hex(run("JR back").bytes), "18 80");
    // The condition code sits in bits 3 to 5 of the opcode: 0x20 + 8 * code, so NC with code 2
    // gives 0x30.
    EXPECT_EQ(hex(run("JR NZ,near").bytes), "20 0E");
    EXPECT_EQ(hex(run("JR Z,near").bytes), "28 0E");
    EXPECT_EQ(hex(run("JR NC,near").bytes), "30 0E");
    EXPECT_EQ(hex(run("JR C,near").bytes), "38 0E");
    EXPECT_EQ(hex(run("DJNZ near").bytes), "10 0E");
    EXPECT_EQ(hex(run("DJNZ back").bytes), "10 80");
}

TEST_F(OrvoBranch, WithoutRelaxationOutOfReachIsAnError) {
    FakeResult r = run("JR ahead");
    EXPECT_EQ(joined(r.messages), "E73");
    // The failed jump still takes its two bytes, so the statement has the same size as in pass 1
    // and later labels do not move.
    EXPECT_EQ(r.bytes.size(), 2u);
    EXPECT_EQ(joined(run("JR tooback").messages), "E73");
    // The target is in reach; the condition is what is refused. JR has opcodes for codes 0 to 3
    // only, and PE is 5 and P is 6.
    EXPECT_EQ(joined(run("JR PE,near").messages), "E58");
    EXPECT_EQ(joined(run("JR P,near").messages), "E58");
}

TEST_F(OrvoBranch, RelaxedJumpOutOfReachTakesTheLongForm) {
    core_.setRelax(true);
    // The passes run one by one because they differ in size: pass 1 emits the two-byte form and
    // records a branch site, pass 2 emits three bytes. assemble() would note that as a
    // disagreement.
    FakeResult p1 = core_.assembleInPass("JR ahead", 1);
    EXPECT_EQ(hex(p1.bytes), "18 00");
    EXPECT_EQ(p1.sites, 1);
    // Growth is the long size less the short one: 3 - 2 = 1 with a 16-bit address.
    EXPECT_EQ(p1.siteGrowth, 1);
    FakeResult r = core_.assembleInPass("JR ahead", 2);
    EXPECT_EQ(hex(r.bytes), "C3 CA 01");
    EXPECT_TRUE(r.messages.empty()) << joined(r.messages);
    ASSERT_EQ(r.relocations.size(), 1u);
    EXPECT_EQ(r.relocations[0].offset, 1);
    EXPECT_EQ(r.relocations[0].width, 16);
    // The long conditional opcode is 0xC2 + 8 * code, so NC with code 2 gives 0xD2.
    EXPECT_EQ(hex(core_.assembleInPass("JR NC,ahead", 2).bytes), "D2 CA 01");
    // In reach it stays short.
    EXPECT_EQ(hex(core_.assembleInPass("JR near", 2).bytes), "18 0E");
}

TEST_F(OrvoBranch, RelaxedJumpInAdlModeGrowsByTwo) {
    core_.setRelax(true);
    // The entry call turns ADL mode off, so it has to come before .ASSUME.
    miEntryOrvoB(0, &core_.mi_);
    core_.assembleInPass(".ASSUME ADL=1", 1);
    FakeResult p1 = core_.assembleInPass("JR ahead", 1);
    // The long form with a 24-bit address has four bytes, so the growth is 4 - 2 = 2.
    EXPECT_EQ(p1.siteGrowth, 2);
    // The pass number is set before the entry call, and .ASSUME is then repeated, since the mode
    // from pass 1 does not last into pass 2.
    core_.passWords_.pass = 2;
    miEntryOrvoB(0, &core_.mi_);
    core_.assembleInPass(".ASSUME ADL=1", 2);
    FakeResult r = core_.assembleInPass("JR Z,ahead", 2);
    // The first CA is the opcode for Z (0xC2 + 8); the second is the low byte of the target
    // 0x0001CA.
    EXPECT_EQ(hex(r.bytes), "CA CA 01 00");
    ASSERT_EQ(r.relocations.size(), 1u);
    EXPECT_EQ(r.relocations[0].width, 24);
    // Above 0xFFFF an absolute target is accepted here because the address field is 24 bits wide.
    EXPECT_EQ(hex(core_.assembleInPass("JR 123456h", 2).bytes), "C3 56 34 12");
}

TEST_F(OrvoBranch, CrossSectionAndExternalTargets) {
    // Without relaxation: the short form, the displacement left to a relative relocation.
    FakeResult r = run("JR far");
    EXPECT_EQ(r.bytes.size(), 2u);
    ASSERT_EQ(r.relocations.size(), 1u);
    // Operation 3 is the relative relocation and covers just the displacement byte at offset 1.
    // The relaxed form below carries operation 2, the address relocation.
    EXPECT_EQ(r.relocations[0].operation, 3);
    EXPECT_EQ(r.relocations[0].offset, 1);
    EXPECT_EQ(r.relocations[0].width, 8);
    r = run("JR NZ,ext");
    // Guards the index on the next line, which would be undefined on an empty vector.
    ASSERT_FALSE(r.bytes.empty());
    EXPECT_EQ(r.bytes[0], 0x20);
    ASSERT_EQ(r.relocations.size(), 1u);
    EXPECT_EQ(r.relocations[0].symbol, "ext");
    // With relaxation: the long form with an address relocation.
    core_.setRelax(true);
    // The distance to another section is not known in pass 1, so a site is recorded although the
    // offset 0x20 looks like a small number.
    EXPECT_EQ(core_.assembleInPass("JR far", 1).sites, 1);
    r = core_.assembleInPass("JR far", 2);
    EXPECT_EQ(hex(r.bytes), "C3 20 00");
    ASSERT_EQ(r.relocations.size(), 1u);
    EXPECT_EQ(r.relocations[0].operation, 2);
    EXPECT_EQ(hex(core_.assembleInPass("JR ext", 2).bytes), "C3 00 00");
}

TEST_F(OrvoBranch, RelaxedAbsoluteTargetTakesTheLongAddressRange) {
    core_.setRelax(true);
    EXPECT_EQ(hex(core_.assembleInPass("JR 0FFFFh", 2).bytes), "C3 FF FF");
    // 8000h is above the signed 16-bit maximum, so the range check has to treat the address as
    // unsigned. The limit with ADL mode off is FFFFh.
    EXPECT_EQ(hex(core_.assembleInPass("JR 8000h", 2).bytes), "C3 00 80");
    FakeResult r = core_.assembleInPass("JR 10000h", 2);
    EXPECT_EQ(joined(r.messages), "E73");
    // The long form keeps its three bytes even when the address is refused.
    EXPECT_EQ(r.bytes.size(), 3u);
}

TEST_F(OrvoBranch, AbsoluteSectionIsNeverRelaxed) {
    core_.setAbsoluteSection(true);
    core_.setRelax(true);
    // In an absolute section both addresses are known, so a plain number is a valid short target:
    // 0x100 - 0x102 = -2, which is FE. The reach runs from 0x82 (-128) to 0x181 (+127), and one
    // step beyond either end gives E73.
    EXPECT_EQ(hex(run("JR 100h").bytes), "18 FE");
    EXPECT_EQ(hex(run("JR 181h").bytes), "18 7F");
    EXPECT_EQ(hex(run("JR 82h").bytes), "18 80");
    EXPECT_EQ(joined(run("JR 182h").messages), "E73");
    EXPECT_EQ(joined(run("JR 81h").messages), "E73");
    // No site is recorded even with relaxation on, so the optimiser has nothing to grow here.
    EXPECT_EQ(core_.assembleInPass("JR 182h", 1).sites, 0);
    EXPECT_EQ(hex(run("DJNZ 100h").bytes), "10 FE");
}

TEST_F(OrvoBranch, DjnzIsNeverRelaxed) {
    core_.setRelax(true);
    EXPECT_EQ(core_.assembleInPass("DJNZ ahead", 1).sites, 0);
    // DJNZ reports distance as E74 where JR uses E73. The two labels lie 200 bytes ahead and 130
    // back.
    EXPECT_EQ(joined(run("DJNZ ahead").messages), "E74");
    EXPECT_EQ(joined(run("DJNZ back130").messages), "E74");
    // Where JR leaves a relocation or takes the long form, DJNZ refuses a target whose distance
    // from the section is unknown. That includes the plain number 100h, which it accepts in an
    // absolute section.
    EXPECT_EQ(joined(run("DJNZ ext").messages), "E58");
    EXPECT_EQ(joined(run("DJNZ far").messages), "E58");
    EXPECT_EQ(joined(run("DJNZ 100h").messages), "E58");
    EXPECT_EQ(run("DJNZ ext").bytes.size(), 2u);
}

// ---- The optimiser.

TEST(OrvoOptimiser, DecisionsPerTargetKind) {
    SectionRecord code{};
    code.kind = 1;
    SectionRecord other{};
    other.kind = 1;
    SectionRecord fixed{};
    fixed.kind = kSectionAbsolute;
    // Asks the optimiser about one site at a time. The return value is the number of bytes to grow
    // by; the settled flag tells whether the site is closed. The flag is cleared before each call,
    // so an earlier answer cannot show through.
    auto decide = [](SectionRecord* s, std::uint32_t at, std::uint8_t kind, SectionRecord* ts, std::int32_t value,
                     std::int32_t* settled) {
        BranchSite site{};
        site.section = s;
        site.location = at;
        site.moduleValue1 = 1;
        ExprValue t{};
        t.kind = kind;
        t.section = ts;
        t.value = value;
        *settled = 0;
        return miOptimBranchOrvoB(&site, &t, settled);
    };
    std::int32_t settled = 0;
    // 0x181 - 0x102 = 127 still fits. The site stays short but unsettled, since growth elsewhere
    // may yet push the target away.
    EXPECT_EQ(decide(&code, 0x100, 2, &code, 0x181, &settled), 0);
    EXPECT_EQ(settled, 0);
    // 128 is one too far. Growing also settles the site, because a long jump is not shortened
    // again.
    EXPECT_EQ(decide(&code, 0x100, 2, &code, 0x182, &settled), 1);
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(decide(&code, 0x100, 2, &code, 0x81, &settled), 1);
    // The offset 0x101 lies close to the site by number only: it belongs to another section, so
    // the distance means nothing.
    EXPECT_EQ(decide(&code, 0x100, 2, &other, 0x101, &settled), 1);
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(decide(&code, 0x100, 3, nullptr, 0, &settled), 1);
    EXPECT_EQ(decide(&code, 0x100, 4, nullptr, 0, &settled), 1);
    EXPECT_EQ(decide(&code, 0x100, 5, nullptr, 0, &settled), 1);
    // An absolute address seen from a relocatable section grows as well, however near the number
    // looks.
    EXPECT_EQ(decide(&code, 0x100, 1, nullptr, 0x101, &settled), 1);
    // A section that became absolute after the jump was recorded: pass 2
    // keeps the short form there, so the site never grows.
    EXPECT_EQ(decide(&fixed, 0x100, 1, nullptr, 0x101, &settled), 0);
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(decide(&fixed, 0x100, 1, nullptr, 0x200, &settled), 0);
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(decide(&fixed, 0x100, 2, &other, 0x101, &settled), 0);
    // Kind 0 neither grows nor settles, so the site can be asked again in a later round.
    EXPECT_EQ(decide(&code, 0x100, 0, nullptr, 0, &settled), 0);
    EXPECT_EQ(settled, 0);
}

// One JR growing pushes another JR's target out of reach: a later site jumps
// back across an earlier one that grows, so the optimiser keeps the in-range
// site open and grows it in the next round.
TEST(OrvoOptimiser, GrowthChainsThroughLaterRounds) {
    SectionRecord code{};
    code.kind = 1;
    BranchSite first{};
    first.section = &code;
    first.location = 0x80;
    first.moduleValue1 = 1;
    BranchSite second{};
    second.section = &code;
    second.location = 0x90;
    second.moduleValue1 = 1;
    std::int32_t target1 = 0x300;
    // The second jump ends at 0x92, and 0x12 - 0x92 = -128, the furthest it can reach back. One
    // byte of growth before it is enough to break it.
    const std::int32_t target2 = 0x12;  // displacement -128 from the second site
    bool open1 = true, open2 = true;
    int rounds = 0;
    int secondGrewInRound = 0;
    // A round without growth ends the loop. The limit of ten keeps a faulty optimiser from running
    // on for ever.
    for (bool changed = true; changed && rounds < 10;) {
        changed = false;
        ++rounds;
        // Newest site first, as the core walks them.
        for (BranchSite* s : {&second, &first}) {
            bool& open = s == &first ? open1 : open2;
            // A settled site is not asked again, so it cannot grow twice.
            if (!open) continue;
            ExprValue t{};
            t.kind = 2;
            t.section = &code;
            t.value = s == &first ? target1 : target2;
            std::int32_t settled = 0;
            const std::int32_t g = miOptimBranchOrvoB(s, &t, &settled);
            if (g) {
                changed = true;
                if (s == &first) {
                    // The first site's target and the second site both lie behind the inserted
                    // bytes, so both move. The second site's target, 0x12, lies before them and
                    // stays.
                    target1 += g;
                    second.location += g;
                } else {
                    secondGrewInRound = rounds;
                }
            }
            if (settled) open = false;
        }
    }
    EXPECT_FALSE(open1);
    EXPECT_FALSE(open2);
    // Round 1 asks the second site while it still fits, then grows the first and moves the second
    // to 0x91. In round 2 the distance is 0x12 - 0x93 = -129, so it grows. Asking the sites in the
    // other order would finish this in round 1.
    EXPECT_EQ(secondGrewInRound, 2);
    // The third round finds both sites closed, changes nothing and ends the loop.
    EXPECT_EQ(rounds, 3);
}

// ---- ADL mode's lifetime.

// A section switch among Orvo sections does not reach the entry; that the
// mode outlives it is checked through the real core (tests/orvoe2e).
TEST(OrvoAdl, AssumeLastsUntilTheNextEntryCall) {
    FakeCore core(5);
    core.passWords_.pass = 1;
    miEntryOrvoB(0, &core.mi_);
    core.assembleInPass(".ASSUME ADL=1", 1);
    // The size shows the mode: one opcode byte plus a 24-bit address is 4 bytes, and with ADL mode
    // off the same line takes 3.
    EXPECT_EQ(core.assembleInPass("LD HL,1234h", 1).bytes.size(), 4u);
    EXPECT_EQ(core.assembleInPass("LD HL,1234h", 1).bytes.size(), 4u);
    core.assembleInPass(".ASSUME ADL=2", 1);  // refused: the mode stays
    EXPECT_EQ(core.assembleInPass("LD HL,1234h", 1).bytes.size(), 4u);
    miEntryOrvoB(0, &core.mi_);  // a target selection in the same pass
    EXPECT_EQ(core.assembleInPass("LD HL,1234h", 1).bytes.size(), 3u);
    core.assembleInPass(".ASSUME ADL=1", 1);
    core.passWords_.pass = 2;
    miEntryOrvoB(0, &core.mi_);  // pass 2 starts with ADL mode off
    EXPECT_EQ(hex(core.assembleInPass("LD HL,1234h", 2).bytes), "21 34 12");
    // The mode is switched on again so that the next entry call has something to reset. That call
    // passes 2 where the others pass 0, and it must clear the mode as well.
    core.assembleInPass(".ASSUME ADL=1", 2);
    miEntryOrvoB(2, &core.mi_);
    EXPECT_EQ(hex(core.assembleInPass("LD HL,1234h", 2).bytes), "21 34 12");
}

// ---- Register symbols.

TEST(OrvoRegisterSymbols, EquatedRegistersActAsRegisters) {
    FakeCore core(5);
    core.defineRegisterSymbol("acc", "A", true);
    core.defineRegisterSymbol("ptr", "IX", true);
    // The last argument leaves this symbol undefined in pass 2, the pass whose result assemble()
    // returns.
    core.defineRegisterSymbol("late", "B", false);
    EXPECT_EQ(hex(core.assemble("LD acc,5").bytes), "3E 05");
    EXPECT_EQ(hex(core.assemble("LD B,acc").bytes), "47");
    EXPECT_EQ(hex(core.assemble("AND acc").bytes), "A7");
    // A register symbol also works as the index base inside parentheses: ptr gives the DD prefix
    // of IX, and acc gives the A in opcode 77.
    EXPECT_EQ(hex(core.assemble("LD (ptr+2),acc").bytes), "DD 77 02");
    FakeResult r = core.assemble("INC late");
    // An undefined register symbol is an error that emits nothing, whereas a jump out of reach
    // keeps its size.
    EXPECT_EQ(joined(r.messages), "E13");
    EXPECT_TRUE(r.bytes.empty());
}

// ---- Opcode statistics.

TEST(OrvoStatistics, PagesCountOpcodesAndPrefixesInPassTwo) {
    FakeCore core(5);
    // Each line goes through both passes, yet the counters below are 1 and not 2, because only
    // pass 2 counts.
    for (const char* line : {"LD (IX+1),A", "BIT 7,(IY+1)", "LD.LIL A,(HL)", "AND A", "RET", "NEG", "RLC B", "NOP"})
        core.assemble(line);
    auto* pages = static_cast<OpcodePage*>(core.descriptor().opcodePages);
    ASSERT_NE(pages, nullptr);
    // An opcode is counted on the page of its prefixes, and each prefix on the page before it. DD
    // 77 01 therefore adds one to DD on page 0 and one to 77 on page 3.
    EXPECT_EQ(pages[3].counters[0x77], 1u);
    EXPECT_EQ(pages[0].counters[0xDD], 1u);
    // BIT 7,(IY+1) is FD CB 01 7E and touches three pages: FD on page 0, CB on page 4 and 7E on
    // page 6.
    EXPECT_EQ(pages[6].counters[0x7E], 1u);
    EXPECT_EQ(pages[4].counters[0xCB], 1u);
    EXPECT_EQ(pages[0].counters[0xFD], 1u);
    // The mode prefix 5B of LD.LIL is counted like an opcode on page 0, and the 7E after it stays
    // on page 0 too.
    EXPECT_EQ(pages[0].counters[0x5B], 1u);
    EXPECT_EQ(pages[0].counters[0x7E], 1u);
    EXPECT_EQ(pages[0].counters[0xA7], 0u);  // AND A goes out uncounted
    EXPECT_EQ(pages[0].counters[0xC9], 0u);  // so does RET
    EXPECT_EQ(pages[2].counters[0x44], 1u);
    EXPECT_EQ(pages[0].counters[0xED], 1u);
    EXPECT_EQ(pages[1].counters[0x00], 1u);
    // This one comes from RLC B alone; the CB inside the BIT instruction went to page 4.
    EXPECT_EQ(pages[0].counters[0xCB], 1u);
    EXPECT_EQ(pages[0].counters[0x00], 1u);
    // No line above uses page 5, so its prefixes DD CB must be filled in when the pages are set
    // up, not on first use.
    EXPECT_EQ(pages[5].prefixCount, 2);
    EXPECT_EQ(pages[5].prefixes[0], 0xDD);
    EXPECT_EQ(pages[5].prefixes[1], 0xCB);
    EXPECT_EQ(pages[0].prefixCount, 0);
    EXPECT_EQ(pages[2].prefixes[0], 0xED);
}

}  // namespace
