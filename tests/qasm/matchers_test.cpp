// Operand matchers: punctuation, keywords, the decoder-suffix search,
// expressions of a required kind, and the instruction fields with the
// relocations they queue.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lexfixture.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/matchers/matchers.h"
#include "common/asm_messages.h"

namespace {

using namespace lexfix;
using Reports = std::vector<std::string>;

// What a matcher gave in one pass.
struct Outcome {
    // -99 is a result none of the tables expect, so a statement whose hook never ran fails the
    // comparison instead of looking like a match, which is 0.
    std::int32_t result = -99;
    std::int16_t tokenAfter = 0;
};

// Runs `match` on the first operand of a ".open" statement in both passes.
class MatcherRun : public LexFixture {
protected:
    // The tests require exitCode to be -1 even in rows that expect reported errors, so a refused
    // operand is judged by its result and its messages, not by the exit code.
    struct Both {
        Outcome pass1, pass2;
        std::string messages;
        int exitCode;
    };
    // The setup callback passed to assemble installs the hook as g_onOpen, and the hook then runs
    // at the ".open" statement once in each pass, filing its Outcome under the pass in g_asm.pass.
    // A second ".open" in the source would overwrite the outcome of the first, so tests with
    // several statements collect their results in a vector of their own.
    Both run(const std::string& source, const std::function<std::int32_t()>& match, std::uint32_t options = 0,
             std::uint32_t lexFlags = 0) {
        Both both{};
        // A hook left by an earlier call refers to locals of that finished call, so it is dropped
        // before the new one goes in.
        g_onOpen = nullptr;
        std::function<void()> hook = [&] {
            // The flags must be set before yyadvance, because they decide how the operand read by
            // that very call is lexed; set later, they would only reach the tokens after it.
            yyflags |= lexFlags;
            yyadvance();
            Outcome o;
            o.result = match();
            // The token left current shows whether the matcher consumed anything: for ", 1" a
            // matched comma leaves tokInteger, while for "1" a failed match leaves the same
            // tokInteger unread.
            o.tokenAfter = yytoken;
            (g_asm.pass < 2 ? both.pass1 : both.pass2) = o;
        };
        Scan scan = assemble(source, options, [&] {
            g_onOpen = hook;
            // With directive_ null the handler is left as it stands; MatcherExpressions sets it so
            // that its sources can use ".equ".
            if (directive_) g_directiveHandler = directive_;
        });
        both.messages = scan.messages;
        both.exitCode = scan.exitCode;
        return both;
    }
    void (*directive_)(std::int32_t, const char*, const void*) = nullptr;
};

// ---- Punctuation.

struct TokenCase {
    const char* operands;
    // A plain function pointer, so a row can hold a matcher itself or a lambda without captures,
    // as the colon row does.
    std::int32_t (*match)();
    std::uint32_t options;
    // 0 for a match, otherwise the code the matcher returns. The code is only returned, so a row
    // such as "1" for MatchComma expects 99 while the run still ends normally.
    std::int32_t result;
    std::int16_t tokenAfter;
};

// Each matcher looks at the current token, moves past it on a match and leaves it in place on a
// miss. Both passes must agree, since a matcher that consumed a token in one pass only would put
// the passes out of step on the same statement.
TEST_F(MatcherRun, PunctuationConsumedOnlyWhenMatched) {
    const std::vector<TokenCase> cases = {
        {", 1", MatchComma, 0, 0, tokInteger},
        {"1", MatchComma, 0, 99, tokInteger},
        {"1", MatchComma, kOptAltSyntax, 0, tokInteger},  // -P: a missing comma passes
        {", 1", MatchComma, kOptAltSyntax, 0, tokInteger},
        // A colon right after the directive would make it a label: the
        // colon follows an operand here.
        {"0 : 1",
         [] {
             // The hook has read only the "0", so one more step is needed to make the colon the
             // current token before MatchColon looks at it.
             yyadvance();
             return MatchColon();
         },
         0, 0, tokInteger},
        {"1", MatchColon, 0, 98, tokInteger},
        {"#1", MatchPound, 0, 0, tokInteger},
        {"1", MatchPound, 0, 97, tokInteger},
        {"(1", MatchLParen, 0, 0, tokInteger},
        {")", MatchLParen, 0, 103, tokRParen},
        {")", MatchRParen, 0, 0, tokEos},
        {"(", MatchRParen, 0, 104, tokLParen},
        {"= 1", MatchAssign, 0, 0, tokInteger},
        {"1", MatchAssign, 0, 100, tokInteger},
        {"", MatchComma, 0, 99, tokEos},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.operands);
        Both b = run(std::string("\t.open ") + c.operands + "\n", c.match, c.options);
        // Asserted before the outcomes are compared: if the run broke off, the fields may still
        // hold their starting values, and the messages tell more than a mismatch would.
        ASSERT_EQ(b.exitCode, -1) << b.messages;
        EXPECT_EQ(b.pass2.result, c.result);
        EXPECT_EQ(b.pass2.tokenAfter, c.tokenAfter);
        EXPECT_EQ(b.pass1.result, b.pass2.result);
        EXPECT_EQ(b.pass1.tokenAfter, b.pass2.tokenAfter);
    }
}

// ---- MatchLiteral, with names read raw as the modules read them.

struct LiteralCase {
    const char* operands;
    std::vector<const char*> words;
    std::int32_t result;
    std::int32_t index;  // -1: the count is left as it was
    std::int16_t tokenAfter;
    // Rows that end in 0 switch raw reading off, so the name arrives as a register or a symbol
    // reference, and MatchLiteral must still compare its spelling with the words.
    std::uint32_t lexFlags = kLexRawNames;
};

