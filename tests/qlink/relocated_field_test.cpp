// Relocated fields from source to load file: every processor module, every
// kind of relocated field it writes (a relative displacement of 8 bits or
// more, an absolute address of 16 or 24 bits, a vector entry), with the field
// in a relocatable section, in an absolute section at 0 and in one at a
// non-zero origin, and its target in the same section, another section,
// an absolute section or another module. Assembled by qasm and linked by
// qlink, or assembled straight into load files by qasm -a; the field's units
// in the load file must be what the formula gives from the symbol file: a
// relative field the target minus the end of its instruction, an absolute
// one the target. A displacement out of reach is an error, never a wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "qlinkrun.h"
#include "common/tool_run.h"

namespace {

using qlinktest::Folder;
using qlinktest::loadUnits;
using qlinktest::RunResult;
using qlinktest::symbolValue;

// One kind of relocated field: an instruction (or a vector entry) whose
// target is "tgt".
struct Field {
    const char* text;
    bool relative;
    unsigned offset;  // the field's first unit from the instruction's start
    unsigned width;   // in bits
    unsigned length;  // the instruction's units: its end, for a relative field
    bool far = false;  // a form the assembler only takes for a target it cannot reach short
};

// A vector entry: its field stands at a fixed address.
struct VectorField {
    Field field;
    std::uint32_t address;  // of the entry's first unit
};

struct Module {
    const char* processor;
    const char* prelude;      // statements before the program
    const char* code;         // the statement that enters the processor's relocatable code section
    const char* space;        // the code space's keyword for .define
    unsigned unit;            // bytes per address of the code space
    bool littleEndian;        // byte order of multi-byte fields in byte units
    bool absoluteOutput;      // whether qasm -a writes load files for it
    const char* ranges;       // linker commands the chip needs
    std::vector<Field> fields;
    std::vector<VectorField> vectors;
};

const std::vector<Module> kModules = {
    {"Velk", "", ".text", "rom", 1, false, true, "",
     {{"jr tgt", true, 1, 8, 2}, {"jp tgt", false, 1, 16, 3}},
     {{{".vector irq1 = tgt", false, 0, 16, 2}, 2}, {{".vector reset = tgt", false, 1, 16, 3}, 0xC}}},
    {"Velk+", "", ".text", "rom", 1, false, false, "",
     {{"jr tgt", true, 1, 8, 2}, {"call tgt", false, 1, 16, 3}},
     {{{".vector wrap = tgt", true, 1, 8, 2}, 0}, {{".vector irq0 = tgt", false, 0, 16, 2}, 2}}},
    {"OrvoB", "", ".text", "rom", 1, true, true, "", {{"jr tgt", true, 1, 8, 2}, {"jp tgt", false, 1, 16, 3}}, {}},
    {"OrvoN", "        .assume adl=1\n", ".text", "rom", 1, true, true, "",
     {{"jr tgt", true, 1, 8, 2}, {"jp tgt", false, 1, 24, 4}}, {}},
    {"OrvoD", "", ".sect code", "rom", 1, true, true, "",
     {{"jr.n tgt", true, 2, 16, 4}, {"jr tgt", true, 2, 24, 5, true}, {"jp tgt", false, 1, 16, 3}}, {}},
    {"Mirrix", "", ".text", "rom", 2, false, true, "range ROM %0,%1000\n", {{"jp tgt", true, 1, 16, 2}}, {}},
    {"DalenA", "", ".text", "rom", 2, false, true, "range ROM %0,%1000\n",
     {{"call tgt", false, 1, 16, 2}},
     {{{".vector int0 = tgt", false, 0, 16, 1}, 0xFFF}}},
    {"DalenF", "", ".sect .text", "code", 2, false, true, "",
     {{"call tgt", false, 1, 16, 2}},
     {{{".vector int0 = tgt", false, 0, 16, 1}, 0x3FF}}},
    {"DalenB", "", ".text", "prog", 2, false, true, "",
     {{"call tgt", false, 1, 16, 2}},
     {{{".vector int0 = tgt", false, 0, 16, 1}, 2}}},
    {"DalenC", "", ".text", "prog", 2, false, true, "",
     {{"b tgt", false, 1, 16, 2}},
     {{{".vector int0 = tgt", false, 1, 16, 2}, 2}}},
    {"Tolq", "", ".text", "prog", 4, false, true, "", {{"call tgt", false, 0, 13, 1}}, {}},
};

enum class Place { Relocatable, AbsoluteAtZero, AbsoluteAtOrigin };
enum class Target { SameSection, OtherSection, AbsoluteSection, OtherModule };
enum class Route { Link, AbsoluteAssembly };

constexpr std::uint32_t kOrigin = 0x10;

const char* nameOf(Place p) {
    switch (p) {
    case Place::Relocatable: return "relocatable";
    case Place::AbsoluteAtZero: return "absolute at 0";
    case Place::AbsoluteAtOrigin: return "absolute at 10h";
    }
    return "";
}
const char* nameOf(Target t) {
    switch (t) {
    case Target::SameSection: return "same section";
    case Target::OtherSection: return "another section";
    case Target::AbsoluteSection: return "an absolute section";
    case Target::OtherModule: return "another module";
    }
    return "";
}

// The assembler in the folder: its tool library in this process, quick
// enough for a table of many runs, or the program for a chip only the
// program knows.
RunResult assemble(const Folder& f, const std::vector<std::string>& args) {
    if (args.front() == "-pTolq") return f.runProgram(QASM_PATH, args);
    static Qasm32Calls* qasm = [] {
        auto* q = new Qasm32Calls;
        openToolLibrary(q->library_, QASM32_PATH, toolhost::kAssemblerEntry);
        return q;
    }();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(f.dir());
    RunResult r;
    r.exitCode = qasm->call(args);
    r.out = qasm->texts();
    std::filesystem::current_path(previous);
    return r;
}

std::string dataOf(const Module& m) { return m.unit == 1 ? "        .byte 0\n" : "        .word 0\n"; }

// Where the target stands, after some units of its section's own: the code
// that enters its section (for another section or module) and the label.
std::string targetText(const Module& m, Target t) {
    std::string s;
    if (t == Target::OtherSection) s += std::string("        .define tsec, space=") + m.space + "\n        .sect tsec\n";
    if (t == Target::AbsoluteSection)
        s += std::string("        .define tsec, space=") + m.space + ", org=30h\n        .sect tsec\n";
    if (t == Target::OtherModule) s += std::string("        ") + m.code + "\n";
    return s + dataOf(m) + dataOf(m) + "tgt:\n" + dataOf(m);
}

std::string fieldSection(const Module& m, Place p) {
    switch (p) {
    case Place::Relocatable: return std::string("        ") + m.code + "\n";
    case Place::AbsoluteAtZero: return std::string("        .define fsec, space=") + m.space + ", org=0\n        .sect fsec\n";
    case Place::AbsoluteAtOrigin:
        return std::string("        .define fsec, space=") + m.space + ", org=" + std::to_string(kOrigin) + "\n        .sect fsec\n";
    }
    return "";
}

// The load files a run may leave: the base name as given (-o with a name
// of its own) or with a load file's extension.
const char* const kLoadExtensions[] = {"", ".hex", ".ihx", ".dat", ".pgm"};

// The units of every load file a run left, by unit address.
std::map<std::uint32_t, std::uint32_t> loadedUnits(const Folder& f, const std::string& base, unsigned unit) {
    std::map<std::uint32_t, std::uint32_t> all;
    for (const char* extension : kLoadExtensions)
        if (f.exists(base + extension))
            for (const auto& [address, value] : loadUnits(f.text(base + extension), unit)) all[address] = value;
    return all;
}

// The field's bits as the load file holds them.
std::uint64_t fieldIn(const std::map<std::uint32_t, std::uint32_t>& units, const Module& m, const Field& field,
                      std::uint32_t at) {
    const unsigned count = m.unit == 1 ? (field.width + 7) / 8 : 1;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
        const auto found = units.find(at + i);
        if (found == units.end()) {
            ADD_FAILURE() << "nothing at " << std::hex << at + i;
            return 0;
        }
        const unsigned shift = m.littleEndian ? 8 * i : 8 * (count - 1 - i);
        value |= static_cast<std::uint64_t>(found->second) << shift;
    }
    return value & ((std::uint64_t{1} << field.width) - 1);
}

