// Section names a source may not take, on every -p name, through qasm and
// qlink and through qasm -a: the bookkeeping sections the assembler writes
// for itself, in any letter case, with every directive that names a section;
// a .define of a name that differs from a section's only in letter case; and
// a section that .sect makes without .define, which only the linker's
// command file can give an address space.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chipnames.h"
#include "common/asm_messages.h"
#include "fieldrun.h"

// Named: the test files of this program share one unit when built together.
namespace sectionnames {

using namespace fieldrun;
using fieldrun::Chip;  // before a Chip another test file of the unit keeps unnamed

std::vector<Chip> everyProcessor() {
    std::vector<Chip> out;
    for (const chipnames::Processor& p : chipnames::kProcessors) {
        Chip m = chip(p.like);
        m.processor = p.name;
        if (p.code) m.code = p.code;
        out.push_back(m);
    }
    return out;
}

std::vector<Route> routesOf(const Chip& m) {
    if (!m.absoluteOutput) return {Route::Link};
    return {Route::Link, Route::AbsoluteAssembly};
}

RunResult assembleOn(Folder& f, const Chip& m, Route route, const std::string& text) {
    f.writeText("main.s", text);
    const std::string p = std::string("-p") + m.processor;
    return route == Route::Link ? assemble(f, {p, "-q", "-omain.o", "main.s"})
                                : assemble(f, {p, "-q", "-a", "-g", "-omain", "main.s"});
}

// The line of a text's first statement that holds `needle`, from 1.
int lineOf(const std::string& text, const std::string& needle) {
    int line = 1;
    for (std::size_t at = 0; at < text.size(); ++line) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.substr(at, end - at).find(needle) != std::string::npos) return line;
        at = end + 1;
    }
    return 0;
}

// A run refused by an error at `line`, with messages only there or at the
// `others` lines; with `name`, by errors that name it, unless the directive
// is one the chip does not have.
::testing::AssertionResult refusedAt(const RunResult& r, int line, const std::string& name = {},
                                     const std::vector<int>& others = {}) {
    if (r.exitCode == 0 || r.exitCode == 15) return ::testing::AssertionFailure() << "exit " << r.exitCode << "\n" << r.out;
    const std::vector<AsmMessage> said = asmMessagesIn(r.out);
    bool atLine = false;
    for (const AsmMessage& msg : said) {
        atLine |= msg.line == line && msg.code[0] == 'E';
        if (msg.line != line && std::find(others.begin(), others.end(), msg.line) == others.end())
            return ::testing::AssertionFailure() << "a message elsewhere than at line " << line << "\n" << r.out;
    }
    if (!atLine) return ::testing::AssertionFailure() << "no error at line " << line << "\n" << r.out;
    const bool unsupported = said.size() == 1 && said[0].code == "E7";
    if (!name.empty() && !unsupported && r.out.find("'" + name + "'") == std::string::npos)
        return ::testing::AssertionFailure() << "the message names no '" << name << "'\n" << r.out;
    return ::testing::AssertionSuccess();
}

// "$Pad" with data stopped the assembler; "$Entry" made its data the start
// address; "$XRef" broke the link; ".usect $Pad" put a label at 0 silently.
TEST(SectionNames, TheBookkeepingSectionsAreRefusedInAnyCaseAtTheLineThatNamesThem) {
    for (const Chip& m : everyProcessor())
        for (const std::string& name : chipnames::spellings(std::vector<std::string>{"$Pad", "$Entry", "$XRef"})) {
            const std::string d = dataOf(m);
            const std::string statements[] = {
                "        .sect " + name + "\n" + d,
                std::string("        .define ") + name + ", space=" + m.space + "\n",
                "        .section " + name + "\n" + d,
                "lq      .usect " + name + ", 4\n",
            };
            for (const std::string& s : statements)
                for (Route route : routesOf(m)) {
                    Folder f;
                    const std::string text = m.prelude + std::string("        ") + m.code + "\n" + d + s;
                    const int line = lineOf(text, name);
                    EXPECT_TRUE(refusedAt(assembleOn(f, m, route, text), line, name))
                        << m.processor << ", " << nameOf(route) << ":\n" << text;
                }
        }
}

