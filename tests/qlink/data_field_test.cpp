// Data fields from source to load file on every chip: expressions of a
// label ("tgt") and of the field's place (`$`, the label "site" where the
// field's section starts) in `.byte .word .trio .long`, laid in each chip's
// units, with the field's section relocatable, absolute at 0 and at 10h and
// the label in the same section, another section, an absolute section or
// another module; assembled by qasm and linked by qlink, or assembled by
// qasm -a. Each field must hold, in the load file, the value its expression
// names once the symbol file gives every address; a value that does not fit
// the field must be said; an expression the object cannot carry may be
// refused at its line, no other. Where both routes lay the program alike,
// their load files must agree unit for unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "fieldrun.h"

// Named: the test files of this program share one unit when built together.
namespace datafields {

using namespace fieldrun;
using qlinktest::symbolValue;

struct Field {
    const char* directive;
    unsigned bits;
    std::int64_t min, max;  // what the field takes: its signed and unsigned range
};

const Field kFields[] = {
    {".byte", 8, -0x80, 0xFF},
    {".word", 16, -0x8000, 0xFFFF},
    {".trio", 24, -0x800000, 0xFFFFFF},
    {".long", 32, -0x80000000LL, 0xFFFFFFFFLL},
};

// The addresses an expression's value is made from, in units.
struct Addresses {
    std::int64_t tgt;
    std::int64_t site;  // where the field's section starts
    std::int64_t here;  // the field's own statement: `$`
};

enum class Edge { None, Min, Max, BelowMin, AboveMax };

// An expression and the value it names; an edge of the field is written for
// the field.
struct Expression {
    const char* text;
    std::int64_t (*value)(const Field&, const Addresses&);
    // A 16-bit part of a label: the object may have no way to carry it, so
    // the assembler may refuse it where the label is not absolute.
    bool part16 = false;
    Edge edge = Edge::None;
};

std::int64_t high(std::int64_t v) { return v >> 8 & 0xFF; }
std::int64_t low(std::int64_t v) { return v & 0xFF; }
std::int64_t high16(std::int64_t v) { return v >> 16 & 0xFFFF; }
std::int64_t low16(std::int64_t v) { return v & 0xFFFF; }

std::int64_t edgeValue(const Field& f, Edge e) {
    switch (e) {
    case Edge::Min: return f.min;
    case Edge::Max: return f.max;
    case Edge::BelowMin: return f.min - 1;
    case Edge::AboveMax: return f.max + 1;
    case Edge::None: break;
    }
    return 0;
}

const std::vector<Expression> kExpressions = {
    {"tgt", [](const Field&, const Addresses& a) { return a.tgt; }},
    {"tgt+3", [](const Field&, const Addresses& a) { return a.tgt + 3; }},
    {"tgt-3", [](const Field&, const Addresses& a) { return a.tgt - 3; }},
    {"HIGH tgt", [](const Field&, const Addresses& a) { return high(a.tgt); }},
    {"LOW tgt", [](const Field&, const Addresses& a) { return low(a.tgt); }},
    {">tgt", [](const Field&, const Addresses& a) { return high(a.tgt); }},
    {"<tgt", [](const Field&, const Addresses& a) { return low(a.tgt); }},
    {"HIGH16 tgt", [](const Field&, const Addresses& a) { return high16(a.tgt); }, true},
    {"LOW16 tgt", [](const Field&, const Addresses& a) { return low16(a.tgt); }, true},
    {"HIGH (tgt+0F3h)", [](const Field&, const Addresses& a) { return high(a.tgt + 0xF3); }},
    {"LOW (tgt+0F3h)", [](const Field&, const Addresses& a) { return low(a.tgt + 0xF3); }},
    {">(tgt+0F3h)", [](const Field&, const Addresses& a) { return high(a.tgt + 0xF3); }},
    {"<(tgt+0F3h)", [](const Field&, const Addresses& a) { return low(a.tgt + 0xF3); }},
    {"HIGH16 (tgt+0FFF3h)", [](const Field&, const Addresses& a) { return high16(a.tgt + 0xFFF3); }, true},
    {"LOW16 (tgt+0FFF3h)", [](const Field&, const Addresses& a) { return low16(a.tgt + 0xFFF3); }, true},
    {"tgt-$", [](const Field&, const Addresses& a) { return a.tgt - a.here; }},
    {"$-tgt", [](const Field&, const Addresses& a) { return a.here - a.tgt; }},
    {"tgt-site", [](const Field&, const Addresses& a) { return a.tgt - a.site; }},
    {"site-tgt", [](const Field&, const Addresses& a) { return a.site - a.tgt; }},
    {"0-tgt", [](const Field&, const Addresses& a) { return -a.tgt; }},
    // Negative, and fits, where the field's section starts low.
    {"site-7Fh", [](const Field&, const Addresses& a) { return a.site - 0x7F; }},
    {"site-2000h", [](const Field&, const Addresses& a) { return a.site - 0x2000; }},
    {nullptr, [](const Field& f, const Addresses&) { return edgeValue(f, Edge::Min); }, false, Edge::Min},
    {nullptr, [](const Field& f, const Addresses&) { return edgeValue(f, Edge::Max); }, false, Edge::Max},
    {nullptr, [](const Field& f, const Addresses&) { return edgeValue(f, Edge::BelowMin); }, false, Edge::BelowMin},
    {nullptr, [](const Field& f, const Addresses&) { return edgeValue(f, Edge::AboveMax); }, false, Edge::AboveMax},
};

// The expression as written in the field: an edge as a number (negative
// ones as a negation); empty for an edge past what 32 bits can say.
std::string textOf(const Expression& e, const Field& f) {
    if (e.edge == Edge::None) return e.text;
    const std::int64_t v = edgeValue(f, e.edge);
    if (v < -0x80000000LL || v > 0xFFFFFFFFLL) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, v < 0 ? "-0%llXh" : "0%llXh", static_cast<unsigned long long>(v < 0 ? -v : v));
    return buf;
}