// The count goes both ways: it enters as the number of words and, on a match, comes back as the
// index of the word found. For "b" against {"", "A", "B"} it enters as 3 and returns as 2 with the
// name consumed; for "ab" the result is 58 and the count stays 3. The empty word matches when no
// name stands there, and then the token is left for the next matcher.
TEST_F(MatcherRun, LiteralPicksFirstEqualWordOrEmptyOne) {
    const std::vector<const char*> optional = {"", "A", "B"};
    const std::vector<LiteralCase> cases = {
        {"1", optional, 0, 0, tokInteger},  // no name: the empty word, nothing consumed
        {"", optional, 0, 0, tokEos},
        {"b", optional, 0, 2, tokEos},   // folded to upper case, consumed
        {"A, 1", optional, 0, 1, tokComma},
        {"ab", optional, 58, -1, tokName},  // a longer name matches no word
        {"x", {"OFF", "ON"}, 58, -1, tokName},
        {"1", {"OFF", "ON"}, 58, -1, tokInteger},  // no empty word to fall back on
        {"on", {"OFF", "ON"}, 0, 1, tokEos},  // a module keyword is a word too
        {"off", {"OFF", "ON"}, 0, 0, tokEos},
        {"loop", {"LOOP", ""}, 0, 0, tokEos},
        {"+", {"LOOP", ""}, 0, 1, tokPlus},
        {"Loop?", {"LOOP", "LOOP?"}, 0, 1, tokEos},        // scope-local name
        {"hl", {"A", "HL"}, 0, 1, tokEos, 0},               // a register's name is a word too
        {"stop", {"STOP"}, 0, 0, tokEos, 0},                // a symbol reference's name
    };
    for (const LiteralCase& c : cases) {
        SCOPED_TRACE(c.operands);
        // One slot for each pass, starting at -7, which is neither an index nor a word count, so a
        // pass in which the hook did not run shows up.
        std::int32_t counts[2] = {-7, -7};
        Both b = run(std::string("\t.open ") + c.operands + "\n",
                     [&] {
                         std::int32_t& count = counts[g_asm.pass - 1];
                         // Set afresh at each call, because the matcher may have replaced the
                         // count with an index in the pass before and would then search too few
                         // words.
                         count = static_cast<std::int32_t>(c.words.size());
                         return MatchLiteral(c.words.data(), &count);
                     },
                     0, c.lexFlags);
        ASSERT_EQ(b.exitCode, -1) << b.messages;
        EXPECT_EQ(b.pass2.result, c.result);
        // A failed match must leave the word count itself behind, so an index of -1 in the row
        // turns into the size of its list, such as 3 for "ab".
        EXPECT_EQ(counts[1], c.index < 0 ? static_cast<std::int32_t>(c.words.size()) : c.index);
        EXPECT_EQ(b.pass2.tokenAfter, c.tokenAfter);
        EXPECT_EQ(b.pass1.result, b.pass2.result);
        EXPECT_EQ(counts[0], counts[1]);
    }
}

// ---- Decoder-suffix tables.

TEST(MatcherDecoderSuffix, ExactSearchFoldedToLowerCase) {
    // The expected results are the addresses of these rows, so the lookup must return the row
    // inside the caller's table, not a copy. ".cw" and ".cpwz" guard against prefix matches: the
    // first shares its start with ".c" and ".cp", the second goes one letter past ".cpw", and
    // neither may be found.
    static const ModuleKeywordRow table[] = {
        {".c", 0x0101}, {".cp", 0x0505}, {".cpw", 0x0D0D}, {".n", 10}, {".p", 0x0404}, {".s", 20}, {".w", 0x0808},
    };
    // Must be kept equal to the number of rows: too small hides the last rows from the search, too
    // large lets it read past the table.
    const std::int32_t n = 7;
    struct Case {
        const char* word;
        const ModuleKeywordRow* row;
    } cases[] = {
        {".c", &table[0]}, {".C", &table[0]}, {".cP", &table[1]}, {".CPW", &table[2]}, {".n", &table[3]},
        {".w", &table[6]}, {".s", &table[5]},  {".", nullptr},      {".cw", nullptr},  {".cpwz", nullptr},
        {"c", nullptr},    {"", nullptr},      {".x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(miDDirLookup(c.word, table, n), c.row);
    }
    // With a count of 0 the table is not to be read at all, so even a null table must give null.
    EXPECT_EQ(miDDirLookup(".c", table, 0), nullptr);
    EXPECT_EQ(miDDirLookup(".c", nullptr, 0), nullptr);
}

// ---- Expressions of a required kind.

struct ExprCase {
    const char* operands;
    // Either 0, a code that says the expression is of the wrong kind, or -1 when the expression
    // itself failed and its error was already reported.
    std::int32_t result;  // pass 2
    std::int32_t value;   // for MatchAbsInt and MatchLogical; the sentinel 77 when unchanged
    Reports reports = {};
};

// ".equ" with an integer: the label becomes an absolute symbol of that value.
void equDirective(std::int32_t labelKind, const char* labelName, const void* row) {
    // Directives other than number 32 go on to the fixture's own handler, which is what keeps
    // ".open" working while this handler is installed.
    if (static_cast<const DirectiveRow*>(row)->number != 32) return testDirective(labelKind, labelName, row);
    SymbolRecord* s = symLookupOrCreate(labelKey(labelKind, labelName));
    // Each pass has its own defined flag. That lets pass 1 treat a symbol further down as not yet
    // defined, while pass 2 already finds the value pass 1 gave it.
    s->flags |= g_asm.pass < 2 ? kSymDefined1 : kSymDefined2;
    yyadvance();
    s->kind = kKindAbsolute;
    s->section = nullptr;
    s->valueType = 1;
    // The token is taken as an integer without looking at its type, so the sources may only give
    // ".equ" an integer literal, as "fwd .equ 3" does.
    s->value.i = yylval.asInt();
}

class MatcherExpressions : public MatcherRun {
protected:
    // The handler is only remembered here; run installs it for each assembly. A test that calls
    // assemble itself does not get it unless it sets g_directiveHandler too.
    void SetUp() override {
        MatcherRun::SetUp();
        directive_ = equDirective;
    }
    // The sources define lab (relocatable) before the statement and fwd
    // (absolute, 3) after it.
    static std::string source(const char* operands) {
        // The order matters: fwd has to stand after the statement, so that it is undefined when
        // pass 1 reaches ".open" and known as 3 when pass 2 does.
        return std::string("lab: nop\n\t.open ") + operands + "\nfwd .equ 3\n";
    }
    // Both passes write the same variable, so after the run it holds what pass 2 left. The
    // expected result and value are those of pass 2, while the reports compared are those of the
    // whole run.
    void checkInt(std::int32_t (*match)(std::int32_t*), const std::vector<ExprCase>& cases) {
        for (const ExprCase& c : cases) {
            SCOPED_TRACE(c.operands);
            std::int32_t value = 77;
            Both b = run(source(c.operands), [&] {
                // Reset in the hook and not just before the run: pass 1 may store 0 for a forward
                // reference, and that 0 would otherwise hide that pass 2 left the value unchanged.
                value = 77;
                return match(&value);
            });
            ASSERT_EQ(b.exitCode, -1) << b.messages;
            EXPECT_EQ(b.pass2.result, c.result);
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(reportCodes(b.messages), c.reports) << b.messages;
        }
    }
};

// There are two ways to be refused. A sound expression of the wrong kind, such as 1.5 or lab,
// returns 110 and reports nothing, leaving the message to the caller. A broken expression or an
// unknown name returns -1 with its error already reported. In both the caller's value stays at 77.
TEST_F(MatcherExpressions, AbsIntTakesAbsoluteIntegersOnly) {
    checkInt(MatchAbsInt, {
                              {"2+3", 0, 5},
                              {"'A'", 0, 65},  // character value
                              {"~0", 0, -1},   // complement
                              {"fwd", 0, 3},   // defined by pass 2: fwd is at 3
                              {"1.5", 110, 77},
                              {"\"s\"", 110, 77},
                              {"lab", 110, 77},  // relocatable
                              {"2>1", 110, 77},  // logical
                              {"(1", -1, 77, {asmErrorCode(104)}},
                              {"nowhere", -1, 77, {asmErrorCode(12)}},
                          });
}

TEST_F(MatcherExpressions, AbsIntLetsAForwardReferenceGoOnWithZeroInPass1) {
    // Kept apart by pass, unlike in checkInt, because here the result of pass 1 is the point: fwd
    // counts as 0 there and as 3 in pass 2, with success and no report both times.
    std::int32_t values[2] = {77, 77};
    std::int32_t results[2] = {-99, -99};
    Both b = run(source("fwd"), [&] {
        const int p = g_asm.pass - 1;
        results[p] = MatchAbsInt(&values[p]);
        return results[p];
    });
    ASSERT_EQ(b.exitCode, -1) << b.messages;
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(values[1], 3);
    EXPECT_TRUE(reportCodes(b.messages).empty()) << b.messages;
}

// An integer is turned into a truth value, so 5 gives 1 and not 5. The result compared is that of
// pass 2, which means fwd is refused there as well, although MatchAbsInt accepts it as 3 in that
// pass.
TEST_F(MatcherExpressions, LogicalIsDecidedNow) {
    checkInt(MatchLogical, {
                               {"2>1", 0, 1},
                               {"1>2", 0, 0},
                               {"5", 0, 1},  // any integer: not zero
                               {"0", 0, 0},
                               {"1.5", 112, 77},
                               {"\"s\"", 112, 77},
                               {"lab", 112, 77},
                               // No forward reference where the answer is needed now.
                               {"fwd", -1, 77, {asmErrorCode(13)}},
                           });
}

// MatchFloat widens an integer, so 3 becomes 3.0, while MatchFixed refuses the same 3 with 108. As
// with the integers, a refusal returns a code and leaves the caller's variable alone.
TEST_F(MatcherExpressions, FloatingFixedAndString) {
    struct RealCase {
        const char* operands;
        std::int32_t (*match)(double*);
        std::int32_t result;
        double value;
    } reals[] = {
        {"1.5", MatchFloat, 0, 1.5},  {"3", MatchFloat, 0, 3.0},     {"-2", MatchFloat, 0, -2.0},
        {"\"x\"", MatchFloat, 109, 77}, {"lab", MatchFloat, 109, 77}, {"1.5", MatchFixed, 0, 1.5},
        {"3", MatchFixed, 108, 77},     {"\"x\"", MatchFixed, 108, 77},
    };
    for (const RealCase& c : reals) {
        SCOPED_TRACE(c.operands);
        double value = 77;
        Both b = run(source(c.operands), [&] {
            value = 77;
            return c.match(&value);
        });
        ASSERT_EQ(b.exitCode, -1) << b.messages;
        EXPECT_EQ(b.pass2.result, c.result);
        // Exact comparison is sound here because 1.5, 3, -2 and 77 all have exact binary forms; a
        // row with a value such as 0.1 would depend on how it is rounded.
        EXPECT_EQ(value, c.value);
    }

    struct TextCase {
        const char* operands;
        std::int32_t result;
        const char* text;  // null: unchanged
    } texts[] = {{"\"ab\"", 0, "ab"}, {"\"a\"+\"b\"", 0, "ab"}, {"1", 111, nullptr}, {"lab", 111, nullptr}};
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.operands);
        const char* text = nullptr;
        Both b = run(source(c.operands), [&] {
            // Cleared in each pass so that a pointer stored by pass 1 cannot stand in for one pass
            // 2 failed to store.
            text = nullptr;
            return MatchString(&text);
        });
        ASSERT_EQ(b.exitCode, -1) << b.messages;
        EXPECT_EQ(b.pass2.result, c.result);
        // Interned: equal texts share one pointer.
        EXPECT_EQ(text, c.text ? intern(c.text) : nullptr);
    }
}

