// The lexer: statement lines in, tokens out, and pass 2 reading back exactly
// what pass 1 produced.
#include <cstdio>
#include <string>
#include <vector>

#include "lexfixture.h"
#include "common/asm_messages.h"

namespace {

using namespace lexfix;
using TokenCodes = std::vector<std::int16_t>;
using Reports = std::vector<std::string>;

// Valid just for tokens whose value points to text, such as labels, strings and raw names. It
// compares contents; where a test also compares the pointer with intern(), it checks that the
// token carries the interned copy itself.
std::string tokenText(const Tok& t) { return reinterpret_cast<const char*>(t.value); }
// Wraps the saved raw value in a TokenValue again, so a recorded token is decoded by the same
// accessor that yylval.asInt() uses on the live one.
std::int32_t tokenInt(const Tok& t) { return TokenValue{t.value, 0}.asInt(); }
double tokenReal(const Tok& t) { return TokenValue{t.value, 0}.asDouble(); }

// These empty fixtures only group the tests by subject. What they share comes from LexFixture, and
// the two fixtures that add a table-driven check() are defined separately below.
class LexerLookup : public LexFixture {};
class LexerScanners : public LexFixture {};
class LexerHooks : public LexFixture {};
class LexerReplay : public LexFixture {};
class LexerInput : public LexFixture {};

// ---- Lines whose first statement's token codes tell the rule.
struct LineCase {
    // Holds the source with its line feed. The leading blank matters, because a name in the first
    // column is read as a label and an indented one as the operation.
    const char* source;
    TokenCodes codes;                 // of the first statement
    // Passed to scanBoth. 0 selects the standard syntax and kOptAltSyntax the alternative one, so
    // the same source can stand in a table twice with different codes.
    std::uint32_t options = 0;
    Reports reports = {};        // pass 2's report numbers
    // Null skips the text check, which suits statements whose first token carries no text, such as
    // a mnemonic or a bare tokEos.
    const char* firstText = nullptr;  // the first token's interned text
};

// Runs tables of LineCase through both passes, so a new rule needs just a new row. Each row states
// the tokens of its first statement and the reports that follow from it.
class LexerLines : public LexFixture {
protected:
    // The rule behind these checks is that pass 1 scans silently and pass 2 repeats its tokens and
    // does the reporting. An error row therefore has its number in `reports`, while pass1Messages
    // stays empty for it too.
    void check(const std::vector<LineCase>& cases) {
        for (const LineCase& c : cases) {
            SCOPED_TRACE(c.source);
            Scan scan = scanBoth(c.source, c.options);
            // -1 means that no fatal error ended the scan; InvalidBytesAreFatal sees 15 here
            // instead. The asserts come first because the lines below index into pass1.
            ASSERT_EQ(scan.exitCode, -1) << scan.messages;
            ASSERT_FALSE(scan.pass1.empty());
            EXPECT_EQ(codesOf(scan.pass1[0]), c.codes);
            EXPECT_EQ(scan.pass2, scan.pass1);
            EXPECT_EQ(reportCodes(scan.messages), c.reports) << scan.messages;
            EXPECT_TRUE(scan.pass1Messages.empty());
            if (c.firstText) {
                EXPECT_EQ(tokenText(scan.pass1[0][0]), c.firstText);
                // Compares addresses, not characters. Equal names share one interned pointer, so a
                // label token holding another copy of the same text would fail here.
                EXPECT_EQ(reinterpret_cast<const char*>(scan.pass1[0][0].value), intern(c.firstText));
            }
        }
    }
};

// The column and the colon decide together. "lab nop" is a label because it starts in the first
// column, "\tlab:" because of its colon, and "\tlab" is neither, so it is looked up as an
// operation, not found, and gives tokError with report 57. Names with "?" or a leading "$" become
// scoped labels, while "$$" is a local one.
TEST_F(LexerLines, LabelFieldRules) {
    const Reports e57{asmErrorCode(57)};
    check({
        {"lab\n", {tokLabel, tokEos}, 0, {}, "lab"},
        {"lab:\n", {tokLabel, tokEos}, 0, {}, "lab"},
        {"lab: nop\n", {tokLabel, tokInstruction, tokEos}, 0, {}, "lab"},
        {"lab nop\n", {tokLabel, tokInstruction, tokEos}, 0, {}, "lab"},
        {"lab ; comment\n", {tokLabel, tokEos}, 0, {}, "lab"},
        {"   lab:\n", {tokLabel, tokEos}, 0, {}, "lab"},
        {"\tlab: nop\n", {tokLabel, tokInstruction, tokEos}, 0, {}, "lab"},
        {"\tlab :\n", {tokLabel, tokEos}, 0, {}, "lab"},
        // An indented name followed by a colon is a label even when it spells a mnemonic.
        {"\tnop:\n", {tokLabel, tokEos}, 0, {}, "nop"},
        // An indented name without a colon is the operation.
        {"\tlab\n", {tokError, tokEos}, 0, e57},
        {"\tnop\n", {tokInstruction, tokEos}},
        {"\tNoP\n", {tokInstruction, tokEos}},
        {"lab: two: nop\n", {tokLabel, tokLabel, tokInstruction, tokEos}, 0, {}, "lab"},
        {"q?: nop\n", {tokScopedLabel, tokInstruction, tokEos}, 0, {}, "q?"},
        {"$tmp nop\n", {tokScopedLabel, tokInstruction, tokEos}, 0, {}, "$tmp"},
        {"$$ nop\n", {tokLocalLabel, tokInstruction, tokEos}, 0, {}, "$$"},
        {"$$: nop\n", {tokLocalLabel, tokInstruction, tokEos}, 0, {}, "$$"},
        {"a#1$ nop\n", {tokLabel, tokInstruction, tokEos}, 0, {}, "a#1$"},
        {"\n", {tokEos}},
    });
}

// The "19O" in the comments is a tripwire: scanned as a number it would give report 72, and these
// rows expect no reports. A star starts a comment only in the first column; in "\t*" and "lab *"
// it is tokStar.
TEST_F(LexerLines, CommentsAndStar) {
    check({
        // Nothing of a comment line is scanned: no radix error from it.
        {"* 19O is not scanned\n", {tokEos}},
        {"*\n", {tokEos}},
        {"; 19O\n", {tokEos}},
        {"\tnop 4 ; 19O\n", {tokInstruction, tokInteger, tokEos}},
        {"\tnop 2*3\n", {tokInstruction, tokInteger, tokStar, tokInteger, tokEos}},
        {"\t*\n", {tokStar, tokEos}},
        {"lab *\n", {tokLabel, tokStar, tokEos}, 0, {}, "lab"},
        {"\tnop 4 // 19O\n", {tokInstruction, tokInteger, tokEos}, kOptAltSyntax},
        {"// 19O\n", {tokEos}, kOptAltSyntax},
        {"\tnop 4 / 2\n", {tokInstruction, tokInteger, tokSlash, tokInteger, tokEos}, kOptAltSyntax},
        // Outside the alternative syntax "//" is two divisions.
        {"\tnop 4 // x\n", {tokInstruction, tokInteger, tokSlash, tokSlash, tokSymbol, tokEos}},
        // A carriage return is a blank.
        {"\tnop 5\r\n", {tokInstruction, tokInteger, tokEos}},
    });
}

// The longest operator wins, and there is no token for "<<=", which splits into tokShl and
// tokAssign. The "^" pairs are second spellings of existing operators: "^$" and "^&" both give
// tokAmp, and "^<" gives the same tokShl as "<<". A "^" word that is not known, such as "^xy",
// falls back to tokCaret and a symbol. Operator words match in either case.
TEST_F(LexerLines, Punctuation) {
    check({
        {"\tnop <= << >= >> == != @@ && ** ^^ ||\n",
         {tokInstruction, tokLessEq, tokShl, tokGreaterEq, tokShr, tokEqEq, tokNotEq, tokAtAt, tokAmpAmp, tokStarStar,
          tokCaretCaret, tokBarBar, tokEos}},
        {"\tnop < > = ! @ & * / + - ^ | ~ : # $ % \\ ,\n",
         {tokInstruction, tokLess, tokGreater, tokAssign, tokBang, tokAt, tokAmp, tokStar, tokSlash, tokPlus, tokMinus,
          tokCaret, tokBar, tokTilde, tokColon, tokPound, tokDollar, tokPercent, tokBackslash, tokComma, tokEos}},
        {"\tnop ( ) [ ] { }\n", {tokInstruction, tokLParen, tokRParen, tokLBracket, tokRBracket, tokLBrace, tokRBrace, tokEos}},
        {"\tnop <<=\n", {tokInstruction, tokShl, tokAssign, tokEos}},
        {"\tnop ^$ ^& ^< ^> ^|\n", {tokInstruction, tokAmp, tokAmp, tokShl, tokShr, tokBar, tokEos}},
        // The "^" words belong to the alternative syntax only.
        {"\tnop ^C\n", {tokInstruction, tokCaret, tokRegister, tokEos}},
        {"\tnop ^C ^hb ^HW ^lb ^LW ^mod ^xy\n",
         {tokInstruction, tokTilde, tokHigh, tokHigh16, tokLow, tokLow16, tokPercent, tokCaret, tokSymbol, tokEos},
         kOptAltSyntax},
        {"\tnop x shl 2 SHR 1 high low HIGH16 low16\n",
         {tokInstruction, tokSymbol, tokShl, tokInteger, tokShr, tokInteger, tokHigh, tokLow, tokHigh16, tokLow16, tokEos}},
        {"\tnop $isdefed $SYMCMP $symlen $SymSub\n", {tokInstruction, tokIsDefed, tokSymCmp, tokSymLen, tokSymSub, tokEos}},
    });
}

// Several sources appear under both syntaxes to pin down the difference. "x#y" is one symbol in
// the standard syntax but symbol, tokPound, symbol in the alternative one, and the "=" of "val =
// 5" changes from tokAssign to a directive. "==" stays one token there, so "lab: == 5" does not
// turn into a directive.
TEST_F(LexerLines, AlternativeSyntax) {
    check({
        {"lab:: nop\n", {tokPublicLabel, tokInstruction, tokEos}, kOptAltSyntax, {}, "lab"},
        {"lab: nop\n", {tokLabel, tokInstruction, tokEos}, kOptAltSyntax, {}, "lab"},
        {"\tnop .\n", {tokInstruction, tokDollar, tokEos}, kOptAltSyntax},
        {"\tnop x#y\n", {tokInstruction, tokSymbol, tokPound, tokSymbol, tokEos}, kOptAltSyntax},
        {"\tnop x#y\n", {tokInstruction, tokSymbol, tokEos}},
        {"\tnop ext##\n", {tokInstruction, tokSymbol, tokEos}, kOptAltSyntax},
        {"val = 5\n", {tokLabel, tokDirective, tokInteger, tokEos}, kOptAltSyntax, {}, "val"},
        {"val = 5\n", {tokLabel, tokAssign, tokInteger, tokEos}, 0, {}, "val"},
        {"lab: == 5\n", {tokLabel, tokEqEq, tokInteger, tokEos}, kOptAltSyntax, {}, "lab"},
    });
}

// The symbols and rows that alternative-syntax tokens carry.
TEST_F(LexerLines, AlternativeSyntaxValues) {
    // Two statements are needed: the first shows what symbol tokens point to, the second what the
    // "=" token points to.
    Scan scan = scanBoth("\tnop a.b, ext##\nval = 5\n", kOptAltSyntax);
    ASSERT_EQ(scan.pass1.size(), 2u);
    ASSERT_EQ(codesOf(scan.pass1[0]), (TokenCodes{tokInstruction, tokSymbol, tokComma, tokSymbol, tokEos}));
    EXPECT_EQ(scan.pass2, scan.pass1);
    const auto* dotted = reinterpret_cast<const SymbolRecord*>(scan.pass1[0][1].value);
    EXPECT_STREQ(dotted->name, "a.b");
    // The token has to point to the record in the symbol table, not to a copy, since flags set
    // through one must be seen through the other. The dot is part of the name here, so a single
    // record exists for "a.b".
    EXPECT_EQ(dotted, lookup(kSpaceOrdinary, "a.b"));
    // An operand name with "##" is an external reference.
    const auto* ext = reinterpret_cast<const SymbolRecord*>(scan.pass1[0][3].value);
    EXPECT_STREQ(ext->name, "ext");
    EXPECT_EQ(ext->kind, kKindExternal);
    EXPECT_EQ(ext->binding, kBindExternal);
    EXPECT_EQ(ext->bindingClass, 2);
    // "=" in the operation field is the ".equ" directive.
    EXPECT_EQ(reinterpret_cast<const void*>(scan.pass1[1][1].value), directiveRow(".equ"));
}

// ---- Constants: numbers, strings and character constants.
struct ConstCase {
    // The operand alone; check() puts "\tnop " before it and a line feed after it. Which of the
    // value fields counts depends on `code`, and the others keep their defaults.
    const char* text;
    std::int16_t code = tokInteger;
    // 64 bits wide so that a table can write 0xFFFFFFFF as a positive number; check() narrows it
    // before comparing.
    std::int64_t integer = 0;
    double real = 0;
    const char* string = nullptr;
    // A message number, or 0 when the constant is accepted. check() turns it into the report text
    // with asmErrorCode.
    int error = 0;
    std::uint32_t options = 0;
};

class LexerConstants : public LexFixture {
protected:
    // Each constant is scanned as the single operand of a "nop", which makes its token the second
    // of exactly three. A constant that broke into several tokens would already fail on the code
    // list, before its value is looked at.
    void check(const std::vector<ConstCase>& cases) {
        for (const ConstCase& c : cases) {
            SCOPED_TRACE(c.text);
            Scan scan = scanBoth(std::string("\tnop ") + c.text + "\n", c.options);
            ASSERT_EQ(scan.exitCode, -1) << scan.messages;
            ASSERT_EQ(scan.pass1.size(), 1u);
            const Statement& s = scan.pass1[0];
            // The whole constant is one token, also when it is in error.
            ASSERT_EQ(codesOf(s), (TokenCodes{tokInstruction, c.code, tokEos}));
            EXPECT_EQ(scan.pass2, scan.pass1);
            const Tok& t = s[1];
            switch (c.code) {
            case tokInteger:
                // Integers are compared as 32-bit patterns. For "4294967295" the table's
                // 0xFFFFFFFF goes through uint32_t to int32_t and becomes -1, which is what
                // asInt() gives for the same bits.
                EXPECT_EQ(tokenInt(t), static_cast<std::int32_t>(static_cast<std::uint32_t>(c.integer)));
                break;
            case tokFloat: EXPECT_DOUBLE_EQ(tokenReal(t), c.real); break;
            case tokString:
                EXPECT_EQ(tokenText(t), c.string);
                EXPECT_EQ(reinterpret_cast<const char*>(t.value), intern(c.string));
                break;
            // Which error it was cannot be read from the recorded token, since the value is -1 for
            // each of them. The report comparison below tells them apart.
            case tokError: EXPECT_EQ(tokenInt(t), -1) << "a taken error token keeps no number"; break;
            default: break;
            }
            EXPECT_EQ(reportCodes(scan.messages), c.error ? Reports{asmErrorCode(c.error)} : Reports{}) << scan.messages;
        }
    }
};

// A last letter is a radix suffix only where the digits allow it. "1010B" is binary 10, but "12B"
// has a 2 and is read as hexadecimal 0x12B, and so is "10B5", where B is not last. "123D" is
// 0x123D (4669) in the standard syntax and decimal 123 in the alternative one, while "12AD" stays
// hexadecimal in both because of its A. An "O" after a digit above 7 is error 72. Integers end at
// 32 bits: 4294967295 is accepted and 4294967296 is error 85.
TEST_F(LexerConstants, Numbers) {
    check({
        {"1010B", tokInteger, 10},
        {"1010b", tokInteger, 10},
        {"11B", tokInteger, 3},
        {"10B5", tokInteger, 0x10B5},
        {"1B1", tokInteger, 0x1B1},
        {"12B", tokInteger, 0x12B},
        {"1F", tokInteger, 31},
        {"19", tokInteger, 19},
        {"0", tokInteger, 0},
        {"17O", tokInteger, 15},
        {"17o", tokInteger, 15},
        {"0ffh", tokInteger, 255},
        {"0FFFFFFFFH", tokInteger, 0xFFFFFFFF},
        {"4294967295", tokInteger, 0xFFFFFFFF},
        {"123D", tokInteger, 0x123D},
        {"123D", tokInteger, 123, 0, nullptr, 0, kOptAltSyntax},
        {"123d", tokInteger, 123, 0, nullptr, 0, kOptAltSyntax},
        {"12AD", tokInteger, 0x12AD, 0, nullptr, 0, kOptAltSyntax},
        {"19O", tokError, 0, 0, nullptr, 72},
        {"1AO", tokError, 0, 0, nullptr, 72},
        {"8o", tokError, 0, 0, nullptr, 72},
        {"100000000H", tokError, 0, 0, nullptr, 85},
        {"4294967296", tokError, 0, 0, nullptr, 85},
        {"1.5E+3", tokFloat, 0, 1500.0},
        {"1.", tokFloat, 0, 1.0},
        {"2.5e-1", tokFloat, 0, 0.25},
        {"0.125", tokFloat, 0, 0.125},
        {"3.E2", tokFloat, 0, 300.0},
        {"1.0E999", tokError, 0, 0, nullptr, 84},
    });
}

// Numeric escapes come in three radixes: \101 is octal 65, \d66 decimal 66 and \X43 hexadecimal
// 67, together "ABC". The result must fit a byte, so \377 (255) passes while \400 and \x100 (both
// 256) are error 59, as is a prefix without digits. An escape that yields zero is error 82. An
// unknown escape just loses its backslash. An unclosed text is error 102; an empty, overlong or
// unclosed character constant is error 101.
TEST_F(LexerConstants, StringsAndEscapes) {
    check({
        {"\"a\"\"b\"", tokString, 0, 0, "a\"b"},
        {"\"\"", tokString, 0, 0, ""},
        {"\"a;b\"", tokString, 0, 0, "a;b"},
        {"\"\\x41\"", tokString, 0, 0, "A"},
        {"\"\\101\\d66\\X43\"", tokString, 0, 0, "ABC"},
        {"\"\\a\\b\\f\\n\\r\\t\\v\"", tokString, 0, 0, "\a\b\f\n\r\t\v"},
        {"\"\\\\\\\"\\'\"", tokString, 0, 0, "\\\"'"},
        {"\"\\q\"", tokString, 0, 0, "q"},
        {"\"\\377\"", tokString, 0, 0, "\xFF"},
        {"\"\\400\"", tokError, 0, 0, nullptr, 59},
        {"\"\\x100\"", tokError, 0, 0, nullptr, 59},
        {"\"\\x\"", tokError, 0, 0, nullptr, 59},
        {"\"\\d\"", tokError, 0, 0, nullptr, 59},
        {"\"\\0\"", tokError, 0, 0, nullptr, 82},
        {"\"a\\x00g\"", tokError, 0, 0, nullptr, 82},
        {"\"\\d0\"", tokError, 0, 0, nullptr, 82},
        {"\"abc", tokError, 0, 0, nullptr, 102},
        {"'A'", tokInteger, 65},
        {"'\\n'", tokInteger, 10},
        {"'\"'", tokInteger, 34},
        {"'\\x41'", tokInteger, 65},
        {"''", tokError, 0, 0, nullptr, 101},
        {"'AB'", tokError, 0, 0, nullptr, 101},
        {"'A", tokError, 0, 0, nullptr, 101},
        {"'\\400'", tokError, 0, 0, nullptr, 59},
        // In the alternative syntax single quotes enclose texts.
        {"'AB'", tokString, 0, 0, "AB", 0, kOptAltSyntax},
        {"'it''s'", tokString, 0, 0, "it's", 0, kOptAltSyntax},
        {"'A'", tokInteger, 65, 0, nullptr, 0, kOptAltSyntax},
        {"\"AB\"", tokString, 0, 0, "AB", 0, kOptAltSyntax},
    });
}

// Texts longer than a source line reach the scanner through substitution.
TEST_F(LexerConstants, TextLengthLimit) {
    // Tests both sides of the limit: kTextMax characters are accepted, and one more turns the
    // whole text into an error token with report 6.
    for (std::size_t length : {kTextMax, kTextMax + 1}) {
        SCOPED_TRACE(length);
        // The quotes are added around the counted characters, so the limit applies to the content
        // and not to the delimiters.
        const std::string text = "\"" + std::string(length, 'a') + "\"";
        open("\tnop long\n");
        // The symbol must exist before readAll() runs, because the name "long" is replaced while
        // the operand is being scanned. Without it the operand would be an ordinary symbol token.
        SymbolRecord* sub = symLookupOrCreate(SymbolKey{kSpaceOrdinary, intern("long")});
        sub->flags |= kSymSubstitution;
        sub->valueType = 10;
        sub->value.s = intern(text.c_str());
        std::vector<Statement> pass1 = readAll();
        toPass2();
        std::vector<Statement> pass2 = readAll();
        ASSERT_EQ(pass1.size(), 1u);
        EXPECT_EQ(pass2, pass1);
        // At the limit nothing is cut: the token still holds kTextMax characters.
        if (length == kTextMax) {
            ASSERT_EQ(codesOf(pass1[0]), (TokenCodes{tokInstruction, tokString, tokEos}));
            EXPECT_EQ(tokenText(pass1[0][1]).size(), kTextMax);
            EXPECT_TRUE(g_messages.empty()) << g_messages;
        } else {
            ASSERT_EQ(codesOf(pass1[0]), (TokenCodes{tokInstruction, tokError, tokEos}));
            EXPECT_EQ(reportCodes(g_messages), Reports{asmErrorCode(6)}) << g_messages;
        }
    }
}

TEST_F(LexerConstants, NoEscapesFlagKeepsBackslashes) {
    // The flag is set through the callback handed to scanBoth, as yyflags is lexer state and not
    // one of the option flags that the third argument sets.
    const auto noEscapes = [] { yyflags |= kLexNoEscapes; };
    Scan scan = scanBoth("\tnop \"a\\nb\\0\", '\\'\n", 0, noEscapes);
    ASSERT_EQ(scan.pass1.size(), 1u);
    ASSERT_EQ(codesOf(scan.pass1[0]), (TokenCodes{tokInstruction, tokString, tokComma, tokInteger, tokEos}));
    // Six characters: the backslashes stay in the text, and "\0", which is error 82 with escapes
    // on, is plain text here. In the same way '\' is a complete character constant, not the start
    // of an escape that swallows the closing quote.
    EXPECT_EQ(tokenText(scan.pass1[0][1]), "a\\nb\\0");
    EXPECT_EQ(tokenInt(scan.pass1[0][3]), '\\');
    EXPECT_EQ(scan.pass2, scan.pass1);
    EXPECT_TRUE(scan.messages.empty()) << scan.messages;
}

// ---- The operation field: macros, instructions, directives.
struct OperationCase {
    // One word in the operation field together with the state that decides how it is looked up:
    // the macros that exist, the expansion depth and the conditional branch.
    const char* source;
    std::int16_t code;
    // The table row the token must point to. Null skips the check, as for error tokens, and for
    // macros the record is looked up by name instead.
    const void* row = nullptr;
    // Compared for instructions alone; it is the value that the lookup gives for a dotted suffix,
    // and 0 for a mnemonic without one.
    std::uint16_t suffix = 0;
    std::vector<std::string> macros = {};
    // Above 0 the line counts as read inside a macro expansion, which moves macros behind
    // instructions and directives in the lookup order.
    std::int32_t expansionDepth = 0;
    bool falseBranch = false;
    Reports reports = {};
};

// Checks which table wins for a word and that the token leads to the right entry. "ld" and "ld.s"
// share rowLd and differ in the suffix alone, while "ld.q" and "nop.s" match nothing and are
// reported as unknown operations, not as a known mnemonic with a bad suffix.
TEST_F(LexerLookup, OperationField) {
    const Reports e57{asmErrorCode(57)};
    const std::vector<OperationCase> cases = {
        {"\tnop\n", tokInstruction, &rowNop},
        {"\tNoP\n", tokInstruction, &rowNop},
        {"\tld\n", tokInstruction, &rowLd, 0},
        // Decoder suffix: the module's lookup picks the row and its value.
        {"\tld.s a\n", tokInstruction, &rowLd, kSuffixShort},
        {"\tLD.S a\n", tokInstruction, &rowLd, kSuffixShort},
        {"\tld.q\n", tokError, nullptr, 0, {}, 0, false, e57},
        {"\tnop.s\n", tokError, nullptr, 0, {}, 0, false, e57},
        {"\t.word 5\n", tokDirective, directiveRow(".word")},
        {"\t.WORD 5\n", tokDirective, directiveRow(".word")},
        // Outside an expansion a macro comes first, inside one last.
        {"\tnop\n", tokMacro, nullptr, 0, {"nop"}},
        {"\tnop\n", tokInstruction, &rowNop, 0, {"nop"}, 1},
        {"\t.word\n", tokDirective, directiveRow(".word"), 0, {".word"}, 1},
        {"\tmymac\n", tokMacro, nullptr, 0, {"mymac"}, 1},
        {"\tbogus\n", tokError, nullptr, 0, {}, 0, false, e57},
        // In a false conditional branch an unknown word reports nothing.
        {"\tbogus\n", tokError, nullptr, 0, {}, 0, true},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + (c.expansionDepth ? " (in expansion)" : ""));
        std::vector<Statement> passes[2];
        open(c.source);
        // Each case assigns all three settings, including empty and zero ones, so nothing carries
        // over from the case before. They have to be in place before readAll(), since the word is
        // looked up as it is scanned.
        g_macroNames = c.macros;
        g_passState.macroExpansionDepth = c.expansionDepth;
        g_passState.condFalse = c.falseBranch;
        passes[0] = readAll();
        toPass2();
        passes[1] = readAll();
        ASSERT_FALSE(passes[0].empty());
        EXPECT_EQ(passes[1], passes[0]);
        const Tok& t = passes[0][0][0];
        EXPECT_EQ(t.code, c.code);
        if (c.code == tokMacro) {
            // A macro token carries the macro's record, so the expected pointer comes from the
            // fixture's own lookup by the first name in the case.
            EXPECT_EQ(reinterpret_cast<const void*>(t.value), testFindMacro(c.macros[0].c_str()));
        } else if (c.row) {
            EXPECT_EQ(reinterpret_cast<const void*>(t.value), c.row);
        }
        if (c.code == tokInstruction) { EXPECT_EQ(t.suffix, c.suffix); }
        // g_messages is compared case by case, so open() has to start with it empty; the rows
        // without reports would otherwise see the report 57 of earlier rows.
        EXPECT_EQ(reportCodes(g_messages), c.reports) << g_messages;
    }
}

