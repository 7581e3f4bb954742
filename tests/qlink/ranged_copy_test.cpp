// Copies of sections placed by their own ranges, and bank images. Three
// modules' pieces of "dsec" (30h, 30h and 8 units) are placed by `range` in
// one range, in two ranges that the data fits the first of, in two ranges it
// runs across, in a bank area, and in a bank area with a range beside it, or
// are absolute with a gap between them;
// each is copied into its own space at an address or where the linker
// chooses, into another space, or made a bank image. Another section,
// "esec", is placed where the linker chooses, and the free space is laid out
// so that the gap between two ranges is the first place it fits.
//
// A copy holds the section as it runs from its base to its last piece, not
// the empty rest of its ranges, and a start-up copy of it (its length from
// `copy base` to `base`) writes over no other section: the linker keeps its
// own placements out of the stretches the copy covers between the section's
// pieces, and says so when the commands put a section there. The symbol
// file, the map, the load files and the absolute file are read back; the
// start-up copy then runs in OrvoBSim and OrvoNSim.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/sim_runner.h"
#include "copy_readback.h"
#include "fieldrun.h"
#include "load_agreement.h"

// Named: the test files of this program share one unit when built together.
namespace rangedcopy {

using qlinktest::Folder;
using qlinktest::RunResult;
using qlinktest::symbolValue;

struct Chip {
    const char* name;
    const char* processor;
    unsigned unit;          // bytes per unit of dsec's space
    const char* keyword;    // dsec's space as .define names it
    const char* memoryMap;  // the spaces' ranges, as a project's Memory Map page writes them
    const char* extra;      // a section that makes another space the link's
};

// On the Orvo chips ROM's low part holds only the code, so the first place
// esec (40h units) fits is 1000h, where the forms put dsec's ranges.
const char* const kOrvoMap = "Range ROM %0,%40,%1000,%2000,%8000,%4000\nRange EXTIO %F000,%1000\n";
const char* const kIo = "        .define io, space=extio\n        .sect io\n        .byte 0\n";
const Chip kOrvoB{"OrvoB", "-pOrvoB", 1, "rom", kOrvoMap, kIo};
const Chip kOrvoN{"OrvoN", "-pOrvoN", 1, "rom", kOrvoMap, kIo};
const Chip kVelk{"Velk", "-pVelk", 1, "rom", "Range ROM %0,%8000\n", "        .define xd, space=xdata\n        .sect xd\n        .byte 0\n"};
const Chip kDalenA{"DalenA", "-pDalenA", 2, "rom", "Range ROM %0,%1000\n", "        .define r1, space=ram1\n        .sect r1\n        .word 0\n"};

struct Piece {
    const char* module;
    const char* label;
    unsigned units;
    std::uint32_t value;
};
const Piece kPieces[] = {{"a", "a1", 0x30, 0x11}, {"b", "b1", 0x30, 0x22}, {"c", "c1", 8, 0x33}};
constexpr unsigned kOtherUnits = 0x40;  // esec
constexpr std::uint32_t kOtherValue = 0x5A;

// How dsec is placed, and where that puts it.
struct Form {
    const char* name;
    const char* commands;
    std::uint32_t at[3];  // where a1, b1 and c1 run
    std::uint32_t base;   // base of dsec
    std::uint32_t copyLength;
    bool absolute = false;  // each module's piece at its own origin, no range
};

const Form kOneRange{"one range of 16K", "Range dsec %8000,%4000\n", {0x8000, 0x8030, 0x8060}, 0x8000, 0x68};
const Form kDataInFirst{"two ranges, the data in the first",
                        "Range dsec %1000,%80,%1100,%100\n",
                        {0x1000, 0x1030, 0x1060},
                        0x1000,
                        0x68};
// b1 does not fit what a1 leaves of the first range; c1 does.
const Form kAcrossTheGap{"two ranges, the data across the gap",
                         "Range dsec %1000,%40,%1080,%100\n",
                         {0x1000, 0x1080, 0x1030},
                         0x1000,
                         0xB0};
const Form kBank{"a bank", "Bankarea W ROM %1000:%1FFF\n", {0x1000, 0x1030, 0x1060}, 0x1000, 0x68};
const Form kBankWithGap{"a bank with a range beside its area",
                        "Bankarea W ROM %1000:%103F\n",
                        {0x1000, 0x1080, 0x1030},
                        0x1000,
                        0xB0};
const Form kAbsolutePieces{"absolute pieces", "", {0x1000, 0x1080, 0x1030}, 0x1000, 0xB0, true};
const Form kVelkRange{"one range of 16K", "Range dsec %4000,%4000\n", {0x4000, 0x4030, 0x4060}, 0x4000, 0x68};
const Form kDalenARange{"one range, as the IDE writes it", "Range dsec %600,%100\n", {0x600, 0x630, 0x660}, 0x600, 0x68};

struct Case {
    const Chip& chip;
    const Form& form;
    const char* copy;  // the copy or bank command
    std::uint32_t copyAt;  // where it puts the copy, or 0 where the linker chooses
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Chip* c : {&kOrvoB, &kOrvoN}) {
        for (const Form* f : {&kOneRange, &kDataInFirst, &kAcrossTheGap, &kAbsolutePieces}) {
            all.push_back({*c, *f, "Copy dsec ROM at %2000\n", 0x2000});
            all.push_back({*c, *f, "Copy dsec ROM\n", 0});
            all.push_back({*c, *f, "Copy dsec EXTIO at %F800\n", 0xF800});
        }
        all.push_back({*c, kBank, "Bank dsec W\n", 0});
        all.push_back({*c, kBank, "Bank dsec W %2000\n", 0x2000});
        all.push_back({*c, kBankWithGap, "Bank dsec W\nRange dsec %1080,%100\n", 0});
        all.push_back({*c, kBankWithGap, "Bank dsec W %2000\nRange dsec %1080,%100\n", 0x2000});
    }
    all.push_back({kVelk, kVelkRange, "Copy dsec XDATA\n", 0});
    all.push_back({kDalenA, kDalenARange, "Copy dsec RAM1 at %140\n", 0x140});
    return all;
}