// The operand of a text directive: quoted, an expression; unquoted, as written.
TEST_F(MatcherExpressions, StringOperandQuotedOrAsWritten) {
    // Unquoted text is taken up to a comma or the end of the statement, without being evaluated:
    // "dir/file.inc, 2" yields "dir/file.inc" and stops at the comma, and "1+" is text and not a
    // broken sum. An empty operand returns 111 with no message.
    struct Case {
        const char* operands;
        std::int32_t result;
        const char* text;
        std::int16_t tokenAfter;
    } cases[] = {
        {"\"a b\"", 0, "a b", tokEos},
        {"\"a\"+\"b\", 1", 0, "ab", tokComma},
        {"file.asm", 0, "file.asm", tokEos},
        {"dir/file.inc, 2", 0, "dir/file.inc", tokComma},
        {"", 111, nullptr, tokEos},
        {"1+", 0, "1+", tokEos},  // pass 2 reads back what pass 1 took as written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operands);
        const char* texts[2] = {nullptr, nullptr};
        // The matcher reads the next token itself: it is called on the
        // directive, before any operand was read.
        g_onOpen = nullptr;
        // The loop cannot use run, whose hook reads a token before calling the matcher; the first
        // operand token would then be gone before MatchStringOperand started. Hence this hook
        // without yyadvance, with its own pair of outcomes.
        Outcome out[2];
        std::function<void()> hook = [&] {
            const int p = g_asm.pass - 1;
            out[p].result = MatchStringOperand(&texts[p]);
            out[p].tokenAfter = yytoken;
        };
        Scan scan = assemble(source(c.operands), 0, [&] { g_onOpen = hook; });
        ASSERT_EQ(scan.exitCode, -1) << scan.messages;
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p + 1);
            EXPECT_EQ(out[p].result, c.result);
            EXPECT_EQ(texts[p], c.text ? intern(c.text) : nullptr);
            EXPECT_EQ(out[p].tokenAfter, c.tokenAfter);
        }
        EXPECT_TRUE(reportCodes(scan.messages).empty()) << scan.messages;
    }
}

