// Relocated fields from source to load file: every processor module, every
// kind of relocated field it writes (a relative displacement of 8 bits or
// more, an absolute address of 16 or 24 bits, a vector entry), with the field
// in a relocatable section, in an absolute section at 0 and in one at a
// non-zero origin, and its target in the same section, another section,
// an absolute section or another module. Assembled by qasm and linked by
// qlink, or assembled straight into load files by qasm -a; the field's units
// in the load file must be what the formula gives from the symbol file: a
// relative field the target minus the end of its instruction, an absolute
// one the target. A displacement out of reach is an error, never a wrap. A
// call through `.extern` to a routine of another module (or of a library)
// lands on the routine under every processor name.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fieldrun.h"

namespace {

using namespace fieldrun;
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

struct Module : Chip {
    std::vector<Field> fields;
    std::vector<VectorField> vectors;
};

const std::vector<Module> kModules = {
    {chip("Velk"),
     {{"jr tgt", true, 1, 8, 2}, {"jp tgt", false, 1, 16, 3}},
     {{{".vector irq1 = tgt", false, 0, 16, 2}, 2}, {{".vector reset = tgt", false, 1, 16, 3}, 0xC}}},
    {chip("Velk+"),
     {{"jr tgt", true, 1, 8, 2}, {"call tgt", false, 1, 16, 3}},
     {{{".vector wrap = tgt", true, 1, 8, 2}, 0}, {{".vector irq0 = tgt", false, 0, 16, 2}, 2}}},
    {chip("OrvoB"), {{"jr tgt", true, 1, 8, 2}, {"jp tgt", false, 1, 16, 3}}, {}},
    {chip("OrvoN"), {{"jr tgt", true, 1, 8, 2}, {"jp tgt", false, 1, 24, 4}}, {}},
    {chip("OrvoD"), {{"jr.n tgt", true, 2, 16, 4}, {"jr tgt", true, 2, 24, 5, true}, {"jp tgt", false, 1, 16, 3}}, {}},
    {chip("Mirrix"), {{"jp tgt", true, 1, 16, 2}}, {}},
    {chip("DalenA"), {{"call tgt", false, 1, 16, 2}}, {{{".vector int0 = tgt", false, 0, 16, 1}, 0xFFF}}},
    {chip("DalenF"), {{"call tgt", false, 1, 16, 2}}, {{{".vector int0 = tgt", false, 0, 16, 1}, 0x3FF}}},
    {chip("DalenB"), {{"call tgt", false, 1, 16, 2}}, {{{".vector int0 = tgt", false, 0, 16, 1}, 2}}},
    {chip("DalenC"), {{"b tgt", false, 1, 16, 2}}, {{{".vector int0 = tgt", false, 1, 16, 2}, 2}}},
    {chip("Tolq"), {{"call tgt", false, 0, 13, 1}}, {}},
};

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

std::string programOf(const Module& m, const Field& field, Place p, Target t) {
    return programAround(m, std::string("site:   ") + field.text + "\n", p, t);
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

// Every processor name the assembler takes: its family's row, the call it
// makes, and its code section where the family's is not open to it.
struct NamedChip {
    const char* name;
    const char* family;  // the row of kModules
    Field call;
    const char* code = nullptr;
};

const Field kByteCall{"call tgt", false, 1, 16, 3};
const Field kWordCall{"call tgt", false, 1, 16, 2};

const NamedChip kNamedChips[] = {
    {"Velk", "Velk", kByteCall},
    {"VelkRa", "Velk", kByteCall},
    {"VelkRe", "Velk", kByteCall, ".sect code"},
    {"DalenD", "Velk", kByteCall, ".sect code"},
    {"Velk+", "Velk+", kByteCall},
    {"VelkMini", "Velk+", kByteCall},
    {"OrvoB", "OrvoB", kByteCall},
    {"OrvoBL", "OrvoB", kByteCall},
    {"OrvoBS", "OrvoB", kByteCall},
    {"OrvoBSL", "OrvoB", kByteCall},
    {"OrvoN", "OrvoN", {"call tgt", false, 1, 24, 4}},
    {"OrvoI", "OrvoN", {"call tgt", false, 1, 24, 4}},
    {"OrvoD", "OrvoD", kByteCall},
    {"OrvoDL", "OrvoD", kByteCall},
    {"OrvoDS", "OrvoD", kByteCall},
    {"OrvoDSL", "OrvoD", kByteCall},
    {"Mirrix", "Mirrix", {"call tgt", true, 1, 16, 2}},
    {"DalenA", "DalenA", kWordCall},
    {"DalenF", "DalenF", kWordCall},
    {"DalenB", "DalenB", kWordCall},
    {"PavoJ", "DalenB", kWordCall},
    {"DalenC", "DalenC", kWordCall},
    {"Tolq", "Tolq", {"call tgt", false, 0, 13, 1}},
};

// `.extern` names a routine of another module as `.global` does, on every
// chip, whichever way the link runs: the pair each external declaration
// records makes no code routine a frame of compiled code.
TEST(RelocatedFields, ACallThroughExternLandsOnAnotherModulesRoutine) {
    enum class Linker { Program, ToolLibrary, FromALibrary };
    for (const NamedChip& chip : kNamedChips) {
        const Module* family = nullptr;
        for (const Module& m : kModules)
            if (std::string(m.processor) == chip.family) family = &m;
        ASSERT_NE(family, nullptr) << chip.family;
        Module m = *family;
        if (chip.code) m.code = chip.code;
        const std::string p = std::string("-p") + chip.name;
        const std::string main = m.prelude + std::string("        .extern tgt\n        .global site\n        ") +
                                 m.code + "\n" + dataOf(m) + "site:   " + chip.call.text + "\n" + dataOf(m);
        const std::string other = m.prelude + std::string("        .global tgt\n") + targetText(m, Target::OtherModule);
        for (const Linker linker : {Linker::Program, Linker::ToolLibrary, Linker::FromALibrary}) {
            SCOPED_TRACE(std::string(chip.name) + (linker == Linker::Program       ? ", qlink"
                                                   : linker == Linker::ToolLibrary ? ", qlink32"
                                                                                   : ", the routine a library member"));
            // One link per call, so that a refused chip leaves the others to be tried.
            [&] {
                Folder f;
                f.writeText("main.s", main);
                f.writeText("other.s", other);
                RunResult r = assemble(f, {p, "-q", "-omain.o", "main.s"});
                ASSERT_EQ(r.exitCode, 0) << r.out << main;
                r = assemble(f, {p, "-q", "-oother.o", "other.s"});
                ASSERT_EQ(r.exitCode, 0) << r.out << other;
                std::string objects = "main.o\nother.o\n";
                if (linker == Linker::FromALibrary) {
                    r = f.run({"-a", "routines.lib", "other.o"});
                    ASSERT_EQ(r.exitCode, 0) << r.out;
                    std::filesystem::remove(f.path("other.o"));
                    objects = "main.o\nroutines.lib\n";
                }
                f.writeText("main.lnk", objects + m.ranges);
                const std::vector<std::string> args{"-q", "-a", "-g", "-o", "out", "main.lnk"};
                r = linker == Linker::ToolLibrary ? linkThroughLibrary(f, args) : f.link(args);
                ASSERT_EQ(r.exitCode, 0) << r.out;
                EXPECT_EQ(r.out, "");
                const std::string symbols = f.text("out.sym");
                const std::uint32_t site = symbolValue(symbols, "site");
                const std::uint32_t tgt = symbolValue(symbols, "tgt");
                EXPECT_EQ(fieldIn(loadedUnits(f, "out", m.unit), m, chip.call, site + chip.call.offset),
                          formula(chip.call, site, tgt))
                    << main << other << symbols;
            }();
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
        // In reach while every section counts from 0, out of reach once qasm -a
        // has laid the sections one after another, 200 bytes between.
        {"Velk, qasm -a, forward past a section laid before the target's", "-pVelk",
         "        .define asec, space=rom\n        .sect asec\n        jr tgt\n" + bytes(200) + "        .text\ntgt:    nop\n",
         "", Step::AbsoluteAssembly, "main.s: line 0003: QASM-E0069"},
        {"OrvoB, qasm -a, backward to a section laid before the jump's", "-pOrvoB",
         "        .define asec, space=rom\n        .sect asec\ntgt:    nop\n" + bytes(200) + "        .text\n        jr tgt\n",
         "", Step::AbsoluteAssembly, "main.s: line 0205: QASM-E0069"},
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
