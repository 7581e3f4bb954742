// The pass loop: statement dispatch, labels, skipped branches, structure
// definitions, and the checks at the end of the input.
#include <functional>
#include <string>
#include <vector>

#include "lexfixture.h"

namespace {

using namespace lexfix;
using Reports = std::vector<std::string>;

class PassLoopLabels : public LexFixture {};
class PassLoopStatements : public LexFixture {};
class PassLoopBlocks : public LexFixture {};

TEST_F(PassLoopLabels, DefinedAtCurrentLocation) {
    Scan scan = assemble("start: nop\n"
                         "\tnop\n"
                         "mid\n"
                         "\tmid2:\n"
                         "end\tnop ; comment\n"
                         "\n"
                         "\tnop\n"
                         "last\n");
    ASSERT_EQ(scan.exitCode, -1);
    EXPECT_TRUE(scan.messages.empty()) << scan.messages;
    const struct {
        const char* name;
        std::int32_t value;
    } expected[] = {{"start", 0}, {"mid", 2}, {"mid2", 2}, {"end", 2}, {"last", 4}};
    // A label alone on a line takes no unit, so "mid", "mid2" and "end" all share location 2,
    // after two one-unit nops. Two more nops, on the "end" line and after the blank line, put
    // "last" at 4.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        SymbolRecord* s = lookup(kSpaceOrdinary, e.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->value.i, e.value);
        // Masking leaves other flags free to vary, while both pass bits and the label bit must be
        // set: a label seen by one pass only would fail here.
        EXPECT_EQ(s->flags & (kSymDefined1 | kSymDefined2 | kSymLabel), kSymDefined1 | kSymDefined2 | kSymLabel);
    }
    // Only the four nops reach the module, once in each pass: 4 * 2 = 8. Labels alone and the
    // blank line must not be parsed as instructions.
    EXPECT_EQ(g_module.parses, 8);
    // Every statement is counted and followed by a cancel poll.
    EXPECT_EQ(g_asm.statements, 8);
    // The polls add up over both passes, 8 lines * 2 = 16, while the statement count above stands
    // at one pass's 8. The blank line and the lines with only a label count too.
    EXPECT_EQ(g_polls, 16);
}

