// The expression evaluator: operators and their binding, the data-type and
// relocation rules, the errors, forward references, "$", and trees that are
// evaluated again after a label moved.
#include <climits>
#include <cstdio>
#include <cstring>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "exprfixture.h"
#include "common/asm_messages.h"

namespace {

using namespace exprfix;

// Two labels in section 0, one in section 1, an external, and text and
// floating-point constants.
const std::string kPrelude =
    "lab1 nop\n"
    "lab2 nop\n"
    "\t.sect 1\n"
    "lab3 nop\n"
    "\t.sect 0\n"
    "\t.ext ext\n"
    "txt .equ \"hello\"\n"
    "flt .equ 2.5\n"
    "num .equ 1000\n";

// Lines that evaluate `expr` at once and, with `tree`, as a tree too.
std::string evalLines(const std::string& expr, bool tree = true) {
    std::string lines = "\t.eval " + expr + "\n";
    if (tree) lines += "\t.tree " + expr + "\n";
    return lines;
}

class ExprTest : public ExprFixture {
protected:
    // Assembles `source`, which must run to the end without a report, and
    // gives its `count` results of pass 2. Call through ASSERT_NO_FATAL_FAILURE.
    void evaluateClean(const std::string& source, std::size_t count, std::vector<Result>* results) {
        Scan scan = run(source);
        ASSERT_EQ(scan.exitCode, -1) << scan.messages;
        EXPECT_EQ(scan.messages, "");
        *results = pass(2);
        ASSERT_EQ(results->size(), count);
    }

