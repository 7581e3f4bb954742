// What the tables of relocated fields share: each chip's facts, the
// programs that place a field and its target, and a build by either route
// (qasm and qlink, or qasm -a) that reads back the load files' units and the
// symbol file.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/tool_run.h"
#include "qlinkrun.h"

namespace fieldrun {

using qlinktest::Folder;
using qlinktest::RunResult;

struct Chip {
    const char* name;         // the -p name, and what part of the chip when it has two
    const char* processor;
    const char* prelude;      // statements before the program
    const char* code;         // the statement that enters the processor's relocatable code section
    const char* space;        // the code space's keyword for .define
    unsigned unit;            // bytes per address of the code space
    bool littleEndian;        // low part first: the bytes of a field in byte units, the halves of a two-unit field
    bool absoluteOutput;      // whether qasm -a writes load files for it
    const char* ranges;       // linker commands the chip needs
};

// The chips, by -p name; a chip of two modules has a row for each one's
// sections.
inline const std::vector<Chip> kChips = {
    {"Velk", "Velk", "", ".text", "rom", 1, false, true, ""},
    {"Velk+", "Velk+", "", ".text", "rom", 1, false, true, ""},
    {"VelkMini", "VelkMini", "", ".text", "rom", 1, false, true, ""},
    {"DalenD", "DalenD", "", ".sect code", "rom", 1, false, true, ""},
    {"DalenD words", "DalenD", "", ".sect text", "dsprom", 2, false, true, ""},
    {"OrvoB", "OrvoB", "", ".text", "rom", 1, true, true, ""},
    {"OrvoBS", "OrvoBS", "", ".text", "rom", 1, true, true, ""},
    {"OrvoN", "OrvoN", "        .assume adl=1\n", ".text", "rom", 1, true, true, ""},
    {"OrvoD", "OrvoD", "", ".sect code", "rom", 1, true, true, ""},
    {"Mirrix", "Mirrix", "", ".text", "rom", 2, false, true, "range ROM %0,%1000\n"},
    {"DalenA", "DalenA", "", ".text", "rom", 2, false, true, "range ROM %0,%1000\n"},
    {"DalenF", "DalenF", "", ".sect .text", "code", 2, false, true, ""},
    {"DalenB", "DalenB", "", ".text", "prog", 2, true, true, ""},
    {"PavoJ", "PavoJ", "", ".text", "prog", 2, true, true, ""},
    {"DalenC", "DalenC", "", ".text", "prog", 2, true, true, ""},
    {"Tolq", "Tolq", "", ".text", "prog", 4, false, true, ""},
};

inline const Chip& chip(const std::string& name) {
    for (const Chip& c : kChips)
        if (name == c.name) return c;
    throw std::logic_error("no chip " + name);
}

enum class Place { Relocatable, AbsoluteAtZero, AbsoluteAtOrigin };
enum class Target { SameSection, OtherSection, AbsoluteSection, OtherModule };
enum class Route { Link, AbsoluteAssembly };

constexpr std::uint32_t kOrigin = 0x10;

inline const char* nameOf(Place p) {
    switch (p) {
    case Place::Relocatable: return "relocatable";
    case Place::AbsoluteAtZero: return "absolute at 0";
    case Place::AbsoluteAtOrigin: return "absolute at 10h";
    }
    return "";
}
inline const char* nameOf(Target t) {
    switch (t) {
    case Target::SameSection: return "same section";
    case Target::OtherSection: return "another section";
    case Target::AbsoluteSection: return "an absolute section";
    case Target::OtherModule: return "another module";
    }
    return "";
}
inline const char* nameOf(Route r) { return r == Route::Link ? "linked" : "qasm -a"; }

// A tool library loaded once for the whole run, as a host loads it, and
// called with the folder as the current one.
struct ToolInProcess {
    ToolInProcess(const char* path, const char* entry, const char* program) : program(program) {
        openToolLibrary(library, path, entry);
    }
    RunResult call(const Folder& f, const std::vector<std::string>& args) {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(f.dir());
        DllEntryArgs record{};
        run.clear();
        RunResult r;
        r.exitCode = callTool(library, program, args, record, &run);
        r.out = run.text;
        std::filesystem::current_path(previous);
        return r;
    }
    toolhost::ToolLibrary library;
    CollectingRun run;
    const char* program;
};

// The assembler in the folder: its tool library in this process, quick
// enough for a table of many runs, or the program for a chip only the
// program knows.
inline RunResult assemble(const Folder& f, const std::vector<std::string>& args) {
    if (args.front() == "-pTolq") return f.runProgram(QASM_PATH, args);
    static auto* qasm = new ToolInProcess(QASM32_PATH, toolhost::kAssemblerEntry, "qasm32");
    return qasm->call(f, args);
}

// The linker's tool library as the IDE runs it: "qlink32" as element 0, in
// the folder the command file names its files in.
inline RunResult linkThroughLibrary(const Folder& f, const std::vector<std::string>& args) {
    static auto* qlink = new ToolInProcess(QLINK32_PATH, toolhost::kLinkerEntry, "qlink32");
    return f.checked(qlink->call(f, args), args);
}

inline std::string dataOf(const Chip& m) { return m.unit == 1 ? "        .byte 0\n" : "        .word 0\n"; }

// Where the target stands, after some units of its section's own: the code
// that enters its section (for another section or module) and the label.
inline std::string targetText(const Chip& m, Target t) {
    std::string s;
    if (t == Target::OtherSection) s += std::string("        .define tsec, space=") + m.space + "\n        .sect tsec\n";
    if (t == Target::AbsoluteSection)
        s += std::string("        .define tsec, space=") + m.space + ", org=30h\n        .sect tsec\n";
    if (t == Target::OtherModule) s += std::string("        ") + m.code + "\n";
    return s + dataOf(m) + dataOf(m) + "tgt:\n" + dataOf(m);
}

inline std::string fieldSection(const Chip& m, Place p) {
    switch (p) {
    case Place::Relocatable: return std::string("        ") + m.code + "\n";
    case Place::AbsoluteAtZero: return std::string("        .define fsec, space=") + m.space + ", org=0\n        .sect fsec\n";
    case Place::AbsoluteAtOrigin:
        return std::string("        .define fsec, space=") + m.space + ", org=" + std::to_string(kOrigin) + "\n        .sect fsec\n";
    }
    return "";
}

// The program around some statements of the field's section: "tgt" after
// them in that section, or in a section or module of its own.
inline std::string programAround(const Chip& m, const std::string& statements, Place p, Target t) {
    std::string s = m.prelude;
    s += "        .global site, tgt\n";
    s += fieldSection(m, p) + statements;
    if (t == Target::SameSection) return s + targetText(m, t);
    s += dataOf(m);
    return t == Target::OtherModule ? s : s + targetText(m, t);
}

// The load files a run may leave: the base name as given (-o with a name
// of its own) or with a load file's extension.
inline const char* const kLoadExtensions[] = {"", ".hex", ".ihx", ".dat", ".pgm"};

// The units of every load file a run left, by unit address.
inline std::map<std::uint32_t, std::uint32_t> loadedUnits(const Folder& f, const std::string& base, unsigned unit) {
    std::map<std::uint32_t, std::uint32_t> all;
    for (const char* extension : kLoadExtensions)
        if (f.exists(base + extension))
            for (const auto& [address, value] : qlinktest::loadUnits(f.text(base + extension), unit)) all[address] = value;
    return all;
}

// Units a data field of `bits` (8, 16, 24 or 32) takes: a byte, a unit or
// two halves in a section of 16-bit units, one unit of 32 bits.
inline unsigned fieldUnits(const Chip& m, unsigned bits) {
    if (m.unit == 1) return bits / 8;
    if (m.unit == 2) return bits > 16 ? 2 : 1;
    return 1;
}

// A data field's value as the load file holds it, in the chip's order of
// bytes or halves; false when a unit is missing.
inline bool dataFieldIn(const std::map<std::uint32_t, std::uint32_t>& units, const Chip& m, unsigned bits,
                        std::uint32_t at, std::uint64_t* value) {
    const unsigned count = fieldUnits(m, bits);
    const unsigned unitBits = m.unit == 1 ? 8 : m.unit == 2 ? 16 : 32;
    *value = 0;
    for (unsigned i = 0; i < count; ++i) {
        const auto found = units.find(at + i);
        if (found == units.end()) return false;
        const unsigned shift = m.littleEndian ? unitBits * i : unitBits * (count - 1 - i);
        *value |= static_cast<std::uint64_t>(found->second) << shift;
    }
    *value &= (std::uint64_t{1} << bits) - 1;
    return true;
}

// What a build left: the load files' units and the symbol file, the texts
// of its runs, and the run that failed, if one did.
enum class Failed { None, Assembly, Link };
struct Built {
    std::map<std::uint32_t, std::uint32_t> units;
    std::string symbols;
    std::string said;
    Failed failed = Failed::None;
};

// Assembles (and links) main.s; with the target in another module, other.s
// defines it (the text `other`, when given). Stops at the first run that fails.
inline void buildTexts(Folder& f, const Chip& m, const std::string& main, Target t, Route route, Built* out,
                       const std::string& other = {}) {
    const std::string p = std::string("-p") + m.processor;
    f.writeText("main.s", main);
    *out = Built{};
    if (route == Route::AbsoluteAssembly) {
        const RunResult r = assemble(f, {p, "-q", "-a", "-g", "-omain", "main.s"});
        out->said = r.out;
        if (r.exitCode != 0) {
            out->failed = Failed::Assembly;
            return;
        }
        out->units = loadedUnits(f, "main", m.unit);
        out->symbols = f.text("main.sym");
        return;
    }
    RunResult r = assemble(f, {p, "-q", "-omain.o", "main.s"});
    out->said = r.out;
    std::string objects = "main.o\n";
    if (r.exitCode == 0 && t == Target::OtherModule) {
        f.writeText("other.s", !other.empty() ? other : m.prelude + std::string("        .global tgt\n") + targetText(m, t));
        r = assemble(f, {p, "-q", "-oother.o", "other.s"});
        out->said += r.out;
        objects += "other.o\n";
    }
    if (r.exitCode != 0) {
        out->failed = Failed::Assembly;
        return;
    }
    f.writeText("main.lnk", objects + m.ranges);
    r = f.linkHere({"-q", "-a", "-g", "-o", "out", "main.lnk"});
    out->said += r.out;
    if (r.exitCode != 0) {
        out->failed = Failed::Link;
        return;
    }
    out->units = loadedUnits(f, "out", m.unit);
    out->symbols = f.text("out.sym");
}

// As buildTexts; a run that fails or says anything is a failure with its text.
inline ::testing::AssertionResult build(Folder& f, const Chip& m, const std::string& main, Target t, Route route,
                                        Built* out) {
    buildTexts(f, m, main, t, route, out);
    if (out->failed != Failed::None || !out->said.empty())
        return ::testing::AssertionFailure() << nameOf(route) << ": " << out->said;
    return ::testing::AssertionSuccess();
}

}  // namespace fieldrun
