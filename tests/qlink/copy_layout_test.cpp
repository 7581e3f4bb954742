// Copies of a section laid out as the section runs. A section "dsec" of one
// fragment, of three modules' fragments with `.align` gaps between them, or
// with one of those fragments in a library member, is copied by a command
// file as the IDE's Copies page writes it: into its own space at an address,
// into another space at an address, or into another space where the linker
// chooses; with the ranges in hex `%` or decimal as the settings pages write
// them. The copy must hold every fragment at copy base + (its address - the
// section's base), be as long as the section (`copy top` agrees with
// `length`), and the map, the symbol file, the load files and the absolute
// file must say so. A start-up copy loop then runs in the simulator and
// finds the data at its run addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/sim_runner.h"
#include "copy_readback.h"
#include "fieldrun.h"
#include "load_agreement.h"

// Named: the test files of this program share one unit when built together.
namespace copylayout {

using copyreadback::absoluteUnits;
using copyreadback::dumpedBytes;
using fieldrun::assemble;
using qlinktest::Folder;
using qlinktest::RunResult;
using qlinktest::mapLine;
using qlinktest::symbolValue;

struct Range {
    const char* space;
    std::uint32_t start, length;
};

struct Chip {
    const char* name;
    const char* processor;
    const char* prelude;
    unsigned unit;             // bytes per unit of the section's spaces
    const char* runKeyword;    // the space "dsec" runs in, as .define names it
    const char* runSpace;      // and as the linker names it
    std::uint32_t sameAt;      // a free address in that space
    const char* otherSpace;    // another space of the same unit, and a free address in it
    std::uint32_t otherAt;
    const char* otherSection;  // a section that makes the other space the link's, when the code is not in it
    // What the chip's project writes on its Memory Map page; an I/O space
    // apart from the code, whose load file it shares.
    std::vector<Range> ranges;
};

const char* const kIo = "        .define io, space=extio\n        .sect io\n        .byte 0\n";

const std::vector<Chip> kChips = {
    {"OrvoB", "-pOrvoB", "", 1, "rom", "ROM", 0x2000, "EXTIO", 0x1300, kIo, {{"EXTIO", 0x1000, 0x1000}}},
    {"OrvoN ADL", "-pOrvoN", "        .assume adl=1\n", 1, "rom", "ROM", 0x12000, "EXTIO", 0x1300, kIo,
     {{"ROM", 0, 0x20000}, {"EXTIO", 0x1000, 0x1000}}},
    {"Velk", "-pVelk", "", 1, "xdata", "XDATA", 0x8800, "ROM", 0x2000, "", {{"ROM", 0, 0x4000}}},
    {"DalenA", "-pDalenA", "", 2, "ram0", "RAM0", 0x80, "ROM", 0x200, "", {{"ROM", 0, 0x1000}}},
};

// A fragment of "dsec": its module, its units and their value, and its
// offset from the section's base that its `.align` and the packing give.
struct Piece {
    const char* module;
    const char* label;
    unsigned units;
    std::uint32_t value;
    bool aligned;  // on 16 units
    std::uint32_t offset;
};

struct Shape {
    const char* name;
    std::vector<Piece> pieces;
    std::uint32_t length;
    const char* member;  // the module put in a library, or null
};

// 30 units on 16, then 5 on 16 at 32, and 3 unaligned ones in the gap the
// 5 leave: 40 units in all, 2 + 11 of them gaps.
const std::vector<Piece> kAligned = {
    {"a", "a1", 30, 0x11, true, 0},
    {"b", "b1", 5, 0x22, true, 32},
    {"c", "c1", 3, 0x33, false, 37},
};

const std::vector<Shape> kShapes = {
    {"one fragment", {{"a", "a1", 30, 0x11, false, 0}}, 30, nullptr},
    {"fragments with .align gaps", kAligned, 40, nullptr},
    {"a fragment in a library member", kAligned, 40, "b"},
};

enum class Form { SameSpace, OtherSpace, Chosen };
const Form kForms[] = {Form::SameSpace, Form::OtherSpace, Form::Chosen};
const char* nameOf(Form f) {
    switch (f) {
    case Form::SameSpace: return "its own space at an address";
    case Form::OtherSpace: return "another space at an address";
    case Form::Chosen: return "where the linker chooses";
    }
    return "";
}

// A number as the settings pages write it.
std::string number(std::uint32_t v, bool hex) {
    char text[16];
    std::snprintf(text, sizeof text, hex ? "%%%X" : "%u", v);
    return text;
}

std::string pieceSource(const Chip& c, const Piece& p) {
    std::string s = c.prelude;
    s += std::string("        .global ") + p.label + "\n";
    s += std::string("        .define dsec, space=") + c.runKeyword + "\n        .sect dsec\n";
    if (p.aligned) s += "        .align 16\n";
    s += std::string(p.label) + ":\n";
    for (unsigned i = 0; i < p.units; ++i) s += std::string(c.unit == 1 ? "        .byte " : "        .word ") + std::to_string(p.value * (c.unit == 1 ? 1 : 0x101)) + "\n";
    return s;
}

std::uint32_t unitValue(const Chip& c, const Piece& p) { return c.unit == 1 ? p.value : p.value * 0x101; }

// How the copy lies against the fragments: what differs, or "".
std::string layoutFaults(const Chip& c, const Shape& shape, std::uint32_t copyBase, const std::map<std::uint32_t, std::uint32_t>& units,
                         const char* file) {
    std::string faults;
    char text[160];
    for (const Piece& p : shape.pieces) {
        for (unsigned i = 0; i < p.units; ++i) {
            const auto at = units.find(copyBase + p.offset + i);
            if (at == units.end() || at->second != unitValue(c, p)) {
                std::snprintf(text, sizeof text, "  %s: unit %u of %s not at %X\n", file, i, p.label, copyBase + p.offset + i);
                faults += text;
                break;
            }
        }
    }
    // Nothing of the copy in its gaps or past its end.
    for (std::uint32_t off = 0; off < shape.length + 8; ++off) {
        bool inPiece = false;
        for (const Piece& p : shape.pieces) inPiece = inPiece || (off >= p.offset && off < p.offset + p.units);
        if (!inPiece && units.count(copyBase + off)) {
            std::snprintf(text, sizeof text, "  %s: something at %X, offset %u of the copy, where no fragment runs\n", file,
                          copyBase + off, off);
            faults += text;
            break;
        }
    }
    return faults;
}

TEST(CopyLayout, EveryFragmentOfACopyLiesAtItsOffsetInTheSection) {
    for (const Chip& c : kChips) {
        for (const Shape& shape : kShapes) {
            for (const Form form : kForms) {
                for (const bool hex : {true, false}) {
                    SCOPED_TRACE(std::string(c.name) + ", " + shape.name + ", copied into " + nameOf(form) +
                                 (hex ? ", hex" : ", decimal"));
                    Folder f;
                    // The main module refers to every fragment, so the member is taken.
                    std::string main = c.prelude;
                    main += "        .extern";
                    for (std::size_t i = 0; i < shape.pieces.size(); ++i) main += std::string(i ? ", " : " ") + shape.pieces[i].label;
                    main += "\n        .text\n";
                    for (const Piece& p : shape.pieces) main += std::string("        .long ") + p.label + "\n";
                    main += c.otherSection;
                    f.writeText("main.s", main);
                    ASSERT_EQ(assemble(f, {c.processor, "-q", "-omain.o", "main.s"}).exitCode, 0);
                    std::string inputs = "main.o\n";
                    for (const Piece& p : shape.pieces) {
                        const std::string m = p.module;
                        f.writeText(m + ".s", pieceSource(c, p));
                        const RunResult r = assemble(f, {c.processor, "-q", "-o" + m + ".o", m + ".s"});
                        ASSERT_EQ(r.exitCode, 0) << r.out;
                        if (shape.member && m == shape.member) {
                            ASSERT_EQ(f.run({"-a", "pieces.lib", m + ".o"}).exitCode, 0);
                            continue;
                        }
                        inputs += m + ".o\n";
                    }
                    if (shape.member) inputs += "pieces.lib\n";
                    std::string commands = inputs;
                    for (const Range& r : c.ranges)
                        commands += std::string("Range ") + r.space + " " + number(r.start, hex) + "," + number(r.length, hex) + "\n";
                    const std::uint32_t at = form == Form::SameSpace ? c.sameAt : c.otherAt;
                    commands += std::string("Copy dsec ") + (form == Form::SameSpace ? c.runSpace : c.otherSpace);
                    if (form != Form::Chosen) commands += " at " + number(at, hex);
                    commands += "\nDefine cbase = copy base of dsec\nDefine ctop = copy top of dsec\n"
                                "Define slength = length of dsec\nDefine sbase = base of dsec\n";
                    f.writeText("p.lnk", commands);
                    const RunResult r = f.linkHere({"-q", "-A", "-g", "-m", "p.map", "-o", "p", "p.lnk"});
                    ASSERT_EQ(r.exitCode, 0) << r.out << commands;
                    EXPECT_EQ(r.out, "");

                    const std::string sym = f.text("p.sym");
                    const std::uint32_t base = symbolValue(sym, "sbase"), copyBase = symbolValue(sym, "cbase");
                    EXPECT_EQ(symbolValue(sym, "slength"), shape.length);
                    EXPECT_EQ(symbolValue(sym, "ctop"), copyBase + shape.length - 1) << "copy top against length";
                    if (form != Form::Chosen) {
                        EXPECT_EQ(copyBase, at);
                    }
                    for (const Piece& p : shape.pieces) EXPECT_EQ(symbolValue(sym, p.label), base + p.offset) << p.label;

                    const std::string map = f.text("p.map");
                    std::uint32_t mb = 0, mt = 0, ms = 0;
                    ASSERT_TRUE(mapLine(map, "$Copy1.dsec", &mb, &mt, &ms)) << map;
                    EXPECT_EQ(mb, copyBase);
                    EXPECT_EQ(mt, copyBase + shape.length - 1);
                    EXPECT_EQ(ms, shape.length);
                    ASSERT_TRUE(mapLine(map, "dsec", &mb, &mt, &ms)) << map;
                    EXPECT_EQ(mb, base);
                    EXPECT_EQ(ms, shape.length);

                    EXPECT_EQ(layoutFaults(c, shape, copyBase, fieldrun::loadedUnits(f, "p", c.unit), "load files"), "");
                    EXPECT_EQ(layoutFaults(c, shape, copyBase, absoluteUnits(f, "p.ld"), "absolute file"), "");
                }
            }
        }
    }
}

// A start-up routine copies the image of initialised data from where the
// load file puts it to where the program uses it; every module's data must
// arrive at its own label.
TEST(CopyLayout, AStartUpCopyLoopFindsEveryModulesDataAtItsRunAddress) {
    const Chip& c = kChips.front();
    Folder f;
    f.writeText("start.s",
                "        .extern image, run, size, a1, b1, c1\n"
                "        .global start, done\n"
                "        .text\n"
                "start:  ld      sp,0FF00h\n"
                "        ld      hl,image\n"
                "        ld      de,run\n"
                "        ld      bc,size\n"
                "        ldir\n"
                "done:   jr      done\n"
                "        .end    start\n");
    ASSERT_EQ(assemble(f, {c.processor, "-q", "-ostart.o", "start.s"}).exitCode, 0);
    std::string inputs = "start.o\n";
    for (const Piece& p : kAligned) {
        f.writeText(std::string(p.module) + ".s", pieceSource(c, p));
        ASSERT_EQ(assemble(f, {c.processor, "-q", std::string("-o") + p.module + ".o", std::string(p.module) + ".s"}).exitCode, 0);
        inputs += std::string(p.module) + ".o\n";
    }
    f.writeText("p.lnk", inputs + "Copy dsec ROM at %2000\n"
                                  "Define image = copy base of dsec\nDefine run = base of dsec\nDefine size = length of dsec\n");
    const RunResult r = f.linkHere({"-q", "-a", "-g", "-o", "p", "p.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string sym = f.text("p.sym");
    const std::uint32_t done = symbolValue(sym, "done"), run = symbolValue(sym, "run");
    char commands[96];
    std::snprintf(commands, sizeof commands, "b 0x%X 1\ng\nd 0x%X 48\nx\n", done, run);
    f.writeText("run.txt", commands);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(f.dir());
    const simtest::SimRun sim = simtest::RunProgram(ORVOBSIM_PATH, {"-CLI", "p.hex", "run.txt"});
    std::filesystem::current_path(previous);
    ASSERT_EQ(sim.exitCode, 0) << sim.out << sim.err;
    const std::map<std::uint32_t, std::uint32_t> memory = dumpedBytes(sim.out);
    for (const Piece& p : kAligned) {
        for (unsigned i = 0; i < p.units; ++i) {
            const auto at = memory.find(run + p.offset + i);
            ASSERT_TRUE(at != memory.end()) << sim.out;
            EXPECT_EQ(at->second, p.value) << p.label << " unit " << i << "\n" << sim.out;
        }
    }
}

}  // namespace copylayout