// ---- The operand field: registers, conditions, keywords, symbols.
struct OperandCase {
    // One operand behind "ld". The same operand recurs with different flags or options, which
    // shows what each of them switches off or reorders.
    const char* operand;
    TokenCodes codes;                      // after the instruction
    // The expected name in the spelling of the table it comes from, so "Hl" is listed as "HL".
    // Null leaves it at comparing the codes, as for keywords and punctuation.
    const char* name = nullptr;       // of the first operand token
    std::uint32_t flags = 0;          // lexer flags for the operand
    std::uint32_t options = 0;        // OptionFlags while reading
    // Read for tokSymbol only; -1 marks the rows that have no symbol. Names with "?" or a leading
    // "$" belong in kSpaceScoped, the others in kSpaceOrdinary.
    std::int32_t space = -1;          // symbol space of a symbol token
};

// "af'" and "hl'" show how a quote is taken. AF' exists, so the quote joins the register name;
// there is no HL', so the register ends before the quote, which then opens a character constant
// that is never closed and gives tokError. The raw flags work in two steps: kLexRawNames leaves
// out only the symbol lookup, so "a" is still a register, while under kLexRawWords "a", "c" and
// "high" are plain names.
TEST_F(LexerLookup, OperandField) {
    const std::vector<OperandCase> cases = {
        {"a", {tokRegister}, "A"},
        {"Hl", {tokRegister}, "HL"},
        // A quote after a register name makes the primed register when it exists.
        {"af'", {tokRegister}, "AF'"},
        {"hl'", {tokRegister, tokError}, "HL"},
        {"af' ,a", {tokRegister, tokComma, tokRegister}, "AF'"},
        // A name that is both: register first, condition first under bit 27.
        {"c", {tokRegister}, "C"},
        {"c", {tokCondition}, "C", 0, kOptCondFirst},
        {"a", {tokRegister}, "A", 0, kOptCondFirst},
        {"nz", {tokCondition}, "NZ"},
        {"on", {static_cast<std::int16_t>(400)}},
        {"Off", {static_cast<std::int16_t>(401)}},
        {"foo", {tokSymbol}, "foo", 0, 0, kSpaceOrdinary},
        {"foo?", {tokSymbol}, "foo?", 0, 0, kSpaceScoped},
        {"$tmp", {tokSymbol}, "$tmp", 0, 0, kSpaceScoped},
        {"foo+1", {tokSymbol, tokPlus, tokInteger}, "foo", 0, 0, kSpaceOrdinary},
        // Raw names: no symbol lookup, but registers still.
        {"foo", {tokName}, "foo", kLexRawNames},
        {"foo?", {tokScopedName}, "foo?", kLexRawNames},
        {"$b", {tokLocalRef}, "$b", kLexRawNames},
        {"a", {tokRegister}, "A", kLexRawNames},
        {"high", {tokHigh}, nullptr, kLexRawNames},
        // Raw words: no register, condition or keyword lookup either.
        {"a", {tokName}, "a", kLexRawWords},
        {"high", {tokName}, "high", kLexRawWords},
        {"c", {tokName}, "c", kLexRawWords, kOptCondFirst},
        {".", {tokDot}, nullptr, kLexRawWords},
        {"rec.field", {tokSymbol, tokDot, tokSymbol}, "rec", kLexDotToken, 0, kSpaceOrdinary},
    };
    for (const OperandCase& c : cases) {
        SCOPED_TRACE(std::string(c.operand) + " flags " + std::to_string(c.flags) + " options " +
                     std::to_string(c.options));
        // The bits are ORed in so that those the lexer or the fixture has already set are kept.
        const auto setFlags = [&c] {
            yyflags |= c.flags;
            g_asm.optionFlags |= c.options;
        };
        Scan scan = scanBoth(std::string("\tld ") + c.operand + "\n", 0, setFlags);
        ASSERT_EQ(scan.pass1.size(), 1u);
        // The table lists just the operand's codes; the instruction in front and the tokEos behind
        // are added here, so the comparison covers the whole statement and an extra token fails
        // it.
        TokenCodes expected{tokInstruction};
        expected.insert(expected.end(), c.codes.begin(), c.codes.end());
        expected.push_back(tokEos);
        ASSERT_EQ(codesOf(scan.pass1[0]), expected);
        EXPECT_EQ(scan.pass2, scan.pass1);
        const Tok& t = scan.pass1[0][1];
        if (!c.name) continue;
        switch (t.code) {
        case tokRegister: EXPECT_STREQ(reinterpret_cast<const RegisterRow*>(t.value)->name, c.name); break;
        case tokCondition: EXPECT_STREQ(reinterpret_cast<const ConditionRow*>(t.value)->name, c.name); break;
        case tokSymbol: {
            const auto* sym = reinterpret_cast<SymbolRecord*>(t.value);
            EXPECT_STREQ(sym->name, c.name);
            EXPECT_EQ(sym, lookup(static_cast<std::uint32_t>(c.space), c.name));
            // Reading a name as an operand marks its symbol as referenced. The lookup in the line
            // above must not be what creates the record, which the raw-name branch below relies on
            // when it expects null.
            EXPECT_TRUE(sym->flags & kSymReferenced1);
            break;
        }
        default:
            EXPECT_EQ(reinterpret_cast<const char*>(t.value), intern(c.name));
            // A raw name creates no symbol.
            EXPECT_EQ(lookup(kSpaceOrdinary, c.name), nullptr);
            break;
        }
    }
}

