// Substitution symbols beside the plain programs a user would write. A
// generator walks the ways a symbol gets its text (`.asg` of a number, an
// expression, a hexadecimal number, two characters, another symbol; `.eval`
// of a value, a text and another symbol; a "?" name; a second `.asg`; inside
// a macro; in an included file) against the ways a source uses it (data
// fields, an expression, an instruction operand, `.if`, a loop count, `.irp`,
// `.equ`, `.asg` and `.eval` of another symbol, a structure member's count,
// a macro body, a macro
// argument, an included file, a string, and the `$`-string functions). Each
// use after the definition goes in one program, and beside it the program
// with the text written in place of the name and every condition and loop
// already decided; both are assembled and linked with the qasm and qlink
// programs, and assembled straight to load files with qasm -a, on every
// processor name, and the load files must match byte for byte. Each use
// before the definition goes in a second program, which both routes must
// refuse with "not defined" (E13) at exactly the lines of those uses: the
// name is no text there, in either pass.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "qasm/core/target/processors.h"
#include "qasm/twinrun.h"

namespace {

using twinrun::Files;

// An instruction with one immediate operand, up to that operand, for each
// processor name.
struct Chip {
    const char* name;
    const char* instruction;
};

const Chip kChips[] = {
    {"OrvoN", "\tld a,"},   {"OrvoI", "\tld a,"},     {"OrvoB", "\tld a,"},     {"OrvoBL", "\tld a,"},
    {"OrvoBS", "\tld a,"},  {"OrvoBSL", "\tld a,"},   {"OrvoD", "\tld a,"},     {"OrvoDL", "\tld a,"},
    {"OrvoDS", "\tld a,"},  {"OrvoDSL", "\tld a,"},   {"Velk", "\tld r0, #"},   {"VelkRa", "\tld r0, #"},
    {"VelkRe", "\tld r0, #"}, {"Velk+", "\tld r0, #"}, {"VelkMini", "\tld r0, #"}, {"DalenD", "\tld r0, #"},
    {"DalenA", "\tADD A,#"}, {"Mirrix", "\tADD A,#"}, {"DalenB", "\tADD #"},      {"PavoJ", "\tADD #"},
    {"DalenC", "\tADD #"},   {"DalenF", "\tLD X,#"},  {"Tolq", "\tld r1,"},
};

// Every processor name the assembler knows.
std::vector<std::string> processorNames() {
    std::vector<std::string> out;
    const ProcessorTable table = procAll();
    for (int i = 0; i < table.count; ++i)
        for (const char* const* n = table.rows[i].names; *n; ++n) out.push_back(*n);
    return out;
}

const Chip* chipNamed(const std::string& name) {
    for (const Chip& c : kChips)
        if (name == c.name) return &c;
    return nullptr;
}

// In the templates below "@" stands for the symbol, "%" for a prefix of the
// case's own (for its labels, macros and files), "!" for the chip's
// instruction.
std::string fill(const std::string& text, const std::string& symbol, const std::string& own, const Chip& chip) {
    std::string out;
    for (char c : text) {
        if (c == '@')
            out += symbol;
        else if (c == '%')
            out += own;
        else if (c == '!')
            out += chip.instruction;
        else
            out += c;
    }
    return out;
}

// How the symbol gets its text.
struct Definition {
    const char* name;
    const char* prelude;  // lines ahead of everything the case writes
    const char* lines;
    const char* text;     // the symbol's text after the lines
    int value;            // the text's value as an expression
    bool scoped;          // the symbol is a "?" name
    const char* file;     // "%.inc" holds these lines, or null
};

const Definition kDefinitions[] = {
    {"asg of a number", "", "\t.asg \"7\", @\n", "7", 7, false, nullptr},
    {"asg of an expression", "", "\t.asg \"3+4\", @\n", "3+4", 7, false, nullptr},
    {"asg of a hexadecimal number", "", "\t.asg \"0Ah\", @\n", "0Ah", 10, false, nullptr},
    {"asg of two characters", "", "\t.asg \"12\", @\n", "12", 12, false, nullptr},
    {"asg of another symbol", "", "\t.asg \"9\", %x\n\t.asg %x, @\n", "9", 9, false, nullptr},
    {"asg twice", "", "\t.asg \"1\", @\n\t.asg \"11\", @\n", "11", 11, false, nullptr},
    {"asg of a ? name", "", "\t.asg \"5\", @\n", "5", 5, true, nullptr},
    {"eval", "", "\t.eval 2*3, @\n", "6", 6, false, nullptr},
    {"eval of a text", "", "\t.eval \"5+1\", @\n", "5+1", 6, false, nullptr},
    {"eval of another symbol", "", "\t.asg \"4\", %x\n\t.eval %x*2, @\n", "8", 8, false, nullptr},
    {"asg in a macro", "%m\t.macro\n\t.asg \"13\", @\n\t.endm\n", "\t%m\n", "13", 13, false, nullptr},
    {"asg in an included file", "", "\t.include \"%.inc\"\n", "14", 14, false, "\t.asg \"14\", @\n"},
};

struct Text {
    std::string text;
    int value;
    std::string symbol;
    std::string own;
};

std::string byteLine(int v) { return "\t.byte " + std::to_string(v) + "\n"; }
std::string byteLine(const std::string& s) { return "\t.byte " + s + "\n"; }

// A use of the symbol, and the lines a user writes in its place.
struct Use {
    const char* name;
    const char* prelude;  // lines ahead of the definition
    const char* lines;    // the use
    std::string (*after)(const Text& t, const Chip& chip);  // its twin after the definition
    // Before the definition: its twin, or null when the use is refused
    // there, at its first line (or the first line of `file`).
    std::string (*before)(const Text& t, const Chip& chip);
    const char* early;  // the lines of a use that is refused, when not `lines`
    const char* file;   // "%u.inc" holds `file`, or null
    bool inMacro;       // the name is read inside a macro expansion
    int refusedAt = 0;  // the refused line's place among the lines
};

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

const Use kUses[] = {
    {"data", "", "\t.byte @\n", [](const Text& t, const Chip&) { return byteLine(t.text); }, nullptr, nullptr, nullptr,
     false},
    {"word", "", "\t.word @\n", [](const Text& t, const Chip&) { return "\t.word " + t.text + "\n"; }, nullptr, nullptr,
     nullptr, false},
    {"expression", "", "\t.byte 100-@*2\n", [](const Text& t, const Chip&) { return byteLine("100-" + t.text + "*2"); },
     nullptr, nullptr, nullptr, false},
    {"instruction", "", "!@\n", [](const Text& t, const Chip& c) { return c.instruction + t.text + "\n"; }, nullptr,
     nullptr, nullptr, false},
    {"if", "", "\t.if @ == 7\n\t.byte 1\n\t.else\n\t.byte 2\n\t.endif\n",
     [](const Text& t, const Chip&) { return byteLine(t.value == 7 ? 1 : 2); }, nullptr, nullptr, nullptr, false},
    {"loop count", "", "\t.loop @\n\t.byte 9\n\t.endloop\n",
     [](const Text& t, const Chip&) {
         std::string out;
         for (int i = 0; i < t.value; ++i) out += byteLine(9);
         return out;
     },
     nullptr, nullptr, nullptr, false},
    {"irp", "", "\t.irp x, @\n\t.byte x\n\t.endm\n", [](const Text& t, const Chip&) { return byteLine(t.text); }, nullptr,
     nullptr, nullptr, false},
    {"equ", "", "%e\t.equ @\n\t.byte %e\n",
     [](const Text& t, const Chip&) { return t.own + "e\t.equ " + t.text + "\n" + byteLine(t.own + "e"); }, nullptr,
     "%e\t.equ @\n", nullptr, false},
    {"asg to another symbol", "", "\t.asg @, %c\n\t.byte %c\n", [](const Text& t, const Chip&) { return byteLine(t.text); },
     nullptr, "\t.asg @, %c\n", nullptr, false},
    {"eval to another symbol", "", "\t.eval @+1, %c\n\t.byte %c\n",
     [](const Text& t, const Chip&) { return byteLine(t.value + 1); }, nullptr, "\t.eval @+1, %c\n", nullptr, false},
    // A member's count: the structure's size.
    {"structure member count", "", "%s\t.struct\n%f\t.byte @\n%z\t.endstruct\n\t.byte %z\n",
     [](const Text& t, const Chip&) { return byteLine(t.value); }, nullptr, "%s\t.struct\n%f\t.byte @\n%z\t.endstruct\n",
     nullptr, false, 1},
    {"macro body", "%u\t.macro\n\t.byte @\n\t.endm\n", "\t%u\n",
     [](const Text& t, const Chip&) { return byteLine(t.text); }, nullptr, nullptr, nullptr, true},
    {"macro argument", "%a\t.macro p\n\t.byte p+1\n\t.endm\n", "\t%a @\n",
     [](const Text& t, const Chip&) { return byteLine(t.text + "+1"); }, nullptr, nullptr, nullptr, true},
    {"included file", "", "\t.include \"%u.inc\"\n", [](const Text& t, const Chip&) { return byteLine(t.text); }, nullptr,
     nullptr, "\t.byte @\n", false},
    {"symlen", "", "\t.byte $symlen(@)\n",
     [](const Text& t, const Chip&) { return byteLine(static_cast<int>(t.text.size())); }, nullptr, nullptr, nullptr,
     false},
    {"symcmp", "", "\t.byte $symcmp(@, \"7\")\n",
     [](const Text& t, const Chip&) { return byteLine(sign(std::strcmp(t.text.c_str(), "7"))); }, nullptr, nullptr,
     nullptr, false},
    {"symsub", "", "\t.byte $symsub(@, 1, 1)\n",
     [](const Text& t, const Chip&) { return byteLine("\"" + t.text.substr(0, 1) + "\""); }, nullptr, nullptr, nullptr,
     false},
    // Asking whether a name is defined is no use of its text.
    {"isdefed", "", "\t.if $isdefed(\"@\")\n\t.byte 3\n\t.else\n\t.byte 4\n\t.endif\n",
     [](const Text&, const Chip&) { return byteLine(3); }, [](const Text&, const Chip&) { return byteLine(4); }, nullptr,
     nullptr, false},
    // A string holds the name's letters, never its text.
    {"string", "", "\t.byte \"@\"\n", [](const Text& t, const Chip&) { return byteLine("\"" + t.symbol + "\""); },
     [](const Text& t, const Chip&) { return byteLine("\"" + t.symbol + "\""); }, nullptr, nullptr, false},
};

// `.var` makes a macro's own symbols, set and read in its body; a symbol
// set again reads as its latest text, in a macro's every expansion too. (The
// names are no register or condition of any chip.)
const char* const kFixedProgram =
    "vm\t.macro p\n\t.var vq\n\t.asg \"3\", vq\n\t.byte vq, p\n\t.eval vq+p, vq\n\t.byte vq\n\t.endm\n"
    "\t.asg \"20\", gq\n"
    "vg\t.macro\n\t.var gq\n\t.asg \"2\", gq\n\t.byte gq\n\t.endm\n"
    "\tvm 4\n\tvm 5\n\tvg\n\t.byte gq\n"
    "\t.asg \"1\", rq\n\t.byte rq\n\t.asg \"2\", rq\n\t.byte rq\n"
    "rm\t.macro\n\t.byte rq\n\t.eval rq+1, rq\n\t.byte rq\n\t.endm\n\trm\n\trm\n";
const char* const kFixedTwin =
    "\t.byte 3, 4\n\t.byte 7\n\t.byte 3, 5\n\t.byte 8\n\t.byte 2\n\t.byte 20\n"
    "\t.byte 1\n\t.byte 2\n"
    "\t.byte 2\n\t.byte 3\n\t.byte 3\n\t.byte 4\n";

// A program being written, with its line count.
struct Writer {
    std::string text;
    int line = 0;
    void add(const std::string& s) {
        text += s;
        for (char c : s) line += c == '\n';
    }
};

struct Programs {
    Writer program, twin;    // the uses after (and the accepted ones before) the definitions
    Writer refused;          // the uses before the definitions
    std::vector<AsmMessage> refusals;
    Files files;
    int cases = 0;
};

Programs generate(const Chip& chip) {
    Programs g;
    g.program.add(kFixedProgram);
    g.twin.add(kFixedTwin);
    int n = 0;
    for (const Definition& d : kDefinitions) {
        for (const Use& u : kUses) {
            if (d.scoped && u.inMacro) continue;  // a "?" name in a macro body is the expansion's own
            for (const bool early : {false, true}) {
                ++n;
                const std::string own = "k" + std::to_string(n);
                const std::string symbol = "s" + std::to_string(n) + (d.scoped ? "?" : "");
                const Text t{d.text, d.value, symbol, own};
                auto f = [&](const char* s) { return fill(s, symbol, own, chip); };
                if (d.file) g.files[own + ".inc"] = f(d.file);
                if (u.file) g.files[own + "u.inc"] = f(u.file);
                const std::string note = std::string("; ") + d.name + ", " + u.name + (early ? ", before" : ", after") + "\n";
                if (!early || u.before) {
                    // Accepted: the program beside the twin.
                    g.program.add(note + f(d.prelude) + f(u.prelude));
                    g.twin.add(note);
                    if (early) {
                        g.program.add(f(u.lines) + f(d.lines));
                        g.twin.add(u.before(t, chip));
                    } else {
                        g.program.add(f(d.lines) + f(u.lines));
                        g.twin.add(u.after(t, chip));
                    }
                } else {
                    g.refused.add(note + f(d.prelude) + f(u.prelude));
                    g.refusals.push_back(AsmMessage{u.file ? 1 : g.refused.line + 1 + u.refusedAt, "E13"});
                    g.refused.add(f(u.early ? u.early : u.lines) + f(d.lines));
                }
                ++g.cases;
            }
        }
    }
    return g;
}

class SubstitutionTwins : public ::testing::TestWithParam<std::string> {};

TEST_P(SubstitutionTwins, UsesAfterTheDefinitionMatchThePlainProgram) {
    const Chip* chip = chipNamed(GetParam());
    ASSERT_NE(chip, nullptr) << "no instruction for " << GetParam();
    ScratchFolder folder("substtwin");
    const Programs g = generate(*chip);
    ASSERT_GT(g.cases, 300);
    twinrun::expectTwins("-p" + GetParam(), g.program.text, g.twin.text, {}, g.files);
}

TEST_P(SubstitutionTwins, UsesBeforeTheDefinitionAreRefusedAtTheirLines) {
    const Chip* chip = chipNamed(GetParam());
    ASSERT_NE(chip, nullptr) << "no instruction for " << GetParam();
    ScratchFolder folder("substtwin");
    const Programs g = generate(*chip);
    ASSERT_GT(g.refusals.size(), 150u);
    twinrun::expectRefused("-p" + GetParam(), g.refused.text, g.refusals, g.files);
}

std::string testName(const ::testing::TestParamInfo<std::string>& i) {
    std::string n = i.param;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Processors, SubstitutionTwins, ::testing::ValuesIn(processorNames()), testName);

// The rows the fault report named, on every processor: the early use is
// refused at its own line, never assembled from the text's character codes
// nor reported as a phase error.
struct NamedRow {
    const char* name;
    const char* source;  // "!" the chip's instruction
    std::vector<AsmMessage> messages;
};

const NamedRow kNamedRows[] = {
    {"OneCharacterTextUsedBeforeItsAsg", "\t.word qw\n!qw\n\t.asg \"7\", qw\n", {{1, "E13"}, {2, "E13"}}},
    {"TwoCharacterTextUsedBeforeItsAsg", "\t.word qw\n!qw\n\t.asg \"77\", qw\n", {{1, "E13"}, {2, "E13"}}},
    {"ValueUsedBeforeItsEval", "\t.word qw\n\t.byte 2*qw\n\t.eval 5, qw\n", {{1, "E13"}, {2, "E13"}}},
    // The first expansion reads the name before the body sets it, the second after.
    {"MacroBodyUsesTheSymbolBeforeSettingIt", "m\t.macro\n\t.word qw\n\t.asg \"5\", qw\n\t.endm\n\tm\n\tm\n", {{5, "E13"}}},
    {"EquSetIfAndLoopBeforeTheAsg",
     "a\t.equ qw\nb\t.set qw\n\t.if qw\n\t.endif\n\t.loop qw\n\t.endloop\n\t.asg \"2\", qw\n",
     {{1, "E13"}, {2, "E13"}, {3, "E13"}, {5, "E13"}}},
    // "$$" in the operation field is a local label: no call reaches such a macro.
    {"MacroNamedDollarDollar", "$$\t.macro\n\t.byte 1\n\t.endm\n\t$$\n\t.byte 2\n", {{1, "E17"}}},
};

class SubstitutionNamedRows : public ::testing::TestWithParam<std::string> {};

TEST_P(SubstitutionNamedRows, AreRefusedAtTheirLines) {
    const Chip* chip = chipNamed(GetParam());
    ASSERT_NE(chip, nullptr) << "no instruction for " << GetParam();
    ScratchFolder folder("substnamed");
    for (const NamedRow& row : kNamedRows) {
        SCOPED_TRACE(row.name);
        twinrun::expectRefused("-p" + GetParam(), fill(row.source, "", "", *chip), row.messages);
    }
}

INSTANTIATE_TEST_SUITE_P(Processors, SubstitutionNamedRows, ::testing::ValuesIn(processorNames()), testName);

// With a definition ahead of them the same rows assemble the text.
TEST(SubstitutionNamedRowsDefinedFirst, AssembleTheText) {
    ScratchFolder folder("substnamed");
    const Chip& chip = *chipNamed("OrvoB");
    twinrun::expectTwins("-pOrvoB", fill("\t.asg \"77\", qw\n\t.word qw\n!qw\n", "", "", chip),
                         fill("\t.word 77\n!77\n", "", "", chip), {});
    twinrun::expectTwins("-pOrvoB", "m\t.macro\n\t.asg \"5\", qw\n\t.word qw\n\t.endm\n\tm\n\tm\n", "\t.word 5\n\t.word 5\n",
                         {});
}

}  // namespace