// What the field must hold: the target, or its distance from the end of the
// instruction, which must be in reach for this table's programs.
std::uint64_t formula(const Field& field, std::uint32_t start, std::uint32_t target) {
    const std::int64_t value = field.relative ? static_cast<std::int64_t>(target) - (static_cast<std::int64_t>(start) + field.length)
                                              : static_cast<std::int64_t>(target);
    if (field.relative) {
        EXPECT_LT(value < 0 ? -value - 1 : value, std::int64_t{1} << (field.width - 1)) << "out of reach";
    }
    return static_cast<std::uint64_t>(value) & ((std::uint64_t{1} << field.width) - 1);
}

// Assembles (and links) a program; the field's start and the target's
// address from the symbol file, the units from the load files.
struct Built {
    std::map<std::uint32_t, std::uint32_t> units;
    std::string symbols;
};

::testing::AssertionResult build(Folder& f, const Module& m, const std::string& main, Target t, Route route, Built* out) {
    const std::string p = std::string("-p") + m.processor;
    f.writeText("main.s", main);
    if (route == Route::AbsoluteAssembly) {
        const RunResult r = assemble(f, {p, "-q", "-a", "-g", "-omain", "main.s"});
        if (r.exitCode != 0 || !r.out.empty()) return ::testing::AssertionFailure() << "qasm -a: " << r.out;
        out->units = loadedUnits(f, "main", m.unit);
        out->symbols = f.text("main.sym");
        return ::testing::AssertionSuccess();
    }
    RunResult r = assemble(f, {p, "-q", "-omain.o", "main.s"});
    if (r.exitCode != 0 || !r.out.empty()) return ::testing::AssertionFailure() << "qasm: " << r.out;
    std::string objects = "main.o\n";
    if (t == Target::OtherModule) {
        f.writeText("other.s", m.prelude + std::string("        .global tgt\n") + targetText(m, t));
        r = assemble(f, {p, "-q", "-oother.o", "other.s"});
        if (r.exitCode != 0 || !r.out.empty()) return ::testing::AssertionFailure() << "qasm other: " << r.out;
        objects += "other.o\n";
    }
    f.writeText("main.lnk", objects + m.ranges);
    r = f.linkHere({"-q", "-a", "-g", "-o", "out", "main.lnk"});
    if (r.exitCode != 0 || !r.out.empty()) return ::testing::AssertionFailure() << "qlink: " << r.out;
    out->units = loadedUnits(f, "out", m.unit);
    out->symbols = f.text("out.sym");
    return ::testing::AssertionSuccess();
}