// The replacement text goes through the scanner like source text instead of becoming one token.
// "hl" ends up as a register, and "2 + 3" as three tokens, so the statement has six tokens before
// tokEos and neither substitution name is left in it.
TEST_F(LexerLookup, SubstitutionSymbolIsScannedAgain) {
    open("\tld sub, sub2\n");
    // Both symbols are set up after open() and before the first read, since the names are replaced
    // while pass 1 scans them.
    SymbolRecord* sub = symLookupOrCreate(SymbolKey{kSpaceOrdinary, intern("sub")});
    sub->flags |= kSymSubstitution;
    sub->valueType = 10;
    sub->value.s = intern("hl");
    SymbolRecord* sub2 = symLookupOrCreate(SymbolKey{kSpaceOrdinary, intern("sub2")});
    sub2->flags |= kSymSubstitution;
    sub2->valueType = 10;
    sub2->value.s = intern("2 + 3");
    std::vector<Statement> pass1 = readAll();
    toPass2();
    std::vector<Statement> pass2 = readAll();
    ASSERT_EQ(pass1.size(), 1u);
    EXPECT_EQ(codesOf(pass1[0]), (TokenCodes{tokInstruction, tokRegister, tokComma, tokInteger, tokPlus, tokInteger, tokEos}));
    EXPECT_EQ(pass2, pass1);
}

