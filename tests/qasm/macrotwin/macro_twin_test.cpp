// Macro programs beside their hand-expanded twins. A generator walks the
// argument grammar (every form an argument can take in a call) against the
// ways a macro body uses a formal (the substitution forms in data, in an
// instruction, inside a string and glued into a name, and the blank and
// argument tests), each reached directly, handed on by name, handed on with
// "&" and through two levels. Beside the macro program it writes the plain
// program a user would write out by hand; both are assembled and linked with
// the qasm and qlink programs, and assembled straight to load files with
// qasm -a, on each chip, and the load files must match byte for byte. The
// only messages are the warnings about text after an argument, at the lines
// of the calls that hold it. The calls carry comments, after a blank or
// straight after their last argument.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "qasm/twinrun.h"

namespace {

struct Chip {
    const char* name;
    const char* option;
    const char* prologue;     // first lines of both programs
    const char* instruction;  // an instruction with one immediate operand, up to that operand
};

const Chip kChips[] = {
    {"OrvoB", "-pOrvoB", "", "\tld a,"},
    {"OrvoN ADL", "-pOrvoN", "\t.assume adl=1\n", "\tld hl,"},
    {"Velk", "-pVelk", "", "\tld r0, #"},
    {"DalenA", "-pDalenA", "", "\tADD A,#"},
};

// ---- Running the tools.

// Assembles the macro program and its twin through both routes on `chip` and
// compares them; `warnings` are the lines where the macro program must warn
// of text after an argument (W4), and nothing else may be reported.
void expectTwins(const Chip& chip, const std::string& macroSource, const std::string& plainSource,
                 const std::vector<int>& warnings, bool alternative = false) {
    SCOPED_TRACE(chip.name);
    std::vector<AsmMessage> expected;
    for (int line : warnings) expected.push_back(AsmMessage{line, "W4"});
    twinrun::expectTwins(std::string(chip.option) + (alternative ? " -P" : ""), macroSource, plainSource, expected);
}

// ---- The generator.

// One form of argument in a call, and what the formal then holds.
struct ArgForm {
    const char* name;
    const char* written;  // the call's text; null: the argument is left out
    const char* text;     // the formal's text as substituted (left out: two double quotes)
    bool given;
    bool warns;  // the call has text after the argument
};

// Plain syntax.
const ArgForm kArgs[] = {
    {"plain", "5", "5", true, false},
    {"hex", "0Ah", "0Ah", true, false},
    {"expression", "8+2", "8+2", true, false},
    {"expression with blanks", "8 + 2", "8", true, true},
    {"several words", "1 2 3 4", "1", true, true},
    {"angle brackets with blanks", "<8 + 2>", "8 + 2", true, false},
    {"curly brackets with blanks", "{3 * 4}", "3 * 4", true, false},
    {"escaped closing brackets", "<16 \\>\\> 2>", "16 >> 2", true, false},
    {"quoted with a comma and a blank", "\"a, b\"", "\"a, b\"", true, false},
    {"quoted with a semicolon", "\"c;d\"", "\"c;d\"", true, false},
    {"quoted with a doubled quote", "\"x\"\"y\"", "\"x\"\"y\"", true, false},
    {"left out", nullptr, "\"\"", false, false},
    {"given empty", "", "", true, false},
    {"given empty in brackets", "<>", "", true, false},
};

// The alternative syntax keeps a comma inside brackets.
const ArgForm kAltArgs[] = {
    {"plain", "5", "5", true, false},
    {"angle brackets with commas", "<1, 2>", "1, 2", true, false},
    {"curly brackets with commas", "{3,4, 5}", "3,4, 5", true, false},
    {"expression with blanks", "8 + 2", "8", true, true},
    {"left out", nullptr, "\"\"", false, false},
};

bool hasQuote(const std::string& s) { return s.find('"') != std::string::npos; }
bool isQuoted(const std::string& s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }
bool isNameText(const std::string& s) {
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}
// Texts that stand as a number (data and instruction operands).
bool isNumeric(const std::string& s) { return !s.empty() && !hasQuote(s) && s.find(',') == std::string::npos; }

// The value of a string literal's inside: a doubled double quote is one.
std::string stringValue(const std::string& inside) {
    std::string out;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        out += inside[i];
        if (inside[i] == '"' && i + 1 < inside.size() && inside[i + 1] == '"') ++i;
    }
    return out;
}