// C is both a register and a condition; in a condition the condition wins.
TEST_F(MatcherExpressions, CondTreeFindsConditionsBeforeRegisters) {
    // After the run these pointers serve only for the null check; the nodes behind them are no
    // longer valid and must not be read.
    ExprNode* trees[2] = {nullptr, nullptr};
    // The trees live in the run's pools, released when the run ends: what is
    // checked is copied while the statement runs.
    ExprNode roots[2] = {};
    ExprValue leaves[2] = {};
    std::int32_t results[2] = {-99, -99};
    // Starts as true so that the later check for false proves both that the hook ran and that the
    // option was off again afterwards.
    bool flagAfter[2] = {true, true};
    std::int16_t second[2] = {0, 0};
    std::function<void()> hook = [&] {
        const int p = g_asm.pass - 1;
        results[p] = MatchCondTree(&trees[p]);
        // This copies the node but not what it points to. The copy's leaf pointer still leads into
        // the pool, so later it is only tested for null, and the leaf's contents are copied
        // separately on the next line.
        if (trees[p]) roots[p] = *trees[p];
        if (trees[p] && trees[p]->leaf) leaves[p] = *trees[p]->leaf;
        // The condition-first option must not outlast the call, or the next operand "c" would also
        // be read as a condition.
        flagAfter[p] = asmOpt(kOptCondFirst);
        // Moving past the comma reads the second "c", which is the token wanted. If no comma
        // follows, 0 is stored and the check for tokRegister fails.
        second[p] = MatchComma() == 0 ? yytoken : 0;
    };
    Scan scan = assemble("lab: nop\n\t.open c, c\n", 0, [&] { g_onOpen = hook; });
    ASSERT_EQ(scan.exitCode, -1) << scan.messages;
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_EQ(results[p], 0);
        ASSERT_NE(trees[p], nullptr);
        ASSERT_EQ(roots[p].op, kOpLeaf);
        ASSERT_NE(roots[p].leaf, nullptr);
        EXPECT_EQ(leaves[p].type, kTypeCondition);
        EXPECT_FALSE(flagAfter[p]);
        // A register name read after the condition is a register again.
        EXPECT_EQ(second[p], tokRegister);
    }

    // The failing case: with no expression to parse, the matcher returns -1, leaves the caller's
    // pointer null and has reported the error itself.
    ExprNode* none = nullptr;
    std::int32_t result = -99;
    hook = [&] { result = MatchCondTree(&none); };
    scan = assemble("\t.open )\n", 0, [&] { g_onOpen = hook; });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(reportCodes(scan.messages).empty());
}

// ---- Section and structure names.

TEST_F(MatcherRun, SectionNameCreatesOnceAndFindsAfterwards) {
    struct Seen {
        std::int32_t result = -99;
        SymbolRecord* symbol = nullptr;
    };
    // One entry for each statement and pass, in the order they run: five statements give entries 0
    // to 4 in pass 1 and 5 to 9 in pass 2. Adding a statement changes both the expected size and
    // the step of 5 below.
    std::vector<Seen> seen;
    std::function<void()> hook = [&] {
        Seen s;
        s.result = MatchSectionName(&s.symbol);
        seen.push_back(s);
    };
    Scan scan = assemble("\t.open .data\n\t.open \"vars\"\n\t.open .DATA\n\t.open \"1x\"\n\t.open 5\n", 0,
                         [&] { g_onOpen = hook; });
    ASSERT_EQ(scan.exitCode, -1) << scan.messages;
    ASSERT_EQ(seen.size(), 10u);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass + 1);
        const Seen* s = &seen[pass * 5];
        EXPECT_EQ(s[0].result, 0);
        EXPECT_EQ(s[1].result, 0);
        EXPECT_EQ(s[2].result, 0);
        EXPECT_EQ(s[3].result, 58);  // a text must start like a name
        EXPECT_EQ(s[4].result, 58);
        ASSERT_NE(s[0].symbol, nullptr);
        ASSERT_NE(s[1].symbol, nullptr);
        EXPECT_EQ(s[2].symbol, s[0].symbol);  // found again without regard to case
        // Compared with the first pass: pass 2 must find the section that pass 1 made, not create
        // a second one under the same name.
        EXPECT_EQ(s[0].symbol, seen[0].symbol);
        EXPECT_EQ(s[1].symbol, seen[1].symbol);
    }
    const SectionRecord* data = omfFindSection(".data", 0);
    const SectionRecord* text = omfFindSection(".text", 0);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(data->symbol, seen[0].symbol);
    EXPECT_EQ(data->spaceClass, 64);
    EXPECT_EQ(data->kind, kSectionOrdinary);
    EXPECT_EQ(data->origin, 0u);
    // A section created by name takes its unit width and module type from the same settings as
    // .text, so the two are compared with each other and not with fixed numbers.
    EXPECT_EQ(data->unitWidth, text->unitWidth);
    EXPECT_EQ(data->moduleType, text->moduleType);
    EXPECT_NE(data->flags & kSectUsed, 0u);
    ASSERT_NE(omfFindSection("vars", 0), nullptr);
    EXPECT_TRUE(reportCodes(scan.messages).empty()) << scan.messages;
}

TEST_F(MatcherRun, SectionNameOfALabelDefinedInPass2IsRefused) {
    // A name that is no section and is already defined in this pass: only
    // pass 2 can meet it, when the section was not made in pass 1.
    std::int32_t result = -99;
    SymbolRecord* symbol = nullptr;
    Scan scan = assemble("here: nop\n\t.open\n", 0, [&] {
        g_onOpen = [&] {
            // Pass 1 does nothing, so no section named "here" exists when pass 2 asks for one and
            // finds the label already defined.
            if (g_asm.pass < 2) return;
            // The statement has no operand; the name token is made by hand and pushed back, so
            // that MatchSectionName, which reads its own token, receives it as if it had been
            // written in the source.
            yylval.setPtr(intern("here"));
            yytoken = tokName;
            yyretract(tokDirective);  // the next token read is the name
            result = MatchSectionName(&symbol);
        };
    });
    ASSERT_EQ(scan.exitCode, -1) << scan.messages;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(symbol, nullptr);
    EXPECT_EQ(reportCodes(scan.messages), Reports{asmErrorCode(11)}) << scan.messages;
}