    // Evaluates each case's `expr` after the prelude and `tail`, by ".eval"
    // and, with `tree` unless the case is for ".eval" only, by ".tree" as
    // well. Every evaluation must succeed; `check` sees each pass-2 result
    // with its case.
    template <class Cases, class Check>
    void checkEach(const Cases& cases, bool tree, Check check, const std::string& tail = "") {
        using Case = std::ranges::range_value_t<Cases>;
        std::string source = kPrelude;
        std::vector<std::pair<const Case*, bool>> forms;  // the case, and whether as a tree
        for (const Case& c : cases) {
            const bool asTree = tree && !immediateOnly(c);
            source += evalLines(c.expr, asTree);
            forms.emplace_back(&c, false);
            if (asTree) forms.emplace_back(&c, true);
        }
        std::vector<Result> results;
        ASSERT_NO_FATAL_FAILURE(evaluateClean(source + tail, forms.size(), &results));
        for (std::size_t i = 0; i < forms.size(); ++i) {
            const auto& [c, asTree] = forms[i];
            SCOPED_TRACE(std::string(asTree ? ".tree " : ".eval ") + c->expr);
            EXPECT_EQ(results[i].rc, 0);
            check(*c, results[i]);
        }
    }

private:
    template <class Case>
    static bool immediateOnly(const Case& c) {
        if constexpr (requires { c.immediateOnly; })
            return c.immediateOnly;
        else
            return false;
    }
};

class ExprValues : public ExprTest {};
class ExprRelocation : public ExprTest {};
class ExprErrors : public ExprTest {};
class ExprSymbols : public ExprTest {};
class ExprTrees : public ExprTest {};

// ---- Integer and logical results, in both forms unless the operator exists
// only in the immediate form.
struct IntCase {
    const char* expr;
    std::uint8_t type;
    std::int32_t value;
    bool immediateOnly = false;
};

TEST_F(ExprValues, OperatorsAndBinding) {
    const std::vector<IntCase> cases = {
        // Binding levels, loosest to tightest, each left-associative.
        {"2+3*4", kTypeInteger, 14},
        {"(2+3)*4", kTypeInteger, 20},
        {"10-4-3", kTypeInteger, 3},
        {"100/10/5", kTypeInteger, 2},
        {"2*3**2", kTypeInteger, 18},
        {"2**3**2", kTypeInteger, 64},
        {"-2**2", kTypeInteger, 4},
        {"1+2<<3", kTypeInteger, 17},
        {"6&3+1", kTypeInteger, 4},
        {"5|2^3&1", kTypeInteger, 0},  // one bitwise level, left to right
        {"1|2==3", kTypeLogical, 1},
        {"1<2&&2<1", kTypeLogical, 0},
        {"1<2||2<1", kTypeLogical, 1},
        {"1^^1", kTypeLogical, 0, true},
        {"1^^0", kTypeLogical, 1, true},
        // Relational operators (signed).
        {"-1<0", kTypeLogical, 1},
        {"3<=3", kTypeLogical, 1},
        {"3>=4", kTypeLogical, 0},
        {"4>3", kTypeLogical, 1},
        {"3=3", kTypeLogical, 1},
        {"3==4", kTypeLogical, 0},
        {"3!=4", kTypeLogical, 1},
        // Arithmetic.
        {"7%3", kTypeInteger, 1},
        {"7 % 3", kTypeInteger, 1},
        {"-7/2", kTypeInteger, -3},
        {"-7%2", kTypeInteger, -1},
        {"0F0H|0FH", kTypeInteger, 0xFF},
        {"0F0H^0FFH", kTypeInteger, 0x0F},
        {"1 SHL 4", kTypeInteger, 16},
        {"-16 SHR 2", kTypeInteger, -4},
        {"-16>>2", kTypeInteger, -4},
        {"-1>>31", kTypeInteger, -1},
        // An arithmetic shift: zero stays zero, the sign fills from the left.
        {"0>>1", kTypeInteger, 0},
        {"80000000H>>31", kTypeInteger, -1},
        {"1<<31", kTypeInteger, INT_MIN},
        {"2**0", kTypeInteger, 1},
        {"0**0", kTypeInteger, 1},
        {"3**4", kTypeInteger, 81},
        {"2**31", kTypeInteger, INT_MIN},
        {"2**32", kTypeInteger, 0},
        {"7FFFFFFFH+1", kTypeInteger, INT_MIN},
        {"80000000H-1", kTypeInteger, INT_MAX},
        {"80000000H*-1", kTypeInteger, INT_MIN},
        {"10000H*10000H", kTypeInteger, 0},
        {"80000000H/-1", kTypeInteger, INT_MIN},
        {"80000000H%-1", kTypeInteger, 0},
        {"-(80000000H)", kTypeInteger, INT_MIN},
        // Prefixes, applied right to left.
        {"~0", kTypeComplement, -1},
        {"- ~5", kTypeInteger, 6},
        {"!0", kTypeLogical, 1, true},
        {"!5", kTypeLogical, 0, true},
        {"!(1<2)", kTypeLogical, 0},
        {"+5", kTypeInteger, 5},
        {"HIGH 1234H", kTypeInteger, 0x12},
        {"LOW 1234H", kTypeInteger, 0x34},
        {">1234H", kTypeInteger, 0x12, true},
        {"<1234H", kTypeInteger, 0x34, true},
        {"HIGH16 12345678H", kTypeInteger, 0x1234},
        {"LOW16 12345678H", kTypeInteger, 0x5678},
        {"HIGH16 -1", kTypeInteger, 0xFFFF},
        // Literals and mixed integer kinds.
        {"%1F", kTypeInteger, 31},
        {"'A'+1", kTypeInteger, 66},
        {"5+(1<2)", kTypeInteger, 6},
        {"(1<2)&1", kTypeLogical, 1},
        {"(1<2)&2", kTypeLogical, 0},
        {"(1<2)&&(3<2)", kTypeLogical, 0},
        {"(1<2)|0", kTypeLogical, 1},
        // Texts.
        {"\"ab\"==\"ab\"", kTypeLogical, 1},
        {"\"ab\"!=\"ac\"", kTypeLogical, 1},
        {"\"ab\"<\"ac\"", kTypeLogical, 1},
        {"\"b\">=\"ab\"", kTypeLogical, 1},
        {"\"\\xFF\">\"a\"", kTypeLogical, 1},  // unsigned bytes
        {"\"b\"-\"a\"", kTypeInteger, 1},
        {"\"a\"-1", kTypeInteger, 96},
        {"\"a\"+1", kTypeInteger, 98},
        {"txt==\"hello\"", kTypeLogical, 1},
        // Functions.
        {"$SYMLEN(\"abc\")", kTypeInteger, 3, true},
        {"$SYMLEN(txt)", kTypeInteger, 5, true},
        {"$SYMCMP(\"a\",\"b\")", kTypeInteger, -1, true},
        {"$SYMCMP(\"b\",\"a\")", kTypeInteger, 1, true},
        {"$SYMCMP(txt,\"hello\")", kTypeInteger, 0, true},
        {"$SYMCMP(nosuch,\"\")", kTypeInteger, 0, true},
        {"$ISDEFED(\"lab1\")", kTypeInteger, -1, true},
        {"$ISDEFED(\"later\")", kTypeInteger, 0, true},
        {"$ISDEFED(\"nosuch\")", kTypeInteger, 0, true},
        {"$SYMLEN(\"ab\")*$SYMLEN(\"abc\")+1", kTypeInteger, 7, true},
    };
    checkEach(
        cases, true,
        [](const IntCase& c, const Result& r) {
            EXPECT_EQ(r.v.kind, kRelAbsolute);
            EXPECT_EQ(r.v.type, c.type);
            EXPECT_EQ(r.v.value, c.value);
            EXPECT_EQ(r.after, tokEos);
        },
        "later nop\n");
}

TEST_F(ExprValues, FloatingPoint) {
    const struct {
        const char* expr;
        std::uint8_t type;
        double real;
        std::int32_t logical;
    } cases[] = {
        {"1.5+1", kTypeFloat, 2.5, 0},
        {"1+1.5", kTypeFloat, 2.5, 0},
        {"3.0/2", kTypeFloat, 1.5, 0},
        {"3/2.0", kTypeFloat, 1.5, 0},
        {"1.5*2.0", kTypeFloat, 3.0, 0},
        {"1.0-2.5", kTypeFloat, -1.5, 0},
        {"-1.5", kTypeFloat, -1.5, 0},
        {"+1.5", kTypeFloat, 1.5, 0},
        {"flt*2", kTypeFloat, 5.0, 0},
        // Operators without a floating meaning leave the left value.
        {"1.5%2", kTypeFloat, 1.5, 0},
        {"1.5&1", kTypeFloat, 1.5, 0},
        {"2.5**2.0", kTypeFloat, 2.5, 0},
        {"1.5<2.5", kTypeLogical, 0, 1},
        {"2.5<=1.5", kTypeLogical, 0, 0},
        {"1.5==1.5", kTypeLogical, 0, 1},
        {"1.5!=1.5", kTypeLogical, 0, 0},
    };
    checkEach(cases, true, [](const auto& c, const Result& r) {
        EXPECT_EQ(r.v.type, c.type);
        if (c.type == kTypeFloat)
            EXPECT_DOUBLE_EQ(r.v.real, c.real);
        else
            EXPECT_EQ(r.v.value, c.logical);
    });
}

TEST_F(ExprValues, TextsAndSubstrings) {
    const struct {
        const char* expr;
        const char* text;
    } cases[] = {
        {"\"ab\"+\"cd\"", "abcd"},
        {"txt+\"!\"", "hello!"},
        {"\"hello\"(2,3)", "ell"},
        {"\"hello\"(4)", "l"},
        {"\"hello\"(4,10)", "lo"},
        {"\"hello\"(2,-1)", ""},
        {"\"hello\"(0,2)", ""},
        {"\"hello\"(6)", ""},
        {"\"hello\"(1+1,1+1)", "el"},
        {"$SYMSUB(\"hello\",2,3)", "ell"},
        {"$SYMSUB(txt,5)", "o"},
        {"$SYMSUB(txt,9,2)", ""},
    };
    checkEach(cases, false, [](const auto& c, const Result& r) {
        EXPECT_EQ(r.v.type, kTypeText);
        ASSERT_NE(r.v.text(), nullptr);
        EXPECT_STREQ(r.v.text(), c.text);
        // Results are interned, so equal texts compare by pointer.
        EXPECT_EQ(r.v.text(), intern(c.text));
    });
}

TEST_F(ExprValues, RegistersAndConditions) {
    Scan scan = run("\t.eval A\n\t.eval NZ\n\t.eval AF'\n");
    ASSERT_EQ(scan.exitCode, -1);
    const std::vector<Result> r = pass(2);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].v.type, kTypeRegister);
    EXPECT_STREQ(r[0].v.reg()->name, "A");
    EXPECT_EQ(r[1].v.type, kTypeCondition);
    EXPECT_STREQ(r[1].v.cond()->name, "NZ");
    EXPECT_STREQ(r[2].v.reg()->name, "AF'");
    for (const Result& x : r) EXPECT_EQ(x.v.kind, kRelAbsolute);
}

