// Symbol values and visibility: equates, redefinable and substitution
// symbols, external and public declarations, `.globals` and scope blocks.
#include <cstdio>
#include <string>
#include <vector>

#include "asmfixture.h"
#include "consolerun.h"
#include "dirfixture.h"
#include "targetfixture.h"
#include "objsymbols.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/directives/symdirs.h"

namespace {

using namespace dirfix;
using Units = std::vector<std::uint32_t>;
using Codes = std::vector<std::string>;

class SymbolValues : public DirectiveFixture {};
class SymbolVisibility : public DirectiveFixture {};

class SymbolTargets : public TargetFixture {};
class SymbolObject : public AsmRunTest {};


// ---- Equates and redefinable symbols.

TEST_F(SymbolValues, EquatesAndRedefinitions) {
    const struct {
        const char* source;
        Codes codes;
        std::uint8_t kind;      // of "val" after the run
        std::uint8_t type;
        std::int32_t value;     // absolute integers only
    } cases[] = {
        {"val\t.equ 5\n", {}, kKindAbsolute, kTypeInteger, 5},
        {"val\tequ 2*3+1\n", {}, kKindAbsolute, kTypeInteger, 7},
        {"one\t.equ 4\nval\t.equ one-1\n", {}, kKindAbsolute, kTypeInteger, 3},
        // The same value twice is no redefinition; another value is.
        {"val\t.equ 1\nval\t.equ 1\n", {}, kKindAbsolute, kTypeInteger, 1},
        {"val\t.equ 1\nval\t.equ 2\n", {"E0011"}, kKindAbsolute, kTypeInteger, 1},
        {"val\t.equ 1\nval\t.equ \"1\"\n", {"E0011"}, kKindAbsolute, kTypeInteger, 1},
        // A redefinable symbol takes any number of values, of any type.
        {"val\t.set 1\nval\t.set 2\nval\tset 3\nval\tvar 4\n", {}, kKindAbsolute, kTypeInteger, 4},
        {"val\t.set 1\nval\t.set \"text\"\n", {}, kKindAbsolute, kTypeText, 0},
        // Only `.set` sets a `.set` symbol again, and only a `.set` symbol.
        {"val\t.set 1\nval\t.equ 2\n", {"E0011"}, kKindAbsolute, kTypeInteger, 1},
        {"val\t.equ 1\nval\t.set 2\n", {"E0011"}, kKindAbsolute, kTypeInteger, 1},
        {"val\t.byte 0\nval\t.equ 0\n", {"E0011"}, kKindRelocatable, kTypeInteger, 0},
        // A value must be known where it is given.
        {"val\t.equ later\nlater\t.equ 1\n", {"E0013"}, kKindUndefined, 0, 0},
        {"\t.equ 5\n", {"E0009"}, kKindUndefined, 0, 0},
        {"\t.extern ext\nval\t.equ ext+1\n", {"E0015"}, kKindUndefined, 0, 0},
        {"lab\t.byte 0\nval\t.equ lab+1\n", {}, kKindRelocatable, kTypeInteger, 1},
        {"val\t.equ \"abc\"\n", {}, kKindAbsolute, kTypeText, 0},
        {"val\t.equ 1.5\n", {}, kKindAbsolute, kTypeFloat, 0},
        {"val\t.equ A\n", {}, kKindAbsolute, kTypeRegister, 0},
        // A register name used before it is given is a forward reference
        // the module could not have read.
        {"\tJP val\nval\t.equ A\n", {"E0014"}, kKindUndefined, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source);
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
        SymbolRecord* val = lookup(kSpaceOrdinary, "val");
        if (c.kind == kKindUndefined) {
            EXPECT_TRUE(!val || val->kind == kKindUndefined);
            continue;
        }
        ASSERT_NE(val, nullptr);
        EXPECT_EQ(val->kind, c.kind);
        EXPECT_EQ(val->valueType, c.type);
        if (c.kind == kKindAbsolute && c.type == kTypeInteger) { EXPECT_EQ(val->value.i, c.value); }
    }
}

TEST_F(SymbolValues, ValuesOfOtherTypes) {
    run("val\t.equ 1.5\ntxt\t.equ \"abc\"\nreg\t.equ HL\nalias\t.equ reg\nlab\t.byte 0\nrel\t.equ lab+1\n");
    EXPECT_DOUBLE_EQ(lookup(kSpaceOrdinary, "val")->value.d, 1.5);
    EXPECT_STREQ(lookup(kSpaceOrdinary, "txt")->value.s, "abc");
    // A symbol equated to a register holds the row, also through another one.
    const auto* hl = &kRegisters[4];
    EXPECT_EQ(lookup(kSpaceOrdinary, "reg")->value.raw, reinterpret_cast<std::uintptr_t>(hl));
    EXPECT_EQ(lookup(kSpaceOrdinary, "alias")->value.raw, reinterpret_cast<std::uintptr_t>(hl));
    SymbolRecord* rel = lookup(kSpaceOrdinary, "rel");
    EXPECT_EQ(rel->section, omfFindSection(".text", 0));
}

TEST_F(SymbolValues, RedefinableSymbolsChangeOnTheWay) {
    Outcome out = run("cnt\t.set 1\n\t.byte cnt\ncnt\t.set cnt+1\n\t.byte cnt\ncnt\t.set cnt*5\n\t.byte cnt\n");
    EXPECT_TRUE(out.codes.empty()) << out.scan.messages;
    EXPECT_EQ(out.units, (Units{1, 2, 10}));
}

TEST_F(SymbolValues, Substitution) {
    const struct {
        const char* source;
        Units units;
        Codes codes;
    } cases[] = {
        // The text takes the place of the name wherever it is an operand.
        {"\t.asg \"3+4\", expr\n\t.byte expr, expr*2\n", {7, 11}, {}},
        {"\t.asg \"5\", first\n\t.asg first, second\n\t.byte second\n", {5}, {}},
        {"\t.asg \"1\", sub?\n\t.byte sub?\n", {1}, {}},
        {"\t.asg \"1\", name\n\t.asg \"2\", name\n\t.byte name\n", {2}, {}},
        {"\t.eval 2*3, six\n\t.byte six\n", {6}, {}},
        {"\t.eval \"5+1\", txt\n\t.byte txt\n", {6}, {}},
        // The first operand of `.asg` is a text, never a value.
        {"\t.asg 5, name\n", {}, {"E0115"}},
        {"num\t.equ 5\n\t.asg num, name\n", {}, {"E0115"}},
        {"\t.asg \"1\" name\n", {}, {"E0099"}},
        {"\t.asg \"1\", 5\n", {}, {"E0058"}},
        {"\t.eval later, name\nlater\t.equ 1\n", {}, {"E0013"}},
        {"\t.eval 1.5, name\n", {}, {"E0110"}},
        {"lab\t.byte 7\n\t.asg \"1\", lab\n", {7}, {"E0011"}},
        // A name used above the line that makes it a substitution symbol is
        // no text there: refused at its line, never its text's character code.
        {"\t.byte early, 1\n\t.asg \"7\", early\n", {0, 0}, {"E0013"}},
        {"\t.byte $symlen(early)\n\t.asg \"7\", early\n", {0}, {"E0013"}},
        {"\t.asg early, copy\n\t.asg \"7\", early\n", {}, {"E0013"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source);
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
        EXPECT_EQ(out.units, c.units);
    }
    run("\t.asg \"3+4\", expr\n");
    SymbolRecord* expr = lookup(kSpaceOrdinary, "expr");
    ASSERT_NE(expr, nullptr);
    EXPECT_NE(expr->flags & kSymSubstitution, 0u);
    EXPECT_STREQ(expr->value.s, "3+4");
}

// ---- Visibility.

struct Binding {
    const char* name;
    std::uint8_t kind;
    std::uint8_t binding;
    std::uint8_t bindingClass;
};

TEST_F(SymbolVisibility, DeclarationsBindSymbols) {
    const struct {
        const char* source;
        Codes codes;
        std::vector<Binding> symbols;
    } cases[] = {
        {"\t.extern one, two\n\textern three\n\t.ref four\n",
         {},
         {{"one", kKindExternal, kBindExternal, 2}, {"two", kKindExternal, kBindExternal, 2},
          {"three", kKindExternal, kBindExternal, 2}, {"four", kKindExternal, kBindExternal, 2}}},
        // Before or after the definition, `.global` makes a label public.
        {"\t.global early\nearly\t.byte 0\nlate\t.byte 0\n\t.globl late\n",
         {},
         {{"early", kKindRelocatable, kBindPublic, 2}, {"late", kKindRelocatable, kBindPublic, 2}}},
        {"\t.global nowhere\n", {}, {{"nowhere", kKindExternal, kBindExternal, 2}}},
        {"num\t.equ 5\n\t.global num\n", {}, {{"num", kKindAbsolute, kBindPublic, 2}}},
        {"lab\t.byte 0\n\tpublic lab\n\txdef num\nnum\t.equ 1\n",
         {},
         {{"lab", kKindRelocatable, kBindPublic, 2}, {"num", kKindAbsolute, kBindPublic, 2}}},
        // What may not be public.
        {"cnt\t.set 1\n\t.global cnt\n", {"E0017"}, {{"cnt", kKindAbsolute, kBindLocal, 0}}},
        {"\t.global cnt\ncnt\t.set 1\n", {"E0017"}, {{"cnt", kKindAbsolute, kBindLocal, 0}}},
        {"txt\t.equ \"abc\"\n\t.global txt\n", {"E0017"}, {}},
        {"reg\t.equ HL\n\t.global reg\n", {"E0017"}, {}},
        {"\t.def nowhere\n", {"E0012"}, {}},
        {"\t.extern ext\n\t.def ext\n", {"E0021"}, {}},
        {"\t.extern loc?\n", {"E0022"}, {}},
        {"\t.global loc?\n", {"E0022"}, {}},
        {"\t.extern ext : nospace\n", {"E0058"}, {}},
        {"\t.extern\n", {"E0058"}, {}},
        // A declared external that is also defined.
        {"lab\t.byte 0\n\t.extern lab\n", {"E0011"}, {}},
        {"\t.extern lab\nlab\t.byte 0\n", {"E0011"}, {{"lab", kKindExternal, kBindExternal, 2}}},
        // `.globals` publishes labels and absolute equates while it is on.
        {"\t.globals\nlab\t.byte 0\nnum\t.equ 1\n\t.globals off\nlater\t.byte 0\n",
         {},
         {{"lab", kKindRelocatable, kBindPublic, 2}, {"num", kKindAbsolute, kBindPublic, 2},
          {"later", kKindRelocatable, kBindLocal, 0}}},
        {"\tglobals ON\nrel\t.equ $\ncnt\t.set 1\n",
         {},
         {{"rel", kKindRelocatable, kBindLocal, 0}, {"cnt", kKindAbsolute, kBindLocal, 0}}},
        {"\t.globals maybe\n", {"E0058"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source);
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
        for (const Binding& b : c.symbols) {
            SCOPED_TRACE(b.name);
            SymbolRecord* s = lookup(kSpaceOrdinary, b.name);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->kind, b.kind);
            EXPECT_EQ(s->binding, b.binding);
            EXPECT_EQ(s->bindingClass, b.bindingClass);
        }
    }
}

TEST_F(SymbolVisibility, NewblockSeparatesScopedSymbols) {
    Outcome out = run("one?\t.byte 1\n\t.byte one?\n\t.newblock\none?\t.byte 2\n\t.byte one?\n\tscope\n\t.byte one?\n");
    // The third block sees no "one?": an undefined symbol there.
    EXPECT_EQ(out.codes, Codes{"E0012"}) << out.scan.messages;
    EXPECT_EQ(out.units, (Units{1, 0, 2, 2, 0}));
}

TEST_F(SymbolTargets, ExternalDeclarationsRecordCallPairs) {
    // The Velk target keeps "$XRef": one pair per declaration, with the
    // section the declaration stands in.
    Outcome out = runOn("Velk", "\t.extern first, second\n\t.extern third : XDATA\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    std::vector<std::string> names;
    for (XRefPair* p = omfXRefPairs(); p; p = p->next) {
        EXPECT_EQ(p->sectionSymbol, g_currentSection->symbol);
        names.push_back(p->symbol->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(omfFindSection("$XRef", 0)->size, 12u);  // 24 bytes in 16-bit units
    // An address space after the name gives the external its class.
    EXPECT_EQ(lookup(kSpaceOrdinary, "third")->sectionAttribute, 16u);
}

// A section's name is taken: whatever else would define or declare it is
// refused at its own line, whichever comes first; a name that differs in
// case is another name.
TEST_F(SymbolTargets, SectionNamesAreNotDefinedAgain) {
    const struct {
        const char* source;
        Codes codes;
        int line;  // of the message
    } cases[] = {
        {"data\t.equ 5\n", {"E0011"}, 1},
        {"\t.byte 0\ncode\t.set 5\n", {"E0011"}, 2},
        {"\t.asg \"x\", text\n", {"E0011"}, 1},
        {"\t.extern INTIO\n", {"E0011"}, 1},
        {"\t.global data\n", {"E0017"}, 1},
        {"\t.def code\n", {"E0017"}, 1},
        {"\t.byte 1\ntext:\t.byte 2\n", {"E0011"}, 2},
        {"\t.word data\n\t.byte 1\ndata:\t.byte 2\n", {"E0011"}, 3},
        {"\t.word .text\n.text:\t.byte 2\n", {"E0011"}, 2},
        {"DATA:\t.byte 2\n\t.word DATA\nCode\t.equ 5\n\t.global DATA\n", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const Outcome out = runOn("OrvoB", c.source);
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
        if (c.line) {
            char at[32];
            std::snprintf(at, sizeof at, "line %04d", c.line);
            EXPECT_NE(out.scan.messages.find(at), std::string::npos) << out.scan.messages;
        }
    }
}

// A value taken from a section's name keeps the section, used or not; a
// predefined section nothing names or uses is dropped.
TEST_F(SymbolTargets, ASectionNamedInAValueIsKept) {
    Outcome out = runOn("OrvoB", "\t.word data\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    EXPECT_NE(omfFindSection("data", 0), nullptr);
    EXPECT_EQ(omfFindSection("code", 0), nullptr);
}

// ---- In the object file.

TEST_F(SymbolObject, PublicAndExternalSymbolsInTheSymbolTable) {
    write("v.s",
          "\t.text\n\t.extern ext1, ext2\n\t.global entry, limit\n\tnop\nentry\tnop\n\tnop\nlimit\t.equ 100\n"
          "\t.globals\nhere\tnop\nfar\t.equ 7\n\t.globals off\nlocal\tnop\ncnt\t.set 3\n");
    ASSERT_EQ(assembleWithConsole("-pOrvoB -ov.o v.s"), "");
    ObjFile obj;
    ASSERT_TRUE(readObject("v.o", obj));
    std::vector<ObjSymbol> symbols;
    ASSERT_TRUE(readSymbols(obj, symbols));
    const struct {
        const char* name;
        std::uint32_t value;
        std::int16_t section;
        std::uint8_t storageClass;
    } expected[] = {
        {"entry", 1, 1, 2}, {"here", 3, 1, 2}, {"limit", 100, -1, 2}, {"far", 7, -1, 2}, {"ext1", 0, 0, 2}, {"ext2", 0, 0, 2},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const ObjSymbol* s = findSymbol(symbols, e.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->symbol.value, e.value);
        EXPECT_EQ(s->symbol.sectionNumber, e.section);
        EXPECT_EQ(s->symbol.storageClass, e.storageClass);
    }
    // Local labels and redefinable symbols stay out.
    EXPECT_EQ(findSymbol(symbols, "local"), nullptr);
    EXPECT_EQ(findSymbol(symbols, "cnt"), nullptr);
    // Public symbols of the section come right behind it, in value order.
    const ObjSymbol* text = findSymbol(symbols, ".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(findSymbol(symbols, "entry")->index, text->index + 2);
    EXPECT_EQ(findSymbol(symbols, "here")->index, text->index + 3);
}

}  // namespace