// MatchStructName works on the current token, so the hook advances first, unlike the one for
// section names. A label without the tag binding and a number both return 116.
TEST_F(MatcherRun, StructNameNeedsAStructureTag) {
    std::vector<std::int32_t> results;
    std::vector<SymbolRecord*> symbols;
    std::function<void()> hook = [&] {
        yyadvance();
        SymbolRecord* s = nullptr;
        results.push_back(MatchStructName(&s));
        symbols.push_back(s);
    };
    Scan scan = assemble("plain: nop\n\t.open point\n\t.open plain\n\t.open 1\n", 0, [&] {
        // A structure tag as the structure directives leave it.
        SymbolRecord* tag = symLookupOrCreate(SymbolKey{kSpaceOrdinary, intern("point")});
        // Set in the setup callback, before the first statement is scanned, so that both passes
        // see "point" as a tag. The binding is what sets it apart from "plain", which is an
        // ordinary label.
        tag->binding = kBindTag;
        g_onOpen = hook;
    });
    ASSERT_EQ(scan.exitCode, -1) << scan.messages;
    // Three statements in two passes; entries 3 to 5, checked below, belong to pass 2.
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[3], 0);
    EXPECT_EQ(symbols[3], lookup(kSpaceOrdinary, "point"));
    EXPECT_EQ(results[4], 116);
    EXPECT_EQ(results[5], 116);

    // A name read raw is looked up, or created as a reference.
    results.clear();
    // Both vectors are emptied so that index 1 means pass 2 of the new run and not the second
    // statement of the old one.
    symbols.clear();
    scan = assemble("\t.open later\n", 0, [&] {
        g_onOpen = [&] {
            yyflags |= kLexRawNames;
            yyadvance();
            SymbolRecord* s = nullptr;
            results.push_back(MatchStructName(&s));
            symbols.push_back(s);
        };
    });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(symbols[1], lookup(kSpaceOrdinary, "later"));
}

// ---- Instruction fields, in pass 2 with values prepared by hand.

// One relocation entry as the object model holds it.
struct Rld {
    // Operation 5 marks a pair prefix: it carries a whole value for the entry that follows it and
    // names no symbol. The numbers are compared as they are stored in the relocation list.
    int operation;
    int width;
    std::string symbol;     // name, or "" for a pair prefix
    std::uint32_t carried;  // pair prefix only
    std::uint32_t address;
    // Needed to compare whole vectors of entries, so the order of the entries counts as well as
    // their contents.
    bool operator==(const Rld&) const = default;
};
// Used when a comparison fails. The stream is set back to decimal at the end, or later numbers in
// the same message would come out in hexadecimal.
std::ostream& operator<<(std::ostream& os, const Rld& r) {
    return os << "{op " << r.operation << ", w " << r.width << ", " << (r.symbol.empty() ? "-" : r.symbol) << ", 0x"
              << std::hex << r.carried << ", @0x" << r.address << std::dec << "}";
}

// An empty source is run through pass 1 and pass 2 is started, which leaves real sections and
// symbol tables behind. The tests then call the matchers directly on values built by hand, without
// a source line, and read the relocations from .text.
class MatcherFields : public LexFixture {
protected:
    void SetUp() override {
        LexFixture::SetUp();
        // An exit from the assembler arrives as an exception; caught here, it becomes a test
        // failure that shows the messages.
        try {
            open("");
            asmPass();
            toPass2();
        } catch (const AsmExit& e) {
            FAIL() << "exit " << e.code << ": " << g_messages;
        }
        text_ = omfFindSection(".text", 0);
        ASSERT_NE(text_, nullptr);
        // In a section with space class 0 the matchers queue no relocations, so every expected
        // list of entries would fail for a reason that has nothing to do with the matcher.
        ASSERT_NE(text_->spaceClass, 0);
        g_currentSection = text_;
        // The base of the expected addresses: a field at offset 1 has its entry at 0x241. It also
        // places the statement in the 256-byte page 0x200 to 0x2FF, on which the short address
        // rows depend.
        text_->location = 0x240;
        // Another section, placed at 0x100, and an external symbol.
        other_ = omfCreateSection(8, kSectionOrdinary, symbol("far", kKindUndefined), 0x100, 0);
        label_ = symbol("lab", kKindRelocatable, text_);
        farLabel_ = symbol("farlab", kKindRelocatable, other_);
        ext_ = symbol("ext", kKindExternal);
        ext_->binding = kBindExternal;
        // Messages from the setup are dropped so that the first reports() holds only what the
        // matcher under test said.
        g_messages.clear();
    }

    static SymbolRecord* symbol(const char* name, std::uint8_t kind, SectionRecord* section = nullptr) {
        SymbolRecord* s = symLookupOrCreate(SymbolKey{kSpaceOrdinary, intern(name)});
        s->kind = kind;
        s->section = section;
        return s;
    }

    static ExprValue absolute(std::int32_t value, std::uint8_t type = kTypeInteger) {
        ExprValue v{};
        v.kind = kRelAbsolute;
        v.type = type;
        v.value = value;
        return v;
    }
    // A label's value: an offset in its section.
    ExprValue inSection(SymbolRecord* label, std::int32_t value, std::uint8_t type = kTypeInteger) {
        // The value is the offset within the section, without the section's origin. The matcher
        // adds that: 0x10 in the section at 0x100 ends up as 0x110 in the field.
        ExprValue v{};
        v.kind = kRelRelocatable;
        v.type = type;
        v.value = value;
        v.symbol = label;
        v.section = label->section;
        return v;
    }
    ExprValue external(std::int32_t value, std::uint8_t type = kTypeInteger) {
        ExprValue v{};
        v.kind = kRelExternal;
        v.type = type;
        v.value = value;
        v.symbol = ext_;
        return v;
    }
    // The external less `subtracted`; `flag` is the value's difference flag.
    ExprValue difference(std::int32_t value, SymbolRecord* subtracted, std::uint8_t flag) {
        // Built on the external, so the value has two symbols: the external that is added and the
        // one subtracted. Each may need an entry of its own.
        ExprValue v = external(value);
        v.kind = kRelDifference;
        v.subtracted = subtracted;
        // The flag shows in the entry for the subtracted symbol: the MatchAddress row with 1
        // expects operation 1 for it, the MatchDataValue row with 0 expects operation 0.
        v.difference = flag;
        return v;
    }
    // The external subtracted from a number.
    ExprValue negated(std::int32_t value) {
        ExprValue v = external(value);
        v.kind = kRelNegated;
        return v;
    }

    // The entries queued since the last call, in list order; the list is
    // emptied for the next call.
    std::vector<Rld> queued() {
        // Entries are copied out before the list is cut. The width is stored less one, so 15 reads
        // as 16 bits, and a prefix shows its carried value where other entries show their symbol.
        std::vector<Rld> all;
        for (const RelocationEntry* r = text_->relocations; r; r = r->next)
            all.push_back(Rld{r->operation, r->widthMinus1 + 1,
                              r->operation == 5 ? "" : (r->symbol ? r->symbol->name : "?"),
                              r->operation == 5 ? r->value : 0u, r->address});
        // First entry, last entry and count are reset together; if the tail were left, the next
        // entry would be hung behind an old one and never be reached from the head.
        text_->relocations = text_->relocationsTail = nullptr;
        text_->relocationCount = 0;
        omfClearLastRelocations();
        return all;
    }
    Reports reports() {
        // Reads and clears in one step, like queued, so that each table row is compared with its
        // own messages only.
        Reports r = reportCodes(g_messages);
        g_messages.clear();
        return r;
    }