std::string programOf(const Module& m, const Field& field, Place p, Target t) {
    std::string s = m.prelude;
    s += t == Target::OtherModule ? "        .global site, tgt\n" : "        .global site, tgt\n";
    s += fieldSection(m, p) + "site:   " + field.text + "\n";
    if (t == Target::SameSection) return s + targetText(m, t);
    s += dataOf(m);
    return t == Target::OtherModule ? s : s + targetText(m, t);
}

TEST(RelocatedFields, HoldTheFormulasValueWhereverTheirSectionStands) {
    for (const Module& m : kModules)
        for (const Field& field : m.fields)
            for (const Route route : {Route::Link, Route::AbsoluteAssembly})
                for (const Place place : {Place::Relocatable, Place::AbsoluteAtZero, Place::AbsoluteAtOrigin})
                    for (const Target target : {Target::SameSection, Target::OtherSection, Target::AbsoluteSection, Target::OtherModule}) {
                        if (route == Route::AbsoluteAssembly && (!m.absoluteOutput || target == Target::OtherModule)) continue;
                        // The assembler alone lays its relocatable sections from 0, over an absolute one there.
                        if (route == Route::AbsoluteAssembly && place == Place::AbsoluteAtZero && target == Target::OtherSection) continue;
                        // The far form stands only where the target's distance is not known yet.
                        if (field.far && (target == Target::SameSection || target == Target::AbsoluteSection)) continue;
                        SCOPED_TRACE(std::string(m.processor) + " " + field.text + ", " + nameOf(place) + ", target in " +
                                     nameOf(target) + (route == Route::Link ? ", linked" : ", qasm -a"));
                        Folder f;
                        Built b;
                        const std::string main = programOf(m, field, place, target);
                        ASSERT_TRUE(build(f, m, main, target, route, &b)) << main;
                        const std::uint32_t site = symbolValue(b.symbols, "site");
                        const std::uint32_t tgt = symbolValue(b.symbols, "tgt");
                        if (place != Place::Relocatable) {
                            EXPECT_EQ(site, place == Place::AbsoluteAtOrigin ? kOrigin : 0u);
                        }
                        EXPECT_EQ(fieldIn(b.units, m, field, site + field.offset), formula(field, site, tgt))
                            << main << b.symbols;
                    }
    // A vector entry stands in its vector's absolute place, whichever
    // section or module holds its target.
    for (const Module& m : kModules)
        for (const VectorField& v : m.vectors)
            for (const Target target : {Target::OtherSection, Target::AbsoluteSection, Target::OtherModule}) {
                SCOPED_TRACE(std::string(m.processor) + " " + v.field.text + ", target in " + nameOf(target));
                std::string main = m.prelude;
                main += "        .global tgt\n";
                main += std::string("        ") + v.field.text + "\n";
                if (target != Target::OtherModule) main += targetText(m, target);
                Folder f;
                Built b;
                ASSERT_TRUE(build(f, m, main, target, Route::Link, &b)) << main;
                const std::uint32_t tgt = symbolValue(b.symbols, "tgt");
                EXPECT_EQ(fieldIn(b.units, m, v.field, v.address + v.field.offset), formula(v.field, v.address, tgt))
                    << main << b.symbols;
            }
}