// ---- Macro expansions: formal parameters replace names.
TEST_F(LexerLookup, FormalParameters) {
    // `flags` is set again for both passes, so the case with kLexNoParams replays under the same
    // conditions it was scanned in.
    struct Case {
        const char* source;
        TokenCodes codes;
        const char* firstName;  // label text, or the operand's register/symbol name
        std::uint32_t flags = 0;
    };
    // Replacement works in the label field as well as in operands: "p1" becomes the label "lab2",
    // with or without a colon. "x" becomes "hl" and is then recognised as the register HL; with
    // kLexNoParams it stays the ordinary symbol "x".
    const std::vector<Case> cases = {
        {"p1 nop\n", {tokLabel, tokInstruction, tokEos}, "lab2"},
        {"p1: nop\n", {tokLabel, tokInstruction, tokEos}, "lab2"},
        {"\tld x\n", {tokInstruction, tokRegister, tokEos}, "HL"},
        {"\tld x\n", {tokInstruction, tokSymbol, tokEos}, "x", kLexNoParams},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        open(c.source);
        // Pairs of a formal name and the argument that replaces it. The depth of 1 on the next
        // line makes the source count as the body of an expansion.
        g_formals = {{"p1", "lab2"}, {"x", "hl"}};
        g_passState.macroExpansionDepth = 1;
        const auto setFlags = [&c] { yyflags |= c.flags; };
        std::vector<Statement> pass1 = readAll(setFlags);
        toPass2();
        std::vector<Statement> pass2 = readAll(setFlags);
        ASSERT_EQ(pass1.size(), 1u);
        ASSERT_EQ(codesOf(pass1[0]), c.codes);
        EXPECT_EQ(pass2, pass1);
        // Picks the token that the replacement affects: the label when the statement has one,
        // otherwise the first operand. The code list was asserted above, so just one of the three
        // checks below applies.
        const Tok& t = c.codes[0] == tokLabel ? pass1[0][0] : pass1[0][1];
        if (t.code == tokLabel) { EXPECT_EQ(reinterpret_cast<const char*>(t.value), intern(c.firstName)); }
        if (t.code == tokRegister) { EXPECT_STREQ(reinterpret_cast<const RegisterRow*>(t.value)->name, c.firstName); }
        if (t.code == tokSymbol) { EXPECT_STREQ(reinterpret_cast<const SymbolRecord*>(t.value)->name, c.firstName); }
        EXPECT_TRUE(g_messages.empty()) << g_messages;
    }
}