// A use of the formal in a macro body: the body lines with "@" where the
// reference goes, or a test whose branch the twin takes.
struct Use {
    std::string name;
    std::string body;  // "@" stands for the reference
    const char* ref;   // how the formal is written: "p", "&p", "&p&", "\\p", ":p"
    // The twin's lines for a formal of this text and given flag; empty when
    // the use does not apply to such a text.
    std::string (*plain)(const Use& u, const std::string& text, bool given);
};

std::string replaceAt(const std::string& body, const std::string& with) {
    std::string out;
    for (char c : body) out += c == '@' ? with : std::string(1, c);
    return out;
}

std::string dataPlain(const Use& u, const std::string& text, bool) {
    // Data takes numbers and strings (a left-out formal is an empty string).
    if (text.empty() || (hasQuote(text) && !isQuoted(text))) return "";
    return replaceAt(u.body, text);
}
std::string instructionPlain(const Use& u, const std::string& text, bool) {
    return isNumeric(text) ? replaceAt(u.body, text) : "";
}
std::string stringPlain(const Use& u, const std::string& text, bool) {
    return !hasQuote(text) || text == "\"\"" ? replaceAt(u.body, text) : "";
}
std::string gluedPlain(const Use& u, const std::string& text, bool) {
    return isNameText(text) ? replaceAt(u.body, text) : "";
}
std::string branch(bool taken, int yes, int no) { return "\t.byte " + std::to_string(taken ? yes : no) + "\n"; }
std::string ifbPlain(const Use&, const std::string&, bool given) { return branch(!given, 1, 2); }
std::string ifnbPlain(const Use&, const std::string&, bool given) { return branch(given, 3, 4); }
std::string ifmaPlain(const Use&, const std::string& text, bool given) { return branch(given && !text.empty(), 5, 6); }
std::string ifeqPlain(const Use&, const std::string& text, bool) {
    // "&p" inside a string; a text of its own quotes would end that string.
    if (hasQuote(text) && text != "\"\"") return "";
    return branch(stringValue(text) == "5", 7, 8);
}
std::string ifeqQuotedPlain(const Use&, const std::string& text, bool) {
    // The bare name of a quoted text is that string.
    if (!isQuoted(text) || text == "\"\"") return "";
    return branch(stringValue(text.substr(1, text.size() - 2)) == "a, b", 9, 10);
}

std::vector<Use> uses(const Chip& chip) {
    std::vector<Use> out;
    for (const char* ref : {"p", "&p", "&p&", "\\p", ":p"}) {
        const std::string r = ref;
        out.push_back({"data " + r, "\t.byte @\n", ref, dataPlain});
        out.push_back({"instruction " + r, std::string(chip.instruction) + "@\n", ref, instructionPlain});
        if (r == "p") continue;  // a bare name is not looked for inside a string or a name
        out.push_back({"string " + r, "\t.byte \"[@]\"\n", ref, stringPlain});
        out.push_back({"glued " + r, "\t.byte g@\n", ref, gluedPlain});
    }
    out.push_back({"glued on both sides", "\t.byte g@x\n", "&p&", gluedPlain});
    out.push_back({"ifb", "\tifb p\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n", "p", ifbPlain});
    out.push_back({".ifnb", "\t.ifnb p\n\t.byte 3\n\t.else\n\t.byte 4\n\t.endif\n", "p", ifnbPlain});
    out.push_back({".ifma", "\t.ifma 1\n\t.byte 5\n\t.else\n\t.byte 6\n\t.endif\n", "p", ifmaPlain});
    out.push_back({".ifeq", "\t.ifeq \"&p\", \"5\"\n\t.byte 7\n\t.else\n\t.byte 8\n\t.endif\n", "&p", ifeqPlain});
    out.push_back({".ifeq bare", "\t.ifeq p, \"a, b\"\n\t.byte 9\n\t.else\n\t.byte 10\n\t.endif\n", "p", ifeqQuotedPlain});
    return out;
}