// ---- Data fields: every expression a data directive takes on a label, in
// every data width, must hold its final value in the load file.

// A chip's data fields: the section that holds them, how its two-unit
// fields lie, and whether qasm -a writes load files for it.
struct DataChip {
    const char* processor;
    const char* code;     // the statement that enters its relocatable code section
    const char* space;    // the code space's keyword for .define
    unsigned unit;        // bytes per address
    bool littleEndian;    // multi-byte fields of byte units low byte first
    bool lowHalfFirst;    // two-unit fields of 16-bit units low half first
    bool absoluteOutput;  // qasm -a writes load files for it
    const char* ranges;
    // Where qasm -a lays relocatable sections: from 100h a byte holds no
    // label of one (refused there, as the linker refuses it).
    std::uint32_t absoluteCodeBase = 0;
};

const std::vector<DataChip> kDataChips = {
    {"Velk", ".text", "rom", 1, false, false, true, ""},
    {"Velk+", ".text", "rom", 1, false, false, false, ""},
    {"OrvoB", ".text", "rom", 1, true, false, true, ""},
    {"OrvoD", ".sect code", "rom", 1, true, false, true, ""},
    {"Mirrix", ".text", "rom", 2, false, false, true, "range ROM %0,%1000\n"},
    {"DalenA", ".text", "rom", 2, false, false, true, "range ROM %0,%1000\n"},
    {"DalenF", ".sect .text", "code", 2, false, false, true, ""},
    {"DalenB", ".text", "prog", 2, false, true, true, ""},
    {"PavoJ", ".text", "prog", 2, false, true, true, ""},
    {"DalenC", ".text", "prog", 2, false, true, true, ""},
    {"Tolq", ".text", "prog", 4, false, false, true, "", 0x100},
};

struct DataWidth {
    const char* directive;
    unsigned bits;
};
const DataWidth kDataWidths[] = {{".byte", 8}, {".word", 16}, {".trio", 24}, {".long", 32}};

// An expression on the label "tgt", with "bk" a label of the field's own
// section and $ the field's statement; its value from the final addresses.
struct DataExpression {
    const char* text;
    std::int64_t (*value)(std::int64_t tgt, std::int64_t here, std::int64_t bk);
    unsigned minBits = 8;  // narrower fields cannot hold it by design
};