    SectionRecord* text_ = nullptr;
    SectionRecord* other_ = nullptr;
    SymbolRecord* label_ = nullptr;
    SymbolRecord* farLabel_ = nullptr;
    SymbolRecord* ext_ = nullptr;
};

// A field matcher call and what it must give.
struct FieldCase {
    const char* what;
    // The value goes in as an evaluated expression and comes back holding the bits for the field.
    std::function<std::int32_t(ExprValue*)> match;
    ExprValue value;
    std::int32_t result;
    // What the value holds after the call, even when it failed: MatchAddress leaves 0 after a
    // range error, MatchDataValue keeps the truncated bits.
    std::int32_t field;
    Reports reports;
    std::vector<Rld> rlds;
};

class MatcherFieldTable : public MatcherFields {
protected:
    // Rows do not affect each other: reports and queued both empty what they read, and they run
    // for each row whether or not the earlier checks in it passed.
    void check(const std::vector<FieldCase>& cases) {
        for (const FieldCase& c : cases) {
            SCOPED_TRACE(c.what);
            // A copy, because the matcher overwrites the value with the field's bits and the table
            // is const.
            ExprValue v = c.value;
            const std::uint32_t location = text_->location;
            EXPECT_EQ(c.match(&v), c.result);
            EXPECT_EQ(v.value, c.field);
            EXPECT_EQ(text_->location, location);  // always restored
            EXPECT_EQ(reports(), c.reports);
            EXPECT_EQ(queued(), c.rlds);
        }
    }
    // These helpers return lambdas that capture by value, since the widths and offsets have to
    // outlive the helper's call and be used later, when the row is checked.
    static auto address(std::int32_t width, std::int32_t offset) {
        return [=](ExprValue* v) { return MatchAddress(v, width, offset); };
    }
    static auto relative(std::int32_t width, std::int32_t offset, std::int32_t adjustment) {
        return [=](ExprValue* v) { return MatchRelative(v, width, offset, adjustment); };
    }
    static auto data(std::int32_t width) {
        return [=](ExprValue* v) { return MatchDataValue(v, width); };
    }
};

// A field of n bits takes both signed and unsigned values, from -2^(n-1) to 2^n-1: 8 bits hold
// -128 to 255 and 4 bits hold -8 to 15. Negative values are masked to the width, so -1 in 8 bits
// gives 255 and -8 in 4 bits gives 8. With 32 bits there is no range check and -5 stays -5.
// Absolute values queue no relocation.
TEST_F(MatcherFieldTable, AddressRangesPerWidth) {
    const Reports none, e69{asmErrorCode(69)};
    check({
        {"255 in 8", address(8, 0), absolute(255), 0, 255, none, {}},
        {"256 in 8", address(8, 0), absolute(256), -1, 0, e69, {}},
        {"-1 in 8", address(8, 0), absolute(-1), 0, 255, none, {}},
        {"-128 in 8", address(8, 0), absolute(-128), 0, 0x80, none, {}},
        {"-129 in 8", address(8, 0), absolute(-129), -1, 0, e69, {}},
        {"character in 8", address(8, 0), absolute(65, kTypeCharacter), 0, 65, none, {}},
        {"~0 in 8", address(8, 0), absolute(-1, kTypeComplement), 0, 255, none, {}},
        {"15 in 4", address(4, 0), absolute(15), 0, 15, none, {}},
        {"16 in 4", address(4, 0), absolute(16), -1, 0, e69, {}},
        {"-8 in 4", address(4, 0), absolute(-8), 0, 8, none, {}},
        {"-9 in 4", address(4, 0), absolute(-9), -1, 0, e69, {}},
        {"65535 in 16", address(16, 1), absolute(65535), 0, 65535, none, {}},
        {"65536 in 16", address(16, 1), absolute(65536), -1, 0, e69, {}},
        {"-32768 in 16", address(16, 1), absolute(-32768), 0, 0x8000, none, {}},
        {"-32769 in 16", address(16, 1), absolute(-32769), -1, 0, e69, {}},
        {"anything in 32", address(32, 0), absolute(-5), 0, -5, none, {}},
        {"HIGH", address(8, 0), absolute(0x1234, kTypeHighByte), 0, 0x12, none, {}},
        {"HIGH16", address(16, 0), absolute(0x12345678, kTypeHigh16), 0, 0x1234, none, {}},
        {"LOW", address(8, 0), absolute(0x1234, kTypeLowByte), 0, 0x34, none, {}},
        {"LOW16", address(16, 0), absolute(0x12345678, kTypeLow16), 0, 0x5678, none, {}},
    });
}

TEST_F(MatcherFieldTable, AddressRelocationsAtTheFieldsAddress) {
    const Reports none;
    // A high part needs two entries. The field holds only 0x12 of 0x1234, but adding the final
    // address to the low part can carry into the high one, so the prefix brings the whole 0x1234
    // and must come directly before its partner at the same address. Ranges still apply to labels:
    // 0x300 in 8 bits gives error 69, though its entry is already queued, while the external's
    // -300 passes as 0xD4.
    check({
        {"label", address(16, 1), inSection(label_, 0x10), 0, 0x10, none, {{2, 16, ".text", 0, 0x241}}},
        // A label of a section placed by origin carries the origin.
        {"far label", address(16, 2), inSection(farLabel_, 0x10), 0, 0x110, none, {{2, 16, "far", 0, 0x242}}},
        {"external", address(12, 1), external(3), 0, 3, none, {{2, 12, "ext", 0, 0x241}}},
        {"HIGH external", address(8, 1), external(0x1234, kTypeHighByte), 0, 0x12, none,
         {{5, 16, "", 0x1234, 0x241}, {6, 8, "ext", 0, 0x241}}},
        {"HIGH16 label", address(16, 0), inSection(label_, 0x10, kTypeHigh16), 0, 0, none,
         {{5, 16, "", 0x10, 0x240}, {14, 16, ".text", 0, 0x240}}},
        {"LOW label", address(8, 1), inSection(label_, 0x1234, kTypeLowByte), 0, 0x34, none, {{7, 8, ".text", 0, 0x241}}},
        {"LOW16 external", address(16, 1), external(0x12345, kTypeLow16), 0, 0x2345, none,
         {{5, 16, "", 0x12345, 0x241}, {15, 16, "ext", 0, 0x241}}},
        // A byte's part in a wider field: the value and an address-part entry.
        {"HIGH external in 16", address(16, 1), external(0x1234, kTypeHighByte), 0, 0x12, none,
         {{5, 16, "", 0x1234, 0x241}, {12, 16, "ext", 0, 0x241}}},
        {"difference", address(16, 0), difference(4, farLabel_, 1), 0, 4, none,
         {{1, 16, "far", 0, 0x240}, {0, 16, "ext", 0, 0x240}}},
        {"negated", address(16, 0), negated(-2), 0, 0xFFFE, none, {{1, 16, "ext", 0, 0x240}}},
        // A relocated value below the signed range is the linker's to finish.
        {"external far below", address(8, 0), external(-300), 0, (-300) & 0xFF, none, {{2, 8, "ext", 0, 0x240}}},
        {"label out of range", address(8, 0), inSection(label_, 0x300), -1, 0, {asmErrorCode(69)},
         {{2, 8, ".text", 0, 0x240}}},
        {"undefined", address(8, 0), ExprValue{}, -1, 0, {asmErrorCode(68)}, {}},
    });
}

