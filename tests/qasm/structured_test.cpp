// Structured assembly: the lines .$if, .$while, .$repeat and their kin
// generate, the code those lines assemble to on OrvoN, and the errors.
#include <cstdio>
#include <string>
#include <vector>

#include "asmfixture.h"
#include "dirfixture.h"
#include "objreader.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/module/module.h"

extern "C" std::int32_t miEntryOrvoB(std::int32_t request, MachineInterface* mi);

namespace {

using Codes = std::vector<std::string>;
using Lines = std::vector<std::string>;

// Every generated line of the run, by pass, as the statement loop reads it.
Lines g_generated[3];
void recordGenerated() {
    if (!(g_asm.optionFlags & kOptGenerated) || g_asm.pass < 1 || g_asm.pass > 2) return;
    std::string line = lexCurrentLine();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    g_generated[g_asm.pass].push_back(line);
}

// Whole runs on OrvoN with the module bound in.
class StructuredOrvo : public AsmRunTest {
protected:
    void SetUp() override {
        AsmRunTest::SetUp();
        frontEnd_.poll = recordGenerated;
        entries_[kSlotOrvoB] = miEntryOrvoB;
        g_staticModuleEntries = entries_;
        for (Lines& l : g_generated) l.clear();
    }
    void TearDown() override {
        g_staticModuleEntries = nullptr;
        AsmRunTest::TearDown();
    }

