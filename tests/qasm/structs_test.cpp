// Structure definitions: member offsets in sections of every unit width,
// structure sizes, `.tag` members and variables, and member references in
// expressions.
#include <string>
#include <vector>

#include "dirfixture.h"
#include "qasm/core/directives/symdirs.h"

namespace {

using namespace dirfix;
using Units = std::vector<std::uint32_t>;
using Codes = std::vector<std::string>;

class Structures : public DirectiveFixture {};

struct LayoutCase {
    const char* source;  // ends by emitting the values under test with .byte
    Units units;
    std::uint16_t unitWidth = 1;
};

TEST_F(Structures, MemberOffsetsAndSizes) {
    const LayoutCase cases[] = {
        // Byte, word and bit-field members: offsets 0, 2 and 4, size 5.
        {"ST\t.struct\nma\t.byte\nmb\t.int\nmc\t.field 3\nsz\t.endstruct\n\t.byte ST.ma, ST.mb, ST.mc, sz\n", {0, 2, 4, 5}},
        // Members of an unnamed structure are plain symbols; the label of
        // its end gets the end offset.
        {"\t.struct\nua\t.byte\nub\t.long\nue\t.endstruct\n\t.byte ua, ub, ue\n", {0, 4, 8}},
        {"\t.struct 10\nua\t.byte\nue\t.endstruct\n\t.byte ua, ue\n", {10, 11}},
        // A start offset counts in the offsets; the size does not.
        {"ST\t.struct 4\nma\t.byte\nsz\t.endstruct\n\t.byte ST, sz\n", {4, 1}},
        // Counts, and the alignments of each member kind.
        {"\t.struct\nua\t.int 3\nub\t.byte\nuc\t.float\nud\t.ascii 3\nuf\t.field 9\nug\t.long\nue\t.endstruct\n"
         "\t.byte ua, ub, uc, ud, uf, ug, ue\n",
         {0, 6, 8, 12, 15, 20, 24}},
        {"\t.struct\nua\tdb\nub\t.dd 2\nuc\t.word\nud\tdw\nuf\t.string 1\nug\tdl\nue\t.endstruct\n\t.byte ua, ub, uc, ud, uf, ug, ue\n",
         {0, 1, 4, 6, 8, 12, 16}},
        // Bit fields pack until the next member's alignment.
        {"\t.struct\nua\t.field 3\nub\t.field 4\nuc\t.field 2\nud\t.byte\nue\t.endstruct\n\t.byte ua, ub, uc, ud, ue\n",
         {0, 0, 0, 2, 3}},
        {"\t.struct\nua\t.field 0\nue\t.endstruct\n\t.byte ua, ue\n", {0, 0}},
        // In a 16-bit-unit section a byte member takes a whole unit.
        {"\t.struct\nua\t.byte\nub\t.int\nuc\t.long\nud\t.byte\nuf\t.ascii 3\nue\t.endstruct\n\t.byte ua, ub, uc, ud, uf, ue\n",
         {0, 1, 2, 4, 5, 7},
         2},
        {"\t.struct\nua\t.byte\nub\t.long 2\nue\t.endstruct\n\t.byte ua, ub, ue\n", {0, 1, 3}, 4},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source, RunSetup{0, c.unitWidth, nullptr, {}});
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_TRUE(out.codes.empty()) << out.scan.messages;
        EXPECT_EQ(out.units, c.units);
    }
}

TEST_F(Structures, TagsNestStructures) {
    const LayoutCase cases[] = {
        // A tagged member is unit-aligned and takes the tagged size (its
        // start included); references go through it.
        {"PT\t.struct\npx\t.int\npy\t.int\n\t.endstruct\nRT\t.struct\nrh\t.field 1\nrp\t.tag PT\nrq\t.byte\nrs\t.endstruct\n"
         "\t.byte RT.rp, RT.rq, rs, RT.rp.py\n",
         {1, 5, 6, 3}},
        {"PT\t.struct 2\npx\t.int\n\t.endstruct\nRT\t.struct\nrp\t.tag PT\nrq\t.byte\n\t.endstruct\n\t.byte RT.rq\n", {4}},
        // Members of an unnamed structure keep the tagged type.
        {"PT\t.struct\npx\t.byte\npy\t.byte\n\t.endstruct\n\t.struct\nuh\t.byte\nup\t.tag PT\n\t.endstruct\n\t.byte up, up.py\n",
         {1, 2}},
        // A variable of a structure type is a label with the type's members.
        {"PT\t.struct\npx\t.int\npy\t.int\n\t.endstruct\n\t.org 10H\nvar\t.tag PT\n\t.byte var.py - $, var.px - $\n", {2, 0}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source);
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_TRUE(out.codes.empty()) << out.scan.messages;
        if (out.units.size() >= c.units.size())
            out.units.erase(out.units.begin(), out.units.end() - static_cast<std::ptrdiff_t>(c.units.size()));
        EXPECT_EQ(out.units, c.units);
    }
    run("PT\t.struct\npx\t.int\n\t.endstruct\n\t.byte 0\nvar\t.tag PT\n");
    SymbolRecord* var = lookup(kSpaceOrdinary, "var");
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->kind, kKindRelocatable);
    EXPECT_EQ(var->value.i, 1);
    EXPECT_EQ(var->structure, lookup(kSpaceOrdinary, "PT"));
}