// ---- Relocation kinds from labels of two sections and an external.
TEST_F(ExprRelocation, KindsOfLabelArithmetic) {
    const struct {
        const char* expr;
        std::uint8_t kind;
        std::uint8_t type;
        std::int32_t value;
        const char* symbol;      // expected symbol, or null
        const char* subtracted;  // expected subtracted symbol, or null
        int section;             // expected section index, -1 for none
    } cases[] = {
        {"3", kRelAbsolute, kTypeInteger, 3, nullptr, nullptr, -1},
        {"lab2", kRelRelocatable, kTypeInteger, 1, "lab2", nullptr, 0},
        {"lab1+3", kRelRelocatable, kTypeInteger, 3, "lab1", nullptr, 0},
        {"3+lab2", kRelRelocatable, kTypeInteger, 4, "lab2", nullptr, 0},
        {"lab2-1", kRelRelocatable, kTypeInteger, 0, "lab2", nullptr, 0},
        {"lab2-lab1", kRelAbsolute, kTypeInteger, 1, nullptr, nullptr, -1},
        {"lab3-lab1", kRelDifference, kTypeInteger, 0, "lab3", "lab1", 1},
        {"lab1-lab3", kRelDifference, kTypeInteger, 0, "lab1", "lab3", 0},
        {"5-lab2", kRelNegated, kTypeInteger, 4, "lab2", nullptr, 0},
        {"1+(5-lab2)", kRelNegated, kTypeInteger, 5, "lab2", nullptr, 0},
        {"ext", kRelExternal, kTypeInteger, 0, "ext", nullptr, -1},
        {"ext+2", kRelExternal, kTypeInteger, 2, "ext", nullptr, -1},
        {"2+ext", kRelExternal, kTypeInteger, 2, "ext", nullptr, -1},
        {"ext-lab1", kRelDifference, kTypeInteger, 0, "ext", "lab1", 0},
        {"lab2-ext", kRelDifference, kTypeInteger, 1, "lab2", "ext", 0},
        {"1-ext", kRelNegated, kTypeInteger, 1, "ext", nullptr, -1},
        {"(lab3-lab1)+2", kRelDifference, kTypeInteger, 2, "lab3", "lab1", 1},
        {"+lab2", kRelRelocatable, kTypeInteger, 1, "lab2", nullptr, 0},
        {"HIGH lab2", kRelRelocatable, kTypeHighByte, 1, "lab2", nullptr, 0},
        {"HIGH16 lab2", kRelRelocatable, kTypeHigh16, 1, "lab2", nullptr, 0},
        {"LOW lab2", kRelRelocatable, kTypeLowByte, 1, "lab2", nullptr, 0},
        {"LOW16 ext", kRelExternal, kTypeLow16, 0, "ext", nullptr, -1},
        {"(lab2-lab1)*4", kRelAbsolute, kTypeInteger, 4, nullptr, nullptr, -1},
        {"num", kRelAbsolute, kTypeInteger, 1000, nullptr, nullptr, -1},
    };
    checkEach(cases, true, [](const auto& c, const Result& r) {
        const ExprValue& v = r.v;
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.symbol, c.symbol ? lookup(kSpaceOrdinary, c.symbol) : nullptr);
        EXPECT_EQ(v.subtracted, c.subtracted ? lookup(kSpaceOrdinary, c.subtracted) : nullptr);
        EXPECT_EQ(v.difference, c.subtracted ? 1 : 0);
        EXPECT_EQ(v.section, c.section >= 0 ? g_sections[static_cast<std::size_t>(c.section)] : nullptr);
    });
}