// How the call reaches the macro that uses the formal.
enum class Hand { Direct, ByName, ByAmpersand, TwoLevelsByAmpersand, TwoLevelsByName };
const Hand kHands[] = {Hand::Direct, Hand::ByName, Hand::ByAmpersand, Hand::TwoLevelsByAmpersand, Hand::TwoLevelsByName};
const char* handName(Hand h) {
    switch (h) {
    case Hand::Direct: return "direct";
    case Hand::ByName: return "by name";
    case Hand::ByAmpersand: return "by &";
    case Hand::TwoLevelsByAmpersand: return "two levels by &";
    case Hand::TwoLevelsByName: return "two levels by name, then &";
    }
    return "";
}

// Symbols the glued uses name: "g" and the name texts, each also with "x".
const char* const kGluedTexts[] = {"", "5", "0Ah", "8", "1"};

struct Program {
    std::string macro, plain;
    std::vector<int> warnings;
    int cases = 0;
};

Program generate(const Chip& chip, const ArgForm* args, std::size_t argCount) {
    Program g;
    int line = 0;
    auto both = [&](const std::string& text) {
        g.macro += text;
        g.plain += text;
        for (char c : text) line += c == '\n';
    };
    auto macroOnly = [&](const std::string& text) {
        g.macro += text;
        for (char c : text) line += c == '\n';
    };
    both(chip.prologue);
    int value = 20;
    for (const char* t : kGluedTexts) {
        both("g" + std::string(t) + "\t.equ " + std::to_string(value++) + "\n");
        both("g" + std::string(t) + "x\t.equ " + std::to_string(value++) + "\n");
    }
    const std::vector<Use> all = uses(chip);
    for (std::size_t u = 0; u < all.size(); ++u) {
        const Use& use = all[u];
        const std::string n = std::to_string(u);
        // The user, its wrappers, and the calls.
        macroOnly("u" + n + "\t.macro p, q\n" + replaceAt(use.body, use.ref) + "\t.endm\n");
        macroOnly("n" + n + "\t.macro x, y\n\tu" + n + " x\n\t.endm\n");
        macroOnly("a" + n + "\t.macro x, y\n\tu" + n + " &x\n\t.endm\n");
        macroOnly("b" + n + "\t.macro x, y\n\ta" + n + " &x\n\t.endm\n");
        macroOnly("c" + n + "\t.macro x, y\n\ta" + n + " x\n\t.endm\n");
        for (std::size_t k = 0; k < argCount; ++k) {
            const ArgForm& arg = args[k];
            for (Hand hand : kHands) {
                // What the user macro's formal holds: handed on, the outer
                // formal's text, given (a left-out one reads as two quotes).
                const std::string text = arg.text;
                const bool given = hand == Hand::Direct ? arg.given : true;
                const std::string plain = use.plain(use, text, given);
                if (plain.empty()) continue;
                const char prefix = "unabc"[static_cast<int>(hand)];
                std::string call = "\t" + std::string(1, prefix) + n;
                if (arg.written && !*arg.written)
                    call += " ,";  // an empty place before a comma
                else if (arg.written)
                    call += std::string(" ") + arg.written;
                // Calls take turns: no comment, a comment after a tab, and
                // one straight after the last argument, which must end it.
                switch (++g.cases % 3) {
                case 1: call += "\t; " + std::string(handName(hand)); break;
                case 2: call += ";" + std::string(handName(hand)); break;
                default: break;
                }
                const std::string note = "; " + use.name + ", " + arg.name + ", " + handName(hand) + "\n";
                both(note);
                g.macro += call + "\n";
                g.plain += plain;
                ++line;
                if (arg.warns) g.warnings.push_back(line);
            }
        }
    }
    return g;
}