    struct Result {
        std::string bytes;  // of .text, "FE 05 ..."
        Codes codes;
    };
    Result assemble(const std::string& source, const char* extra = nullptr) {
        for (Lines& l : g_generated) l.clear();
        write("s.s", source);
        std::remove("s.o");
        std::vector<std::string> args{"-pOrvoN", "-os.o"};
        if (extra) args.push_back(extra);
        args.push_back("s.s");
        run(args);
        Result r;
        r.codes = lexfix::reportCodes(output());
        ObjFile obj;
        if (readObject("s.o", obj))
            if (const ObjSection* text = obj.section(".text"))
                for (std::uint8_t b : text->data) {
                    char buf[4];
                    std::snprintf(buf, sizeof buf, "%02X", b);
                    r.bytes += (r.bytes.empty() ? "" : " ") + std::string(buf);
                }
        return r;
    }
    ModuleEntry entries_[kModuleSlots] = {};
};

// Orvo: cp n FE n, cp r B8+r, jp cc,nn C2+8cc (nz 0, z 1, nc 2, c 3, po 4,
// pe 5), jp nn C3, 16-bit addresses low byte first.
TEST_F(StructuredOrvo, GeneratedCode) {
    const struct {
        const char* source;
        const char* bytes;
        const char* extra = nullptr;
    } rows[] = {
        // A relation: compare, then one jump on the inverse to the false label.
        {"\t.$if a == 5\n\tinc a\n\t.$endif\n\tnop\n", "FE 05 C2 06 00 3C 00"},
        {"\t.$if a != b\n\tinc a\n\t.$else\n\tdec a\n\t.$endif\n", "B8 CA 08 00 3C C3 09 00 3D"},
        {"\t.$if a < 10\n\tinc a\n\t.$elseif a >= 20\n\tdec a\n\t.$else\n\tnop\n\t.$endif\n\thalt\n",
         "FE 0A D2 09 00 3C C3 13 00 FE 14 DA 12 00 3D C3 13 00 00 76"},
        {"\t.$if a == 1\n\t.$elseif a == 2\n\tinc a\n\t.$endif\n", "FE 01 C2 08 00 C3 0E 00 FE 02 C2 0E 00 3C"},
        // No branch form for ">" and "<=": two jumps do it.
        {"\t.$if a > 7\n\tinc a\n\t.$endif\n", "FE 07 CA 09 00 DA 09 00 3C"},
        {"\t.$if a <= 7\n\tinc a\n\t.$endif\n", "FE 07 DA 08 00 C2 09 00 3C"},
        // A condition code alone, negated, and "c" taken as the condition.
        {"\t.$if z\n\tinc a\n\t.$endif\n\t.$if !pe\n\tdec a\n\t.$endif\n\t.$if c\n\tnop\n\t.$endif\n",
         "C2 04 00 3C EA 08 00 3D D2 0C 00 00"},
        {"\t.$if (nc)\n\tnop\n\t.$endif\n", "DA 04 00 00"},
        // "&&", "||" and a negated group.
        {"\t.$if a >= 1 && a < 5\n\tinc a\n\t.$endif\n", "FE 01 DA 0B 00 FE 05 D2 0B 00 3C"},
        {"\t.$if a == 1 || a == 9\n\tinc a\n\t.$endif\n", "FE 01 CA 0A 00 FE 09 C2 0B 00 3C"},
        {"\t.$if !(a == 1 || a == 9)\n\tinc a\n\t.$endif\n", "FE 01 CA 0B 00 FE 09 CA 0B 00 3C"},
        // Operands printed back: hexadecimal above 10, groups, a symbol.
        {"\t.$if a == 255\n\t.$endif\n\t.$if a == (hl)\n\t.$endif\n\t.$if a == (ix+12)\n\t.$endif\n",
         "FE FF C2 05 00 BE C2 09 00 DD BE 0C C2 0F 00"},
        {"\t.$if a == CNT\n\t.$endif\n", "FE 03 C2 05 00", "-dCNT=3"},
        // Loops, with every form of .$break and .$continue.
        {"\t.$while nz\n\tdec b\n\t.$break .$if a <= 3\n\t.$continue .$if a == 1\n\t.$break\n\t.$continue\n\t.$wend\n",
         "CA 1A 00 05 FE 03 DA 1A 00 CA 1A 00 FE 01 CA 00 00 C3 1A 00 C3 00 00 C3 00 00"},
        {"\t.$repeat\n\tdec b\n\t.$continue .$if z\n\t.$break .$if c\n\t.$until a == 0\n\tnop\n",
         "05 CA 07 00 DA 0C 00 FE 00 C2 00 00 00"},
        {"\t.$repeat\n\t.$continue\n\t.$break\n\t.$until nz\n", "C3 06 00 C3 09 00 CA 00 00"},
        // .$break inside an .$if leaves the loop around it.
        {"\t.$while a < 5\n\t.$if z\n\t.$break\n\t.$endif\n\tinc a\n\t.$wend\n",
         "FE 05 D2 0F 00 C2 0B 00 C3 0F 00 3C C3 00 00"},
        {"\t.$repeat\n\t.$while z\n\t.$break\n\t.$wend\n\t.$break .$if nc\n\t.$until c\n",
         "C2 09 00 C3 09 00 C3 00 00 D2 0F 00 D2 00 00"},
        // Structured statements in a false conditional branch are skipped.
        {"\t.if 0\n\t.$if z\n\t.$while z\n\t.endif\n\tnop\n", "00"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.source);
        const Result res = assemble(r.source, r.extra);
        EXPECT_EQ(res.codes, Codes{}) << output();
        EXPECT_EQ(res.bytes, r.bytes);
        EXPECT_EQ(g_generated[1], g_generated[2]);
    }
}

// The lines themselves: label numbers, the module's texts, the improvement.
TEST_F(StructuredOrvo, GeneratedLines) {
    const Result res = assemble(
        "\t.$while a > 9\n"
        "\t.$break .$if c\n"
        "\t.$wend\n"
        "\t.$if a == 0FFh && z\n"
        "\t.$endif\n");
    EXPECT_EQ(res.codes, Codes{}) << output();
    const Lines expected = {
        "$L000001:",          "\tcp\tA,9",          "\tjp\tz,$L000003",   "\tjp\tc,$L000003",
        "$L000002:",          "\tjp\tc,$L000003",   "$L000004:",          "\tjp\t$L000001",
        "$L000003:",          "\tcp\tA,0FFh",       "\tjp\tnz,$L000006",  "$L000007:",
        "\tjp\tnz,$L000006",  "$L000005:",          "$L000006:",
    };
    EXPECT_EQ(g_generated[1], expected);
    EXPECT_EQ(g_generated[2], expected);
}

TEST_F(StructuredOrvo, Errors) {
    const struct {
        const char* source;
        Codes codes;
    } rows[] = {
        {"\t.$elseif z\n", {"E0039"}},
        {"\t.$repeat\n\t.$elseif z\n\t.$until z\n", {"E0039"}},
        {"\t.$if z\n\t.$else\n\t.$elseif c\n\t.$endif\n", {"E0050"}},
        {"\t.$else\n", {"E0040"}},
        {"\t.$if z\n\t.$else\n\t.$else\n\t.$endif\n", {"E0052"}},
        {"\t.$break\n", {"E0041"}},
        {"\t.$continue .$if z\n", {"E0041"}},
        {"\t.$if z\n\t.$break\n\t.$endif\n", {"E0041"}},
        {"\t.$endif\n", {"E0042"}},
        {"\t.$while z\n\t.$endif\n\t.$wend\n", {"E0042"}},
        {"\t.$wend\n", {"E0043"}},
        {"\t.$repeat\n\t.$wend\n\t.$until z\n", {"E0043"}},
        {"\t.$until z\n", {"E0044"}},
        // The jumps of a block left open lead to labels never written.
        {"\t.$if z\n\tnop\n", {"E0012", "E0038"}},
        {"\t.$repeat\n\t.$while z\n", {"E0012", "E0038"}},
        // A condition of another form, or none; the block is not opened.
        {"\t.$if a + 1\n\t.$endif\n", {"E0005", "E0042"}},
        {"\t.$if\n", {"E0005"}},
        {"\t.$while a ==\n\t.$wend\n", {"E0005", "E0043"}},
        {"\t.$repeat\n\t.$break when z\n\t.$until z\n", {"E0005"}},
        {"\t.$repeat\n\t.$until a\n\t.$until z\n", {"E0005"}},
        // Conditional and structured blocks are balanced each on their own.
        {"\t.if 1\n\t.$if z\n\t.endif\n\t.$endif\n", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.source);
        const Result res = assemble(r.source);
        EXPECT_EQ(res.codes, r.codes) << output();
        EXPECT_EQ(g_generated[1], g_generated[2]);
    }
}

// The module's texts, through the small module of the directive tests: its
// own compare mnemonic, a jump table with gaps, none at all, and the
// label-first condition jumps of DalenC.
class StructuredModule : public dirfix::DirectiveFixture {
protected:
    void SetUp() override {
        DirectiveFixture::SetUp();
        frontEnd_ = AsmFrontEnd{lexfix::captureEmit, recordGenerated, 100, 100};
        g_frontEnd = &frontEnd_;
    }