// One group of rows: a chip, a field, the field's section and the label's
// place; every expression of the table is a line of one program.
struct Group {
    const Chip* chip;
    const Field* field;
    Place place;
    Target target;
};

std::string groupName(const Group& g) {
    return std::string(g.chip->name) + " " + g.field->directive + ", " + nameOf(g.place) + ", tgt in " +
           nameOf(g.target);
}

std::vector<Route> routesOf(const Group& g) {
    std::vector<Route> routes = {Route::Link};
    // The assembler alone lays its relocatable sections from 0, over an
    // absolute one there; it links no other module.
    if (g.chip->absoluteOutput && g.target != Target::OtherModule &&
        !(g.place == Place::AbsoluteAtZero && g.target == Target::OtherSection))
        routes.push_back(Route::AbsoluteAssembly);
    return routes;
}

// A row of a group: the expression and the label of its field.
struct Row {
    const Expression* expression;
    std::string text;
    std::string label;  // "f<n>"
    int line = 0;       // in main.s
};

std::vector<Row> rowsOf(const Group& g) {
    std::vector<Row> rows;
    for (const Expression& e : kExpressions) {
        std::string text = textOf(e, *g.field);
        if (text.empty()) continue;
        rows.push_back({&e, text, "f" + std::to_string(rows.size())});
    }
    return rows;
}

// The program with every row's field, but those in `zeroed` hold 0 in its
// place: the same layout, without the expression.
std::string programOf(const Group& g, std::vector<Row>& rows, const std::set<std::size_t>& zeroed) {
    std::string fields = "site:\n" + dataOf(*g.chip);
    for (std::size_t i = 0; i < rows.size(); ++i)
        fields += rows[i].label + ":     " + g.field->directive + " " + (zeroed.count(i) ? "0" : rows[i].text) + "\n";
    std::string program = programAround(*g.chip, fields, g.place, g.target) + "        .global ";
    for (std::size_t i = 0; i < rows.size(); ++i) program += (i ? ", " : "") + rows[i].label;
    program += "\n";
    // Each row's line, for the assembler's texts.
    int line = 1;
    for (std::size_t at = 0, next; (next = program.find('\n', at)) != std::string::npos; at = next + 1, ++line)
        for (Row& r : rows)
            if (program.compare(at, r.label.size() + 1, r.label + ":") == 0) r.line = line;
    return program;
}

// The lines of a text that name a row: the assembler's at its line, the
// linker's at its field's address.
std::string saidOf(const std::string& said, const Row& row, std::int64_t address) {
    char line[32], at[32];
    std::snprintf(line, sizeof line, "main.s: line %04d: ", row.line);
    std::snprintf(at, sizeof at, "'main.s' at %08llX", static_cast<unsigned long long>(address));
    std::string out;
    std::istringstream lines(said);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind(line, 0) == 0 || l.find(at) != std::string::npos) out += l + "\n";
    return out;
}