// `$` names no symbol: a difference with it across sections stands for the
// location's section; a number minus a difference turns it round.
TEST_F(ExprRelocation, EachSideOfADifferenceKeepsItsOwnSymbol) {
    const struct {
        const char* expr;
        const char* symbol;      // null: section 0's own symbol
        const char* subtracted;  // null: section 0's own symbol
    } cases[] = {
        {"lab3-$", "lab3", nullptr},
        {"$-lab3", nullptr, "lab3"},
        {"ext-$", "ext", nullptr},
        {"$-ext", nullptr, "ext"},
        {"5-(lab3-lab1)", "lab1", "lab3"},
    };
    checkEach(cases, true, [](const auto& c, const Result& r) {
        const ExprValue& v = r.v;
        const SymbolRecord* here = g_sections[0]->symbol;
        EXPECT_EQ(v.kind, kRelDifference);
        EXPECT_EQ(v.symbol, c.symbol ? lookup(kSpaceOrdinary, c.symbol) : here);
        EXPECT_EQ(v.subtracted, c.subtracted ? lookup(kSpaceOrdinary, c.subtracted) : here);
        EXPECT_EQ(v.difference, 1);
    });
}

TEST_F(ExprRelocation, SameSectionExternalUsesOrigin) {
    // An external symbol that lies in a section (as a frame symbol may) and a
    // label of that section differ by a plain number, adjusted by the origin.
    Scan scan = run(kPrelude);
    ASSERT_EQ(scan.exitCode, -1);
    SectionRecord sect{};
    sect.origin = 0x100;
    SymbolRecord external{};
    external.kind = kKindExternal;
    ExprValue left{};
    left.kind = kRelExternal;
    left.type = kTypeInteger;
    left.value = 0x150;
    left.section = &sect;
    left.symbol = &external;
    ExprValue right{};
    right.kind = kRelRelocatable;
    right.type = kTypeInteger;
    right.value = 0x10;
    right.section = &sect;
    ExprValue v = left;
    ASSERT_EQ(exprApplyBinary(kOpSub, &v, &right), 0);
    EXPECT_EQ(v.kind, kRelAbsolute);
    EXPECT_EQ(v.value, 0x150 - 0x10 - 0x100);
    v = right;
    ASSERT_EQ(exprApplyBinary(kOpSub, &v, &left), 0);
    EXPECT_EQ(v.kind, kRelAbsolute);
    EXPECT_EQ(v.value, static_cast<std::int32_t>(0x10 - 0x150 + 0x100));
}