// A parameter that names itself fills the scanner stack: the seventeenth
// push is error 130, reported like every lexical error in pass 2.
TEST_F(LexerLookup, ScannerStackOverflow) {
    open("\tld rec\n\tnop\n");
    // "rec" is replaced by "rec", which is looked up and replaced again, so the nesting would
    // never end without the limit on the stack.
    g_formals = {{"rec", "rec"}};
    g_passState.macroExpansionDepth = 1;
    std::vector<Statement> pass1 = readAll();
    toPass2();
    std::vector<Statement> pass2 = readAll();
    ASSERT_EQ(pass1.size(), 2u);
    // The tokens between the mnemonic and the overflow are left open. What matters is that the
    // statement still ends in tokEos and that the next line is read normally, so one runaway
    // parameter costs one statement and one report.
    EXPECT_EQ(pass1[0].back().code, tokEos);
    EXPECT_EQ(codesOf(pass1[1]), (TokenCodes{tokInstruction, tokEos}));
    EXPECT_EQ(pass2, pass1);
    EXPECT_EQ(reportCodes(g_messages), Reports{asmErrorCode(130)}) << g_messages;
}

// ---- Macro arguments (states 3 and 4) and delimited text (state 5).
struct ArgCase {
    // Macro arguments are not scanned by the normal operand rules: the reader asks for each token
    // in a given state, and `state` selects which of the two argument states that is.
    const char* operands;
    int state;
    // Punctuation and the end carry an empty text here, which is not compared.
    std::vector<std::pair<std::int16_t, const char*>> tokens;  // text for strings
    std::uint32_t options = 0;
};