// Rows the assembler refused: those its errors name by line.
std::set<std::size_t> refusedLines(const std::string& said, const std::vector<Row>& rows) {
    std::set<std::size_t> refused;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "main.s: line %04d: QASM-E", rows[i].line);
        if (said.find(line) != std::string::npos) refused.insert(i);
    }
    return refused;
}

// What one route did with a group: the final build (every refused row
// zeroed) and, by row, the refusal's text.
struct Outcome {
    Built built;
    std::map<std::size_t, std::string> refused;
    std::string failure;  // a build no refusal explains
};

Outcome runRoute(const Group& g, Route route, std::vector<Row>& rows) {
    Outcome o;
    Folder f;
    std::set<std::size_t> zeroed;
    for (int attempt = 0;; ++attempt) {
        buildTexts(f, *g.chip, programOf(g, rows, zeroed), g.target, route, &o.built);
        if (o.built.failed == Failed::None) return o;
        std::set<std::size_t> more;
        if (o.built.failed == Failed::Assembly) {
            more = refusedLines(o.built.said, rows);
            // No address yet: the assembler's lines at the row only.
            for (std::size_t i : more) o.refused[i] = saidOf(o.built.said, rows[i], -1);
        } else {
            // The linker names a field by its address: a build with every
            // field zeroed, which links, tells the addresses.
            std::set<std::size_t> all;
            for (std::size_t i = 0; i < rows.size(); ++i) all.insert(i);
            Built layout;
            buildTexts(f, *g.chip, programOf(g, rows, all), g.target, route, &layout);
            for (std::size_t i = 0; i < rows.size() && layout.failed == Failed::None; ++i) {
                const std::string said = saidOf(o.built.said, rows[i], symbolValue(layout.symbols, rows[i].label));
                if (!zeroed.count(i) && said.find("QLINK-E") != std::string::npos) {
                    more.insert(i);
                    o.refused[i] = said;
                }
            }
        }
        for (std::size_t i : more) zeroed.insert(i);
        if (more.empty() || attempt == 4) {
            o.failure = o.built.said;
            return o;
        }
    }
}

bool fits(const Field& f, std::int64_t v) { return f.bits >= 32 || (v >= f.min && v <= f.max); }
std::uint64_t masked(const Field& f, std::int64_t v) {
    return static_cast<std::uint64_t>(v) & ((std::uint64_t{1} << f.bits) - 1);
}

std::string hex(std::uint64_t v) {
    std::ostringstream s;
    s << std::hex << std::uppercase << v;
    return s.str();
}

// Checks one route's outcome row by row; the faults, one line each.
std::vector<std::string> faultsOf(const Group& g, Route route, const std::vector<Row>& rows, const Outcome& o) {
    std::vector<std::string> faults;
    const std::string prefix = std::string(nameOf(route)) + ": ";
    if (!o.failure.empty()) return {prefix + "no load file, nothing refused at a row: " + o.failure};
    const Chip& m = *g.chip;
    const std::string& symbols = o.built.symbols;
    Addresses a{symbolValue(symbols, "tgt"), symbolValue(symbols, "site"), 0};
    if (g.place != Place::Relocatable && a.site != (g.place == Place::AbsoluteAtOrigin ? kOrigin : 0))
        faults.push_back(prefix + "site at " + hex(a.site));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const Expression& e = *row.expression;
        a.here = symbolValue(symbols, row.label);
        const std::int64_t value = e.value(*g.field, a);
        const bool takes = fits(*g.field, value);
        const auto refusal = o.refused.find(i);
        const std::string where = prefix + g.field->directive + " " + row.text + " (line " + std::to_string(row.line) +
                                  ", at " + hex(a.here) + ", names " + hex(masked(*g.field, value)) + "): ";
        if (refusal != o.refused.end()) {
            const bool mayRefuse = !takes || (e.part16 && g.target != Target::AbsoluteSection);
            if (!mayRefuse) faults.push_back(where + "refused: " + refusal->second);
            continue;
        }
        std::uint64_t held = 0;
        if (!dataFieldIn(o.built.units, m, g.field->bits, static_cast<std::uint32_t>(a.here), &held)) {
            faults.push_back(where + "nothing in the load file");
            continue;
        }
        const std::string said = saidOf(o.built.said, row, a.here);
        if (held != masked(*g.field, value))
            faults.push_back(where + "holds " + hex(held) + (said.empty() ? "" : ", said: " + said));
        else if (!takes && said.empty())
            faults.push_back(where + "does not fit, nothing said");
        else if (takes && !said.empty())
            faults.push_back(where + "fits, yet said: " + said);
    }
    return faults;
}