TEST_F(Structures, StructureSymbolAndMemberList) {
    Outcome out = run("ST\t.struct 3\nma\t.byte\nmb\t.int\n\t.endstruct\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    SymbolRecord* st = lookup(kSpaceOrdinary, "ST");
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->kind, kKindAbsolute);
    EXPECT_EQ(st->value.i, 3);
    EXPECT_EQ(st->bindingClass, 10);
    const StructDescriptor* d = dirStructureOf(st);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->start, 3);
    EXPECT_EQ(d->size, 3);  // ends at 6: 4 bits of padding before the word
    std::vector<std::pair<std::string, std::int32_t>> members;
    for (const StructMember* m = d->members; m; m = m->next) members.emplace_back(m->name, m->offset);
    EXPECT_EQ(members, (std::vector<std::pair<std::string, std::int32_t>>{{"ma", 3}, {"mb", 4}}));
    // Members of a named structure are no symbols of their own.
    EXPECT_EQ(lookup(kSpaceOrdinary, "ma"), nullptr);
}

TEST_F(Structures, StructureDefinitionsEmitNothing) {
    Outcome out = run("\t.byte 1\nST\t.struct\nma\t.byte 4\nmb\t.long\n\t.endstruct\n\t.byte 2\n");
    EXPECT_TRUE(out.codes.empty()) << out.scan.messages;
    EXPECT_EQ(out.units, (Units{1, 2}));
}

TEST_F(Structures, Errors) {
    const struct {
        const char* source;
        Codes codes;
    } cases[] = {
        {"\t.endstruct\n", {"E0034"}},
        {"\t.field 1\n", {"E0055"}},
        {"\t.struct\n", {"E0033"}},
        {"ST\t.struct\n\t.org 1\n\t.endstruct\n", {"E0056"}},
        {"ST\t.struct\n\tNOP\n\t.endstruct\n", {"E0056"}},
        {"ST\t.struct\nma\t.byte\nma\t.int\n\t.endstruct\n", {"E0025"}},
        {"\t.struct\nua\t.byte\nua\t.int\n\t.endstruct\n", {"E0011"}},
        {"ST\t.struct\n\t.endstruct\nST\t.struct\n\t.endstruct\n", {"E0011"}},
        {"lab\t.byte 0\nlab\t.struct\n\t.endstruct\n", {"E0011"}},
        {"ls?\t.struct\n\t.endstruct\n", {"E0017"}},
        {"ST\t.struct\nma\t.byte -1\n\t.endstruct\n", {"E0073"}},
        {"ST\t.struct\nma\t.byte later\n\t.endstruct\nlater\t.equ 1\n", {"E0013"}},
        // A structure cannot contain itself.
        {"ST\t.struct\nma\t.tag ST\n\t.endstruct\n", {"E0017"}},
        {"ST\t.struct\nma\t.tag nothing\n\t.endstruct\n", {"E0116"}},
        {"num\t.equ 1\nST\t.struct\nma\t.tag num\n\t.endstruct\n", {"E0116"}},
        {"RT\t.struct\nrp\t.tag PT\n\t.endstruct\nPT\t.struct\npx\t.byte\n\t.endstruct\n", {"E0013"}},
        {"ST\t.struct\n\t.endstruct\n\t.tag ST\n", {"E0009"}},
        {"ST\t.struct\n\t.endstruct\nvar\t.tag other\n", {"E0116"}},
        {"ST\t.struct\n\t.endstruct\nST\t.tag ST\n", {"E0017"}},
        {"ST\t.struct\nma\t.byte\n\t.endstruct\n\t.byte ST.mz\n", {"E0026"}},
        {"ST\t.struct\nma\t.byte\n\t.endstruct\nnum\t.equ 1\n\t.byte num.ma\n", {"E0026"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source);
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
    }
}

}  // namespace