// Brackets group blanks into one argument and are removed. In the standard syntax a comma still
// ends a "<" group, so "<a,b>" gives "a", a comma and "b>", while the alternative syntax keeps
// "a,b" whole. kStateMacroArg leaves quotes in the text; kStateMacroArgUnquote strips them, but
// only if they enclose the whole argument, so "a"b keeps its quotes.
TEST_F(LexerScanners, MacroArguments) {
    constexpr std::int16_t S = tokString, C = tokComma, E = tokEos;
    const std::vector<ArgCase> cases = {
        {"abc,<d e>,{f\\}g},\"h, i\",  k", kStateMacroArg,
         {{S, "abc"}, {C, ""}, {S, "d e"}, {C, ""}, {S, "f}g"}, {C, ""}, {S, "\"h, i\""}, {C, ""}, {S, "k"}, {E, ""}}},
        {"a b", kStateMacroArg, {{S, "a"}, {S, "b"}, {E, ""}}},
        {", ,", kStateMacroArg, {{C, ""}, {C, ""}, {E, ""}}},
        {"", kStateMacroArg, {{E, ""}}},
        {"<x \"q>\" y>", kStateMacroArg, {{S, "x \"q>\" y"}, {E, ""}}},
        {"<a", kStateMacroArg, {{S, "a"}, {E, ""}}},
        {"<a,b>", kStateMacroArg, {{S, "a"}, {C, ""}, {S, "b>"}, {E, ""}}},
        {"<a,b>", kStateMacroArg, {{S, "a,b"}, {E, ""}}, kOptAltSyntax},
        {"{a,b}", kStateMacroArg, {{S, "a,b"}, {E, ""}}, kOptAltSyntax},
        {"\"a\\\"b\"", kStateMacroArg, {{S, "\"a\"b\""}, {E, ""}}},
        {"\"h, i\" \"a\\\"b\"", kStateMacroArgUnquote, {{S, "h, i"}, {S, "a\"b"}, {E, ""}}},
        {"\"a\"b", kStateMacroArgUnquote, {{S, "\"a\"b"}, {E, ""}}},
        {"\"\"", kStateMacroArgUnquote, {{S, ""}, {E, ""}}},
    };
    for (const ArgCase& c : cases) {
        SCOPED_TRACE(std::string(c.operands) + " state " + std::to_string(c.state));
        open(std::string("\tnop ") + c.operands + "\n", c.options);
        Statement seen[2];
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) toPass2();
            yyReadStatement();
            ASSERT_EQ(yytoken, tokInstruction);
            // The bound of 20 keeps a scanner that never delivers tokEos from hanging the test;
            // the size comparison below then fails instead.
            for (int guard = 0; guard < 20; ++guard) {
                // The state holds for a single token, so it is asked for again on each round. Pass
                // 2 makes the same calls, and its tokens must match those of pass 1.
                yyadvanceIn(c.state);
                seen[pass].push_back(current());
                if (yytoken == tokEos) break;
            }
        }
        EXPECT_EQ(seen[1], seen[0]);
        ASSERT_EQ(seen[0].size(), c.tokens.size());
        for (std::size_t i = 0; i < c.tokens.size(); ++i) {
            EXPECT_EQ(seen[0][i].code, c.tokens[i].first) << i;
            if (c.tokens[i].first == tokString) { EXPECT_EQ(tokenText(seen[0][i]), c.tokens[i].second) << i; }
        }
    }
}

// An argument passed on from an outer expansion must arrive as its value: "p" becomes "value", but
// stays "p" under kLexNoParams. "q" is no formal parameter and is the same in both runs.
TEST_F(LexerScanners, MacroArgumentNamingFormalParameter) {
    for (bool noParams : {false, true}) {
        SCOPED_TRACE(noParams);
        open("\tnop p, q\n");
        g_formals = {{"p", "value"}};
        g_passState.macroExpansionDepth = 1;
        yyReadStatement();
        // Set after the mnemonic has been read, so that the flag concerns the arguments alone.
        if (noParams) yyflags |= kLexNoParams;
        yyadvanceIn(kStateMacroArg);
        ASSERT_EQ(yytoken, tokString);
        EXPECT_EQ(tokenText(current()), noParams ? "p" : "value");
        yyadvanceIn(kStateMacroArg);
        EXPECT_EQ(yytoken, tokComma);
        yyadvanceIn(kStateMacroArg);
        ASSERT_EQ(yytoken, tokString);
        EXPECT_EQ(tokenText(current()), "q");
    }
}

// State 5 reads a delimited text; an unterminated one starts skip mode,
// which passes over whole lines, unscanned, up to the delimiter.
TEST_F(LexerScanners, DelimitedTextAndSkipMode) {
    // The first line closes its text, and the "19O" behind it must not be reported. The second
    // opens a text that ends on the fourth line. The third would give lexical errors if it were
    // scanned, so the empty g_messages at the end proves that it was passed over.
    open("\tnop /all on one line/ 19O\n"
         "\tnop /starts here\n"
         "\tjunk 19O \"unterminated\n"
         "more text / ends\n"
         "\tnop\n");
    std::vector<std::vector<Tok>> passes[2];
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) toPass2();
        auto& out = passes[pass];
        // Each round reads five statements, one per source line. Even a skipped line counts as a
        // statement, which keeps both passes and the line numbers in step.
        yyReadStatement();
        yyadvanceIn(kStateDelimited);
        out.push_back({current()});
        yyReadStatement();
        yyadvanceIn(kStateDelimited);
        out.push_back({current()});
        // The directive sets skip mode on an unterminated text.
        if (yytoken == tokDelimited) g_asm.optionFlags |= kOptSkipMode;
        yyReadStatement();
        out.push_back({current()});
        // Only the scanner of pass 1 sees where skip mode ends.
        if (pass == 0) { EXPECT_TRUE(asmOpt(kOptSkipMode)); }
        yyReadStatement();
        out.push_back({current()});
        if (pass == 0) { EXPECT_FALSE(asmOpt(kOptSkipMode)); }
        yyReadStatement();
        // restOfStatement() starts with the current token, so the mnemonic read just above is part
        // of the list. It shows that normal scanning resumes on the line after the delimiter.
        out.push_back(restOfStatement());
    }
    EXPECT_EQ(passes[1], passes[0]);
    const auto& p = passes[0];
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0][0].code, tokEos);
    EXPECT_EQ(p[1][0].code, tokDelimited);
    // The value of tokDelimited is the opening delimiter, the character to look for on the lines
    // that follow.
    EXPECT_EQ(p[1][0].value, static_cast<std::uintptr_t>('/'));
    EXPECT_EQ(p[2][0].code, tokEos);
    EXPECT_EQ(p[3][0].code, tokEos);
    EXPECT_EQ(codesOf(p[4]), (TokenCodes{tokInstruction, tokEos}));
    EXPECT_TRUE(g_messages.empty()) << g_messages;
}