// ---- Every evaluation error, reported once in pass 2, the call returning -1.
struct ErrorCase {
    std::string expr;
    int number;
    const char* text = nullptr;  // expected within the report line
    bool tree = true;            // the deferred form reports it too
    const char* directive = ".eval";
};

std::string groups(int nested, int sideBySide) {
    std::string e;
    for (int i = 0; i < nested; ++i) e += "(";
    e += "1";
    for (int i = 0; i < nested; ++i) e += ")";
    for (int i = 0; i < sideBySide; ++i) e += "+(1)";
    return e;
}

TEST_F(ExprErrors, NumberedErrors) {
    const std::vector<ErrorCase> cases = {
        {"1+", 5},
        {")", 5},
        {"", 5},
        {"#5", 5, nullptr, false},  // immediate form: no prefixes
        {"(1", 104},
        {"\"abc\"(1", 104, nullptr, false},
        {"nosuch", 12, "Symbol 'nosuch' is not defined"},
        {"nosuch+1", 12, "Symbol 'nosuch' is not defined"},
        {"later", 13, "Symbol 'later' is not defined or is forward referenced", false, ".evalx"},
        {"lab1+lab2", 70},
        {"lab1*2", 70},
        {"lab1<lab2", 70},
        {"ext+ext", 70},
        {"(lab3-lab1)-lab1", 70},
        {"1/0", 78},
        {"1%0", 78},
        {"1.5/0", 78},
        {"1/0.0", 78},
        {"1.5/0.0", 78},
        {"1<<32", 79},
        {"1>>32", 79},
        {"1<<-1", 79},
        {"1>>-1", 79},
        {"2**-1", 80},
        {"1%1.5", 81},
        {"$SYMCMP(\"a\" \"b\")", 99, nullptr, false},
        {"$SYMSUB(\"a\")", 99, nullptr, false},
        {"$SYMLEN 1", 103, nullptr, false},
        {"$SYMLEN(\"a\"", 104, nullptr, false},
        {"$SYMLEN(1)", 115, nullptr, false},
        {"$SYMLEN(num)", 115, nullptr, false},
        {"~lab1", 128},
        {"-lab1", 128},
        {"-(5-lab1)", 128},
        {"+(lab3-lab1)", 128},
        {"HIGH(HIGH lab1)", 128},
        {"~1.5", 128},
        {"!\"a\"", 128, nullptr, false},
        {"\"ab\"-1", 128},
        {"\"ab\"-\"a\"", 128},
        {"\"ab\"*\"a\"", 128},
        {"(1<2)==(2<3)", 128},
        {"1+A", 128},
        {"NZ+1", 128},
        {"1.5+\"a\"", 128},
        {"(1<2)+1", 128},
        {"(2>1)<1", 128},
        {"\"abc\"(\"a\")", 128, nullptr, false},
        {groups(65, 0), 129},
        {groups(0, 65), 129},
        {groups(33, 32), 129},
        {groups(63, 0) + "+\"a\"(1,1)", 129, nullptr, false},
        {"$SYMSUB(txt," + groups(64, 0) + ")", 129, nullptr, false},
    };
    for (const ErrorCase& c : cases) {
        for (int form = 0; form < (c.tree ? 2 : 1); ++form) {
            const std::string directive = form ? ".tree" : c.directive;
            SCOPED_TRACE(directive + " " + c.expr);
            Scan scan = run(kPrelude + "\t" + directive + " " + c.expr + "\nlater nop\n");
            ASSERT_EQ(scan.exitCode, -1);
            EXPECT_EQ(reportCodes(scan.messages), std::vector<std::string>{asmErrorCode(c.number)}) << scan.messages;
            if (c.text) {
                EXPECT_NE(scan.messages.find(c.text), std::string::npos) << scan.messages;
            }
            const std::vector<Result> results = pass(2);
            ASSERT_EQ(results.size(), 1u);
            EXPECT_LT(results[0].rc, 0);  // -2: no tree was built
        }
    }
}

TEST_F(ExprErrors, GroupLimitCountsPerExpression) {
    // 64 groups are accepted, nested or side by side, in every expression.
    const std::string source = "\t.eval " + groups(64, 0) + "\n\t.eval " + groups(0, 64) + "\n\t.tree " +
                               groups(40, 24) + "\n\t.eval \"abc\"(" + groups(63, 0) + ")\n";
    std::vector<Result> r;
    ASSERT_NO_FATAL_FAILURE(evaluateClean(source, 4, &r));
    EXPECT_EQ(r[0].v.value, 1);
    EXPECT_EQ(r[1].v.value, 65);
    EXPECT_EQ(r[2].v.value, 25);
    EXPECT_STREQ(r[3].v.text(), "a");
}