// A name that differs from a section's only in letter case makes no section
// of its own while a section directive finds sections in any case: its
// .define is refused at its line, or it is a section of its own at its
// origin; never the other section with the attributes dropped.
TEST(SectionNames, ADefineOfASectionsNameInAnotherCaseIsRefusedOrMakesItsOwnSection) {
    const char* const names[] = {"Data", "DATA", "TEXT", "Text", "CODE", "Code", "BANK0_Data", "Bank1_BSS", ".TEXT",
                                 ".Data", "Rom"};
    for (const Chip& m : everyProcessor())
        for (const char* name : names) {
            const std::string text = m.prelude + std::string("        ") + m.code + "\n" + dataOf(m) +
                                     "        .define " + name + ", space=" + m.space + ", org=100h\n        .sect " +
                                     name + "\n" + (m.unit == 1 ? "        .byte 5Ah\n" : "        .word 5Ah\n");
            int refusedRoutes = 0;
            for (Route route : routesOf(m)) {
                const std::string row = std::string(m.processor) + ", " + name + ", " + nameOf(route);
                Folder f;
                Built built;
                buildTexts(f, m, text, Target::SameSection, route, &built);
                if (built.failed == Failed::None) {
                    EXPECT_EQ(built.said, "") << row;
                    EXPECT_EQ(built.units[0x100], 0x5Au) << row << ": not at its origin\n" << text;
                    continue;
                }
                ++refusedRoutes;
                EXPECT_EQ(built.failed, Failed::Assembly) << row << "\n" << built.said;
                const RunResult again = assembleOn(f, m, route, text);
                // The .sect after a refused .define may be refused as well.
                EXPECT_TRUE(refusedAt(again, lineOf(text, ".define"), {}, {lineOf(text, std::string(".sect ") + name)})) << row;
            }
            EXPECT_TRUE(refusedRoutes == 0 || refusedRoutes == static_cast<int>(routesOf(m).size()))
                << m.processor << ", " << name << ": one route refuses, the other builds";
        }
}

// The rows as first met: OrvoB put the byte in its "data" at 2 and Velk in
// its other load file at 8000h.
TEST(SectionNames, DataInAnotherCaseIsRefusedOnOrvoBAndVelk) {
    for (const char* p : {"OrvoB", "Velk"})
        for (Route route : {Route::Link, Route::AbsoluteAssembly}) {
            Chip m = chip(p);
            Folder f;
            const std::string text = "        .text\n        .byte 1\n        .define Data, org=100h\n        .sect Data\n        .byte 1\n";
            EXPECT_TRUE(refusedAt(assembleOn(f, m, route, text), 3, "Data")) << p << ", " << nameOf(route);
        }
}

// A section .sect makes without .define belongs to no address space: the
// linker refuses it unless its command file assigns one, and qasm -a, which
// has no command file, refuses it at the .sect line instead of writing it
// over the code (or into the other load file). Defined, it builds by both
// routes with no place filled twice.
TEST(SectionNames, ASectSectionWithoutDefineIsRefusedByBothRoutesAndBuildsOnceDefined) {
    for (const Chip& m : everyProcessor()) {
        const std::string head = m.prelude + std::string("        ") + m.code + "\n" + dataOf(m) + dataOf(m);
        const std::string tables = "        .sect tables\n" + dataOf(m) + "        .sect tables\n" + dataOf(m);
        // Named first by .sect, by .asect at an address, by .usect (where
        // the chip has them).
        const std::string firsts[] = {tables, "        .asect tables, 100h\n" + dataOf(m) + tables,
                                      "lq      .usect tables, 2\n" + tables};
        for (const std::string& first : firsts)
            for (Route route : routesOf(m)) {
                const std::string row = std::string(m.processor) + ", " + nameOf(route) + "\n" + first;
                Folder f;
                Built built;
                buildTexts(f, m, head + first, Target::SameSection, route, &built);
                // A chip without the directive: the plain .sect row serves.
                if (built.said.find("QASM-E0007") != std::string::npos) continue;
                if (route == Route::AbsoluteAssembly) {
                    EXPECT_EQ(built.failed, Failed::Assembly) << row;
                    EXPECT_TRUE(refusedAt(assembleOn(f, m, route, head + first), lineOf(head + first, "tables"), "tables"))
                        << row;
                    continue;
                }
                EXPECT_EQ(built.failed, Failed::Link) << row << "\n" << built.said;
                EXPECT_NE(built.said.find("QLINK-E0031"), std::string::npos) << row << "\n" << built.said;
            }
        for (Route route : routesOf(m)) {
            Folder f;
            Built built;
            ASSERT_TRUE(build(f, m, head + "        .define tables, space=" + m.space + "\n" + tables, Target::SameSection,
                              route, &built))
                << m.processor;
            // Two units of code and two of the table: four places, none filled twice.
            EXPECT_EQ(built.units.size(), 4u) << m.processor << ", " << nameOf(route);
        }
    }
}

}  // namespace sectionnames