// Moving only the last entry would separate the prefix from its partner. Both start at 0x241, and
// after an adjustment by 1 both must be at 0x242.
TEST_F(MatcherFields, HighPartPairMovesTogether) {
    ExprValue v = external(0x1234, kTypeHighByte);
    ASSERT_EQ(MatchAddress(&v, 8, 1), 0);
    omfAdjustRLDList(1);
    EXPECT_EQ(queued(), (std::vector<Rld>{{5, 16, "", 0x1234, 0x242}, {6, 8, "ext", 0, 0x242}}));
}

// Space class 0 suppresses only the relocation: the call still succeeds and the field still
// receives its value, 5.
TEST_F(MatcherFields, NothingQueuedInASectionOutsideEverySpace) {
    SectionRecord* bare = omfCreateSection(0, kSectionOrdinary, symbol("bare", kKindUndefined), 0, 0);
    g_currentSection = bare;
    ExprValue v = external(5);
    EXPECT_EQ(MatchAddress(&v, 16, 0), 0);
    EXPECT_EQ(v.value, 5);
    EXPECT_EQ(bare->relocations, nullptr);
}

// Location 0x240, a field at offset 1, adjustment 1: displacements count from 0x242.
TEST_F(MatcherFieldTable, RelativeDisplacements) {
    const Reports none, e69{asmErrorCode(69)};
    // The field holds the target less 0x242: 0x250 gives 0x0E, and 0x240 gives -2, stored as 0xFE.
    // Eight bits reach from -128 to 127 only, not up to 255 as in MatchAddress. An absolute target
    // still gets an entry, because its distance changes when the section is moved. The far
    // section's label counts with its origin: 0x100 + 0x140 - 0x242 is -2 again. The negated
    // external keeps its -2 without any distance taken off.
    check({
        // A label of the same section still gets a relative entry.
        {"forward", relative(8, 1, 1), inSection(label_, 0x250), 0, 0x0E, none, {{3, 8, ".text", 0, 0x241}}},
        {"backward", relative(8, 1, 1), inSection(label_, 0x240), 0, 0xFE, none, {{3, 8, ".text", 0, 0x241}}},
        {"-128", relative(8, 1, 1), inSection(label_, 0x242 - 128), 0, 0x80, none, {{3, 8, ".text", 0, 0x241}}},
        {"far backward", relative(8, 1, 1), inSection(label_, 0x242 - 129), -1, 0, e69, {{3, 8, ".text", 0, 0x241}}},
        {"127 ahead", relative(8, 1, 1), inSection(label_, 0x242 + 127), 0, 0x7F, none, {{3, 8, ".text", 0, 0x241}}},
        // The linker reads the field sign-extended: 128 would come back as -128.
        {"128 ahead", relative(8, 1, 1), inSection(label_, 0x242 + 128), -1, 0, e69, {{3, 8, ".text", 0, 0x241}}},
        {"far forward", relative(8, 1, 1), inSection(label_, 0x242 + 256), -1, 0, e69, {{3, 8, ".text", 0, 0x241}}},
        {"absolute target", relative(8, 1, 1), absolute(0x250), 0, 0x0E, none, {{1, 8, ".text", 0, 0x241}}},
        {"absolute far backward", relative(8, 1, 1), absolute(0x10), -1, 0, e69, {{1, 8, ".text", 0, 0x241}}},
        // Another section's label: its origin counts; the linker finishes it.
        {"other section", relative(8, 1, 1), inSection(farLabel_, 0x140), 0, (0x240 - 0x242) & 0xFF, none,
         {{3, 8, "far", 0, 0x241}}},
        {"other section past what the field holds", relative(8, 1, 1), inSection(farLabel_, 0x10), -1, 0, e69,
         {{3, 8, "far", 0, 0x241}}},
        {"external", relative(16, 1, 1), external(0), 0, (-0x242) & 0xFFFF, none, {{3, 16, "ext", 0, 0x241}}},
        {"HIGH label", relative(8, 1, 1), inSection(label_, 0x1242, kTypeHighByte), 0, 0x10, none,
         {{5, 16, "", 0x1000, 0x241}, {6, 8, ".text", 0, 0x241}}},
        {"LOW external", relative(8, 1, 1), external(0x1250, kTypeLowByte), 0, 0x0E, none, {{7, 8, "ext", 0, 0x241}}},
        {"difference", relative(16, 1, 1), difference(0x250, farLabel_, 1), 0, 0x0E, none, {{1, 16, "far", 0, 0x241}}},
        {"negated", relative(16, 1, 1), negated(-2), 0, 0xFFFE, none, {{1, 16, "ext", 0, 0x241}}},
        {"undefined", relative(8, 1, 1), ExprValue{}, -1, 0, {asmErrorCode(68)}, {}},
    });
}