TEST_F(ExprErrors, UndefinedOperandsInPassOneAreNoErrors) {
    // In pass 1 "later" has no value yet: no division, shift or power error
    // may come of it, and the result stays undefined.
    Scan scan = run("\t.eval 1/later\n\t.eval 1<<later\n\t.eval 2**(later-10)\n\t.eval -later\nlater nop\n");
    ASSERT_EQ(scan.exitCode, -1);
    const std::vector<Result> p1 = pass(1);
    ASSERT_EQ(p1.size(), 4u);
    for (const Result& r : p1) {
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.v.kind, kRelUndefined);
        EXPECT_EQ(r.v.flags & kExprForward, kExprForward);
    }
    // In pass 2 "later" is 0 in section 0: 1/later is a real division by zero,
    // and the others meet the rules for a relocatable operand.
    EXPECT_EQ(reportCodes(scan.messages), (std::vector<std::string>{asmErrorCode(78), asmErrorCode(70), asmErrorCode(80), asmErrorCode(128)}))
        << scan.messages;
}

// ---- Symbols: forward references, members, bound parameters, "$", masks.
TEST_F(ExprSymbols, ForwardReferences) {
    std::vector<Result> p2;
    ASSERT_NO_FATAL_FAILURE(
        evaluateClean("\t.eval later\n\t.eval later+1\n\t.eval lab\nlab nop\n\t.eval lab\nlater nop\n", 4, &p2));
    const std::vector<Result> p1 = pass(1);
    ASSERT_EQ(p1.size(), 4u);
    // Pass 1: not defined yet, no value, no error.
    EXPECT_EQ(p1[0].rc, 0);
    EXPECT_EQ(p1[0].v.kind, kRelUndefined);
    EXPECT_EQ(p1[0].v.symbol, lookup(kSpaceOrdinary, "later"));
    EXPECT_TRUE(p1[1].v.flags & kExprForward);
    EXPECT_EQ(p1[1].v.kind, kRelUndefined);
    // Pass 2: the value from pass 1, still flagged until defined again.
    EXPECT_EQ(p2[0].v.kind, kRelRelocatable);
    EXPECT_EQ(p2[0].v.value, 1);
    EXPECT_TRUE(p2[0].v.flags & kExprForward);
    EXPECT_EQ(p2[1].v.value, 2);
    EXPECT_TRUE(p2[2].v.flags & kExprForward);
    EXPECT_FALSE(p2[3].v.flags & kExprForward);
    EXPECT_FALSE(p1[3].v.flags & kExprForward);
    EXPECT_EQ(p1[3].v.value, 0);
}

TEST_F(ExprSymbols, NoForwardFlagReportsOnlyUndefinedUses) {
    Scan scan = run("lab nop\n\t.evalx lab+1\n\t.evalx later\n\t.evalx nosuch\nlater nop\n");
    ASSERT_EQ(scan.exitCode, -1);
    EXPECT_EQ(reportCodes(scan.messages), (std::vector<std::string>{asmErrorCode(13), asmErrorCode(12)})) << scan.messages;
    const std::vector<Result> p2 = pass(2);
    ASSERT_EQ(p2.size(), 3u);
    EXPECT_EQ(p2[0].rc, 0);
    EXPECT_EQ(p2[0].v.value, 1);
    EXPECT_EQ(p2[1].rc, -1);
    EXPECT_EQ(p2[2].rc, -1);
    // Pass 1 does not report, but the evaluation fails just the same.
    EXPECT_EQ(pass(1)[1].rc, -1);
}

bool testMember(const SymbolRecord* owner, const char* name, std::int32_t* offset, const SymbolRecord** type) {
    // "rec" has members a (2) and b (4, of structure "inner"); "inner" has c (1).
    const std::string o = owner->name;
    const std::string n = name;
    if (o == "rec" && n == "a") return *offset = 2, *type = nullptr, true;
    if (o == "rec" && n == "b") return *offset = 4, *type = symLookup(SymbolKey{kSpaceOrdinary, nameIntern("inner")}), true;
    if (o == "inner" && n == "c") return *offset = 1, *type = nullptr, true;
    return false;
}

TEST_F(ExprSymbols, StructureMembers) {
    g_exprHooks.structMember = testMember;
    Scan scan = run("inner .equ 0\nrec .equ 100\n\t.eval rec.a\n\t.eval rec.b.c+1\n\t.tree rec.b.c\n\t.eval rec\n"
                    "\t.eval rec.zz\n\t.eval rec.a.c\n");
    ASSERT_EQ(scan.exitCode, -1);
    const std::vector<Result> r = pass(2);
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].v.value, 102);
    EXPECT_EQ(r[1].v.value, 106);
    EXPECT_EQ(r[2].v.value, 105);
    EXPECT_EQ(r[3].v.value, 100);
    EXPECT_EQ(r[4].rc, -1);
    EXPECT_EQ(r[5].rc, -1);
    EXPECT_EQ(reportCodes(scan.messages), (std::vector<std::string>{asmErrorCode(26), asmErrorCode(26)})) << scan.messages;
    EXPECT_NE(scan.messages.find("'zz' is not a recognized structure member"), std::string::npos);
    EXPECT_NE(scan.messages.find("'c' is not a recognized structure member"), std::string::npos);
}