const DataExpression kDataExpressions[] = {
    {"tgt", [](std::int64_t t, std::int64_t, std::int64_t) { return t; }},
    {"tgt+3", [](std::int64_t t, std::int64_t, std::int64_t) { return t + 3; }},
    {"tgt-3", [](std::int64_t t, std::int64_t, std::int64_t) { return t - 3; }},
    {"HIGH tgt", [](std::int64_t t, std::int64_t, std::int64_t) { return (t >> 8) & 0xFF; }},
    {">tgt", [](std::int64_t t, std::int64_t, std::int64_t) { return (t >> 8) & 0xFF; }},
    {"LOW tgt", [](std::int64_t t, std::int64_t, std::int64_t) { return t & 0xFF; }},
    {"<tgt", [](std::int64_t t, std::int64_t, std::int64_t) { return t & 0xFF; }},
    {"HIGH (tgt+12F0h)", [](std::int64_t t, std::int64_t, std::int64_t) { return ((t + 0x12F0) >> 8) & 0xFF; }},
    {"LOW (tgt+12F0h)", [](std::int64_t t, std::int64_t, std::int64_t) { return (t + 0x12F0) & 0xFF; }},
    {"HIGH16 tgt", [](std::int64_t t, std::int64_t, std::int64_t) { return (t >> 16) & 0xFFFF; }},
    {"LOW16 tgt", [](std::int64_t t, std::int64_t, std::int64_t) { return t & 0xFFFF; }},
    {"HIGH16 (tgt+1234FFF0h)", [](std::int64_t t, std::int64_t, std::int64_t) { return ((t + 0x1234FFF0) >> 16) & 0xFFFF; }, 16},
    {"LOW16 (tgt+1234FFF0h)", [](std::int64_t t, std::int64_t, std::int64_t) { return (t + 0xFFF0) & 0xFFFF; }, 16},
    {"tgt-$", [](std::int64_t t, std::int64_t h, std::int64_t) { return t - h; }},
    {"$-tgt", [](std::int64_t t, std::int64_t h, std::int64_t) { return h - t; }},
    {"tgt-bk", [](std::int64_t t, std::int64_t, std::int64_t b) { return t - b; }},
    {"bk-tgt", [](std::int64_t t, std::int64_t, std::int64_t b) { return b - t; }},
    {"0-tgt", [](std::int64_t t, std::int64_t, std::int64_t) { return -t; }},
    {"$+2", [](std::int64_t, std::int64_t h, std::int64_t) { return h + 2; }},
    {"bk-2000h", [](std::int64_t, std::int64_t, std::int64_t b) { return b - 0x2000; }, 16},
};

std::string dataOf(const DataChip& c) { return c.unit == 1 ? "        .byte 0\n" : "        .word 0\n"; }

std::string dataTargetText(const DataChip& c, Target t) {
    std::string s;
    if (t == Target::OtherSection) s += std::string("        .define tsec, space=") + c.space + "\n        .sect tsec\n";
    // An absolute target is a number: past the fields of one width, below
    // what a byte holds.
    if (t == Target::AbsoluteSection) s += std::string("        .define tsec, space=") + c.space + ", org=70h\n        .sect tsec\n";
    if (t == Target::OtherModule) s += std::string("        ") + c.code + "\n";
    return s + dataOf(c) + dataOf(c) + "tgt:\n" + dataOf(c);
}

std::string dataFieldSection(const DataChip& c, Place p) {
    switch (p) {
    case Place::Relocatable: return std::string("        ") + c.code + "\n";
    case Place::AbsoluteAtZero: return std::string("        .define fsec, space=") + c.space + ", org=0\n        .sect fsec\n";
    case Place::AbsoluteAtOrigin:
        return std::string("        .define fsec, space=") + c.space + ", org=" + std::to_string(kOrigin) + "\n        .sect fsec\n";
    }
    return "";
}

// One field of the program: its label, its line, its width and its expression.
struct DataSite {
    std::string label;
    unsigned line;
    unsigned bits;
    const DataExpression* expression;
};

