// Conditional assembly: the .if family, .else, .elseif and .endif, their
// nesting, skipping and balance errors, and the branch pass 2 takes when a
// test's value changed between the passes.
#include <string>
#include <vector>

#include "asmfixture.h"
#include "dirfixture.h"
#include "qasm/core/conditional/conditional.h"
#include "qasm/core/module/module.h"

extern "C" std::int32_t miEntryOrvoB(std::int32_t request, MachineInterface* mi);

namespace {

using namespace dirfix;
using Units = std::vector<std::uint32_t>;
using Codes = std::vector<std::string>;

class Conditional : public DirectiveFixture {};

struct Row {
    const char* source;
    Units units;  // .byte values assembled
    Codes codes;
};

TEST_F(Conditional, BranchesAndNesting) {
    const Row rows[] = {
        {"\t.if 1\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n\t.byte 9\n", {1, 9}, {}},
        {"\t.if 0\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n\t.byte 9\n", {2, 9}, {}},
        {"\t.if 0\n\t.byte 1\n\t.endif\n", {}, {}},
        {"\tif 3 > 2\n\t.byte 1\n\tendif\n", {1}, {}},
        // The first true test wins; later ones are not even evaluated (an
        // undefined symbol there reports nothing).
        {"\t.if 0\n\t.byte 1\n\t.elseif 1\n\t.byte 2\n\t.elseif 1\n\t.byte 3\n\t.else\n\t.byte 4\n\t.endif\n", {2}, {}},
        {"\t.if 1\n\t.byte 1\n\telif nowhere\n\t.byte 2\n\t.else\n\t.byte 3\n\t.endif\n", {1}, {}},
        {"\t.if 0\n\t.byte 1\n\t.elseif 0\n\t.byte 2\n\telseif 1 == 1\n\t.byte 3\n\t.endif\n", {3}, {}},
        {"\t.if 0\n\t.byte 1\n\t.elseif 0\n\t.byte 2\n\t.else\n\t.byte 4\n\t.endif\n", {4}, {}},
        // A nested block inside a false branch is counted, not evaluated: its
        // .else and .endif do not touch the outer block.
        {"\t.if 0\n\t.if 1\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n\t.byte 3\n\t.else\n\t.byte 4\n\t.endif\n", {4}, {}},
        {"\t.if 0\n\t.ifdef x\n\t.elseif 1\n\t.else\n\t.endif\n\t.elseif 1\n\t.byte 5\n\t.endif\n", {5}, {}},
        {"\t.if 1\n\t.if 0\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n\t.byte 3\n\t.else\n\t.byte 4\n\t.endif\n", {2, 3}, {}},
        {"\t.if 1\n\t.if 1\n\t.if 0\n\t.else\n\t.byte 7\n\t.endif\n\t.endif\n\t.endif\n", {7}, {}},
        // An unknown mnemonic in a false branch says nothing; in a true one it does.
        {"\t.if 0\n\tbogus 1\n\t.endif\n", {}, {}},
        {"\t.if 1\n\tbogus 1\n\t.endif\n", {}, {"E0057", "E0086"}},
        // A label difference known so far is absolute.
        {"one:\t.byte 0\ntwo:\n\t.if two - one == 1\n\t.byte 1\n\t.endif\n", {0, 1}, {}},
        // A conditional directive takes no label.
        {"x:\t.if 1\n\t.byte 1\n\t.endif\n", {1}, {"W0005"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source);
        const Outcome out = run(r.source);
        EXPECT_EQ(out.units, r.units);
        EXPECT_EQ(out.codes, r.codes) << out.scan.messages;
    }
}

TEST_F(Conditional, TestVariants) {
    const Row rows[] = {
        // Defined so far in this pass: "late" is not, in either pass.
        {"a:\n\t.ifdef a\n\t.byte 1\n\t.endif\n\t.ifndef a\n\t.byte 2\n\t.endif\n"
         "\t.ifdef late\n\t.byte 3\n\t.endif\n\tifndef late\n\t.byte 4\n\t.endif\nlate:\n",
         {1, 4}, {}},
        {"\t.ifdef q?\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\nq?:\n", {2}, {}},
        {"\t.ifeq \"ab\", \"ab\"\n\t.byte 1\n\t.endif\n", {1}, {}},
        {"\t.ifeq \"ab\", \"AB\"\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n", {2}, {}},
        {"\t.ifeqi \"ab\", \"AB\"\n\t.byte 1\n\t.endif\n", {1}, {}},
        {"\tifneq \"a\", \"b\"\n\t.byte 1\n\t.endif\n", {1}, {}},
        {"\t.ifneq \"a\", \"a\"\n\t.byte 1\n\t.endif\n", {}, {}},
        {"\t.ifneqi \"a\", \"A\"\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n", {2}, {}},
        {"\t.ifeq \"ab\" + \"c\", \"abc\"\n\t.byte 1\n\t.endif\n", {1}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source);
        const Outcome out = run(r.source);
        EXPECT_EQ(out.units, r.units);
        EXPECT_EQ(out.codes, r.codes) << out.scan.messages;
    }
    // .ifdef refers to its name, so the symbol exists afterwards.
    run("\t.ifdef never\n\t.endif\n");
    EXPECT_NE(lookup(kSpaceOrdinary, "never"), nullptr);
}

// A test that fails reports its error and still opens its block, of which
// no branch is assembled; the balance errors leave the blocks as they were.
TEST_F(Conditional, Errors) {
    const Row rows[] = {
        {"\t.if\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n\t.byte 3\n", {3}, {"E0005"}},
        {"\t.if \"abc\"\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n", {}, {"E0112"}},
        {"\t.if fwd\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\nfwd:\n", {}, {"E0013"}},
        {"\t.if 0\n\t.elseif \"x\"\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n", {}, {"E0112"}},
        {"\t.ifdef 5\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n", {}, {"E0114"}},
        {"\t.ifdef\n\t.endif\n", {}, {"E0114"}},
        {"\t.ifeq \"a\" \"a\"\n\t.byte 1\n\t.endif\n", {}, {"E0099"}},
        {"\t.ifeq 1, \"a\"\n\t.byte 1\n\t.endif\n", {}, {"E0115"}},
        // The macro-argument tests need a macro expansion.
        {"\tifb x\n\t.byte 1\n\t.endif\n\t.ifnb x\n\t.byte 2\n\t.endif\n\t.ifma 1\n\t.byte 3\n\t.endif\n", {},
         {"E0055", "E0055", "E0055"}},
        // Balance.
        {"\t.else\n\t.byte 1\n", {1}, {"E0047"}},
        {"\t.endif\n\t.byte 1\n", {1}, {"E0048"}},
        {"\t.elseif 1\n\t.byte 1\n", {1}, {"E0046"}},
        {"\t.ifdef x\n\t.elseif 1\n\t.byte 1\n\t.endif\n", {}, {"E0046"}},
        {"\t.if 1\n\t.byte 1\n\t.else\n\t.byte 2\n\t.else\n\t.byte 3\n\t.endif\n", {1}, {"E0051"}},
        {"\t.if 0\n\t.byte 1\n\t.else\n\t.byte 2\n\t.elseif 1\n\t.byte 3\n\t.endif\n", {2, 3}, {"E0049"}},
        {"\t.if 1\n\t.byte 1\n", {1}, {"E0045"}},
        {"\t.if 0\n\t.if 1\n\t.byte 1\n", {}, {"E0045"}},
        {"\t.if 1\n\t.if 0\n\t.endif\n", {}, {"E0045"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source);
        const Outcome out = run(r.source);
        EXPECT_EQ(out.units, r.units);
        EXPECT_EQ(out.codes, r.codes) << out.scan.messages;
    }
}

// The macro-argument tests, as the macro expansion hands them their
// arguments: both passes of one statement inside an expansion.
class ConditionalMacroArgs : public LexFixture {
protected:
    void TearDown() override {
        g_condHooks = CondHooks{};
        LexFixture::TearDown();
    }

    // The state of the block the statement opened (-1: none), and the
    // report codes.
    int stateAfter(const std::string& line, Codes* codes) {
        open(line);
        // As a call "m 7," of a macro with formals q, e and p leaves them.
        g_formals = {{"p", "\"\""}, {"q", "7"}, {"e", ""}};
        dirInit();
        g_condHooks = CondHooks{argumentCount, argumentText, formalGiven};  // in place of a real expansion
        int state = -1;
        for (int pass = 1; pass <= 2; ++pass) {
            if (pass == 2) toPass2();
            g_passState = PassState{};
            g_passState.macroExpansionDepth = 1;
            yyReadStatement();
            asmStatement();
            if (const CondRecord* r = condCurrent()) state = r->state;
        }
        *codes = reportCodes(g_messages);
        return state;
    }

    static std::int32_t argumentCount() { return static_cast<std::int32_t>(s_args.size()); }
    static const char* argumentText(std::int32_t n) {
        return n >= 1 && n <= argumentCount() && s_args[n - 1] ? s_args[n - 1] : nullptr;
    }
    static int formalGiven(const char* name) {
        const std::string n = name;
        if (n == "p") return kArgumentLeftOut;
        return g_formals.count(n) ? kArgumentGiven : kNoSuchFormal;
    }
    static inline std::vector<const char*> s_args;
};

TEST_F(ConditionalMacroArgs, BlankAndGivenArguments) {
    constexpr int kTrue = kCondAssembled | kCondTaken;
    constexpr int kFalse = 0;
    constexpr int kFailed = kCondTaken;
    const struct {
        const char* line;
        std::vector<const char*> args;  // actual arguments, null: not given
        int state;
        Codes codes;
    } cases[] = {
        // "p" is left out (its text two double quotes), "q" given as "7",
        // "e" given empty: the tests ask whether an argument was given,
        // whatever its text.
        {"\tifb p\n", {}, kTrue, {}},
        {"\tifb q\n", {}, kFalse, {}},
        {"\tifb e\n", {}, kFalse, {}},
        {"\t.ifnb p\n", {}, kFalse, {}},
        {"\tifnb q\n", {}, kTrue, {}},
        {"\t.ifnb e\n", {}, kTrue, {}},
        {"\tifb r\n", {}, kFailed, {"E0023"}},
        {"\tifb 3\n", {}, kFailed, {"E0114"}},
        {"\t.ifma 1\n", {"x"}, kTrue, {}},
        {"\t.ifma 1\n", {""}, kFalse, {}},
        {"\t.ifma 2\n", {"x", nullptr}, kFalse, {}},
        {"\t.ifma 3\n", {"x"}, kFalse, {}},
        {"\t.ifma 0\n", {}, kTrue, {}},
        {"\t.ifma 0\n", {"x"}, kFalse, {}},
        {"\t.ifma -1\n", {"x"}, kFailed, {"E0073"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        s_args = c.args;
        Codes codes;
        const int state = stateAfter(c.line, &codes);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(codes, c.codes) << g_messages;
    }
}

// The conditional state a macro call saves comes back whole.
TEST_F(ConditionalMacroArgs, SaveAndRestore) {
    Codes codes;
    EXPECT_EQ(stateAfter("\t.if 0\n", &codes), 0);
    const CondSnapshot inside = condSave();
    EXPECT_TRUE(g_passState.condFalse);
    condRestore(CondSnapshot{nullptr, 0, 0});
    EXPECT_FALSE(g_passState.condFalse);
    EXPECT_EQ(condCurrent(), nullptr);
    condRestore(inside);
    EXPECT_TRUE(g_passState.condFalse);
    EXPECT_EQ(g_passState.condDepth, 1);
    EXPECT_EQ(g_passState.skipDepth, 1);
}

// A test whose value changes between the passes (here a label difference
// that a relaxed branch widens) is an error, and pass 2 keeps pass 1's
// branch, so that it never assembles lines pass 1 only skipped.
class ConditionalPhase : public AsmRunTest {
protected:
    void SetUp() override {
        AsmRunTest::SetUp();
        entries_[kSlotOrvoB] = miEntryOrvoB;
        g_staticModuleEntries = entries_;
    }
    void TearDown() override {
        g_staticModuleEntries = nullptr;
        AsmRunTest::TearDown();
    }
    ModuleEntry entries_[kModuleSlots] = {};
};

TEST_F(ConditionalPhase, PassTwoKeepsPassOnesBranch) {
    write("p.s",
          "start:\tjr far\n"
          "mid:\n"
          "\t.if mid - start == 2\n"
          "\t.byte 1\n"
          "\t.else\n"
          "\t.byte 2, 3\n"
          "\t.endif\n"
          "\t.blkb 200\n"
          "far:\tnop\n");
    EXPECT_EQ(run({"-pOrvoN", "-J", "p.s"}), 1);
    EXPECT_EQ(lexfix::reportCodes(output()), Codes{"E0004"}) << output();
    EXPECT_NE(output().find("p.s: line 0003: QASM-E0004 Error: Phase error between passes (00000001!=00000000)"),
              std::string::npos)
        << output();
}

}  // namespace