const ExprValue* testBound(const char* name) {
    static ExprValue bound = [] {
        ExprValue v{};
        v.kind = kRelAbsolute;
        v.type = kTypeInteger;
        v.value = 42;
        return v;
    }();
    return std::strcmp(name, "pp") == 0 ? &bound : nullptr;
}

TEST_F(ExprSymbols, BoundParameterTakenAsItStands) {
    g_exprHooks.boundParameter = testBound;
    std::vector<Result> r;
    ASSERT_NO_FATAL_FAILURE(evaluateClean("\t.eval pp+1\n\t.tree pp*2\n", 2, &r));
    EXPECT_EQ(r[0].v.value, 43);
    EXPECT_EQ(r[1].v.value, 84);
}

TEST_F(ExprSymbols, LocationCounter) {
    std::vector<Result> r;
    ASSERT_NO_FATAL_FAILURE(evaluateClean("\tnop\n\tnop\n\t.eval $\n\t.emit 2, $\n\t.emit 2, $+1\n\t.eval $-lab\n"
                                          "\tnop\nlab nop\n\t.sect 2\n\t.abs\n\t.org 40\n\t.eval $\n\t.tree $\n",
                                          6, &r));
    EXPECT_EQ(r[0].v.kind, kRelRelocatable);
    EXPECT_EQ(r[0].v.section, g_sections[0]);
    EXPECT_EQ(r[0].v.value, 2);
    // A statement that emitted two units still denotes its start.
    EXPECT_EQ(r[1].v.value, 2);
    EXPECT_EQ(r[2].v.value, 5);
    EXPECT_EQ(r[3].v.kind, kRelAbsolute);
    EXPECT_EQ(r[3].v.value, -1);
    // An absolute section gives an absolute location.
    EXPECT_EQ(r[4].v.kind, kRelAbsolute);
    EXPECT_EQ(r[4].v.value, 40);
    EXPECT_EQ(r[4].v.section, nullptr);
    EXPECT_EQ(r[5].v.kind, kRelAbsolute);
    EXPECT_EQ(r[5].v.value, 40);
}

TEST_F(ExprSymbols, ClassMaskWarnsForOtherSpaces) {
    // Section 1 has class 4, section 2 class 64 (no check).
    Scan scan = run("\t.sect 1\nfar nop\n\t.sect 2\nany nop\n\t.sect 1\n"
                    "\t.mask 8, far\n"   // warned
                    "\t.mask 4, far\n"   // allowed
                    "\t.mask 12, far\n"  // allowed
                    "\t.mask 8, any\n"   // class 64
                    "\t.eval far\n"      // the mask was for one evaluation only
                    "\t.mask 8, $\n");   // warned
    ASSERT_EQ(scan.exitCode, -1);
    EXPECT_EQ(reportCodes(scan.messages), (std::vector<std::string>{"W0015", "W0015"})) << scan.messages;
    EXPECT_NE(scan.messages.find("'far' address space illegal for this instruction"), std::string::npos);
    EXPECT_NE(scan.messages.find("'$' address space illegal for this instruction"), std::string::npos);
    for (const Result& r : pass(2)) EXPECT_EQ(r.rc, 0);
}