// The fields' program: every expression in every width, each on its own
// labelled line, after a few units of the section so that "bk" and $ differ.
std::string dataProgram(const DataChip& c, Place p, Target t, const std::vector<unsigned>& widths, std::vector<DataSite>* sites) {
    std::string head = "        .global tgt, bk";
    // A target in the same section stands before the fields, near them: a
    // difference of two labels of one section is a number the byte fields
    // must hold.
    std::string body = dataFieldSection(c, p) + (t == Target::SameSection ? dataTargetText(c, t) : "") + dataOf(c) + "bk:\n" + dataOf(c);
    unsigned line = 0;
    auto lines = [](const std::string& text) { return static_cast<unsigned>(std::count(text.begin(), text.end(), '\n')); };
    std::vector<std::pair<std::string, std::string>> fields;
    for (const DataWidth& w : kDataWidths)
        for (const DataExpression& e : kDataExpressions) {
            if (w.bits < e.minBits || std::find(widths.begin(), widths.end(), w.bits) == widths.end()) continue;
            const std::string label = "f" + std::to_string(fields.size());
            head += ", " + label;
            fields.push_back({label, label + ":  " + w.directive + " " + e.text + "\n"});
            sites->push_back({label, 0, w.bits, &e});
        }
    head += "\n";
    line = lines(head) + lines(body);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        body += fields[i].second;
        (*sites)[i].line = ++line;
    }
    body += dataOf(c);
    return t == Target::OtherModule || t == Target::SameSection ? head + body : head + body + dataTargetText(c, t);
}

// A data field's bits in the load file: its bytes in the chip's byte order,
// its two 16-bit units in the chip's unit order, or its one unit.
std::uint64_t dataFieldIn(const std::map<std::uint32_t, std::uint32_t>& units, const DataChip& c, unsigned bits,
                          std::uint32_t at) {
    auto unitAt = [&](std::uint32_t a) -> std::uint64_t {
        const auto found = units.find(a);
        if (found == units.end()) {
            ADD_FAILURE() << "nothing at " << std::hex << a;
            return 0;
        }
        return found->second;
    };
    std::uint64_t value = 0;
    if (c.unit == 1) {
        const unsigned count = bits / 8;
        for (unsigned i = 0; i < count; ++i) value |= unitAt(at + i) << (c.littleEndian ? 8 * i : 8 * (count - 1 - i));
    } else if (c.unit == 2 && bits > 16) {
        const std::uint64_t first = unitAt(at), second = unitAt(at + 1);
        value = c.lowHalfFirst ? (second << 16 | first) : (first << 16 | second);
    } else {
        value = unitAt(at);
    }
    return value & ((std::uint64_t{1} << bits) - 1);
}

// The runs' texts, with every report of a byte field that does not fit
// taken out: the field's address (qlink) or line (qasm -a) for each.
struct DataRun {
    std::map<std::uint32_t, std::uint32_t> units;
    std::string symbols;
    std::vector<std::string> saidByteFields;
};

::testing::AssertionResult dataBuild(Folder& f, const DataChip& c, const std::string& main, Target t, Route route, DataRun* out) {
    const std::string p = std::string("-p") + c.processor;
    f.writeText("main.s", main);
    auto takeSaid = [&](const std::string& text, const char* code, const std::string& before, std::size_t width) {
        std::string rest;
        for (const std::string& line : qlinktest::linesWith(text + "\n", "")) {
            if (line.empty()) continue;
            const std::size_t at = line.find(before);
            if (line.find(code) != std::string::npos && at != std::string::npos)
                out->saidByteFields.push_back(line.substr(at + before.size(), width));
            else
                rest += line + "\n";
        }
        return rest;
    };
    if (route == Route::AbsoluteAssembly) {
        const RunResult r = assemble(f, {p, "-q", "-a", "-g", "-omain", "main.s"});
        const std::string rest = takeSaid(r.out, "QASM-W0008", "line ", 4);
        if (r.exitCode != 0 || !rest.empty()) return ::testing::AssertionFailure() << "qasm -a: " << r.out;
        out->units = loadedUnits(f, "main", c.unit);
        out->symbols = f.text("main.sym");
        return ::testing::AssertionSuccess();
    }
    RunResult r = assemble(f, {p, "-q", "-omain.o", "main.s"});
    if (r.exitCode != 0 || !r.out.empty()) return ::testing::AssertionFailure() << "qasm: " << r.out;
    std::string objects = "main.o\n";
    if (t == Target::OtherModule) {
        f.writeText("other.s", std::string("        .global tgt\n") + dataTargetText(c, t));
        r = assemble(f, {p, "-q", "-oother.o", "other.s"});
        if (r.exitCode != 0 || !r.out.empty()) return ::testing::AssertionFailure() << "qasm other: " << r.out;
        objects += "other.o\n";
    }
    f.writeText("main.lnk", objects + c.ranges);
    r = f.linkHere({"-q", "-a", "-g", "-o", "out", "main.lnk"});
    const std::string rest = takeSaid(r.out, "QLINK-W0011", "' at ", 8);
    if (r.exitCode != 0 || !rest.empty()) return ::testing::AssertionFailure() << "qlink: " << r.out;
    out->units = loadedUnits(f, "out", c.unit);
    out->symbols = f.text("out.sym");
    return ::testing::AssertionSuccess();
}