TEST_F(PassLoopLabels, ErrorsReportedInPassTwo) {
    struct Case {
        const char* source;
        const char* messages;
        bool jpGrows = false;
    };
    // A second definition is an error for plain labels and for "q?" alike, but "$$" may be
    // repeated. The last case turns the growth on without a JP in the source, so no label moves
    // and no phase error may appear.
    const Case cases[] = {
        {"a: b: nop\n", "src.asm: line 0001: QASM-E0010 Error: Multiple labels are not permitted\n"},
        {"dup: nop\n\tnop\ndup: nop\n", "src.asm: line 0003: QASM-E0011 Error: Label 'dup' is already defined\n"},
        {"dup\ndup\n", "src.asm: line 0002: QASM-E0011 Error: Label 'dup' is already defined\n"},
        {"q?: nop\nq?: nop\n", "src.asm: line 0002: QASM-E0011 Error: Label 'q?' is already defined\n"},
        {"$$ nop\n$$ nop\n", ""},
        // JP takes a unit more in pass 2, so the label behind it moves.
        {"\tjp\nlab: nop\n\tnop\n",
         "src.asm: line 0002: QASM-E0004 Error: Phase error between passes (00000001!=00000002)\n", true},
        {"\tnop\nlab: nop\n", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Scan scan = assemble(c.source, 0, [&c] { g_module.jpGrowsInPass2 = c.jpGrows; });
        ASSERT_EQ(scan.exitCode, -1);
        // Nothing may be reported in pass 1, even where the same label already appears twice
        // there.
        EXPECT_TRUE(scan.pass1Messages.empty()) << scan.pass1Messages;
        EXPECT_EQ(scan.messages, c.messages);
    }
    // The first definition keeps its value.
    assemble("dup: nop\n\tnop\ndup: nop\n");
    ASSERT_NE(lookup(kSpaceOrdinary, "dup"), nullptr);
    // The second "dup" stands at location 2, so 0 shows that it did not overwrite the first.
    EXPECT_EQ(lookup(kSpaceOrdinary, "dup")->value.i, 0);
}

TEST_F(PassLoopStatements, NoOperationReported) {
    const std::string e57 = "QASM-E0057 Error: Unrecognized instruction mnemonic\n";
    const std::string e86 = "QASM-E0086 Error: Expected a machine, assembler, or macro call instruction\n";
    const std::string at2 = "src.asm: line 0002: ";
    struct Case {
        const char* source;
        std::string messages;
        const char* label;  // defined all the same
    };
    const Case cases[] = {
        {"\tnop\nlab bogus 1\n", at2 + e57 + at2 + e86, "lab"},
        {"\tnop\n\tlab: bogus\n", at2 + e57 + at2 + e86, "lab"},
        {"\tnop\n\tbogus\n", at2 + e57 + at2 + e86, nullptr},
        {"\tnop\nlab 5\n", at2 + e86, "lab"},
        {"\tnop\n\t\"text\"\n", at2 + e86, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Scan scan = assemble(c.source);
        ASSERT_EQ(scan.exitCode, -1);
        EXPECT_EQ(scan.messages, c.messages);
        if (c.label) {
            SymbolRecord* s = lookup(kSpaceOrdinary, c.label);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->value.i, 1);
            // The failing statement must define its label in both passes, not just in the one that
            // reports.
            EXPECT_TRUE(s->flags & kSymDefined1);
            EXPECT_TRUE(s->flags & kSymDefined2);
        }
    }
}

// Directives and macro calls receive the statement's label; the core does
// not define it for them.
TEST_F(PassLoopStatements, DispatchWithLabel) {
    Scan scan = assemble("one .word 1\n"
                         "\t.word 2\n"
                         "two mymac a, b\n"
                         "\tmymac\n"
                         "q? .word\n",
                         0, [] { g_macroNames = {"mymac"}; });
    ASSERT_EQ(scan.exitCode, -1);
    EXPECT_TRUE(scan.messages.empty()) << scan.messages;
    // Five lines dispatched once in each of two passes. A wrong count ends the test here, before
    // the entries are indexed.
    ASSERT_EQ(g_dispatches.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        const Dispatch& d = g_dispatches[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(d.pass, i < 5 ? 1 : 2);
        EXPECT_EQ(d.line, static_cast<std::int32_t>(i % 5 + 1));
    }
    const auto& d = g_dispatches;
    // A directive carries its own number, 24 for ".word", and a macro call carries -1. The label
    // kind is 0 when the statement has none, and "q?" arrives as a scoped label with its question
    // mark kept.
    EXPECT_EQ(d[0].number, 24);
    EXPECT_EQ(d[0].labelKind, tokLabel);
    EXPECT_EQ(d[0].labelName, "one");
    EXPECT_EQ(d[1].labelKind, 0);
    EXPECT_EQ(d[2].number, -1);
    EXPECT_EQ(d[2].labelKind, tokLabel);
    EXPECT_EQ(d[2].labelName, "two");
    EXPECT_EQ(d[3].number, -1);
    EXPECT_EQ(d[3].labelKind, 0);
    EXPECT_EQ(d[4].labelKind, tokScopedLabel);
    EXPECT_EQ(d[4].labelName, "q?");
    EXPECT_EQ(lookup(kSpaceOrdinary, "one"), nullptr);
    EXPECT_EQ(lookup(kSpaceOrdinary, "two"), nullptr);
}

// Each block still open at the end of the input is reported once, and the
// state is cleared.
TEST_F(PassLoopBlocks, OpenAtEndOfInput) {
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<bool()> stillOpen;
        const char* report;
    };
    PassState& ps = g_passState;
    // Each row opens one kind of block by setting its state directly, so no real directive is
    // needed. A macro expansion gives only a warning, and its constant false means that clearing
    // its depth is not checked.
    const Case cases[] = {
        {"conditional", [&] { ps.condDepth = 1; }, [&] { return ps.condDepth != 0; }, "E0045"},
        {"structured", [&] { ps.structuredDepth = 1; }, [&] { return ps.structuredDepth != 0; }, "E0038"},
        {"macro definition", [&] { ps.macroCaptureDepth = 1; }, [&] { return ps.macroCaptureDepth != 0; }, "E0035"},
        {"structure", [&] { ps.structDefinition = true; }, [&] { return ps.structDefinition; }, "E0033"},
        {"function", [&] { ps.functionOpen = true; }, [&] { return ps.functionOpen; }, "E0027"},
        {"tag", [&] { ps.tagOpen = true; }, [&] { return ps.tagOpen; }, "E0031"},
        {"macro expansion", [&] { ps.macroExpansionDepth = 1; }, [] { return false; }, "W0006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan = assemble("\tnop\n\t.open\n", 0, [&c] { g_onOpen = c.open; });
        ASSERT_EQ(scan.exitCode, -1);
        EXPECT_TRUE(scan.pass1Messages.empty()) << scan.pass1Messages;
        // The whole list is compared, so a second report of the same block fails as well as a
        // missing one.
        EXPECT_EQ(reportCodes(scan.messages), Reports{c.report}) << scan.messages;
        EXPECT_FALSE(c.stillOpen());
    }
    // An unterminated ".if", true or false, is reported once.
    for (const char* source : {"\t.if 1\n\tnop\n", "\t.if 0\n\tnop\n"}) {
        SCOPED_TRACE(source);
        Scan scan = assemble(source);
        EXPECT_EQ(reportCodes(scan.messages), Reports{"E0045"}) << scan.messages;
        EXPECT_EQ(g_passState.condDepth, 0);
        EXPECT_FALSE(g_passState.condFalse);
    }
}

// A false branch runs only the ".else" and ".endif" of its own level, counts
// nested ".if" blocks without evaluating them, and reports nothing.
TEST_F(PassLoopBlocks, FalseBranchSkipped) {
    Scan scan = assemble("\t.if 0\n"        // 1
                         "skip: nop\n"      // 2
                         "\tbogus 19O\n"    // 3
                         "\t.if 1\n"        // 4
                         "\t.else\n"        // 5
                         "\t.endif\n"       // 6
                         "\t.word\n"        // 7
                         "\t.else\n"        // 8
                         "kept: nop\n"      // 9
                         "\t.endif\n");     // 10
    ASSERT_EQ(scan.exitCode, -1);
    EXPECT_TRUE(scan.messages.empty()) << scan.messages;
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;  // line, directive
    for (const Dispatch& d : g_dispatches)
        if (d.pass == 2) seen.emplace_back(d.line, d.number);
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 50}, {8, kDirElse}, {10, kDirEndIf}}));
    EXPECT_EQ(g_module.parses, 2);
    EXPECT_EQ(lookup(kSpaceOrdinary, "skip"), nullptr);
    ASSERT_NE(lookup(kSpaceOrdinary, "kept"), nullptr);
    // Location 0 shows that the skipped nop and ".word" took no units.
    EXPECT_EQ(lookup(kSpaceOrdinary, "kept")->value.i, 0);
}