TEST_F(MatcherFieldTable, ShortAddressesStayInTheStatementsPage) {
    const Reports none, e69{asmErrorCode(69)};
    // The code selects the field's width and the space class selects the operation: code 3 gives a
    // 4-bit field with operation 8, or 11 in class 4. A negative code takes the top bits instead
    // of the low ones, so -4 turns 0x1234 into 1.
    auto regAddr = [](std::int32_t code, std::int32_t spaceClass) {
        return [=](ExprValue* v) { return MatchRegAddr(v, code, 1, spaceClass); };
    };
    // A positive code keeps the low bits, so 8 turns 0x2FF into 0xFF; a negative one keeps the top
    // bits of a 16-bit address, so -9 shifts right by 7.
    auto page = [](std::int32_t code) { return [=](ExprValue* v) { return MatchPage(v, code, 1); }; };
    auto shortAddr = [](std::int32_t width) {
        return [=](ExprValue* v) { return MatchShortAddr(v, width, 0, kRldLowPart); };
    };
    // A short address holds only the low bits, so the rest must agree with the statement at 0x240:
    // 0x245 fits as 0x45, while 0x345 and a label at 0x145 are refused with 69. The HIGH and LOW
    // rows choose their byte themselves and are exempt from the page rule. For the top 9 bits,
    // 0x1234 gives 0x24 and the far label's 0x1334 gives 0x26; 0x10000 would need 512, one more
    // than 9 bits can hold.
    check({
        {"same page", shortAddr(8), absolute(0x245), 0, 0x45, none, {}},
        {"other page", shortAddr(8), absolute(0x345), -1, 0, e69, {}},
        {"label in another page", shortAddr(8), inSection(label_, 0x145), -1, 0, e69, {{7, 8, ".text", 0, 0x240}}},
        // A 4-bit register number is the low nibble of its address.
        {"nibble", shortAddr(4), absolute(0xE5), 0, 5, none, {}},
        // Only the linker knows where an external lies.
        {"external", shortAddr(8), external(0x45), 0, 0x45, none, {{7, 8, "ext", 0, 0x240}}},
        {"HIGH label", shortAddr(8), inSection(label_, 0x1234, kTypeHighByte), 0, 0x12, none,
         {{5, 16, "", 0x1234, 0x240}, {6, 8, ".text", 0, 0x240}}},
        {"LOW label", shortAddr(8), inSection(label_, 0x1234, kTypeLowByte), 0, 0x34, none, {{7, 8, ".text", 0, 0x240}}},
        {"undefined", shortAddr(8), ExprValue{}, -1, 0, {asmErrorCode(68)}, {}},
        {"reg 4-bit", regAddr(3, 0), external(0x5), 0, 5, none, {{8, 4, "ext", 0, 0x241}}},
        {"reg 4-bit class 4", regAddr(3, 4), external(0x5), 0, 5, none, {{11, 4, "ext", 0, 0x241}}},
        {"reg 8-bit", regAddr(8, 4), external(0x5), 0, 5, none, {{8, 8, "ext", 0, 0x241}}},
        {"short class 4", regAddr(6, 4), external(0x5), 0, 5, none, {{10, 6, "ext", 0, 0x241}}},
        {"short", regAddr(6, 0), external(0x5), 0, 5, none, {{7, 6, "ext", 0, 0x241}}},
        {"group class 4", regAddr(-4, 4), external(0x1234), 0, 1, none, {{9, 4, "ext", 0, 0x241}}},
        {"group", regAddr(-4, 0), external(0x1234), 0, 1, none, {{4, 4, "ext", 0, 0x241}}},
        {"page top bits", page(-9), absolute(0x1234), 0, 0x1234 >> 7, none, {}},
        {"page top bits of label", page(-9), inSection(farLabel_, 0x1234), 0, 0x1334 >> 7, none,
         {{4, 9, "far", 0, 0x241}}},
        {"top bits of a wider value", page(-9), absolute(0x10000), -1, 0, e69, {}},
        {"top bits of a difference", page(-9), [] {
             // Built on the spot without symbols, since only the kind matters: the top bits of a
             // difference are refused with 68 before anything is queued.
             ExprValue v{};
             v.kind = kRelDifference;
             v.type = kTypeInteger;
             return v;
         }(), -1, 0, {asmErrorCode(68)}, {}},
        {"page address", page(8), absolute(0x2FF), 0, 0xFF, none, {}},
        {"page address of label", page(8), inSection(label_, 0x2FF), 0, 0xFF, none, {{7, 8, ".text", 0, 0x241}}},
    });
}

TEST_F(MatcherFieldTable, DataValuesAtTheCurrentLocation) {
    const Reports none, e69{asmErrorCode(69)};
    // Entries stand at 0x240 itself, as data has no opcode before it and MatchDataValue takes no
    // offset. Two rules differ from MatchAddress: a value out of range returns -1 but leaves its
    // low bits, so 300 becomes 44 and -129 becomes 127, and an undefined value succeeds as 0
    // without a report, where MatchAddress gives 68.
    check({
        {"byte", data(8), absolute(200), 0, 200, none, {}},
        {"-1 byte", data(8), absolute(-1), 0, 255, none, {}},
        // Out of range: reported, the value kept in the field's bits.
        {"300 byte", data(8), absolute(300), -1, 300 & 0xFF, e69, {}},
        {"-129 byte", data(8), absolute(-129), -1, (-129) & 0xFF, e69, {}},
        {"long", data(32), absolute(-7), 0, -7, none, {}},
        {"label", data(16), inSection(farLabel_, 2), 0, 0x102, none, {{2, 16, "far", 0, 0x240}}},
        {"HIGH external", data(8), external(0x1234, kTypeHighByte), 0, 0x12, none,
         {{5, 16, "", 0x1234, 0x240}, {6, 8, "ext", 0, 0x240}}},
        {"LOW label", data(8), inSection(label_, 0x1234, kTypeLowByte), 0, 0x34, none, {{7, 8, ".text", 0, 0x240}}},
        // A part wider than a byte's, or a byte's part in a wider field: the
        // whole value goes with an entry that takes the part of the final
        // address.
        {"HIGH16 external", data(16), external(0x12345, kTypeHigh16), 0, 1, none,
         {{5, 16, "", 0x12345, 0x240}, {14, 16, "ext", 0, 0x240}}},
        {"HIGH external in a word", data(16), external(0x1234, kTypeHighByte), 0, 0x12, none,
         {{5, 16, "", 0x1234, 0x240}, {12, 16, "ext", 0, 0x240}}},
        {"LOW label in a long", data(32), inSection(label_, 0x1234, kTypeLowByte), 0, 0x34, none,
         {{5, 16, "", 0x1234, 0x240}, {13, 32, ".text", 0, 0x240}}},
        {"difference", data(24), difference(4, farLabel_, 0), 0, 4, none,
         {{0, 24, "far", 0, 0x240}, {0, 24, "ext", 0, 0x240}}},
        // A forward reference of pass 1 reaching pass 2 has been reported by the evaluator.
        {"undefined", data(8), ExprValue{}, 0, 0, none, {}},
    });
}

}  // namespace