TEST(RelocatedFields, DataFieldsHoldTheirExpressionsFinalValueByBothRoutes) {
    for (const DataChip& c : kDataChips)
        for (const Place place : {Place::Relocatable, Place::AbsoluteAtZero, Place::AbsoluteAtOrigin})
            for (const Target target : {Target::SameSection, Target::OtherSection, Target::AbsoluteSection, Target::OtherModule})
                for (const std::vector<unsigned>& widths : target == Target::AbsoluteSection
                         ? std::vector<std::vector<unsigned>>{{8}, {16}, {24}, {32}}
                         : std::vector<std::vector<unsigned>>{{8, 16, 24, 32}}) {
                std::map<std::string, std::uint64_t> byRoute[2];
                std::string programs[2];
                for (const Route route : {Route::Link, Route::AbsoluteAssembly}) {
                    if (route == Route::AbsoluteAssembly && (!c.absoluteOutput || target == Target::OtherModule)) continue;
                    if (route == Route::AbsoluteAssembly && place == Place::AbsoluteAtZero && target == Target::OtherSection) continue;
                    SCOPED_TRACE(std::string(c.processor) + ", fields " + nameOf(place) + ", target in " + nameOf(target) +
                                 (route == Route::Link ? ", linked" : ", qasm -a"));
                    std::vector<unsigned> routeWidths = widths;
                    if (route == Route::AbsoluteAssembly && c.absoluteCodeBase >= 0x100 &&
                        (place == Place::Relocatable || target == Target::SameSection || target == Target::OtherSection))
                        routeWidths.erase(std::remove(routeWidths.begin(), routeWidths.end(), 8u), routeWidths.end());
                    if (routeWidths.empty()) continue;
                    std::vector<DataSite> sites;
                    const std::string main = dataProgram(c, place, target, routeWidths, &sites);
                    programs[route == Route::Link ? 0 : 1] = main;
                    Folder f;
                    DataRun run;
                    ASSERT_TRUE(dataBuild(f, c, main, target, route, &run)) << main;
                    const std::int64_t tgt = symbolValue(run.symbols, "tgt");
                    const std::int64_t bk = symbolValue(run.symbols, "bk");
                    std::vector<std::string> unfit;
                    for (const DataSite& site : sites) {
                        const std::uint32_t at = symbolValue(run.symbols, site.label);
                        const std::int64_t value = site.expression->value(tgt, at, bk);
                        const std::uint64_t mask = (std::uint64_t{1} << site.bits) - 1;
                        const std::uint64_t held = dataFieldIn(run.units, c, site.bits, at);
                        EXPECT_EQ(held, static_cast<std::uint64_t>(value) & mask)
                            << std::hex << "line " << std::dec << site.line << ": .. " << site.expression->text << " (" << site.bits
                            << " bits) at " << std::hex << at << ", tgt " << tgt << ", bk " << bk;
                        byRoute[route == Route::Link ? 0 : 1][std::to_string(site.bits) + " " + site.expression->text] = held;
                        if (site.bits == 8 && (value < -128 || value > 255)) {
                            char said[16];
                            if (route == Route::Link) {
                                std::snprintf(said, sizeof said, "%08X", at);
                            } else {
                                std::snprintf(said, sizeof said, "%04u", site.line);
                            }
                            unfit.push_back(said);
                        }
                    }
                    EXPECT_EQ(run.saidByteFields, unfit) << main << run.symbols;
                }
                // Where both routes ran the same program over the same placement, they wrote the same fields.
                if (place != Place::Relocatable && target != Target::OtherSection && programs[0] == programs[1]) {
                    for (const auto& [row, held] : byRoute[1]) {
                        if (byRoute[0].count(row)) {
                            EXPECT_EQ(byRoute[0][row], held) << c.processor << " " << nameOf(place) << " " << nameOf(target) << " " << row;
                        }
                    }
                }
            }
}