std::string dataLines(const Chip& c, unsigned units, std::uint32_t value) {
    std::string s;
    for (unsigned i = 0; i < units; ++i)
        s += std::string(c.unit == 1 ? "        .byte " : "        .word ") + std::to_string(value) + "\n";
    return s;
}

std::uint32_t unitValue(const Chip& c, std::uint32_t value) { return c.unit == 1 ? value : value * 0x101; }

// The pieces' modules and the other section, assembled; the objects in
// link order. `main` is the main module's code.
std::string assemblePieces(const Folder& f, const Chip& c, const std::string& main, const Form& form) {
    std::string source = main;
    source += std::string("        .global e1\n        .define esec, space=") + c.keyword + "\n        .sect esec\ne1:\n" +
              dataLines(c, kOtherUnits, c.unit == 1 ? kOtherValue : kOtherValue * 0x101) + c.extra;
    f.writeText("main.s", source);
    const RunResult m = fieldrun::assemble(f, {c.processor, "-q", "-omain.o", "main.s"});
    EXPECT_EQ(m.exitCode, 0) << m.out;
    std::string objects = "main.o\n";
    for (std::size_t k = 0; k < 3; ++k) {
        const Piece& p = kPieces[k];
        const std::string name = p.module;
        const std::string origin = form.absolute ? ", org=" + std::to_string(form.at[k]) : "";
        f.writeText(name + ".s", std::string("        .global ") + p.label + "\n        .define dsec, space=" + c.keyword + origin +
                                     "\n        .sect dsec\n" + p.label + ":\n" +
                                     dataLines(c, p.units, c.unit == 1 ? p.value : p.value * 0x101));
        const RunResult r = fieldrun::assemble(f, {c.processor, "-q", "-o" + name + ".o", name + ".s"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        objects += name + ".o\n";
    }
    return objects;
}

const char* const kDefines =
    "Define sbase = base of dsec\nDefine cbase = copy base of dsec\nDefine ctop = copy top of dsec\n"
    "Define size = copy top of dsec - copy base of dsec + 1\n";

// How the copy lies in a link's units: every piece at its offset from the
// section's base, nothing in the copy between them; "" when it does.
std::string copyFaults(const Chip& c, const Form& form, std::uint32_t copyBase, const std::map<std::uint32_t, std::uint32_t>& units,
                       const char* file) {
    std::string faults;
    char text[160];
    std::map<std::uint32_t, std::uint32_t> want;  // offset in the copy: unit
    for (std::size_t k = 0; k < 3; ++k)
        for (unsigned i = 0; i < kPieces[k].units; ++i) want[form.at[k] - form.base + i] = unitValue(c, kPieces[k].value);
    for (std::uint32_t off = 0; off < form.copyLength; ++off) {
        const auto at = units.find(copyBase + off);
        const auto w = want.find(off);
        if (w != want.end() && (at == units.end() || at->second != w->second)) {
            std::snprintf(text, sizeof text, "  %s: offset %X of the copy, %X, does not hold its piece's unit\n", file, off,
                          copyBase + off);
            return faults + text;
        }
        if (w == want.end() && at != units.end()) {
            std::snprintf(text, sizeof text, "  %s: something at %X, offset %X of the copy, where no piece runs\n", file,
                          copyBase + off, off);
            return faults + text;
        }
    }
    return faults;
}

TEST(RangedCopies, HoldTheirSectionFromItsBaseToItsLastPieceAndCoverNoOtherSection) {
    for (const Case& k : cases()) {
        SCOPED_TRACE(std::string(k.chip.name) + ", " + k.form.name + ", " + k.copy);
        Folder f;
        std::string main = "        .extern a1, b1, c1\n        .text\n";
        for (const Piece& p : kPieces) main += std::string("        .long ") + p.label + "\n";
        const std::string objects = assemblePieces(f, k.chip, main, k.form);
        const std::string commands = objects + k.chip.memoryMap + k.form.commands + k.copy + kDefines;
        f.writeText("p.lnk", commands);
        const RunResult r = f.linkHere({"-q", "-A", "-g", "-m", "p.map", "-o", "p", "p.lnk"});
        ASSERT_EQ(r.exitCode, 0) << r.out << commands;
        EXPECT_EQ(r.out, "") << commands;

        const std::string sym = f.text("p.sym");
        const std::uint32_t base = symbolValue(sym, "sbase"), copyBase = symbolValue(sym, "cbase");
        EXPECT_EQ(base, k.form.base);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(symbolValue(sym, kPieces[i].label), k.form.at[i]) << kPieces[i].label;
        EXPECT_EQ(symbolValue(sym, "size"), k.form.copyLength) << "the copy's length";
        EXPECT_EQ(symbolValue(sym, "ctop"), copyBase + k.form.copyLength - 1);
        if (k.copyAt) {
            EXPECT_EQ(copyBase, k.copyAt);
        }

        const std::string map = f.text("p.map");
        std::uint32_t mb = 0, mt = 0, ms = 0;
        ASSERT_TRUE(copyreadback::mapLine(map, "$Copy1.dsec", &mb, &mt, &ms)) << map;
        EXPECT_EQ(mb, copyBase);
        EXPECT_EQ(ms, k.form.copyLength);
        ASSERT_TRUE(copyreadback::mapLine(map, "dsec", &mb, &mt, &ms)) << map;
        EXPECT_EQ(mb, base);

        const auto loaded = fieldrun::loadedUnits(f, "p", k.chip.unit);
        EXPECT_EQ(copyFaults(k.chip, k.form, copyBase, loaded, "load files"), "");
        EXPECT_EQ(copyFaults(k.chip, k.form, copyBase, copyreadback::absoluteUnits(f, "p.ld"), "absolute file"), "");

        // The other section: its data at its label, outside what a start-up
        // copy of dsec writes.
        const std::uint32_t other = symbolValue(sym, "e1");
        EXPECT_TRUE(other + kOtherUnits <= base || other >= base + k.form.copyLength)
            << "esec at " << std::hex << other << " inside " << base << ".." << base + k.form.copyLength - 1;
        for (unsigned i = 0; i < kOtherUnits; ++i) {
            const auto at = loaded.find(other + i);
            ASSERT_TRUE(at != loaded.end()) << "esec unit " << i;
            EXPECT_EQ(at->second, unitValue(k.chip, kOtherValue)) << "esec unit " << i;
        }
    }
}

// Where the commands themselves put a section in a stretch the copy covers
// between the section's pieces, the link says so, naming both sections and
// the stretch; a section in a gap the copy does not cover is not said.
TEST(RangedCopies, ASectionTheCommandsPutWhereTheCopyRunsIsSaid) {
    const struct {
        const char* what;
        const Form& form;
        const char* commands;
        const char* said;
    } rows[] = {
        {"located in the gap", kAcrossTheGap, "Copy dsec ROM at %2000\nLocate esec %1040\n",
         "QLINK-W0013 Warning: Copy of 'dsec' spans 'esec' at 00001040-0000107F: copying it to where it runs writes over that "
         "section\n"},
        {"in a range of its own", kAcrossTheGap, "Copy dsec ROM\nRange esec %1040,%40\n",
         "QLINK-W0013 Warning: Copy of 'dsec' spans 'esec' at 00001040-0000107F: copying it to where it runs writes over that "
         "section\n"},
        {"a bank's gap", kBankWithGap, "Bank dsec W\nRange dsec %1080,%100\nLocate esec %1050\n",
         "QLINK-W0013 Warning: Copy of 'dsec' spans 'esec' at 00001050-0000107F: copying it to where it runs writes over that "
         "section\n"},
        {"between absolute pieces", kAbsolutePieces, "Copy dsec ROM at %2000\nLocate esec %1040\n",
         "QLINK-W0013 Warning: Copy of 'dsec' spans 'esec' at 00001040-0000107F: copying it to where it runs writes over that "
         "section\n"},
        {"in a gap the copy does not cover", kDataInFirst, "Copy dsec ROM at %2000\nLocate esec %1080\n", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Folder f;
        const std::string objects = assemblePieces(f, kOrvoB, "        .text\n        nop\n", row.form);
        f.writeText("p.lnk", objects + kOrvoMap + row.form.commands + row.commands);
        const RunResult r = f.linkHere({"-q", "-a", "-o", "p", "p.lnk"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out, row.said);
    }
}

// The start-up copy as a program makes it: `size` units from the copy's
// base to the section's base, in the simulator of each Orvo chip. Every
// module's data must arrive at its label, and esec, placed where the linker
// chooses, must stay as loaded.
TEST(RangedCopies, AStartUpCopyPutsEveryPieceAtItsLabelAndLeavesTheOtherSection) {
    const struct {
        const Chip& chip;
        const char* simulator;
    } sims[] = {{kOrvoB, ORVOBSIM_PATH}, {kOrvoN, ORVONSIM_PATH}};
    const struct {
        const Form& form;
        const char* copy;
    } forms[] = {
        {kOneRange, "Copy dsec ROM\n"},
        {kAcrossTheGap, "Copy dsec ROM at %2000\n"},
        {kBankWithGap, "Bank dsec W\nRange dsec %1080,%100\n"},
        {kAbsolutePieces, "Copy dsec ROM\n"},
    };
    const std::string start =
        "        .extern cbase, sbase, size\n"
        "        .global done\n"
        "        .text\n"
        "start:  ld      sp,0FF00h\n"
        "        ld      hl,cbase\n"
        "        ld      de,sbase\n"
        "        ld      bc,size\n"
        "        ldir\n"
        "done:   jr      done\n";
    for (const auto& sim : sims) {
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(sim.chip.name) + ", " + form.form.name);
            Folder f;
            const std::string objects = assemblePieces(f, sim.chip, start, form.form);
            f.writeText("p.lnk", objects + sim.chip.memoryMap + form.form.commands + form.copy + kDefines);
            const RunResult r = f.linkHere({"-q", "-a", "-g", "-o", "p", "p.lnk"});
            ASSERT_EQ(r.exitCode, 0) << r.out;
            const std::string sym = f.text("p.sym");
            const std::uint32_t done = symbolValue(sym, "done"), other = symbolValue(sym, "e1");
            char commands[128];
            // The dump counts rows of 16 bytes.
            std::snprintf(commands, sizeof commands, "b 0x%X\ng\nd 0x%X %u\nd 0x%X %u\nx\n", done, form.form.base,
                          (form.form.copyLength + 15) / 16, other, (kOtherUnits + 15) / 16);
            f.writeText("run.txt", commands);
            const std::filesystem::path previous = std::filesystem::current_path();
            std::filesystem::current_path(f.dir());
            const simtest::SimRun run = simtest::RunProgram(sim.simulator, {"-CLI", "p.hex", "run.txt"});
            std::filesystem::current_path(previous);
            ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
            const std::map<std::uint32_t, std::uint32_t> memory = copyreadback::dumpedBytes(run.out);
            for (std::size_t k = 0; k < 3; ++k) {
                for (unsigned i = 0; i < kPieces[k].units; ++i) {
                    const auto at = memory.find(form.form.at[k] + i);
                    ASSERT_TRUE(at != memory.end()) << run.out;
                    EXPECT_EQ(at->second, kPieces[k].value) << kPieces[k].label << " unit " << i << "\n" << run.out;
                }
            }
            for (unsigned i = 0; i < kOtherUnits; ++i) {
                const auto at = memory.find(other + i);
                ASSERT_TRUE(at != memory.end()) << run.out;
                EXPECT_EQ(at->second, kOtherValue) << "esec unit " << i << " at " << std::hex << other + i << "\n" << run.out;
            }
        }
    }
}

}  // namespace rangedcopy