    void TearDown() override {
        g_exprHooks = ExprHooks{};
        DirectiveFixture::TearDown();
    }

    struct Result {
        Lines lines;
        Codes codes;
        std::vector<std::uint32_t> units;  // of the section the source starts in
    };
    Result generate(const std::string& source, const char* const* jumps, const char* compare,
                    std::int32_t moduleType = 4) {
        for (Lines& l : g_generated) l.clear();
        std::string start;
        const lexfix::Scan scan = assemble(source, 0, [&] {
            if (g_asm.pass == 1) {
                dirInit();
                if (g_currentSection) start = g_currentSection->name;
            }
            g_descriptor.structuredJumps = jumps;
            g_descriptor.structuredCompare = compare;
            g_descriptor.moduleType = moduleType;
        });
        return Result{g_generated[2], lexfix::reportCodes(scan.messages), unitsOf(start.c_str())};
    }
    AsmFrontEnd frontEnd_{};
};

TEST_F(StructuredModule, TextsComeFromTheModule) {
    static const char* const kFull[] = {"jp", "Z", "NZ", "C", "", "", "NC"};
    static const char* const kNoLess[] = {"jp", "Z", "NZ", "", "", "", "NC"};
    static const char* const kEqualityOnly[] = {"jp", "Z", "NZ", "", "", "", ""};
    static const char* const kNoJump[] = {"", "Z", "NZ", "C", "", "", "NC"};
    const struct {
        const char* source;
        const char* const* jumps;
        const char* compare;
        std::int32_t moduleType;
        Lines lines;
        Codes codes;
    } rows[] = {
        {"\t.$if a == 5\n\t.$endif\n", kFull, "ld", 4, {"\tld\tA,5", "\tjp\tNZ,$L000002", "$L000001:", "$L000002:"}, {}},
        // Without a compare mnemonic of the module's own, "cp".
        {"\t.$if a == 5\n\t.$endif\n", kFull, nullptr, 4,
         {"\tcp\tA,5", "\tjp\tNZ,$L000002", "$L000001:", "$L000002:"}, {"E0057", "E0086"}},
        {"\t.$if z\n\t.$endif\n", kFull, "ld", 12, {"\tjp\t$L000002,NZ", "$L000001:", "$L000002:"}, {}},
        {"\t.$if a == 5\n\t.$endif\n", kFull, "ld", 12, {"\tld\tA,5", "\tjp\tNZ,$L000002", "$L000001:", "$L000002:"}, {}},
        // A missing relation jumps on its inverse to the false label.
        {"\t.$if a < 5\n\t.$endif\n", kNoLess, "ld", 4, {"\tld\tA,5", "\tjp\tNC,$L000002", "$L000001:", "$L000002:"}, {}},
        {"\t.$if a < 5\n\t.$endif\n", kEqualityOnly, "ld", 4, {}, {"E0132", "E0042"}},
        {"\t.$if a >= 5\n\t.$endif\n", kEqualityOnly, "ld", 4, {}, {"E0132", "E0042"}},
        {"\t.$if a > 5\n\t.$endif\n", kEqualityOnly, "ld", 4, {}, {"E0132", "E0042"}},
        {"\t.$if a <= 5\n\t.$endif\n", kEqualityOnly, "ld", 4, {}, {"E0132", "E0042"}},
        // No jump mnemonic, or no table at all: nothing that jumps is written.
        {"\t.$if z\n\t.$endif\n", kNoJump, "ld", 4, {}, {"E0007", "E0042"}},
        {"\t.$repeat\n\t.$until z\n", nullptr, "ld", 4, {"$L000001:"}, {"E0007", "E0038"}},
        // Operands printed back from their trees.
        {"\t.$if a == -(x << 2) % 16\n\t.$endif\n", kFull, "ld", 4,
         {"\tld\tA,-(x<<2)% 010h", "\tjp\tNZ,$L000002", "$L000001:", "$L000002:"}, {}},
        {"\t.$if HIGH x + ~1 != \"a\"\"b\"\n\t.$endif\n", kFull, "ld", 4,
         {"\tld\tHIGH x+~1,\"a\"\"b\"", "\tjp\tZ,$L000002", "$L000001:", "$L000002:"}, {}},
        {"\t.$if hl == $\n\t.$endif\n", kFull, "ld", 4, {"\tld\tHL,$", "\tjp\tNZ,$L000002", "$L000001:", "$L000002:"}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.source);
        const Result res = generate(r.source, r.jumps, r.compare, r.moduleType);
        EXPECT_EQ(res.lines, r.lines);
        EXPECT_EQ(res.codes, r.codes);
        EXPECT_EQ(g_generated[1], g_generated[2]);
    }
}

// Pass 2 reads the tokens of each generated line from pass 1, so it replays
// as many lines as pass 1 generated for a statement even when its own test
// came out otherwise (here a structure member known in one pass only): a
// phase error, and the lines after it stay in step.
int g_memberPass = 0;
bool memberInOnePass(const SymbolRecord*, const char*, std::int32_t* offset, const SymbolRecord** type) {
    *offset = 4;
    *type = nullptr;
    return g_asm.pass == g_memberPass;
}

TEST_F(StructuredModule, PassTwoReplaysPassOnesLines) {
    static const char* const kFull[] = {"jp", "Z", "NZ", "C", "", "", "NC"};
    g_exprHooks.structMember = memberInOnePass;
    const char* source = "\t.$if a == s.m\n\t.$endif\n\t.byte 7\n";

    g_memberPass = 2;  // pass 1 generated nothing
    Result res = generate(source, kFull, "ld");
    EXPECT_EQ(g_generated[1], Lines{});
    EXPECT_EQ(res.lines, Lines{});
    EXPECT_EQ(res.codes, (Codes{"E0004", "E0004"}));
    EXPECT_EQ(res.units, (std::vector<std::uint32_t>{7}));

    g_memberPass = 1;  // pass 1 generated four lines, two of them one unit each
    res = generate(source, kFull, "ld");
    EXPECT_EQ(g_generated[1], (Lines{"\tld\tA,s+4", "\tjp\tNZ,$L000002", "$L000001:", "$L000002:"}));
    EXPECT_EQ(res.lines.size(), 4u);
    EXPECT_EQ(res.codes, (Codes{"E0026", "E0042"}));
    EXPECT_EQ(res.units, (std::vector<std::uint32_t>{0, 0, 7}));
}

}  // namespace