// A displacement out of reach: the assembler names the line, the linker the
// module, the field's address and the symbol; nothing is written.
TEST(RelocatedFields, ADisplacementOutOfReachIsAnErrorNeverAWrap) {
    enum class Step { Assemble, AbsoluteAssembly, Link };
    struct Row {
        const char* name;
        const char* processor;
        std::string main;
        std::string before;  // a module linked before main, when there is one
        Step failing;        // the step that must refuse
        const char* said;    // the error's words
    };
    auto bytes = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "        .byte 0\n";
        return s;
    };
    // A short jump at 10h whose target stands 130 bytes past the jump's end:
    // out of reach by a little, so an origin counted twice would bring it in.
    const std::string jump = "        .global tgt\n        .define fsec, space=rom, org=10h\n        .sect fsec\n        jr tgt\n";
    const std::string pad = "        .text\n" + bytes(130);
    const Row rows[] = {
        {"Velk, the target at the start of a section placed past another module's code", "-pVelk",
         jump + "        .text\ntgt:    nop\n", pad, Step::Link,
         "QLINK-E0007 Error: Address range error in 'main.s' at 00000011 using '.text'"},
        {"OrvoB, the target in another module", "-pOrvoB", jump, "        .global tgt\n" + pad + "tgt:    nop\n", Step::Link,
         "QLINK-E0007 Error: Address range error in 'main.s' at 00000011 using 'tgt'"},
        // The linker reads a field sign-extended: one the assembler could not
        // fit would come back as another displacement.
        {"Velk, a field past what the linker can read back", "-pVelk", jump + pad + "tgt:    nop\n", "", Step::Assemble,
         "main.s: line 0004: QASM-E0069"},
        {"Velk, qasm -a, another section", "-pVelk", jump + pad + "tgt:    nop\n", "", Step::AbsoluteAssembly,
         "main.s: line 0004: QASM-E0069"},
        {"Mirrix, from an absolute section to an address", "-pMirrix",
         "        .define fsec, space=rom, org=10h\n        .sect fsec\n        jp 9000h\n", "", Step::AbsoluteAssembly,
         "main.s: line 0003: QASM-E0074"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Folder f;
        f.writeText("main.s", row.main);
        const bool absolute = row.failing == Step::AbsoluteAssembly;
        RunResult r = absolute ? assemble(f, {row.processor, "-q", "-a", "-omain", "main.s"})
                               : assemble(f, {row.processor, "-q", "-omain.o", "main.s"});
        if (row.failing != Step::Link) {
            EXPECT_NE(r.exitCode, 0);
            EXPECT_NE(r.out.find(row.said), std::string::npos) << r.out;
            for (const char* extension : kLoadExtensions) EXPECT_FALSE(f.exists(std::string("main") + extension));
            EXPECT_FALSE(f.exists("main.o"));
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.out;
        f.writeText("before.s", row.before);
        r = assemble(f, {row.processor, "-q", "-obefore.o", "before.s"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        f.writeText("main.lnk", "before.o\nmain.o\n");
        r = f.linkHere({"-q", "-a", "-o", "out", "main.lnk"});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.out.find(row.said), std::string::npos) << r.out;
        EXPECT_FALSE(f.exists("out.hex"));
    }
}

}  // namespace