class MacroTwins : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MacroTwins, GeneratedTableMatchesTheHandExpandedProgram) {
    const Chip& chip = kChips[GetParam()];
    ScratchFolder folder("macrotwin");
    const Program g = generate(chip, kArgs, std::size(kArgs));
    ASSERT_GT(g.cases, 1000);
    expectTwins(chip, g.macro, g.plain, g.warnings);
}

INSTANTIATE_TEST_SUITE_P(Chips, MacroTwins, ::testing::Range<std::size_t>(0, std::size(kChips)),
                         [](const ::testing::TestParamInfo<std::size_t>& i) {
                             std::string n = kChips[i.param].name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The comma rule is the lexer's, the same on every chip.
TEST(MacroTwinsAlternativeSyntax, CommasInBracketsStayInTheArgument) {
    ScratchFolder folder("macrotwin");
    const Program g = generate(kChips[0], kAltArgs, std::size(kAltArgs));
    expectTwins(kChips[0], g.macro, g.plain, g.warnings, true);
}

// The calls the fault reports named, each beside the program written out by hand.
struct NamedCase {
    const char* name;
    const char* macro;
    const char* plain;
    std::vector<int> warnings;
};

const NamedCase kNamedCases[] = {
    // A blank ends a plain argument; the rest of the call is warned, never
    // taken into the formal in place of the first word.
    {"BlankEndsAnUnbracketedArgument",
     "m2\t.macro a, b\n\t.byte a\n\t.endm\n"
     "\tm2 8 + 2\n"
     "\tm2 1 2 3 4\n"
     "\tm2 8 + 2, 5\n",
     "\t.byte 8\n\t.byte 1\n\t.byte 8\n", {4, 5, 6}},
    // Handed on with "&" or by name, a bracketed argument is the whole text.
    {"BracketedArgumentHandedOnWithAmpersand",
     "m2\t.macro a, b\n\t.byte a\n\t.endm\n"
     "m3\t.macro x\n\tm2 &x\n\t.endm\n"
     "m4\t.macro x\n\tm2 x\n\t.endm\n"
     "\tm3 <8 + 2>\n"
     "\tm4 <8 + 2>\n",
     "\t.byte 8 + 2\n\t.byte 8 + 2\n", {}},
    // ifb and .ifnb ask whether the call gave an argument for the formal.
    {"IfbAndIfnbOnLeftOutAndEmptyArguments",
     "mb\t.macro a, b\n\tifb b\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n"
     "\t.ifnb b\n\t.byte 3\n\t.else\n\t.byte 4\n\t.endif\n\t.endm\n"
     "\tmb 5\n"
     "\tmb\n"
     "\tmb 5,\n",
     "\t.byte 1\n\t.byte 4\n\t.byte 1\n\t.byte 4\n\t.byte 2\n\t.byte 3\n", {}},
    // A ";" straight after an argument starts the comment: it is no part of
    // the argument, and the body's line goes on after the formal.
    {"SemicolonStraightAfterAnArgumentStartsTheComment",
     "m\t.macro a\n\t.byte a, 1\n\t.endm\n"
     "\tm 5;five\n",
     "\t.byte 5, 1\n", {}},
};

void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

class MacroTwinsNamed : public ::testing::TestWithParam<NamedCase> {};

TEST_P(MacroTwinsNamed, MatchesTheHandExpandedProgram) {
    ScratchFolder folder("macrotwin");
    expectTwins(kChips[0], GetParam().macro, GetParam().plain, GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(IssueRows, MacroTwinsNamed, ::testing::ValuesIn(kNamedCases),
                         [](const ::testing::TestParamInfo<NamedCase>& i) { return std::string(i.param.name); });

}  // namespace