// ---- Pushback, the "%" number hook and the class peek.
TEST_F(LexerHooks, RetractRestoresToken) {
    // Uses "ld.s" because the mnemonic token has both a value and a suffix, and both must survive
    // being pushed back.
    open("\tld.s a, 5\n");
    Statement passes[2];
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass + 1);
        if (pass == 1) toPass2();
        yyReadStatement();
        const Tok mnemonic = current();
        ASSERT_EQ(mnemonic.code, tokInstruction);
        EXPECT_EQ(mnemonic.suffix, kSuffixShort);
        // The token passed in becomes the current one at once, while the mnemonic is saved for the
        // next yyadvance(). yylval is not touched by this, so it still shows the mnemonic's value
        // beside the code of a comma.
        yyretract(tokComma);
        EXPECT_EQ(yytoken, tokComma);
        EXPECT_EQ(yylval.value, mnemonic.value);
        EXPECT_TRUE(yyflags & kLexPushedBack);
        // Whatever happens to the current value meanwhile, the saved token comes back.
        yylval.setInt(99);
        yylval.suffix = 0;
        yyadvance();
        EXPECT_EQ(current(), mnemonic);
        EXPECT_FALSE(yyflags & kLexPushedBack);
        // With the pushed-back token used up, reading goes on with the first operand, neither
        // losing nor repeating a token.
        yyadvance();
        passes[pass] = restOfStatement();
    }
    EXPECT_EQ(codesOf(passes[0]), (TokenCodes{tokRegister, tokComma, tokInteger, tokEos}));
    EXPECT_EQ(passes[1], passes[0]);
}

// yyHexNumber() is called while "%" is the current token and tries to read a number right behind
// it. "%1F" gives 31. "%G" has no digit, so the call returns false and "%" stays current. With the
// alternative syntax a radix may come first: "%(2)101" is 5 and "%(8)17" is 15, but "%(2)" without
// digits is no number. A number that is too large still returns true, with an error token, the
// value -1 and report 85.
TEST_F(LexerHooks, HexNumberAfterPercent) {
    struct Case {
        const char* operands;
        std::uint32_t options;
        std::vector<std::pair<bool, std::int32_t>> numbers;  // per "%": number follows, value
        Reports reports = {};
    };
    const std::vector<Case> cases = {
        {"%1F + %G", 0, {{true, 31}, {false, 0}}},
        {"%ff", 0, {{true, 255}}},
        {"%(2)101 %(8)17 %(2)", kOptAltSyntax, {{true, 5}, {true, 15}, {false, 0}}},
        {"%(2)101", 0, {{false, 0}}},
        {"%100000000", 0, {{true, -1}}, {asmErrorCode(85)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operands);
        open(std::string("\tnop ") + c.operands + "\n", c.options);
        Statement seen[2];
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) toPass2();
            yyReadStatement();
            std::size_t percent = 0;
            // Also stops at tokEnd, so a missing tokEos cannot make the loop run on.
            for (yyadvance(); yytoken != tokEos && yytoken != tokEnd; yyadvance()) {
                if (yytoken == tokPercent) {
                    ASSERT_LT(percent, c.numbers.size());
                    const bool number = yyHexNumber();
                    EXPECT_EQ(number, c.numbers[percent].first) << percent;
                    if (number) {
                        EXPECT_TRUE(yytoken == tokInteger || yytoken == tokError);
                        EXPECT_EQ(yylval.asInt(), c.numbers[percent].second);
                    } else {
                        EXPECT_EQ(yytoken, tokPercent);
                    }
                    ++percent;
                }
                // Recorded after the hook, so the list holds the number in place of its "%", and
                // the comparison of the passes covers the numbers too.
                seen[pass].push_back(current());
            }
            // Catches a "%" that never arrived as a token, which the checks inside the loop could
            // not notice.
            EXPECT_EQ(percent, c.numbers.size());
        }
        EXPECT_EQ(seen[1], seen[0]);
        EXPECT_EQ(reportCodes(g_messages), c.reports) << g_messages;
    }
}

TEST_F(LexerHooks, PeekClass) {
    open("\tnop 1\n");
    yyReadStatement();
    EXPECT_EQ(yyPeekClass(), 278);  // the digit after the blanks
    readAll();
    toPass2();
    yyReadStatement();
    EXPECT_EQ(yyPeekClass(), 256);  // nothing is scanned in pass 2
}

// ---- Pass 2 replays pass 1.
TEST_F(LexerReplay, SameTokensInPassTwo) {
    // A mixed source of eight lines, which must give eight statements: the star comment and the
    // empty line each count as one with just tokEos. Of the two expected reports, 72 comes from
    // "19O", and 101 from the last line, where HL' does not exist and the quote opens a constant
    // that never closes.
    Scan scan = scanBoth("start:  ld.s a, af'\t\t; comment\n"
                         "\tjp  nz, fwd + 2*3\n"
                         "q?:\tnop \"str\"\"x\", 'c', 1.5E+3, 0FFH, 1010B\n"
                         "$$\tjp $b, $f, $isdefed(x)\n"
                         "\tnop 19O, high lab <= >> ^& @@ [ ]\n"
                         "* star comment\n"
                         "\n"
                         "fwd\tld hl', c\n");
    ASSERT_EQ(scan.exitCode, -1);
    ASSERT_EQ(scan.pass1.size(), 8u);
    EXPECT_EQ(scan.pass2, scan.pass1);
    EXPECT_EQ(codesOf(scan.pass1[0]),
              (TokenCodes{tokLabel, tokInstruction, tokRegister, tokComma, tokRegister, tokEos}));
    EXPECT_EQ(scan.pass1[0][1].suffix, kSuffixShort);
    EXPECT_EQ(reportCodes(scan.messages), (Reports{asmErrorCode(72), asmErrorCode(101)})) << scan.messages;
}

// A statement that reads fewer or more tokens in pass 2 than in pass 1
// never takes the next statement's tokens.
TEST_F(LexerReplay, StaysInsideStatement) {
    // With fewerInPass1 the first pass stops after "nop", and pass 2 asks for three tokens more;
    // it must get tokEos each time and not the "ld" of the next line. In the other run pass 1
    // reads the whole statement and pass 2 leaves the operands unread, and moving to the next
    // statement must skip them.
    for (bool fewerInPass1 : {true, false}) {
        SCOPED_TRACE(fewerInPass1 ? "pass 2 reads more" : "pass 2 reads less");
        open("\tnop 1, 2\n\tld a\n");
        yyReadStatement();
        if (!fewerInPass1) restOfStatement();
        std::vector<Statement> rest1 = readAll();
        toPass2();
        yyReadStatement();
        ASSERT_EQ(yytoken, tokInstruction);
        if (fewerInPass1) {
            for (int i = 0; i < 3; ++i) {
                yyadvance();
                EXPECT_EQ(yytoken, tokEos) << i;
            }
        }
        std::vector<Statement> rest2 = readAll();
        // Just the second statement is left for readAll() in either run, whether or not the
        // operands of the first were read.
        ASSERT_EQ(rest1.size(), 1u);
        EXPECT_EQ(codesOf(rest1[0]), (TokenCodes{tokInstruction, tokRegister, tokEos}));
        EXPECT_EQ(rest2, rest1);
    }
}