// Inside a structure definition only the member directives run; everything
// else is error 56.
TEST_F(PassLoopBlocks, StructureDefinition) {
    Scan scan = assemble("\t.struct\n"      // 1
                         "m1 .byte\n"       // 2
                         "\t.byte\n"        // 3
                         "m2\n"             // 4: dropped
                         "\n"               // 5
                         "\tnop\n"          // 6
                         "\t.org 5\n"       // 7
                         "\t5\n"            // 8
                         "\t.endstruct\n"   // 9
                         "after: nop\n");   // 10
    ASSERT_EQ(scan.exitCode, -1);
    const std::string e56 = "QASM-E0056 Error: Instruction illegal in structure definition\n";
    EXPECT_EQ(scan.messages, "src.asm: line 0006: " + e56 + "src.asm: line 0007: " + e56 + "src.asm: line 0008: " + e56);
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;  // line, directive
    for (const Dispatch& d : g_dispatches)
        if (d.pass == 2) seen.emplace_back(d.line, d.number);
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 102}, {2, 19}, {3, 19}, {9, 103}}));
    // Entries of both passes are checked, so the member's label must reach ".byte" each time.
    for (const Dispatch& d : g_dispatches)
        if (d.line == 2) {
            EXPECT_EQ(d.labelKind, tokLabel);
            EXPECT_EQ(d.labelName, "m1");
        }
    EXPECT_EQ(lookup(kSpaceOrdinary, "m2"), nullptr);
    EXPECT_EQ(g_module.parses, 2);
    ASSERT_NE(lookup(kSpaceOrdinary, "after"), nullptr);
    // The refused nop and ".org 5" must leave the location alone, so the first statement after the
    // definition is still at 0.
    EXPECT_EQ(lookup(kSpaceOrdinary, "after")->value.i, 0);
}

}  // namespace