// ---- Trees.
TEST_F(ExprTrees, PrefixNodesAreLeftToTheModule) {
    // Pool 1 keeps the trees of pass 2 until the end of the run.
    Scan scan = run(kPrelude + "\t.keep #5\n\t.keep @lab1\n\t.keep @@ext\n\t.keep A:5\n\t.keep A:5+lab1\n"
                    "\t.keep A:5-\n\t.keep lab1+\n\t.keep +\n\t.keep $\n\t.keep !1<2\n");
    ASSERT_EQ(scan.exitCode, -1);
    const std::vector<Result> r = pass(2);
    ASSERT_EQ(r.size(), 10u);
    auto tree = [&](std::size_t i) { return r[i].tree; };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(tree(i), nullptr);
        EXPECT_EQ(tree(i)->op, kOpPrefix);
        EXPECT_EQ(tree(i)->left, nullptr);
        ASSERT_NE(tree(i)->right, nullptr);
        EXPECT_EQ(tree(i)->right->parent, tree(i));
        EXPECT_EQ(r[i].rc, -1);  // a prefix cannot be evaluated: error 5
    }
    EXPECT_EQ(tree(0)->token, tokPound);
    EXPECT_EQ(tree(0)->right->op, kOpLeaf);
    EXPECT_EQ(tree(0)->right->leaf->value, 5);
    EXPECT_EQ(tree(1)->token, tokAt);
    EXPECT_EQ(tree(1)->right->op, kOpSymbol);
    EXPECT_EQ(tree(1)->right->leaf->symbol, lookup(kSpaceOrdinary, "lab1"));
    EXPECT_EQ(tree(2)->token, tokAtAt);
    // Register ":" operand, then "+" or "-" with an optional name.
    EXPECT_EQ(tree(3)->op, kOpPrefix);
    EXPECT_EQ(tree(3)->token, tokColon);
    EXPECT_EQ(tree(3)->left->leaf->type, kTypeRegister);
    EXPECT_EQ(tree(3)->right->leaf->value, 5);
    EXPECT_EQ(tree(4)->token, tokPlus);
    EXPECT_EQ(tree(4)->left->token, tokColon);
    EXPECT_EQ(tree(4)->right->op, kOpSymbol);
    EXPECT_EQ(tree(5)->token, tokMinus);
    EXPECT_EQ(tree(5)->right, nullptr);
    // A "+" at the end of the statement has no right operand.
    EXPECT_EQ(tree(6)->op, kOpAdd);
    EXPECT_EQ(tree(6)->left->op, kOpSymbol);
    EXPECT_EQ(tree(6)->right, nullptr);
    EXPECT_EQ(r[6].rc, -1);
    EXPECT_EQ(tree(7)->op, kOpPlus);
    EXPECT_EQ(tree(7)->right, nullptr);
    EXPECT_EQ(tree(8)->op, kOpLocation);
    // "!" applies to the whole expression after it.
    EXPECT_EQ(tree(9)->op, kOpNot);
    EXPECT_EQ(tree(9)->right->op, kOpLt);
    EXPECT_EQ(r[9].v.type, kTypeLogical);
    EXPECT_EQ(r[9].v.value, 0);
    EXPECT_EQ(reportCodes(scan.messages), std::vector<std::string>(8, asmErrorCode(5))) << scan.messages;
}

TEST_F(ExprTrees, EvaluatedAgainAfterLabelsMove) {
    // Trees of pool 1 live until the branch optimisation between the passes,
    // which evaluates them again after labels moved.
    open("\tnop\n\t.keep target-$+1\n\t.keep target+0\n\tnop\ntarget nop\n");
    exprPassSetUp();
    asmPass();
    const std::vector<Result> r = pass(1);
    ASSERT_EQ(r.size(), 2u);
    ASSERT_NE(r[0].tree, nullptr);
    ASSERT_NE(r[1].tree, nullptr);
    // In pass 1 the target was not defined yet.
    EXPECT_EQ(r[1].v.kind, kRelUndefined);
    EXPECT_TRUE(r[1].v.flags & kExprForward);

    SymbolRecord* target = lookup(kSpaceOrdinary, "target");
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->value.i, 2);
    g_currentSection = g_sections[0];
    g_currentSection->location = 1;  // the site's location
    ExprValue v{};
    ASSERT_EQ(asmEvalTree(&v, r[0].tree), 0);
    EXPECT_EQ(v.kind, kRelAbsolute);
    EXPECT_EQ(v.value, 2);
    ASSERT_EQ(asmEvalTree(&v, r[1].tree), 0);
    EXPECT_EQ(v.kind, kRelRelocatable);
    EXPECT_EQ(v.value, 2);
    EXPECT_EQ(v.symbol, target);

    // A branch before the target grew by two units.
    target->value.i += 2;
    ASSERT_EQ(asmEvalTree(&v, r[0].tree), 0);
    EXPECT_EQ(v.value, 4);
    ASSERT_EQ(asmEvalTree(&v, r[1].tree), 0);
    EXPECT_EQ(v.value, 4);
    // The location leaf follows the site too.
    g_currentSection->location = 3;
    ASSERT_EQ(exprEvalTree(&v, r[0].tree), 0);
    EXPECT_EQ(v.value, 2);
}

TEST_F(ExprTrees, SyntaxErrorGivesNoTree) {
    Scan scan = run("\t.tree 1+*2\n\t.tree (1\n\t.tree 1\n");
    ASSERT_EQ(scan.exitCode, -1);
    EXPECT_EQ(reportCodes(scan.messages), (std::vector<std::string>{asmErrorCode(5), asmErrorCode(104)})) << scan.messages;
    const std::vector<Result> r = pass(2);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].tree, nullptr);
    EXPECT_EQ(r[1].tree, nullptr);
    ASSERT_NE(r[2].tree, nullptr);
    EXPECT_EQ(r[2].v.value, 1);
}

}  // namespace
