// Every kind of name the assembler knows, given to a source's own names: the
// chips' section and address-space names and the bookkeeping sections, each
// module's mnemonics, registers, conditions and keywords (a sample of each),
// directive names with and without the dot, operator words and "$"-names;
// in each role a source gives a name (a label used before and after its
// definition, .equ, .set, .asg, .eval, .var, a macro's name and formal, a
// public label declared external in another module, a section's name with
// .define then .sect or .section, a structure's name and member), in each
// letter case, on every -p name, through qasm and qlink and through qasm -a.
// Each program stands beside its twin, the same program with neutral names:
// a name is either taken, and then the load files and the symbol file match
// the twin's, or refused, and then only at the lines that hold it; never a
// fatal error, a phase error or a message elsewhere, and both routes take
// and refuse the same names.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chipnames.h"
#include "common/asm_messages.h"
#include "fieldrun.h"

// Named: the test files of this program share one unit when built together.
namespace nametwins {

using namespace fieldrun;
using fieldrun::Chip;  // before a Chip another test file of the unit keeps unnamed

struct NameClass {
    const char* what;
    std::vector<std::string> names;
};

// A sample of each module's own words, by the chip a -p name lays out like.
struct ModuleWords {
    std::vector<const char*> likes;
    std::vector<std::string> mnemonics, registers, conditions, keywords;
};
const ModuleWords kModuleWords[] = {
    {{"OrvoN", "OrvoB", "OrvoBS"}, {"LD", "JP", "CALL"}, {"A", "HL", "IX"}, {"nz", "pe"}, {".lil", ".s"}},
    {{"OrvoD"}, {"LD", "CALR", "DJNZ"}, {"A", "DSR", "XSR"}, {"nz", "po"}, {"ib", "lw"}},
    {{"Velk", "Velk+", "VelkMini"}, {"LD", "JR", "CALL"}, {"R0", "RR0", "FLAGS"}, {"ult", "nov"}, {".R", ".WRG"}},
    {{"DalenD"}, {"LD", "JR", "MPYA"}, {"R0", "RR0", "D0"}, {"ult", "nie"}, {".R", ".WRG"}},
    {{"DalenA"}, {"LD", "MLD", "NOP"}, {"A", "D0", "EXT0"}, {"uge", "nie"}, {}},
    {{"Mirrix"}, {"MOVE", "LOOP", "NOP"}, {"AG", "PAR0"}, {"plus", "nu0"}, {}},
    {{"DalenF"}, {"LDXI", "MPY", "TRAP"}, {"AH", "MAR", "PS0"}, {"ug", "break"}, {}},
    {{"DalenB", "DalenC", "PavoJ"}, {"APAC", "BACC", "CMPL"}, {"AR0", "AR7"}, {"tc", "neq", "unc"}, {}},
    {{"Tolq"}, {"ADD", "CALL", "BITSWAP"}, {"R0", "R15H", "R3L"}, {"nz", "le"}, {}},
};

const char* const kDirectives[] = {"byte",  "word", "sect",   "define",    "section", "equ",    "set",
                                   "asg",   "eval", "var",    "macro",     "endm",    "mexit",  "if",
                                   "endif", "loop", "struct", "endstruct", "global",  "extern", "text",
                                   "data",  "org",  "end",    "include"};
const char* const kOperatorWords[] = {"HIGH", "LOW", "HIGH16", "LOW16", "SHL", "SHR", "MOD", "HB", "LW"};
const char* const kDollarNames[] = {"$$", "$ISDEFED", "$SYMLEN", "$SYMCMP", "$SYMSUB", "$L1", "$B", "$F"};

std::vector<NameClass> nameClasses(const Chip& m) {
    std::vector<NameClass> out;
    out.push_back({"section and space names", {std::begin(chipnames::kSectionAndSpaceNames),
                                               std::end(chipnames::kSectionAndSpaceNames)}});
    for (const ModuleWords& w : kModuleWords)
        if (std::find_if(w.likes.begin(), w.likes.end(), [&](const char* l) { return std::string(l) == m.name; }) !=
            w.likes.end()) {
            out.push_back({"mnemonics", w.mnemonics});
            out.push_back({"registers", w.registers});
            out.push_back({"conditions", w.conditions});
            if (!w.keywords.empty()) out.push_back({"module keywords", w.keywords});
        }
    NameClass directives{"directive names", {}};
    for (const char* d : kDirectives) {
        directives.names.push_back(d);
        directives.names.push_back(std::string(".") + d);
    }
    out.push_back(directives);
    out.push_back({"operator words", {std::begin(kOperatorWords), std::end(kOperatorWords)}});
    out.push_back({"$-names", {std::begin(kDollarNames), std::end(kDollarNames)}});
    return out;
}

enum class Role {
    Label, Equ, Set, Asg, Eval, Var, MacroName, MacroFormal, PublicAndExternal, DefineSect, DefineSection,
    StructName, StructMember,
};
const Role kRoles[] = {Role::Label,       Role::Equ,        Role::Set,         Role::Asg,
                       Role::Eval,        Role::Var,        Role::MacroName,   Role::MacroFormal,
                       Role::PublicAndExternal, Role::DefineSect, Role::DefineSection, Role::StructName,
                       Role::StructMember};
const char* nameOf(Role r) {
    switch (r) {
    case Role::Label: return "label used before and after its definition";
    case Role::Equ: return ".equ";
    case Role::Set: return ".set";
    case Role::Asg: return ".asg";
    case Role::Eval: return ".eval";
    case Role::Var: return ".var";
    case Role::MacroName: return "macro name";
    case Role::MacroFormal: return "macro formal";
    case Role::PublicAndExternal: return ".global, .extern in another module";
    case Role::DefineSect: return ".define, .sect";
    case Role::DefineSection: return ".define, .section";
    case Role::StructName: return "structure name";
    case Role::StructMember: return "structure member";
    }
    return "";
}

// A source being written, with the lines on which each name stands: every
// line of the statements added for it (a macro's call stands for the name
// its body or formal holds).
struct Source {
    std::string text;
    int line = 0;
    std::map<int, std::string> nameAt;
    std::map<std::string, int> headerAt;  // the .macro line of each macro's name
    void add(const std::string& statements, const std::string& name = {}) {
        text += statements + "\n";
        for (char c : statements + "\n") {
            if (c != '\n') continue;
            ++line;
            if (!name.empty()) nameAt[line] = name;
        }
    }
};

std::string data(const Chip& m, std::size_t value) {
    return std::string(m.unit == 1 ? "        .byte " : "        .word ") + std::to_string(value % 200 + 1);
}

// Names a macro call cannot reach, refused at the .macro line in any case:
// "$$", a local label wherever it stands, and every spelling of the
// directives the scanners of macro and structure definitions, expansions and
// false branches act on, which a macro of the name would hide from them (a
// macro named ".endm" turns the trailer of every later definition into a
// call).
const char* const kUnreachableMacroNames[] = {
    "$$",    ".macro", "macro",  ".endm",  ".endloop", "endmac", "macend",  ".loop",  ".rept", ".irp",       ".irpc",
    ".var",  ".mexit", ".exitm", ".break", "macexit",  ".if",    "if",      ".ifdef", "ifdef", ".ifndef",    "ifndef",
    ".ifeq", "ifeq",   ".ifeqi", "ifeqi",  ".ifneq",   "ifneq",  ".ifneqi", "ifneqi", "ifb",   ".ifnb",      "ifnb",
    ".ifma", "ifma",   ".else",  "else",   ".elseif",  "elseif", "elif",    ".endif", "endif", ".endstruct",
};
bool unreachableMacroName(const std::string& name) {
    return std::any_of(std::begin(kUnreachableMacroNames), std::end(kUnreachableMacroNames),
                       [&](const char* u) { return strcasecmp(name.c_str(), u) == 0; });
}

// The programs of a role: `main` holds every name in its role, `other` the
// module that declares the public ones external.
void program(const Chip& m, Role role, const std::vector<std::string>& names, Source* main, Source* other) {
    *main = Source{};
    *other = Source{};
    const std::string code = std::string("        ") + m.code;
    main->add(std::string(m.prelude) + "        .global lbase");
    const std::size_t n = names.size();
    switch (role) {
    case Role::Label:
        main->add(code);
        for (std::size_t i = 0; i < n; ++i) main->add("        .word " + names[i], names[i]);
        main->add("lbase:");
        for (std::size_t i = 0; i < n; ++i) main->add(names[i] + ":" + data(m, i), names[i]);
        for (std::size_t i = 0; i < n; ++i) main->add("        .word " + names[i], names[i]);
        return;
    case Role::Equ:
    case Role::Set:
        main->add(code + "\nlbase:");
        for (std::size_t i = 0; i < n; ++i) {
            main->add(names[i] + " " + (role == Role::Equ ? ".equ " : ".set ") + std::to_string(i + 1), names[i]);
            main->add("        .word " + names[i], names[i]);
            if (role == Role::Set) {
                main->add(names[i] + " .set " + std::to_string(i + 300), names[i]);
                main->add("        .word " + names[i], names[i]);
            }
        }
        return;
    case Role::Asg:
    case Role::Eval:
        main->add(code + "\nlbase:");
        for (std::size_t i = 0; i < n; ++i) {
            main->add(role == Role::Asg ? "        .asg \"" + std::to_string(i + 1) + "\", " + names[i]
                                           : "        .eval " + std::to_string(i) + "+1, " + names[i],
                         names[i]);
            main->add("        .word " + names[i], names[i]);
        }
        return;
    case Role::Var:
    case Role::MacroFormal:
        for (std::size_t i = 0; i < n; ++i) {
            const std::string mac = "mq" + std::to_string(i);
            if (role == Role::Var) {
                main->add(mac + " .macro", names[i]);
                main->add("        .var " + names[i], names[i]);
                main->add("        .asg \"" + std::to_string(i + 1) + "\", " + names[i], names[i]);
            } else {
                main->add(mac + " .macro " + names[i], names[i]);
            }
            main->add("        .word " + names[i] + "\n        .endm", names[i]);
        }
        main->add(code + "\nlbase:");
        for (std::size_t i = 0; i < n; ++i)
            main->add("        mq" + std::to_string(i) + (role == Role::Var ? "" : " " + std::to_string(i + 1)), names[i]);
        return;
    case Role::MacroName: {
        // Outside an expansion a macro is found before a directive of its
        // name, so that a macro named ".byte" takes the place of the
        // directive for the statements after it: the definitions use no
        // directive outside a body but ".macro" and ".endm". The calls use
        // none; a name refused at its header is not called.
        main->add(code + "\nlbase:");
        for (std::size_t i = 0; i < n; ++i) {
            main->headerAt[names[i]] = main->line + 1;
            main->add(names[i] + " .macro\n" + data(m, i) + "\n        .endm", names[i]);
        }
        for (std::size_t i = 0; i < n; ++i)
            if (!unreachableMacroName(names[i])) main->add("        " + names[i], names[i]);
        return;
    }
    case Role::PublicAndExternal:
        for (std::size_t i = 0; i < n; ++i) main->add("        .global " + names[i], names[i]);
        main->add(code + "\nlbase:");
        for (std::size_t i = 0; i < n; ++i) main->add(names[i] + ":\n" + data(m, i), names[i]);
        other->add(std::string(m.prelude) + "        .global lfields");
        for (std::size_t i = 0; i < n; ++i) other->add("        .extern " + names[i], names[i]);
        other->add(code + "\nlfields:");
        for (std::size_t i = 0; i < n; ++i) other->add("        .word " + names[i], names[i]);
        return;
    case Role::DefineSect:
    case Role::DefineSection:
        main->add(code + "\nlbase:" + "\n" + data(m, 0));
        for (std::size_t i = 0; i < n; ++i) {
            main->add(std::string("        .define ") + names[i] + ", space=" + m.space, names[i]);
            if (role == Role::DefineSection) main->add(std::string("        ") + m.code + "\n" + data(m, i));
            main->add(std::string(role == Role::DefineSect ? "        .sect " : "        .section ") + names[i] + "\n" +
                          data(m, i),
                      names[i]);
        }
        return;
    case Role::StructName:
    case Role::StructMember:
        main->add(code + "\nlbase:");
        for (std::size_t i = 0; i < n; ++i) {
            const std::string k = std::to_string(i);
            if (role == Role::StructName) {
                main->add(names[i] + " .struct " + k + "\nmq" + k + " .byte", names[i]);
                main->add("sq" + k + " .endstruct\n        .word " + names[i] + ", sq" + k, names[i]);
            } else {
                main->add("tq" + k + " .struct " + k);
                main->add(names[i] + " .word", names[i]);
                main->add("sq" + k + " .endstruct\n        .word tq" + k + "." + names[i] + ", sq" + k, names[i]);
            }
        }
        return;
    }
}

// The neutral name standing for the `i`th name in a twin.
std::string neutral(std::size_t i) { return "nq" + std::to_string(i) + "z"; }

// What one run of the table left.
struct Run {
    Built built;
    std::string said;        // every tool's text
    bool refusedAny = false;
};

// The lines of a symbol file with each twin's neutral name put back to the
// name it stands for, sorted: the two files then compare line by line.
std::vector<std::string> symbolLines(const std::string& symbols, const std::map<std::string, std::string>& rename) {
    std::vector<std::string> out;
    std::istringstream in(symbols);
    std::string l;
    while (std::getline(in, l)) {
        // Columns are padded to the names' width: the words are compared.
        std::istringstream words(l);
        std::string word, line;
        while (words >> word) {
            const auto to = line.empty() ? rename.find(word) : rename.end();
            line += (line.empty() ? "" : " ") + (to == rename.end() ? word : to->second);
        }
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Assembles one program of the role on a route: the names its assembler
// refused (every message at a line that holds a name; never fatal, never a
// phase error), and in `atHeader` the macro names said illegal at their
// .macro line.
std::set<std::string> refusedIn(Folder& f, const Chip& m, Role role, Route route, const Source& main,
                                const Source& other, const std::string& row, bool* tooMany,
                                std::set<std::string>* atHeader) {
    const std::string p = std::string("-p") + m.processor;
    std::set<std::string> refused;
    const auto check = [&](const RunResult& r, const Source& s, const std::string& which) {
        // Past the error limit the assembler says no more: the caller asks again
        // with fewer names.
        for (const AsmMessage& msg : asmMessagesIn(r.out)) *tooMany |= msg.code == "E2";
        EXPECT_NE(r.exitCode, 15) << row << which << "\n" << r.out;
        EXPECT_EQ(r.out.find("Phase error"), std::string::npos) << row << which << "\n" << r.out;
        std::set<std::string> here;
        for (const AsmMessage& msg : asmMessagesIn(r.out)) {
            const auto at = s.nameAt.find(msg.line);
            if (at == s.nameAt.end()) {
                ADD_FAILURE() << row << which << ": a message on a line that holds no name\n" << r.out << "\n" << s.text;
                continue;
            }
            here.insert(at->second);
            const auto header = s.headerAt.find(at->second);
            if (msg.code == "E17" && header != s.headerAt.end() && header->second == msg.line)
                atHeader->insert(at->second);
        }
        if (r.exitCode != 0 && here.empty()) ADD_FAILURE() << row << which << ": failed without a line\n" << r.out;
        refused.insert(here.begin(), here.end());
    };
    f.writeText("main.s", main.text);
    check(route == Route::Link ? assemble(f, {p, "-q", "-omain.o", "main.s"})
                               : assemble(f, {p, "-q", "-a", "-g", "-omain", "main.s"}),
          main, "");
    if (role == Role::PublicAndExternal) {
        f.writeText("other.s", other.text);
        check(assemble(f, {p, "-q", "-oother.o", "other.s"}), other, ", the external side");
    }
    return refused;
}

// The names of `names` the assembler refuses in the role, asked of halves
// of them while a run meets the error limit; `atHeader` as refusedIn's.
std::set<std::string> refusedAmong(Folder& f, const Chip& m, Role role, Route route,
                                   const std::vector<std::string>& names, const std::string& row,
                                   std::set<std::string>* atHeader) {
    Source main, other;
    program(m, role, names, &main, &other);
    bool tooMany = false;
    std::set<std::string> whole;
    std::set<std::string> refused = refusedIn(f, m, role, route, main, other, row, &tooMany, &whole);
    if (!tooMany || names.size() < 2) {
        atHeader->insert(whole.begin(), whole.end());
        return refused;
    }
    const std::size_t half = names.size() / 2;
    refused = refusedAmong(f, m, role, route, {names.begin(), names.begin() + half}, row, atHeader);
    const std::set<std::string> rest =
        refusedAmong(f, m, role, route, {names.begin() + half, names.end()}, row, atHeader);
    refused.insert(rest.begin(), rest.end());
    return refused;
}

// One row: a -p name, a role, a letter case and a route. The names it refused.
std::set<std::string> runRow(const Chip& m, Role role, int mode, Route route) {
    Folder f;
    const std::string row = std::string(m.processor) + ", " + nameOf(role) + ", " + chipnames::caseName(mode) + ", " +
                            fieldrun::nameOf(route);
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const NameClass& c : nameClasses(m))
        for (const std::string& n : c.names) {
            const std::string s = chipnames::cased(n, mode);
            // A "$" name is a scope-local one, which cannot be made public.
            if (role == Role::PublicAndExternal && s[0] == '$') continue;
            if (seen.insert(s).second) names.push_back(s);
        }
    std::set<std::string> atHeader;
    const std::set<std::string> refused = refusedAmong(f, m, role, route, names, row, &atHeader);
    // A name no call can reach is refused where the macro is defined.
    if (role == Role::MacroName) {
        for (const std::string& n : names) {
            if (!unreachableMacroName(n)) continue;
            EXPECT_TRUE(atHeader.count(n)) << row << ": " << n << " not refused at its .macro line";
        }
    }
    Source main, other;

    // The names taken build as the twin does.
    std::vector<std::string> taken, twins;
    std::map<std::string, std::string> rename;
    for (const std::string& n : names)
        if (!refused.count(n)) {
            rename[neutral(taken.size())] = n;
            twins.push_back(neutral(taken.size()));
            taken.push_back(n);
        }
    const Target target = role == Role::PublicAndExternal ? Target::OtherModule : Target::SameSection;
    Built built, twin;
    program(m, role, twins, &main, &other);
    buildTexts(f, m, main.text, target, route, &twin, other.text);
    if (twin.failed != Failed::None || !twin.said.empty()) {
        ADD_FAILURE() << row << ": the twin does not build\n" << twin.said << "\n" << main.text;
        return refused;
    }
    program(m, role, taken, &main, &other);
    buildTexts(f, m, main.text, target, route, &built, other.text);
    if (built.failed != Failed::None || !built.said.empty()) {
        ADD_FAILURE() << row << ": the names taken do not build\n" << built.said << "\n" << main.text << "\n" << other.text;
        return refused;
    }
    EXPECT_EQ(built.units, twin.units) << row << ": the load files differ from the twin's\n" << main.text;
    EXPECT_EQ(symbolLines(built.symbols, {}), symbolLines(twin.symbols, rename))
        << row << ": the symbol file differs from the twin's";
    return refused;
}

// Every -p name, role and route; the letter cases turn with the -p name and
// the role, so that each case meets every role on some chips and every chip
// in some roles (a run of every case on every row is four times as long and
// finds nothing the turn does not).
class NameTwinsOfName : public ::testing::TestWithParam<std::size_t> {};

TEST_P(NameTwinsOfName, EveryKindOfNameInEveryRoleBuildsAsItsTwinOrIsRefusedAtItsLine) {
    const std::size_t p = GetParam();
    const chipnames::Processor& proc = chipnames::kProcessors[p];
    Chip m = chip(proc.like);
    m.processor = proc.name;
    if (proc.code) m.code = proc.code;
    std::size_t r = 0;
    for (Role role : kRoles) {
        const int mode = static_cast<int>((p + r++) % chipnames::kCases);
        std::set<std::string> first;
        bool firstRoute = true;
        for (Route route : {Route::Link, Route::AbsoluteAssembly}) {
            if (route == Route::AbsoluteAssembly && (role == Role::PublicAndExternal || !m.absoluteOutput)) continue;
            const std::set<std::string> refused = runRow(m, role, mode, route);
            if (!firstRoute) {
                EXPECT_EQ(refused, first) << proc.name << ", " << nameOf(role) << ": the routes refuse other names";
            }
            first = refused;
            firstRoute = false;
        }
    }
}

// One case a -p name, named by it ("Velk+" as "VelkPlus"), so that the names spread over the
// parallel jobs.
INSTANTIATE_TEST_SUITE_P(EveryProcessor, NameTwinsOfName, ::testing::Range<std::size_t>(0, std::size(chipnames::kProcessors)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = chipnames::kProcessors[info.param].name;
                             if (const std::size_t plus = name.find('+'); plus != std::string::npos) name.replace(plus, 1, "Plus");
                             return name;
                         });

// The header of a macro named like a directive the scanners act on, in its
// letter cases, is the one line said (with the definition's body captured
// and not assembled); the same words without the dot that are no directive
// name macros a call reaches. Every -p name, both routes.
TEST(NameTwins, AMacroNameNoCallReachesIsRefusedAtItsHeader) {
    const char* const kRefused[] = {".endm",  ".ENDM",  ".Endloop", "endmac",     "MACEND", ".macro",  "Macro",
                                    ".mexit", ".Exitm", ".break",   "macexit",    ".loop",  ".REPT",   ".irp",
                                    ".irpc",  ".var",   ".if",      "IFDEF",      "ifb",    ".ifneqi", ".else",
                                    "elif",   ".endif", "endif",    ".Endstruct", "$$"};
    const char* const kReached[] = {"endm", "ENDM", "mexit", "endloop", "irp", "endstruct"};
    for (const chipnames::Processor& proc : chipnames::kProcessors) {
        Chip m = chip(proc.like);
        m.processor = proc.name;
        if (proc.code) m.code = proc.code;
        const std::string p = std::string("-p") + m.processor;
        const std::string head = std::string(m.prelude) + "        " + m.code + "\n";
        const int headerLine = static_cast<int>(std::count(head.begin(), head.end(), '\n')) + 1;
        const auto definition = [&](const std::string& name) {
            return head + name + " .macro\n" + data(m, 7) + "\n        .endm\n" + data(m, 9) + "\n";
        };
        for (Route route : {Route::Link, Route::AbsoluteAssembly}) {
            if (route == Route::AbsoluteAssembly && !m.absoluteOutput) continue;
            Folder f;
            for (const char* name : kRefused) {
                const std::string row = std::string(proc.name) + ", " + fieldrun::nameOf(route) + ", " + name;
                f.writeText("main.s", definition(name));
                const RunResult r = route == Route::Link ? assemble(f, {p, "-q", "-omain.o", "main.s"})
                                                         : assemble(f, {p, "-q", "-a", "-g", "-omain", "main.s"});
                const std::vector<AsmMessage> said = asmMessagesIn(r.out);
                EXPECT_EQ(said.size(), 1u) << row << "\n" << r.out;
                for (const AsmMessage& msg : said) {
                    EXPECT_EQ(msg.code, "E17") << row << "\n" << r.out;
                    EXPECT_EQ(msg.line, headerLine) << row << "\n" << r.out;
                }
                EXPECT_NE(r.out.find(std::string("'") + name + "'"), std::string::npos) << row << "\n" << r.out;
            }
            for (const char* name : kReached) {
                const std::string row = std::string(proc.name) + ", " + fieldrun::nameOf(route) + ", " + name;
                Built built, twin;
                buildTexts(f, m, definition(name) + "        " + name + "\n", Target::SameSection, route, &built);
                buildTexts(f, m, definition("nq0z") + "        nq0z\n", Target::SameSection, route, &twin);
                ASSERT_EQ(twin.failed, Failed::None) << row << "\n" << twin.said;
                EXPECT_EQ(built.failed, Failed::None) << row << "\n" << built.said;
                EXPECT_EQ(built.said, "") << row;
                EXPECT_EQ(built.units, twin.units) << row;
            }
        }
    }
}

}  // namespace nametwins