TEST_F(LexerReplay, ErrorReportedOnceAtItsStatement) {
    Scan scan = scanBoth("\tnop\n\tnop 1, 19O\n\tnop\n");
    EXPECT_TRUE(scan.pass1Messages.empty());
    EXPECT_EQ(scan.messages, "src.asm: line 0002: QASM-E0072 Error: Radix suffix conflicts with preceding digits\n");
    // The error counter goes up once although both passes meet the same token.
    EXPECT_EQ(g_asm.errors, 1);

    // While a macro definition is captured an error token is not reported.
    open("\tnop 19O\n");
    // Above 0 the lines count as the body of a macro definition, where the same "19O" that was
    // reported above must stay silent in both passes.
    g_passState.macroCaptureDepth = 1;
    readAll();
    toPass2();
    readAll();
    EXPECT_TRUE(g_messages.empty()) << g_messages;
}

TEST_F(LexerReplay, EndOfInput) {
    // The three sources end after a line feed, with no text at all and in the middle of a line.
    for (const char* source : {"\tnop\n", "", "\tnop"}) {
        SCOPED_TRACE(source);
        open(source);
        for (int pass = 1; pass <= 2; ++pass) {
            if (pass == 2) toPass2();
            readAll();
            EXPECT_EQ(yytoken, tokEnd);
            EXPECT_EQ(yylval.asInt(), -1);
            // Reading past the end is allowed and changes nothing: the token stays tokEnd with the
            // value -1, so a caller that advances once too often still sees the end.
            yyadvance();
            EXPECT_EQ(yytoken, tokEnd);
            EXPECT_EQ(yylval.asInt(), -1);
        }
    }
}

// ---- Source lines: length limit and invalid bytes.
TEST_F(LexerInput, LongLines) {
    // The radix error sits in the line's last characters.
    const auto lineOf = [](std::size_t length) {
        std::string line = "\tnop";
        // Pads so that the whole line has exactly `length` characters without its line feed. For
        // 664 that is 4 for the tab and "nop", 657 blanks and 3 for "19O".
        line += std::string(length - line.size() - 3, ' ');
        return line + "19O";
    };
    {
        SCOPED_TRACE("664 characters");
        // At the limit the line is still scanned to its last character, so the radix error at its
        // end is found.
        Scan scan = scanBoth(lineOf(kLineMax) + "\n\tnop 5\n");
        ASSERT_EQ(scan.pass1.size(), 2u);
        EXPECT_EQ(codesOf(scan.pass1[0]), (TokenCodes{tokInstruction, tokError, tokEos}));
        EXPECT_EQ(reportCodes(scan.messages), Reports{asmErrorCode(72)}) << scan.messages;
    }
    {
        SCOPED_TRACE("665 and 1000 characters");
        Scan scan = scanBoth(lineOf(kLineMax + 1) + "\n\tnop 5\n" + lineOf(1000) + "\n");
        // Each long line stays one statement; the rest of it is ignored.
        ASSERT_EQ(scan.pass1.size(), 3u);
        // With 665 characters only the final "O" is beyond the limit. What is left ends in "19", a
        // valid integer, so the report is the one about the line's length and not number 72.
        EXPECT_EQ(codesOf(scan.pass1[0]), (TokenCodes{tokInstruction, tokInteger, tokEos}));
        EXPECT_EQ(codesOf(scan.pass1[1]), (TokenCodes{tokInstruction, tokInteger, tokEos}));
        EXPECT_EQ(tokenInt(scan.pass1[1][1]), 5);
        EXPECT_EQ(scan.pass2, scan.pass1);
        EXPECT_TRUE(scan.pass1Messages.empty());
        EXPECT_EQ(scan.messages,
                  "src.asm: line 0001: QASM-E0001 Error: Source line contains too many characters\n"
                  "src.asm: line 0003: QASM-E0001 Error: Source line contains too many characters\n");
    }
}

TEST_F(LexerInput, LinesCutByTheEndOfAReadPieceReadWhole) {
    // A source is read in pieces of 64 KB: a line running over a piece's end,
    // over-long or not, is still one line, and a last line without a line feed
    // still counts.
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    // The text and its expected values are built together, one value per line, so that an index
    // into `values` is also an index into the statements of pass 1.
    std::string text;
    std::vector<int> values;  // the operand of each "nop" statement, 0 for none
    const auto add = [&](const std::string& line, int value) {
        text += line;
        values.push_back(value);
    };
    const auto padTo = [&](std::size_t end) {
        // A filler line is 199 characters long, line feed included. padTo() adds as many as fit
        // and closes the gap with a comment line of the exact remaining length, so the text ends
        // precisely at `end`.
        const std::string filler = "\tnop 1 ;" + std::string(190, '-') + "\n";
        while (text.size() + filler.size() <= end) add(filler, 1);
        if (text.size() < end) add(std::string(end - text.size() - 1, ';') + "\n", 0);
    };
    // Stops 300 bytes before the boundary, so the long line of 1008 bytes has parts on both sides
    // of it. Its final "9" lies far beyond the line limit and must not show up as a second
    // operand.
    padTo(kPiece - 300);
    add("\tnop 2" + std::string(1000, ' ') + "9\n", 2);  // over-long, across the first piece's end
    const std::size_t longLine = values.size();
    // Leaves three bytes before the boundary, so the next line is cut between the "o" and the "p"
    // of its mnemonic.
    padTo(2 * kPiece - 3);
    add("\tnop 3\n", 3);  // across the second piece's end
    padTo(3 * kPiece);
    add("\tnop 4\n", 4);  // starts the third piece
    add("\tnop 5", 5);     // no line feed
    const Scan scan = scanBoth(text);
    ASSERT_EQ(scan.pass1.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Comment lines used as padding have no operand to check; the size comparison above has
        // already counted them.
        if (values[i] == 0) continue;
        SCOPED_TRACE(i);
        ASSERT_EQ(codesOf(scan.pass1[i]), (TokenCodes{tokInstruction, tokInteger, tokEos}));
        EXPECT_EQ(tokenInt(scan.pass1[i][1]), values[i]);
    }
    EXPECT_EQ(scan.pass2, scan.pass1);
    char expected[100];
    // The number is computed instead of written out, so it follows when the padding changes. The
    // comparison with the whole message text also proves that none of the other lines was
    // reported.
    std::snprintf(expected, sizeof expected,
                  "src.asm: line %04zu: QASM-E0001 Error: Source line contains too many characters\n", longLine);
    EXPECT_EQ(scan.messages, expected);
}

TEST_F(LexerInput, InvalidBytesAreFatal) {
    // The check covers the whole line, so a bad byte is fatal in a comment, a text or a label just
    // as in an operand. A backquote and the control character \x01 are refused in the same way.
    // The two strings with a zero byte give their length explicitly, as the text would otherwise
    // end at that byte.
    const std::vector<std::string> lines = {
        "\tnop \x80\n",
        "\tnop 1 ; caf\xC3\xA9\n",
        "; \xFF\n",
        "\tnop \"\xC3\xA9\"\n",
        "lab\xC3\xA9 nop\n",
        std::string("\tnop 1 ; a\0b\n", 13),
        std::string("\tnop \"a\0b\"\n", 11),
        "\tnop `\n",
        "\tnop \x01\n",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // The bad line stands between two good ones, which fixes the reported line at 2. As the
        // message must be the only one, the scan has to stop there.
        Scan scan = scanBoth("\tnop\n" + line + "\tnop\n");
        EXPECT_EQ(scan.exitCode, 15);
        EXPECT_EQ(scan.messages, "src.asm: line 0002: QASM-F0014 Fatal: Source file contains non-ASCII characters\n");
    }
}

}  // namespace