// Where both routes lay every label alike, their fields must agree unit
// for unit, refusals included.
std::vector<std::string> routesDiffer(const Group& g, const std::vector<Row>& rows, const Outcome& linked,
                                      const Outcome& absolute) {
    if (!linked.failure.empty() || !absolute.failure.empty()) return {};
    std::vector<std::string> labels = {"site", "tgt"};
    for (const Row& r : rows) labels.push_back(r.label);
    for (const std::string& l : labels)
        if (symbolValue(linked.built.symbols, l) != symbolValue(absolute.built.symbols, l)) return {};
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string where = std::string(g.field->directive) + " " + rows[i].text + ": ";
        if (linked.refused.count(i) != absolute.refused.count(i)) {
            faults.push_back(where + (linked.refused.count(i) ? "refused linked only" : "refused by qasm -a only"));
            continue;
        }
        const std::uint32_t at = symbolValue(linked.built.symbols, rows[i].label);
        for (std::uint32_t u = at; u < at + fieldUnits(*g.chip, g.field->bits); ++u) {
            const auto l = linked.built.units.find(u);
            const auto b = absolute.built.units.find(u);
            const bool same = (l == linked.built.units.end()) == (b == absolute.built.units.end()) &&
                              (l == linked.built.units.end() || l->second == b->second);
            if (!same) {
                faults.push_back(where + "the routes differ at " + hex(u) + ": linked " +
                                 (l == linked.built.units.end() ? "nothing" : hex(l->second)) + ", qasm -a " +
                                 (b == absolute.built.units.end() ? "nothing" : hex(b->second)));
                break;
            }
        }
    }
    return faults;
}

void checkGroup(const Group& g) {
    SCOPED_TRACE(groupName(g));
    std::vector<Row> rows = rowsOf(g);
    std::map<Route, Outcome> outcomes;
    std::vector<std::string> faults;
    for (const Route route : routesOf(g)) {
        outcomes[route] = runRoute(g, route, rows);
        for (std::string& fault : faultsOf(g, route, rows, outcomes[route])) faults.push_back(std::move(fault));
    }
    if (outcomes.size() == 2)
        for (std::string& fault : routesDiffer(g, rows, outcomes[Route::Link], outcomes[Route::AbsoluteAssembly]))
            faults.push_back(std::move(fault));
    if (faults.empty()) return;
    std::string all;
    for (const std::string& fault : faults) all += "  " + fault + "\n";
    ADD_FAILURE() << groupName(g) << ": " << faults.size() << " rows\n" << all << "main.s:\n" << programOf(g, rows, {});
}

std::vector<Group> allGroups() {
    std::vector<Group> groups;
    for (const Chip& m : kChips)
        for (const Field& field : kFields)
            for (const Place place : {Place::Relocatable, Place::AbsoluteAtZero, Place::AbsoluteAtOrigin})
                for (const Target target :
                     {Target::SameSection, Target::OtherSection, Target::AbsoluteSection, Target::OtherModule})
                    groups.push_back({&m, &field, place, target});
    return groups;
}

// A group costs a few tool runs under the sanitizers: the groups go in
// parts, each a test suite CTest runs beside the others. Part k takes every
// kParts-th group from group k on.
template <std::size_t K>
using Part = std::integral_constant<std::size_t, K>;
constexpr std::size_t kParts = 10;  // as many as the parts listed
using Parts = ::testing::Types<Part<0>, Part<1>, Part<2>, Part<3>, Part<4>, Part<5>, Part<6>, Part<7>, Part<8>, Part<9>>;
template <typename P>
class DataFields : public ::testing::Test {};
TYPED_TEST_SUITE(DataFields, Parts);

TYPED_TEST(DataFields, HoldTheValueTheirExpressionNamesOnEveryChipByBothRoutes) {
    const std::vector<Group> groups = allGroups();
    for (std::size_t i = TypeParam::value; i < groups.size(); i += kParts) checkGroup(groups[i]);
}

}  // namespace datafields
