// Labels named like a section or an address space: every name of the chips'
// predefined sections and address-space keywords, as written and in other
// letter cases, on every -p name, defined before its use, used before its
// definition, and made public in one module and declared external in another;
// each label's value is taken by data fields. Through qasm and qlink, and
// through qasm -a, each name either builds with the field holding the label's
// address in the load file, or is refused at the label's own line (and at the
// lines that declare it); never a fatal error, never a phase error. A name is
// treated alike in every form and by both routes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chipnames.h"
#include "fieldrun.h"

// Named: the test files of this program share one unit when built together.
namespace keywordlabels {

using namespace fieldrun;
using qlinktest::symbolValue;

using chipnames::kProcessors;
using chipnames::Processor;

// Each keyword in every letter case.
std::vector<std::string> spellings() { return chipnames::spellings(chipnames::kSectionAndSpaceNames); }

// Local: each label is used by a field before its definition and by one
// after it. Public: made public in one module, declared external and used in
// the other.
enum class Form { Local, PublicAndExternal };
const Form kForms[] = {Form::Local, Form::PublicAndExternal};
const char* nameOf(Form f) {
    return f == Form::Local ? "used before and after its definition" : ".global, .extern in another module";
}

// A source being written, with the lines on which each name stands.
struct Source {
    std::string text;
    int line = 0;
    std::map<int, std::string> nameAt;  // line: the name defined or declared there
    std::map<std::string, int> labelLine;
    void prelude(const std::string& lines) {
        text = lines;
        for (char c : lines) line += c == '\n';
    }
    void add(const std::string& statement, const std::string& name = {}) {
        text += statement + "\n";
        ++line;
        if (!name.empty()) nameAt[line] = name;
    }
    void label(const std::string& name, const Chip& m) {
        std::string data = dataOf(m);
        data.pop_back();
        add(name + ":" + data, name);
        labelLine[name] = line;
    }
};

void fields(Source& s, const char* label, const std::vector<std::string>& names) {
    s.add(std::string(label) + ":");
    for (const std::string& n : names) s.add("        .word " + n);
}

// The program: "lbase" starts the labels, one unit each, in the chip's code
// section; "lfields" starts the fields, one per label, in the same order,
// and "lfields2" the fields after the labels.
void program(const Chip& m, Form form, const std::vector<std::string>& names, Source* main, Source* other) {
    *main = Source{};
    *other = Source{};
    main->prelude(m.prelude);
    // The fields stand in the other module when the labels are public.
    main->add(form == Form::PublicAndExternal ? "        .global lbase" : "        .global lbase, lfields, lfields2");
    if (form == Form::PublicAndExternal)
        for (const std::string& n : names) main->add("        .global " + n, n);
    main->add(std::string("        ") + m.code);
    if (form == Form::Local) fields(*main, "lfields", names);
    main->add("lbase:");
    for (const std::string& n : names) main->label(n, m);
    if (form == Form::Local) {
        fields(*main, "lfields2", names);
        return;
    }
    other->prelude(m.prelude);
    other->add("        .global lfields");
    for (const std::string& n : names) other->add("        .extern " + n, n);
    other->add(std::string("        ") + m.code);
    fields(*other, "lfields", names);
}

struct Message {
    int line;
    char severity;
    std::string text;
};

// "file: line NNNN: QASM-Xnnnn ..." lines of a run's text for one file.
std::vector<Message> messagesOf(const std::string& said, const std::string& file) {
    std::vector<Message> out;
    std::istringstream in(said);
    std::string l;
    const std::string head = file + ": line ";
    while (std::getline(in, l)) {
        const std::size_t at = l.find(head);
        const std::size_t q = l.find("QASM-");
        if (at == std::string::npos || q == std::string::npos || q + 5 >= l.size()) continue;
        out.push_back(Message{std::stoi(l.substr(at + head.size())), l[q + 5], l});
    }
    return out;
}

// Checks one assembly that may refuse names: never fatal, never a phase
// error; every message stands on a line that defines or declares a name,
// and a refused name's label line carries an error. Adds the names refused.
void checkRefusals(const RunResult& r, const std::string& file, const Source& s, bool labelsHere,
                   std::set<std::string>* refused, const std::string& row) {
    EXPECT_NE(r.exitCode, 15) << row << "\n" << r.out;
    EXPECT_EQ(r.out.find("Fatal"), std::string::npos) << row << "\n" << r.out;
    EXPECT_EQ(r.out.find("Phase error"), std::string::npos) << row << "\n" << r.out;
    std::set<std::string> here;
    for (const Message& msg : messagesOf(r.out, file)) {
        const auto at = s.nameAt.find(msg.line);
        if (at == s.nameAt.end()) {
            ADD_FAILURE() << row << ": a message on a line that names no label\n" << msg.text << "\n" << s.text;
            continue;
        }
        here.insert(at->second);
    }
    if (r.exitCode != 0 && here.empty()) ADD_FAILURE() << row << ": failed without a line\n" << r.out;
    for (const std::string& n : here) {
        if (labelsHere) {
            bool atLabel = false;
            for (const Message& msg : messagesOf(r.out, file))
                atLabel |= msg.line == s.labelLine.at(n) && msg.severity == 'E';
            EXPECT_TRUE(atLabel) << row << ": '" << n << "' refused, but not at its label\n" << r.out;
        }
        refused->insert(n);
    }
}

struct Outcome {
    std::set<std::string> refused;
};

// One row of the table: a -p name, a form and a route.
Outcome runRow(const Chip& m, Form form, Route route) {
    // A folder of its own: no load file of another row is read back.
    Folder f;
    const std::string row = std::string(m.processor) + ", " + nameOf(form) + ", " + nameOf(route);
    const std::string p = std::string("-p") + m.processor;
    std::vector<std::string> names;
    for (const std::string& n : spellings())
        // A "$" name is a scope-local one, which cannot be made public.
        if (form != Form::PublicAndExternal || n[0] != '$') names.push_back(n);
    Source main, other;
    Outcome out;

    // First every name: the assembler says which it refuses, and where.
    program(m, form, names, &main, &other);
    f.writeText("main.s", main.text);
    const RunResult first = route == Route::Link ? assemble(f, {p, "-q", "-omain.o", "main.s"})
                                                 : assemble(f, {p, "-q", "-a", "-g", "-omain", "main.s"});
    checkRefusals(first, "main.s", main, true, &out.refused, row);
    if (form == Form::PublicAndExternal) {
        f.writeText("other.s", other.text);
        const RunResult r = assemble(f, {p, "-q", "-oother.o", "other.s"});
        std::set<std::string> declared;
        checkRefusals(r, "other.s", other, false, &declared, row + ", the external side");
        for (const std::string& n : declared)
            EXPECT_TRUE(out.refused.count(n)) << row << ": '" << n << "' refused as external only\n" << r.out;
    }

    // Then the names it takes: they build, and each field holds its label.
    std::vector<std::string> taken;
    for (const std::string& n : names)
        if (!out.refused.count(n)) taken.push_back(n);
    program(m, form, taken, &main, &other);
    Built built;
    buildTexts(f, m, main.text, form == Form::PublicAndExternal ? Target::OtherModule : Target::SameSection, route,
               &built, other.text);
    if (built.failed != Failed::None || !built.said.empty()) {
        ADD_FAILURE() << row << ": the names taken do not build\n" << built.said << "\n" << main.text << "\n" << other.text;
        return out;
    }
    const std::uint32_t base = symbolValue(built.symbols, "lbase");
    for (const char* label : {"lfields", "lfields2"}) {
        if (form == Form::PublicAndExternal && label != std::string("lfields")) break;
        const std::uint32_t at = symbolValue(built.symbols, label);
        for (std::size_t i = 0; i < taken.size(); ++i) {
            std::uint64_t value = 0;
            const std::uint32_t field = at + static_cast<std::uint32_t>(i * fieldUnits(m, 16));
            if (!dataFieldIn(built.units, m, 16, field, &value)) {
                ADD_FAILURE() << row << ": no field for " << taken[i] << " at " << label;
                break;
            }
            EXPECT_EQ(value, (base + i) & 0xFFFF) << row << ": the field of '" << taken[i] << "' at " << label;
        }
    }
    return out;
}

TEST(KeywordLabels, AreOrdinaryLabelsOrRefusedAtTheirLineOnEveryProcessor) {
    for (const Processor& p : kProcessors) {
        Chip m = chip(p.like);
        m.processor = p.name;
        if (p.code) m.code = p.code;
        std::set<std::string> refused;
        bool firstRow = true;
        for (Form form : kForms)
            for (Route route : {Route::Link, Route::AbsoluteAssembly}) {
                if (route == Route::AbsoluteAssembly && (form == Form::PublicAndExternal || !m.absoluteOutput)) continue;
                const Outcome o = runRow(m, form, route);
                if (firstRow) refused = o.refused;
                firstRow = false;
                EXPECT_EQ(o.refused, refused) << p.name << ", " << nameOf(form) << ", " << nameOf(route)
                                              << ": refuses other names than the first row";
            }
    }
}

}  // namespace keywordlabels
