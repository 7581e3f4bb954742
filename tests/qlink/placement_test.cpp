// Relocation of every operation and width with the byte order of each
// processor, the vector-call rewrite, frame overlays, and the absolute file.
#include <gtest/gtest.h>

#include "coff/coffreader.h"
#include "coff/objectbuilder.h"
#include "qlinkrun.h"

namespace {

using namespace qlinktest;
using coff::Bytes;
using coff::BuildReloc;
using coff::BuildSection;
using coff::BuildSymbol;
using coff::buildObject;

// The raw data of the n-th section of an absolute file.
Bytes sectionData(const Bytes& ld, unsigned n, coff::CoffSectionHeader* header = nullptr) {
    coff::CoffSectionHeader h;
    if (ld.size() < 48 + 40 * (n + 1) || !coff::decode(coff::ByteSpan(ld.data() + 48 + 40 * n, 40), h)) return {};
    if (h.dataOffset + static_cast<std::uint64_t>(h.size) > ld.size()) return {};
    if (header) *header = h;
    return Bytes(ld.begin() + h.dataOffset, ld.begin() + h.dataOffset + h.size);
}

struct RelocCase {
    const char* what;
    std::uint16_t processor;
    std::uint32_t flags;  // of the section: its class
    Bytes data;
    std::vector<BuildReloc> relocs;  // symbol 4 is S
    std::uint32_t S;
    Bytes expected;
    const char* codes;
};

TEST(Relocation, EveryOperationAndWidthPatchesItsField) {
    using namespace coff;
    const RelocCase cases[] = {
        // Byte units: low byte first on OrvoB, high byte first on Velk.
        {"add 16 le", kProcOrvoB, 0x800, {0x34, 0x12}, {{0, 4, 0, 16}}, 0x100, {0x34, 0x13}, ""},
        {"add 16 be", kProcVelk, 0x800, {0x12, 0x34}, {{0, 4, 0, 16}}, 0x100, {0x13, 0x34}, ""},
        {"add 1 byte", kProcVelk, 0x800, {0x01}, {{0, 4, 0, 8}}, 0x02, {0x03}, ""},
        {"subtract 16", kProcVelk, 0x800, {0x12, 0x34}, {{0, 4, 1, 16}}, 0x100, {0x11, 0x34}, ""},
        {"subtract 1 byte", kProcVelk, 0x800, {0x05}, {{0, 4, 1, 8}}, 0x02, {0x03}, ""},
        {"address 16 in range", kProcOrvoB, 0x800, {0x00, 0x00}, {{0, 4, 2, 16}}, 0xFFFF, {0xFF, 0xFF}, ""},
        {"address 16 out of range", kProcOrvoB, 0x800, {0x00, 0x00}, {{0, 4, 2, 16}}, 0x10000, {0x00, 0x00}, "E0007"},
        {"address 24", kProcVelk, 0x800, {0x00, 0x00, 0x01}, {{0, 4, 2, 24}}, 0x20000, {0x02, 0x00, 0x01}, ""},
        {"address 32", kProcVelk, 0x800, {0, 0, 0, 1}, {{0, 4, 2, 32}}, 0x12345678, {0x12, 0x34, 0x56, 0x79}, ""},
        // A byte that holds its value neither signed nor unsigned is said;
        // the link keeps its low byte.
        {"address 8 past a byte", kProcVelk, 0x800, {0x01}, {{0, 4, 2, 8}}, 0x310, {0x11}, "W0011"},
        {"subtract 1 byte below a byte", kProcVelk, 0x800, {0x05}, {{0, 4, 1, 8}}, 0x90, {0x75}, "W0011"},
        // A negative value a field holds as a signed one is taken.
        {"address 16 negative", kProcOrvoB, 0x800, {0x00, 0xE0}, {{0, 4, 2, 16}}, 0x100, {0x00, 0xE1}, ""},
        {"address 24 negative", kProcVelk, 0x800, {0xFF, 0xFF, 0x00}, {{0, 4, 2, 24}}, 0x10, {0xFF, 0xFF, 0x10}, ""},
        {"relative 8 in reach", kProcVelk, 0x800, {0x00}, {{0, 4, 3, 8}}, 0x7F, {0x7F}, ""},
        {"relative 8 out of reach", kProcVelk, 0x800, {0x00}, {{0, 4, 3, 8}}, 200, {200}, "E0007"},
        {"relative 8 backward", kProcVelk, 0x800, {0x80}, {{0, 4, 3, 8}}, 0, {0x80}, ""},
        {"low part", kProcVelk, 0x800, {0x05}, {{0, 4, 7, 8}}, 0x1234, {0x39}, ""},
        {"high part of a pair", kProcVelk, 0x800, {0x00}, {{0, 0x0100, 5, 32}, {0, 4, 6, 8}}, 0x1234, {0x13}, ""},
        {"register file even", kProcVelk, 0x800, {0x02}, {{0, 4, 8, 8}}, 0x10, {0x12}, ""},
        {"register file odd", kProcVelk, 0x800, {0x02}, {{0, 4, 8, 8}}, 0x11, {0x13}, "E0036"},
        {"top bits class 4", kProcVelk, 0x800, {0x35}, {{0, 4, 9, 4}}, 0x20, {0x55}, ""},
        {"short address class 4", kProcVelk, 0x800, {0x35}, {{0, 4, 10, 4}}, 0x2, {0x55}, ""},
        {"short address odd", kProcVelk, 0x800, {0x35}, {{0, 4, 11, 4}}, 0x0, {0x35}, "E0036"},
        {"unknown operation", kProcVelk, 0x800, {0x35}, {{0, 4, 16, 8}}, 0x1, {0x35}, "E0007"},
        // A part of the pair's value plus S, into a field of any width.
        {"high byte into 16 le", kProcOrvoB, 0x800, {0x00, 0x00}, {{0, 0x100, 5, 16}, {0, 4, 12, 16}}, 0x1234, {0x13, 0x00}, ""},
        {"low byte into 32 be", kProcVelk, 0x800, {0, 0, 0, 0}, {{0, 0x10, 5, 16}, {0, 4, 13, 32}}, 0x12F5, {0, 0, 0, 0x05}, ""},
        {"high 16 into 16", kProcOrvoB, 0x800, {0x00, 0x00}, {{0, 0x10000, 5, 16}, {0, 4, 14, 16}}, 0x23456, {0x03, 0x00}, ""},
        {"low 16 into 24", kProcVelk, 0x800, {0, 0, 0}, {{0, 1, 5, 16}, {0, 4, 15, 24}}, 0x12FFFE, {0, 0xFF, 0xFF}, ""},
        {"high byte into a byte past it", kProcVelk, 0x800, {0x00}, {{0, 0, 5, 16}, {0, 4, 14, 8}}, 0x1230000, {0x23}, "W0011"},
        // High and low parts an earlier assembler wrote on wide data fields
        // name no sound value there: refused.
        {"high part on 24 bits", kProcVelk, 0x800, {0, 0, 0}, {{0, 0x100, 5, 16}, {0, 4, 6, 24}}, 0x1234, {}, "E0046"},
        {"low part on 32 bits", kProcVelk, 0x800, {0, 0, 0, 0x34}, {{0, 4, 7, 32}}, 0x1234, {}, "E0046"},
        // Word units (DalenA class 1): the field in its 16-bit unit, low byte first.
        {"word add", kProcDalenA, 0x100, {0x34, 0x12}, {{0, 4, 0, 16}}, 0x100, {0x34, 0x13}, ""},
        {"word add 12 bits keeps the rest", kProcDalenA, 0x100, {0x34, 0xF2}, {{0, 4, 0, 12}}, 0x100, {0x34, 0xF3}, ""},
        {"word relative", kProcDalenA, 0x100, {0x00, 0x00}, {{0, 4, 3, 8}}, 0x10, {0x10, 0x00}, ""},
        {"word address checked", kProcDalenA, 0x100, {0x00, 0x00}, {{0, 4, 2, 8}}, 0x100, {0x00, 0x00}, "E0007"},
        {"word low part", kProcDalenA, 0x100, {0x01, 0x00}, {{0, 4, 7, 8}}, 0x1234, {0x35, 0x00}, ""},
        {"word 32 high unit first", kProcDalenA, 0x100, {0x00, 0x00, 0x01, 0x00}, {{0, 4, 0, 32}}, 0x12345,
         {0x01, 0x00, 0x46, 0x23}, ""},
        // Two units above 16 bits, the sum carried between them, in the
        // chip's unit order for every operation.
        {"word 24 high unit first", kProcDalenA, 0x100, {0x00, 0x00, 0x01, 0x00}, {{0, 4, 0, 24}}, 0x12345,
         {0x01, 0x00, 0x46, 0x23}, ""},
        {"word 32 subtract low unit first", kProcDalenB, 0x100, {0x01, 0x00, 0x00, 0x00}, {{0, 4, 1, 32}}, 2,
         {0xFF, 0xFF, 0xFF, 0xFF}, ""},
        {"word 24 add low unit first", kProcDalenC, 0x100, {0xFF, 0xFF, 0x00, 0x00}, {{0, 4, 0, 24}}, 0x10001,
         {0x00, 0x00, 0x02, 0x00}, ""},
        {"word high byte into 16", kProcDalenA, 0x100, {0x00, 0x00}, {{0, 0x10, 5, 16}, {0, 4, 12, 16}}, 0x12F0, {0x13, 0x00}, ""},
        {"word low 16 into 32", kProcDalenB, 0x100, {0, 0, 0, 0}, {{0, 0x10, 5, 16}, {0, 4, 15, 32}}, 0x1FFF3, {0x03, 0, 0, 0}, ""},
        {"word high part on 16 bits", kProcDalenA, 0x100, {0x00, 0x00}, {{0, 0x10, 5, 16}, {0, 4, 6, 16}}, 0x12F0, {}, "E0046"},
        // Long units (Tolq class 4).
        {"long add 16", kProcTolq, 0x400, {0x34, 0x12, 0xAB, 0xCD}, {{0, 4, 0, 16}}, 0x100, {0x34, 0x13, 0xAB, 0xCD}, ""},
        {"long add 32", kProcTolq, 0x400, {0xFF, 0xFF, 0x00, 0x00}, {{0, 4, 0, 32}}, 1, {0x00, 0x00, 0x01, 0x00}, ""},
    };
    for (const RelocCase& c : cases) {
        Folder f;
        f.write("r.o", buildObject(c.processor, {{"code", c.flags, c.data, c.relocs}}, {{"S"}}));
        f.writeText("r.lnk", "r.o\ndefine S = " + std::to_string(c.S) + "\n");
        const RunResult r = f.linkHere({"-q", "-A", "r.lnk"});
        EXPECT_EQ(codes(r.out), c.codes) << c.what << "\n" << r.out;
        if (c.codes[0] != 'E') {
            EXPECT_EQ(sectionData(f.read("a.ld"), 0), c.expected) << c.what;
        }
    }
}

TEST(Relocation, ShortFormsOfClassFourSymbolsCheckTheirOwnPart) {
    using namespace coff;
    // An 8-bit address field to a variable at the start of class-4 space
    // (RAM1: 100h on DalenA, 200h on DalenF), and the same to an absolute 100h.
    struct Case {
        std::uint16_t processor;
        unsigned width;
        bool inSpace;
        const char* codes;
    } cases[] = {
        {kProcDalenA, 8, true, ""}, {kProcDalenA, 16, true, ""}, {kProcDalenA, 8, false, "E0007"},
        {kProcDalenF, 9, true, ""}, {kProcDalenF, 8, false, "E0007"}, {kProcDalenF, 16, true, ""},
    };
    for (const Case& c : cases) {
        Folder f;
        const std::vector<BuildSection> sections{{"code", 0x100, Bytes(2), {{0, 6, 2, c.width}}, 0}, {"vars", 0x400, Bytes(2), {}, 0}};
        std::vector<BuildSymbol> symbols{{"v", 0, static_cast<std::int16_t>(c.inSpace ? 2 : -1)}};
        if (!c.inSpace) symbols[0].value = c.processor == kProcDalenA ? 0x100 : 0x200;
        f.write("r.o", buildObject(c.processor, sections, symbols));
        const RunResult r = f.linkHere({"-q", "r.o"});
        EXPECT_EQ(codes(r.out), c.codes) << std::hex << c.processor << " " << std::dec << c.width << " " << r.out;
    }
}

TEST(Relocation, VectorCallsIntoABankOnlyWithTheOption) {
    Folder f;
    f.assemble("caller", "        .extern far\n        .text\n        nop\n        call far\n");
    f.assemble("bank", "        .global far\n        .sect \"banked\"\nfar:    ret\n");
    f.writeText("b.lnk", "caller.o\nbank.o\nassign banked ROM\nbankarea W ROM %1000:%1FFF\nbank banked W\n");
    RunResult r = f.link({"-q", "-a", "b.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(f.text("a.hex").substr(0, 17), ":0400000000CD0010");
    // The image of the bank lies at 2000h, another 4K bank than the caller:
    // vector 56 gives 38h + 0C7h = 0FFh, the bank difference is 2 - 1.
    r = f.linkHere({"-q", "-a", "-v", "b.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(f.text("a.hex").substr(0, 17), ":04000000FF010010");
    f.writeText("b.lnk", "caller.o\nbank.o\nassign banked ROM\nbankarea W ROM %1000:%1FFF\nbank banked W\nbankvector 8\n");
    r = f.linkHere({"-q", "-a", "-v", "b.lnk"});
    EXPECT_EQ(f.text("a.hex").substr(0, 17), ":04000000CF010010");
}

struct FrameCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> calls;
    std::string out;
    bool fShareG;  // f and g at one base
};

TEST(Frames, EqualDepthsShareTheBaseOfTheLargest) {
    using namespace coff;
    // Frames ._main (4), .f (2), .g (6) in INTIO; the calls by section symbol
    // and external symbol index.
    const FrameCase cases[] = {
        {"main calls f and g", {{"._main", ".f"}, {"._main", ".g"}}, "", true},
        {"f calls g too", {{"._main", ".f"}, {"._main", ".g"}, {".f", ".g"}}, "", false},
        {"g unreferenced", {{"._main", ".f"}}, "QLINK-W0009 Warning: Frame '.g' is unreferenced\n", false},
        {"f calls itself", {{"._main", ".f"}, {".f", ".f"}}, "QLINK-E0038 Error: frame '.f' called recursively by frame '.f'\n", false},
        {"f and g call each other", {{"._main", ".f"}, {".f", ".g"}, {".g", ".f"}},
         "QLINK-E0038 Error: frame '.g' called recursively by frame '.f'\n", false},
        {"call of a missing frame", {{"._main", ".h"}}, "QLINK-E0037 Error: '.h' frame definition not found\n", false},
    };
    const std::vector<std::string> frames{"._main", ".f", ".g"};
    for (const FrameCase& c : cases) {
        Folder f;
        std::vector<BuildSection> sections{{"._main", 0x204, Bytes(4), {}}, {".f", 0x204, Bytes(2), {}}, {".g", 0x204, Bytes(6), {}}};
        std::vector<BuildSymbol> symbols{{"._main"}, {".f"}, {".g"}, {".h"}};
        Bytes xref;
        auto sectionIndex = [&](const std::string& n) {
            for (std::size_t i = 0; i < frames.size(); ++i)
                if (frames[i] == n) return static_cast<std::uint32_t>(2 + 2 * i);
            return 0u;
        };
        auto externIndex = [&](const std::string& n) {
            for (std::size_t i = 0; i < symbols.size(); ++i)
                if (symbols[i].name == n) return static_cast<std::uint32_t>(2 + 2 * 4 + i);
            return 0u;
        };
        for (const auto& [caller, callee] : c.calls) {
            putLe32(xref, sectionIndex(caller));
            putLe32(xref, externIndex(callee));
        }
        sections.push_back({"$XRef", 0x8000, xref, {}});
        f.write("fr.o", buildObject(kProcOrvoB, sections, symbols));
        const RunResult r = f.linkHere({"-q", "-m", "m.map", "fr.o"});
        EXPECT_EQ(r.out, c.out) << c.what;
        const std::string map = f.text("m.map");
        const auto fLine = linesWith(map, ".f                               relocatable");
        const auto gLine = linesWith(map, ".g                               relocatable");
        ASSERT_FALSE(fLine.empty() || gLine.empty()) << map;
        EXPECT_EQ(fLine.front().substr(45, 8) == gLine.front().substr(45, 8), c.fShareG) << c.what << "\n" << map;
    }
    // Frames without "._main": the root is missing.
    Folder f;
    f.write("fr.o", buildObject(kProcOrvoB, {{".f", 0x204, Bytes(2), {}}}, {}));
    EXPECT_EQ(f.linkHere({"-q", "fr.o"}).out, "QLINK-E0037 Error: '._main' frame definition not found\n");
}

// A compiled program's frames beside an assembly routine its code names with
// `.extern`, as qasm writes them on the chips whose objects carry call pairs:
// the routine is no frame, and the frame program's own faults are said as
// before.
TEST(Frames, AnAssemblyRoutineNamedByExternIsNoFrame) {
    struct Chip {
        const char* processor;
        const char* space;   // of the frames
        const char* prefix;  // of a frame's section name: DalenA's carry the bank
        const char* ranges;
    };
    const Chip chips[] = {{"-pVelk", "rdata", ".", ""},
                          {"-pDalenA", "ram0", ".0", "range ROM %0,%1000\n"},
                          {"-pMirrix", "ram0", ".0", "range ROM %0,%1000\n"}};
    struct Case {
        const char* what;
        std::string inMain, inF, inOtherModule;  // lines added to the frame program
        std::string out;
        int exitCode;
    };
    for (const Chip& chip : chips) {
        auto frame = [&](const char* name, int size) {
            return std::string("        .frame ") + name + ", " + chip.prefix + "_" + name + ", " + chip.space +
                   "\n        ds " + std::to_string(size) + "\n";
        };
        const Case cases[] = {
            {"as written", "", "", "", "", 0},
            {"a call of a missing frame", "        .extern ._h\n", "", "",
             "QLINK-E0037 Error: '._h' frame definition not found\n", 1},
            {"f calls main", "", "        .fcall ._main\n", "",
             "QLINK-E0038 Error: frame '._f' called recursively by frame '._main'\n", 1},
            {"a frame nobody calls", "", "", frame("u", 1), "QLINK-W0009 Warning: Frame '._u' is unreferenced\n", 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(chip.processor) + ", " + c.what);
            Folder f;
            // main calls f and, in another module, g: f and g share one base.
            f.assemble(
                "compiled",
                frame("main", 4) + "        .fcall ._f\n        .extern ._g\n" + c.inMain + frame("f", 2) + c.inF +
                    "        .text\n        .extern routine\n        .global main\nmain:   call routine\n        ret\n",
                chip.processor);
            f.assemble("frames", frame("g", 6) + c.inOtherModule, chip.processor);
            f.assemble("routine", "        .global routine\n        .text\nroutine: nop\n        ret\n",
                       chip.processor);
            f.writeText("p.lnk", std::string("compiled.o\nframes.o\nroutine.o\n") + chip.ranges);
            const RunResult r = f.linkHere({"-q", "-a", "-m", "m.map", "p.lnk"});
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.exitCode, c.exitCode);
            if (c.exitCode != 0) continue;
            const std::string map = f.text("m.map");
            auto placed = [&](const char* name) {
                std::string line = std::string(chip.prefix) + "_" + name;
                line.resize(33, ' ');
                const auto lines = linesWith(map, line + "relocatable");
                return lines.empty() ? std::string("(not placed)") : lines.front().substr(45, 8);
            };
            EXPECT_EQ(placed("f"), placed("g")) << map;
            EXPECT_NE(placed("f"), placed("main")) << map;
        }
    }
}

TEST(Placement, AlignedFragmentsStartOnTheirAlignmentAndSmallOnesFollow) {
    using namespace coff;
    // Two modules with fragments of "A" aligned to 128: 20 units met first, then 300.
    Folder f;
    const std::uint32_t aligned = 0x800 | kSectionAligned | (7u << 24);
    f.write("one.o", buildObject(kProcOrvoB, {{"A", aligned, Bytes(20, 1), {}}}, {}));
    f.write("two.o", buildObject(kProcOrvoB, {{"A", aligned, Bytes(300, 2), {}}}, {}));
    const RunResult r = f.linkHere({"-q", "-m", "m.map", "one.o", "two.o"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string map = f.text("m.map");
    EXPECT_EQ(linesWith(map, "A                                relocatable").at(0).substr(45),
              "00000000 00000193      194h");
    const auto segments = linesWith(map, "Segment: A ");
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], "Segment: A                                00000180 00000193       20");  // one.o
    EXPECT_EQ(segments[1], "Segment: A                                00000000 0000012B      300");  // two.o
}

TEST(Placement, AbsoluteSectionsConflictsAndLackOfSpace) {
    using namespace coff;
    Folder f;
    const std::uint32_t absolute = 0x800 | kSectionAbsolute;
    f.write("a.o", buildObject(kProcOrvoB,
                               {{"code", 0x800, Bytes(16), {}, 0}, {"fixed", absolute, Bytes(4), {}, 0x104},
                                {"far", absolute, Bytes(2), {}, 0x20000}},
                               {}));
    f.write("b.o", buildObject(kProcOrvoB, {{"code", absolute, Bytes(2), {}, 0x300}}, {}));
    f.writeText("c.lnk", "a.o\nlocate code 100h\n");
    RunResult r = f.linkHere({"-q", "-m", "m.map", "c.lnk"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "QLINK-W0003 Warning: Absolute section 'fixed' overlaps allocation in 'ROM' at 00000104-00000107\n"
                     "QLINK-W0004 Warning: Absolute section 'far' outside range of 'ROM' at 00020000-00020001\n");
    const std::string map = f.text("m.map");
    EXPECT_NE(map.find("SEGMENT OVERLAYS:\n=================\n\n"
                       "         Name                             Base     Top      Length   \n"
                       "         -------------------------------- -------- -------- -------- \n"
                       "Section: fixed                            00000104 00000107        4\n"
                       "Section: far                              00020000 00020001        2\n"),
              std::string::npos) << map;
    EXPECT_EQ(linesWith(map, "fixed                            absolute").at(0).substr(45), "00000104 00000107        4h");
    // Mixed fragments, locate of an absolute section, a section too long for its space.
    f.writeText("c.lnk", "a.o\nb.o\nlocate fixed 0\nrange ROM 0:7\n");
    r = f.linkHere({"-q", "c.lnk"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "QLINK-E0034 Error: Section 'code' has both absolute and relocatable fragments\n"
                     "QLINK-E0039 Error: Locate illegal with absolute section 'fixed'\n"
                     "QLINK-W0004 Warning: Absolute section 'code' outside range of 'ROM' at 00000300-00000301\n"
                     "QLINK-W0004 Warning: Absolute section 'fixed' outside range of 'ROM' at 00000104-00000107\n"
                     "QLINK-W0004 Warning: Absolute section 'far' outside range of 'ROM' at 00020000-00020001\n"
                     "QLINK-E0005 Error: Not enough space in 'ROM' for 'code'\n");
    EXPECT_TRUE(f.workFiles().empty());
}

TEST(Placement, AbsoluteConflictsAtTheEdgesOfASpace) {
    using namespace coff;
    // ROM limited to 0..0FFh holds "low" (16 bytes at 0F0h, to the top)
    // and one more absolute section.
    const std::uint32_t absolute = 0x800 | kSectionAbsolute;
    struct Case {
        std::uint32_t address, size;
        const char* out;
    } cases[] = {
        {0xF8, 8, "QLINK-W0003 Warning: Absolute section 'high' overlaps allocation in 'ROM' at 000000F8-000000FF\n"},
        {0xF0, 1, "QLINK-W0003 Warning: Absolute section 'high' overlaps allocation in 'ROM' at 000000F0\n"},
        {0xF8, 9, "QLINK-W0004 Warning: Absolute section 'high' outside range of 'ROM' at 000000F8-00000100\n"},
        {0x100, 1, "QLINK-W0004 Warning: Absolute section 'high' outside range of 'ROM' at 00000100\n"},
        {0xE0, 16, ""},
    };
    for (const Case& c : cases) {
        Folder f;
        f.write("a.o", buildObject(kProcOrvoB, {{"low", absolute, Bytes(16), {}, 0xF0}, {"high", absolute, Bytes(c.size), {}, c.address}}, {}));
        f.writeText("a.lnk", "a.o\nrange ROM 0:0FFh\n");
        const RunResult r = f.linkHere({"-q", "-m", "m.map", "a.lnk"});
        EXPECT_EQ(r.out, c.out) << std::hex << c.address << "+" << c.size;
        EXPECT_EQ(r.exitCode, 0);
        // The map lists the conflicting section with its span.
        const auto listed = linesWith(f.text("m.map"), "Section: high");
        EXPECT_EQ(listed.size(), std::string(c.out).empty() ? 0u : 1u) << std::hex << c.address;
    }
}

// A section made absolute by an origin past its start stands at that origin: it is checked against
// the ranges from there, whatever address a range starts at, and the memory before it stays free
// for relocatable sections, which never go over it.
TEST(Placement, AnAbsoluteSectionIsCheckedAndReservedFromItsOrigin) {
    Folder f;
    f.assemble("abs", "        .sect code\n        .org 20h\nstart:  ld r0,#15h\n        halt\n", "-pVelk");
    f.assemble("rel", "        .text\n        .byte 1, 2, 3, 4\n", "-pVelk");
    const struct {
        const char* range;
        const char* out;
        const char* relocatableAt;  // where the 4 bytes of .text land
    } cases[] = {
        {"%20,%FFF", "", ":04002300"},
        {"%C,%FFF", "", ":04000C00"},
        {"%0,%FFF", "", ":04000000"},
        {"%21,%FFF", "QLINK-W0004 Warning: Absolute section 'code' outside range of 'ROM' at 00000020-00000022\n", ":04002300"},
        {"%0,%22", "QLINK-W0004 Warning: Absolute section 'code' outside range of 'ROM' at 00000020-00000022\n", ":04000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        f.writeText("p.lnk", std::string("abs.o\nrel.o\nrange ROM ") + c.range + "\n");
        const RunResult r = f.link({"-q", "-a", "-o", "p", "p.lnk"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out, c.out);
        const std::string hex = f.text("p.hex");
        EXPECT_NE(hex.find(":030020000C157F"), std::string::npos) << hex;
        EXPECT_NE(hex.find(std::string(c.relocatableAt) + "01020304"), std::string::npos) << hex;
    }
}

TEST(AbsoluteFile, ACopyAtAnAddressIsAllAbsolute) {
    Folder f;
    f.write("c.o", coff::buildObject(coff::kProcOrvoB, {{"alpha", 0x800, {1, 2, 3}, {}}}, {}));
    f.writeText("c.lnk", "c.o\ncopy alpha ROM at 100h\ncopy alpha ROM\n");
    const RunResult r = f.linkHere({"-q", "-o", "c", "c.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const Bytes ld = f.read("c.ld");
    // alpha, $Copy1.alpha (at 100h), $Copy2.alpha (placed), $Pad.
    struct Row {
        unsigned section;
        std::uint32_t flags, address;
    } rows[] = {{0, 0x802, 0}, {1, 0x10810, 0x100}, {2, 0x810, 3}};
    for (const Row& row : rows) {
        coff::CoffSectionHeader h;
        sectionData(ld, row.section, &h);
        EXPECT_EQ(h.flags, row.flags) << row.section;
        EXPECT_EQ(h.virtualAddress, row.address) << row.section;
    }
}

TEST(Spaces, DefaultRangesPerProcessorAndClass) {
    using namespace coff;
    struct Case {
        std::uint16_t processor;
        std::uint8_t spaceClass;
        const char* name;
        std::uint32_t low, high;
    } cases[] = {
        {kProcDalenD, 1, "DSPROM", 0, 0xFFF},     {kProcDalenF, 1, "PROG", 0, 0xFFFF},  {kProcDalenB, 1, "PROG", 0, 0xFFFF},
        {kProcVelk, 1, "ROM", 0, 0xFFF},          {kProcOrvoB, 2, "INTIO", 0, 0xFF},    {kProcDalenF, 2, "RAM0", 0, 0x1FF},
        {kProcTolq, 2, "DATA", 0, 0xFFFF},        {kProcDalenA, 2, "RAM0", 0, 0xFF},    {kProcOrvoD, 4, "EXTIO", 0, 0xFFFF},
        {kProcDalenF, 4, "RAM1", 0x200, 0x3FF},   {kProcTolq, 4, "PROG", 0, 0xFFFF},    {kProcDalenA, 4, "RAM1", 0x100, 0x1FF},
        {kProcDalenD, 8, "VelkROM", 0, 0x7FFF},   {kProcOrvoBS, 8, "ROM", 0, 0xFFFF},   {kProcDalenF, 8, "DATA", 0x400, 0xFBFF},
        {kProcDalenC, 8, "DATA", 0, 0xFFF},       {kProcVelk, 8, "ROM", 0, 0x7FFF},     {kProcVelkRe, 8, "ROM", 0, 0x7FFF},     {kProcVelk, 16, "XDATA", 0x8000, 0x8FFF},
        {kProcVelkPlus, 32, "RFILE", 0, 0x7F},    {kProcVelk, 32, "RFILE", 0x10, 0xFB},
    };
    for (const Case& c : cases) {
        Folder f;
        f.write("s.o", buildObject(c.processor, {{"s", static_cast<std::uint32_t>(c.spaceClass) << 8, Bytes(4), {}}}, {}));
        f.writeText("s.lnk", std::string("s.o\ndefine lo = lowaddr ") + c.name + "\ndefine hi = highaddr of " + c.name + "\n");
        const RunResult r = f.linkHere({"-q", "-a", "-g", "-o", "out", "s.lnk"});
        ASSERT_EQ(r.exitCode, 0) << c.name << r.out;
        char expected[80];
        std::snprintf(expected, sizeof expected, "hi       X %08X\r\nlo       X %08X\r\n", c.high, c.low);
        EXPECT_EQ(f.text("out.sym"), expected) << c.name << " " << std::hex << c.processor;
    }
    // Without an object the spaces are DalenA's: ROM exists, DATA does not.
    Folder f;
    f.writeText("only.lnk", "assign x ROM\nassign y DATA\n");
    EXPECT_EQ(f.linkHere({"-q", "only.lnk"}).out, "QLINK-E0027 Error: 'DATA' is not an address space name\n");
}

TEST(Spaces, BankAreaChecksTheNameThenTheAlignmentThenTheSpace) {
    // Without an object the run is DalenA's, banks of 4000h included; no
    // section made a ROM space.
    struct Case {
        const char* command;
        const char* out;
    } cases[] = {
        {"bankarea W ROM 100h:1FFh", "QLINK-E0042 Error: Invalid bank address alignment\n"},
        {"bankarea W ROM 4000h:7FFFh", "QLINK-E0027 Error: 'ROM' is not an address space name\n"},
        {"bankarea W DATA 100h:1FFh", "QLINK-E0027 Error: 'DATA' is not an address space name\n"},
    };
    for (const Case& c : cases) {
        Folder f;
        f.writeText("b.lnk", std::string(c.command) + "\n");
        EXPECT_EQ(f.linkHere({"-q", "b.lnk"}).out, c.out) << c.command;
    }
}

TEST(LoadFiles, EachProcessorWritesItsFilesAndUnits) {
    using namespace coff;
    const std::string ends = ":00000003FD\r\n:00000001FF\r\n";
    {
        // Velk: ROM (class 8) to the .hex file, XDATA (class 16) to the .dat file.
        Folder f;
        f.write("v.o", buildObject(kProcVelk, {{"code", 0x800, {1, 2}, {}, 0}, {"vars", 0x1000, {3}, {}, 0}}, {}));
        ASSERT_EQ(f.linkHere({"-q", "-a", "-o", "v", "v.o"}).exitCode, 0);
        EXPECT_EQ(f.text("v.hex"), hexRecord(0, {1, 2}) + ends);
        EXPECT_EQ(f.text("v.dat"), hexRecord(0x8000, {3}) + ends);
    }
    {
        // Velk/DalenA: the .hex file holds only the start and end records.
        Folder f;
        f.write("d.o", buildObject(kProcDalenD, {{"code", 0x800, {1, 2}, {}, 0}}, {}));
        ASSERT_EQ(f.linkHere({"-q", "-a", "d.o"}).exitCode, 0);
        EXPECT_EQ(f.text("a.hex"), ends);
        EXPECT_EQ(f.text("a.ihx"), hexRecord(0, {1, 2}) + ends);
    }
    {
        // DalenA words at word address 10h, written most significant byte first.
        Folder f;
        f.write("w.o", buildObject(kProcDalenA, {{"code", 0x100, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}, {}, 0}}, {}));
        f.writeText("w.lnk", "w.o\nrange ROM 10h:0FFFh\n");
        ASSERT_EQ(f.linkHere({"-q", "-a", "-o", "w", "w.lnk"}).exitCode, 0);
        EXPECT_EQ(f.text("w.ihx"), hexRecord(0x10, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}) + ends);
    }
    {
        // Tolq longs: eight to a record.
        Folder f;
        Bytes longs;
        for (std::uint8_t i = 0; i < 40; ++i) longs.push_back(i);
        f.write("t.o", buildObject(kProcTolq, {{"code", 0x400, longs, {}, 0}}, {}));
        ASSERT_EQ(f.linkHere({"-q", "-a", "-o", "t", "t.o"}).exitCode, 0);
        std::vector<unsigned> first, second;
        for (unsigned u = 0; u < 10; ++u)
            for (unsigned b = 4; b-- > 0;) (u < 8 ? first : second).push_back(u * 4 + b);
        EXPECT_EQ(f.text("t.pgm"), hexRecord(0, first) + hexRecord(8, second) + ends);
        EXPECT_EQ(f.text("t.dat"), ends);
    }
}

TEST(AbsoluteFile, FunctionsAndLineNumbersPointAtTheirOutputEntries) {
    Folder f;
    f.assemble("lead", "        .global lead\n        .text\nlead:   nop\n");
    f.assemble("fn", "        .global twice, main\n        .text\nmain:   nop\n        .sym twice, twice, 22h, 2\n"
                     "        .func 10\ntwice:  add a,a\n        .line 11\n        add a,a\n        .line 12\n        ret\n"
                     "        .endfunc 13\n");
    const RunResult r = f.linkHere({"-q", "-o", "fn", "lead.o", "fn.o"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const Bytes ld = f.read("fn.ld");
    coff::CoffObjectSymbols symbols;
    ASSERT_EQ(coff::readCoffSymbols(coff::ByteSpan(ld.data(), ld.size()), symbols), coff::CoffReadStatus::Ok);
    // .file 0, lead 2, .file 3, main 5, twice 6, .bf 8, .ef 10, .text 12, $Pad 14.
    std::vector<std::pair<std::string, std::uint32_t>> order;
    for (const auto& s : symbols.symbols) order.push_back({std::string(*symbols.nameOf(s.symbol)), s.index});
    ASSERT_EQ(order, (std::vector<std::pair<std::string, std::uint32_t>>{
                         {".file", 0}, {"lead", 2}, {".file", 3}, {"main", 5}, {"twice", 6}, {".bf", 8}, {".ef", 10},
                         {".text", 12}, {"$Pad", 14}}));
    coff::CoffSectionHeader text;
    sectionData(ld, 0, &text);
    ASSERT_EQ(text.lineNumberCount, 3u);
    // The function's entry names its output number; the lines moved by the
    // one byte of lead's code.
    const std::uint8_t* lines = ld.data() + text.lineNumberOffset;
    EXPECT_EQ(coff::getLe32(lines), 6u);
    EXPECT_EQ(coff::getLe16(lines + 4), 0u);
    EXPECT_EQ(coff::getLe32(lines + 6), 3u);
    EXPECT_EQ(coff::getLe16(lines + 10), 11u);
    EXPECT_EQ(coff::getLe32(lines + 12), 4u);
    const auto& twice = symbols.symbols[4];
    EXPECT_EQ(twice.symbol.value, 2u);
    EXPECT_EQ(twice.aux.at(0).u32At(4), 3u);                   // size
    EXPECT_EQ(twice.aux.at(0).u32At(8), text.lineNumberOffset);  // its first line entry
    EXPECT_EQ(twice.aux.at(0).u32At(12), 12u);                 // the entry after its block
    EXPECT_EQ(symbols.symbols[5].symbol.value, 2u);            // .bf
    EXPECT_EQ(symbols.symbols[5].aux.at(0).u16At(4), 10u);
    EXPECT_EQ(symbols.symbols[5].aux.at(0).u32At(12), 12u);
    EXPECT_EQ(symbols.symbols[6].symbol.value, 5u);            // .ef: the end address
    EXPECT_EQ(symbols.symbols[6].aux.at(0).u16At(4), 13u);
}

// Long names go to the string table: symbols', sections' and a module name
// too long for its ".file" entry, in two modules so offsets run on.
TEST(AbsoluteFile, LongNamesReadBackFromTheStringTable) {
    Folder f;
    const std::string source = "        .global a_long_public_name\n        .sect \"a_long_section_name\"\n"
                               "a_long_public_name: .byte 1\n        .global short\nshort:  .byte 2\n";
    f.assemble("first_module_with_a_long_name", source);
    // Names at and past the linker's cap of 132 characters, and a function
    // whose local has a long name: each takes its place in the string table.
    const std::string capped(132, 'c'), longer = "x" + std::string(139, 'l');
    f.assemble("second_module_with_a_long_name",
               "        .global another_long_name, " + capped + ", " + longer + "\n        .text\n" +
                   "another_long_name: nop\n" + capped + ": nop\n" + longer + ": nop\n" +
                   "        .sym counting, counting, 36, 3, 0\n        .func 10\ncounting:\n        .line 10\n"
                   "        nop\n        .sym a_long_local_counter, 0, 4, 1, 16\n        .line 11\n        nop\n"
                   "        .endfunc 11\n");
    f.writeText("l.lnk", "first_module_with_a_long_name.o\nsecond_module_with_a_long_name.o\nassign a_long_section_name ROM\n");
    const RunResult r = f.linkHere({"-q", "-o", "long", "l.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const Bytes ld = f.read("long.ld");
    coff::CoffObjectSymbols symbols;
    ASSERT_EQ(coff::readCoffSymbols(coff::ByteSpan(ld.data(), ld.size()), symbols), coff::CoffReadStatus::Ok);
    // The name a ".file" entry gives, inline or from the string table.
    auto fileName = [](const coff::CoffObjectSymbols& in, const coff::CoffSymbolEntry& e) {
        const coff::CoffAuxEntry& a = e.aux.at(0);
        if (a.u32At(0) == 0) return std::string(in.strings.nameAt(a.u32At(4)).value_or("(none)"));
        const auto* p = reinterpret_cast<const char*>(a.bytes.data());
        return std::string(p, strnlen(p, 14));
    };
    std::vector<std::string> expected, names;
    for (const char* object : {"first_module_with_a_long_name.o", "second_module_with_a_long_name.o"}) {
        const Bytes o = f.read(object);
        coff::CoffObjectSymbols in;
        ASSERT_EQ(coff::readCoffSymbols(coff::ByteSpan(o.data(), o.size()), in), coff::CoffReadStatus::Ok);
        ASSERT_FALSE(in.symbols.empty());
        expected.push_back(fileName(in, in.symbols.front()));
        ASSERT_GT(expected.back().size(), 14u) << "the module name must need the string table";
    }
    for (const auto& e : symbols.symbols) {
        const std::string name(symbols.nameOf(e.symbol).value_or("(none)"));
        names.push_back(name == ".file" ? fileName(symbols, e) : name);
    }
    // The name past the cap keeps at least the characters the linker knows it by.
    auto past = std::find_if(names.begin(), names.end(), [](const std::string& n) { return n.size() > 132; });
    ASSERT_NE(past, names.end());
    EXPECT_EQ(past->substr(0, 132), longer.substr(0, 132));
    *past = "(past the cap)";
    EXPECT_EQ(names, (std::vector<std::string>{expected[0], "a_long_public_name", "short", expected[1], "counting", ".bf",
                                               "a_long_local_counter", ".ef", "another_long_name", capped,
                                               "(past the cap)", "a_long_section_name", ".text", "$Pad"}));
    coff::CoffSectionHeader first;
    sectionData(ld, 0, &first);
    ASSERT_TRUE(coff::coffNameIsLong(first.name));
    EXPECT_EQ(symbols.strings.nameAt(coff::coffNameOffset(first.name)).value_or("(none)"), "a_long_section_name");
}

TEST(AbsoluteFile, HeadersFlagsAndSymbolsReadBack) {
    Folder f;
    f.assemble("secs", "        .global first\n        .sect \"alpha\"\nfirst:  .byte 1,2,3\n        .sect \"beta\"\n        .byte 4,5\n"
                       "        .sect \"a_very_long_section\"\n        .byte 6\n        .end first\n");
    f.writeText("c.lnk", "secs.o\nassign alpha ROM\nassign beta ROM\nassign a_very_long_section ROM\n"
                         "copy alpha ROM at 100h\nnoload beta\n");
    const RunResult r = f.linkHere({"-q", "-o", "prog", "c.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const Bytes ld = f.read("prog.ld");
    coff::CoffObjectSymbols symbols;
    ASSERT_EQ(coff::readCoffSymbols(coff::ByteSpan(ld.data(), ld.size()), symbols), coff::CoffReadStatus::Ok);
    // The entry point sits at byte 16 of the optional header.
    const std::uint32_t entry = coff::getLe32(ld.data() + 20 + 16);
    std::vector<std::string> names;
    std::vector<coff::CoffSectionHeader> headers(symbols.header.sectionCount);
    for (unsigned i = 0; i < headers.size(); ++i) {
        sectionData(ld, i, &headers[i]);
        const auto* p = reinterpret_cast<const char*>(headers[i].name.data());
        names.push_back(coff::coffNameIsLong(headers[i].name) ? std::string(*symbols.strings.nameAt(coff::coffNameOffset(headers[i].name)))
                                                              : std::string(p, strnlen(p, 8)));
    }
    // The object holds its sections newest first; placement keeps that order.
    ASSERT_EQ(names, (std::vector<std::string>{"a_very_long_section", "beta", "alpha", "$Copy1.alpha", "$Pad"}));
    EXPECT_EQ(headers[0].flags, 0x800u);
    EXPECT_EQ(headers[2].flags, 0x802u);    // has a copy
    EXPECT_EQ(headers[1].flags, 0x802u);    // not loaded, data kept
    EXPECT_EQ(headers[1].size, 2u);
    EXPECT_EQ(headers[3].flags, 0x10810u);  // the copy at 100h: all absolute, the copied section's data
    EXPECT_EQ(headers[3].virtualAddress, 0x100u);
    EXPECT_EQ(headers[3].dataOffset, headers[2].dataOffset);
    EXPECT_EQ(headers[3].size, 3u);
    EXPECT_EQ(headers[4].flags, 0x8000u);
    EXPECT_EQ(headers[2].virtualAddress, 3u);
    EXPECT_EQ(entry, 3u);
    // The pad table: one entry per section in placement order, the copy's too
    // (an address, as the absolute copy's section is read).
    EXPECT_EQ(sectionData(ld, 4), (Bytes{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 3, 0, 0, 0}));
    // Section symbols: length, pad count and first pad index.
    const auto& last = symbols.symbols.back();
    EXPECT_EQ(std::string(*symbols.nameOf(last.symbol)), "$Pad");
    const auto& copy = symbols.symbols[symbols.symbols.size() - 2];
    EXPECT_EQ(std::string(*symbols.nameOf(copy.symbol)), "$Copy1.alpha");
    EXPECT_EQ(copy.symbol.sectionNumber, 4);
    EXPECT_EQ(copy.aux.at(0).u32At(0), 3u);
    EXPECT_EQ(copy.aux.at(0).u16At(8), 1u);
    EXPECT_EQ(copy.aux.at(0).u32At(10), 3u);
}

}  // namespace
