// The object model and its writers: sections, fragments and layout driven
// directly through the emitters, then the object file and the load files
// compared byte for byte with files put together by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "filebytes.h"
#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/driver/driver.h"
#include "qasm/core/module/module.h"
#include "names/nametable.h"
#include "qasm/core/output/output.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/target/target.h"

namespace {

std::string g_text;
void captureText(const char* t) { g_text += t; }
const AsmFrontEnd kFrontEnd{captureText, nullptr, 100, 100};

SectionTemplateRow row(const char* name, std::uint16_t unit, std::uint32_t origin, std::uint8_t cls,
                       std::uint8_t kind = 1) {
    return SectionTemplateRow{name, unit, origin, kind == 7 ? 0u : 4u, cls, kind, 0, 0};
}

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_frontEnd;
        g_frontEnd = &kFrontEnd;
        g_text.clear();
        asmInitState();
        g_omfUseTargetSections = true;  // no target selected: no predefined set
    }
    void TearDown() override {
        g_omfUseTargetSections = false;
        g_frontEnd = saved_;
        for (int pool : {3, 2, 1, 0}) releasePool(pool);
    }

    // Runs `body` as pass 1 and as pass 2, with the preparation between.
    void assemble(const std::function<void()>& body, const std::function<void()>& makeSections) {
        g_asm.pass = 1;
        symPassStart();
        sectPassStart(1);
        makeSections();
        body();
        g_asm.pass = 2;
        symPassStart();
        sectPassStart(2);
        omfPreparePass2();
        body();
    }
    static SectionRecord* find(const char* name) { return omfFindSection(name, 0); }
    static void use(const char* name) { g_currentSection = find(name); }
    static void bytes(std::initializer_list<std::uint8_t> b) {
        omfEmitBytes(static_cast<std::int32_t>(b.size()), std::data(b));
    }
    static SymbolRecord* label(const char* name, std::uint32_t space = kSpaceOrdinary) {
        return symLabelDefine(SymbolKey{space, nameIntern(name)});
    }
    static SymbolRecord* external(const char* name) { return symLabelRefer(SymbolKey{kSpacePublic, nameIntern(name)}); }
    static void makeStandard() {
        omfCreateSectionFromTemplate(row("$Pad", 2, 0, 128, 7));
        omfCreateSectionFromTemplate(row("$Entry", 2, 0, 128, 7));
        omfCreateSectionFromTemplate(row(".text", 1, 0, 8));
    }

    ScratchFolder folder_{"nvout"};
    const AsmFrontEnd* saved_ = nullptr;
};

// ---------------------------------------------------------------- COFF

TEST_F(OutputTest, CoffOneByteSectionWholeFile) {
    assemble([] { omfEmitByte(0xA5); }, makeStandard);
    omfWriteCoffFile(OmfSettings{0xA3D1, 0x80, 0x11223344, "dir/a.asm"}, "one.o");
    ASSERT_EQ(g_asm.errors, 0) << g_text;
    Expect e;
    e.u16(0xA3D1).u16(1).u32(0x11223344).u32(61).u32(4).u16(0).u16(0x80);
    e.section(".text", 0, 0, 1, 60, 0, 0, 0, 0, 0x800);
    e.u8(0xA5);
    e.name(".file").symbol(0, -2, 0, 103, 1).text("a.asm").zeros(18 - 6);
    e.name(".text").symbol(0, 1, 0, 3, 1).sectionAux(1, 0, 0, 0, 0);
    e.u32(4);
    EXPECT_EQ(readFile("one.o"), e.v);
}

TEST_F(OutputTest, CoffRelocationsSymbolsStringTableAndPad) {
    SymbolRecord* ext = nullptr;
    SymbolRecord* tbl = nullptr;
    SymbolRecord* start = nullptr;
    auto body = [&] {
        use("far_data_block");
        omfOrigin(0x100);
        tbl = label("tbl");
        bytes({0xAA, 0xBB});
        omfOrigin(0x200);
        omfEmitByte(0xCC);
        use(".text");
        start = label("start", kSpacePublic);
        if (g_asm.pass == 1) ext = external("external_routine");
        omfQueueRelocation(0, 16, tbl, 0);
        omfQueueRelocation(1, 8, ext, 0);
        bytes({0x11, 0x22});
        omfQueueRelocation(5, 16, nullptr, 0x12345678);
        omfQueueRelocation(6, 8, ext, 0);
        omfQueueRelocation(7, 8, tbl, 0);
        bytes({0x33, 0x44});
        const int ops[][2] = {{2, 16}, {3, 8}, {4, 4}, {8, 8}, {9, 5}, {10, 12}, {11, 4}, {0, 32}, {0, 24}};
        for (auto& o : ops) omfQueueRelocation(o[0], o[1], o[0] == 2 ? start : o[0] >= 8 || o[1] >= 24 ? ext : tbl, 0);
        bytes({0x55, 0x66});
    };
    assemble(body, [] {
        makeStandard();
        omfCreateSectionFromTemplate(row("far_data_block", 1, 0, 16));
    });
    omfWriteCoffFile(OmfSettings{0xA3D1, 0x80, 7, "/some/dir/prog_with_long.asm"}, "rel.o");
    ASSERT_EQ(g_asm.errors, 0) << g_text;

    // Sections: .text (class 8), far_data_block (16, absolute, two
    // fragments), $Pad (128); "$Entry" was never used.
    const std::uint32_t relocs = 14, relOff = 20 + 3 * 40 + 6 + 3 + 16, symOff = relOff + relocs * 10;
    Expect e;
    e.u16(0xA3D1).u16(3).u32(7).u32(symOff).u32(10).u16(0).u16(0x80);
    e.section(".text", 0, 0, 6, 140, relOff, 0, relocs, 0, 0x800);
    e.longName(23).u32(6).u32(0).u32(3).u32(146).u32(0).u32(0).u16(0).u16(0).u32(0x11000);
    e.section("$Pad", 9, 0, 16, 149, 0, 0, 0, 0, 0x8000);
    e.bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xAA, 0xBB, 0xCC});
    e.u32(0x100).u32(2).u32(0x200).u32(1);
    // Symbol indexes: .file 0, .text 2, start 4, far_data_block 5, $Pad 7,
    // external_routine 9.
    e.reloc(0, 5, 0, 16).reloc(0, 9, 1, 8);
    e.reloc(2, 0x12345678, 5, 16).reloc(2, 9, 6, 8).reloc(2, 5, 7, 8);
    e.reloc(4, 2, 2, 16).reloc(4, 5, 3, 8).reloc(4, 5, 4, 4).reloc(4, 9, 8, 8).reloc(4, 9, 9, 5);
    e.reloc(4, 9, 10, 12).reloc(4, 9, 11, 4).reloc(4, 9, 0, 32).reloc(4, 9, 0, 24);
    e.name(".file").symbol(0, -2, 0, 103, 1).u32(0).u32(4).zeros(10);
    e.name(".text").symbol(0, 1, 0, 3, 1).sectionAux(6, relocs, 0, 0, 0);
    e.name("start").symbol(0, 1, 0, 2, 0);
    e.longName(23).symbol(0, 2, 0, 3, 1).sectionAux(3, 0, 0, 2, 0);
    e.name("$Pad").symbol(0, 3, 0, 3, 1).sectionAux(8, 0, 0, 0, 0);
    e.longName(38).symbol(0, 0, 0, 2, 0);
    e.u32(55).text("prog_with_long.asm").text("far_data_block").text("external_routine");
    EXPECT_EQ(readFile("rel.o"), e.v);
}

TEST_F(OutputTest, CoffNameLengthsAndAdjustedRelocations) {
    SymbolRecord* ext = nullptr;
    assemble(
        [&] {
            use("exactly8");
            if (g_asm.pass == 1) ext = external("ninechars");
            omfClearLastRelocations();
            omfQueueRelocation(5, 16, nullptr, 0x10);
            omfQueueRelocation(6, 8, ext, 0);
            bytes({1, 2, 3});
            omfAdjustRLDList(1);  // the module learnt the field sits one unit further on
            omfQueueRelocation(0, 8, ext, 0);
        },
        [] { omfCreateSectionFromTemplate(row("exactly8", 1, 0, 8)); });
    omfWriteCoffFile(OmfSettings{0xA3D1, 0x80, 0, "fifteen_chars.s"}, "");
    ASSERT_EQ(g_asm.errors, 0) << g_text;
    const auto file = readFile("fifteen_chars.o");
    ASSERT_GE(file.size(), 60u + 3 + 30);
    Expect head;
    head.name("exactly8");
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 20, file.begin() + 28), head.v);
    // Both moved entries stay in front of the one queued at the new address.
    Expect rel;
    rel.reloc(1, 0x10, 5, 16).reloc(1, 4, 6, 8).reloc(3, 4, 0, 8);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 63, file.begin() + 93), rel.v);
    // ".file" aux holds 0 and the string-table offset of the 15-character name.
    const std::size_t aux = 93 + 18;
    Expect fileAux;
    fileAux.u32(0).u32(4);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + aux, file.begin() + aux + 8), fileAux.v);
    Expect strings;
    strings.u32(4 + 16 + 10).text("fifteen_chars.s").text("ninechars");
    EXPECT_EQ(std::vector<std::uint8_t>(file.end() - 30, file.end()), strings.v);
}

TEST_F(OutputTest, CountsThatDoNotFitTheirFieldAreErrors) {
    assemble(
        [] {
            use(".text");
            omfEmitByte(0);
            for (int i = 0; i < 0x10000; ++i) omfQueueRelocation(0, 8, nullptr, 0);
        },
        makeStandard);
    omfWriteCoffFile(OmfSettings{0xA3D1, 0x80, 0, "big.asm"}, "big.o");
    EXPECT_EQ(g_asm.errors, 1);
    EXPECT_NE(g_text.find("Too many relocation entries in section '.text'"), std::string::npos) << g_text;
    EXPECT_FALSE(std::filesystem::exists("big.o"));
    EXPECT_TRUE(folderNames().empty());
}

// The fragment count of a section symbol's auxiliary entry is 16 bits too;
// the writer checks the list it is given.
TEST_F(OutputTest, FragmentCountBeyondItsFieldIsAnError) {
    assemble([] { use(".text"); omfEmitByte(0); }, makeStandard);
    SectionRecord* text = find(".text");
    ASSERT_NE(text, nullptr);
    std::vector<Fragment> fragments(0x10000);
    for (std::size_t i = 0; i < fragments.size(); ++i)
        fragments[i] = Fragment{i + 1 < fragments.size() ? &fragments[i + 1] : nullptr, static_cast<std::uint32_t>(i), 0, 0, 0, kFragClosed, static_cast<std::uint32_t>(i)};
    text->fragments = fragments.data();
    omfWriteCoffFile(OmfSettings{0xA3D1, 0x80, 0, "frag.asm"}, "frag.o");
    EXPECT_EQ(g_asm.errors, 1);
    EXPECT_NE(g_text.find("Too many fragments in section '.text'"), std::string::npos) << g_text;
    EXPECT_TRUE(folderNames().empty());
    // One fewer fits.
    g_text.clear();
    g_asm.errors = 0;
    fragments[0xFFFE].next = nullptr;
    omfWriteCoffFile(OmfSettings{0xA3D1, 0x80, 0, "frag.asm"}, "frag.o");
    EXPECT_EQ(g_asm.errors, 0) << g_text;
    EXPECT_EQ(folderNames(), std::vector<std::string>{"frag.o"});
    text->fragments = nullptr;
}

// Sizes and file offsets are 32-bit fields: data of 4 GB or more is an
// error, never a file whose sizes or offsets wrapped.
TEST_F(OutputTest, DataBeyondTheFileOffsetsIsAnError) {
    const auto sections = [] {
        omfCreateSectionFromTemplate(row(".text", 1, 0, 8));
        omfCreateSectionFromTemplate(row("words", 2, 0, 8));
    };
    assemble([] { use(".text"); omfEmitByte(0); use("words"); omfEmitWord(0); }, sections);
    SectionRecord* text = find(".text");
    SectionRecord* words = find("words");
    ASSERT_TRUE(text && words);
    struct Case {
        std::uint32_t textUnits, wordUnits;
        const char* section;  // named in the report
    };
    const Case cases[] = {
        {1, 0x80000000u, "words"},           // one section of 4 GB (its units are 2 bytes)
        {0xC0000000u, 0x20000000u, ".text"},  // each fits, together they do not (the newest section is first)
        {0xFFFFFFFFu, 1, ".text"},            // the headers come first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        g_text.clear();
        g_asm.errors = 0;
        text->size = c.textUnits;
        words->size = c.wordUnits;
        omfWriteCoffFile(OmfSettings{0xA3D1, 0x80, 0, "big.asm"}, "big.o");
        EXPECT_EQ(g_asm.errors, 1);
        EXPECT_NE(g_text.find(std::string("Too much data for the object file in section '") + c.section + "'"), std::string::npos)
            << g_text;
        EXPECT_TRUE(folderNames().empty());
    }
    // The sizes made: the object is written.
    g_text.clear();
    g_asm.errors = 0;
    text->size = 1;
    words->size = 1;
    omfWriteCoffFile(OmfSettings{0xA3D1, 0x80, 0, "big.asm"}, "big.o");
    EXPECT_EQ(g_asm.errors, 0) << g_text;
    EXPECT_EQ(folderNames(), std::vector<std::string>{"big.o"});
}

TEST_F(OutputTest, FailedWriteLeavesNoFileBehind) {
    assemble([] { omfEmitByte(1); }, makeStandard);
    std::filesystem::create_directory("taken.o");  // a folder is refused when opened
    int code = 0;
    try {
        omfWriteCoffFile(OmfSettings{0xA3D1, 0x80, 0, "x.asm"}, "taken.o");
    } catch (const AsmExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 15);
    EXPECT_NE(g_text.find("Error opening object file 'taken.o'"), std::string::npos) << g_text;
    EXPECT_EQ(folderNames(), std::vector<std::string>{"taken.o"});
    // An unwritable folder: opening fails with the final name.
    try {
        omfWriteCoffFile(OmfSettings{0xA3D1, 0x80, 0, "x.asm"}, "no/such/folder/x.o");
    } catch (const AsmExit& e) {
        code = e.code;
    }
    EXPECT_NE(g_text.find("Error opening object file 'no/such/folder/x.o'"), std::string::npos) << g_text;
}

// ---------------------------------------------------------------- layout

TEST_F(OutputTest, SectionFragmentsAndLayout) {
    assemble(
        [&] {
            use("code");
            bytes({1, 2});
            omfReserve(4);
            bytes({3, 4});
            bytes({5, 6});  // the image packs 1 2 3 4 5 6 without the gap
            omfAlign(4);    // at 10: a fragment at 12, alignment exponent 2
            omfEmitByte(7);
            use("io_a");
            bytes({9, 9, 9});
            use("io_b");
            omfEmitByte(8);
        },
        [] {
            omfCreateSectionFromTemplate(row("$Pad", 2, 0, 128, 7));
            omfCreateSectionFromTemplate(row("unused", 1, 0, 8));
            omfCreateSectionFromTemplate(row("io_a", 1, 0, 4));
            omfCreateSectionFromTemplate(row("io_b", 1, 0, 4));
            omfCreateSectionFromTemplate(row("code", 1, 0, 8));
        });
    EXPECT_EQ(find("unused"), nullptr);
    SectionRecord* code = find("code");
    ASSERT_NE(code, nullptr);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> frags;
    for (Fragment* f = code->fragments; f; f = f->next) frags.emplace_back(f->start, f->length);
    using P = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(frags, (P{{0, 2}, {6, 4}, {12, 1}}));
    EXPECT_EQ(code->alignExponent, 2);
    EXPECT_EQ(code->size, 7u);
    EXPECT_EQ(std::vector<std::uint8_t>(code->image, code->image + 7), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}));
    // Class order 4, 4, 8, 128; class 4 starts at 256.
    std::vector<std::string> order;
    for (SectionRecord* s = omfSections(); s; s = s->next) order.push_back(s->name);
    // Within a class the list order stands: the newest section first.
    EXPECT_EQ(order, (std::vector<std::string>{"io_b", "io_a", "code", "$Pad"}));
    EXPECT_EQ(find("io_b")->virtualAddress, 256u);
    EXPECT_EQ(find("io_a")->virtualAddress, 257u);
    EXPECT_EQ(find("$Pad")->size, 12u);
    EXPECT_EQ(find("io_a")->physicalAddress, 1u);
    EXPECT_EQ(find("code")->physicalAddress, 4u);
}

TEST_F(OutputTest, PadKeptForFragmentsAndStoreOutsideImageIsInternalError) {
    g_asm.pass = 1;
    sectPassStart(1);
    omfCreateSectionFromTemplate(row("$Pad", 2, 0, 128, 7));
    omfCreateSectionFromTemplate(row(".text", 1, 0, 8));
    omfOrigin(0x40);
    omfEmitByte(1);
    g_asm.pass = 2;
    sectPassStart(2);
    omfPreparePass2();
    ASSERT_NE(find("$Pad"), nullptr);  // nothing used it, but it holds the layout
    EXPECT_EQ(find("$Pad")->size, 4u);
    EXPECT_EQ(g_currentSection, find(".text"));  // the last predefined row's section
    omfOrigin(0x40);
    omfEmitByte(1);
    int code = 0;
    try {
        omfEmitByte(2);  // pass 2 emits more than pass 1 counted
    } catch (const AsmExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 15);
    EXPECT_NE(g_text.find("Internal assembler error detected (qasmomf,"), std::string::npos) << g_text;
}

TEST_F(OutputTest, LineNumbers) {
    SourceRecord src{};
    g_asm.source = &src;
    assemble(
        [&] {
            use(".text");
            src.line = 3;
            omfAddLineNo(0x10);
            omfAddLineNo(0x10);  // same line: one entry
            src.line = 5;
            omfAddLineNo(0x20);
            src.line = 4;
            omfAddLineNo(0x18);  // lower address: inserted in address order
            omfEmitByte(0);
        },
        makeStandard);
    g_asm.source = nullptr;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
    for (LineNumberEntry* e = find(".text")->lines; e; e = e->next) lines.emplace_back(e->line, e->address);
    using P = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(lines, (P{{0, 0}, {3, 0x10}, {4, 0x18}, {5, 0x20}}));
    EXPECT_EQ(find(".text")->lineCount, 4u);
}

// A section laid out from steps ("b3": three bytes, "s": a branch site,
// "l": a label, "a8": align to 8, "o16": origin 16, "r4": reserve 4), then
// given the growths of its sites; what the labels, sites and fragments
// become was worked out by hand, one growth at a time from the highest site
// down (gaps before aligned fragments absorb, the rest rounds up to the
// alignment, an origin stops the carry).
struct BranchGrowthCase {
    const char* name;
    const char* steps;
    std::vector<std::int32_t> growths;  // one per site, 0: unchanged
    std::vector<std::uint32_t> labels;
    std::vector<std::uint32_t> sites;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> fragments;  // start, length
    std::uint32_t highWater;
};

TEST_F(OutputTest, BranchGrowthsMoveLabelsSitesAndFragments) {
    using F = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const BranchGrowthCase cases[] = {
        {"rest of an unaligned gap rounds up", "b2 s b2 l b3 a8 l b1", {3}, {7, 16}, {2}, F{{0, 10}, {16, 1}}, 17},
        {"gap absorbs the growth", "b2 s b1 l b1 a8 l b1", {3}, {6, 8}, {2}, F{{0, 7}, {8, 1}}, 9},
        {"origin stops the carry", "b2 s b2 l o16 l b2", {3}, {7, 16}, {2}, F{{0, 7}, {16, 2}}, 18},
        {"reservation moves along", "b2 s b2 r4 l b1", {2}, {10}, {2}, F{{0, 6}, {6, 4}, {10, 1}}, 11},
        {"shrink leaves the aligned fragment", "b2 s b4 l b1 a8 l b1", {-2}, {4, 8}, {2}, F{{0, 5}, {8, 1}}, 9},
        {"two sites in one fragment", "b2 s b2 s b2 l b1 a8 l b1", {2, 3}, {11, 16}, {2, 6}, F{{0, 12}, {16, 1}},
         17},
        // Without origin, alignment or reservation a section has no fragments.
        {"label at a site moves only with earlier sites", "b2 s l b2 s l b2", {2, 3}, {2, 6}, {2, 6}, F{}, 11},
        {"carry through two aligned fragments", "b1 s b1 a4 s b2 l a8 l b1", {3, 1}, {11, 16}, {1, 8},
         F{{0, 5}, {8, 3}, {16, 1}}, 17},
        {"shrink taken before the growth below it", "b1 s b1 s b5 l a8 l b1", {3, -2}, {8, 8}, {1, 5},
         F{{0, 8}, {8, 1}}, 9},
        {"site without a growth moves", "b1 s b1 s b1 l", {2, 0}, {5}, {1, 4}, F{}, 5},
    };
    for (const BranchGrowthCase& c : cases) {
        // Once with every growth in one sweep, once a growth at a time from
        // the highest site down: both must give the expected layout.
        for (const bool together : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (together ? " (together)" : " (one at a time)"));
            g_asm.pass = 1;
            symPassStart();
            sectPassStart(1);
            omfCreateSectionFromTemplate(row(".text", 1, 0, 8));
            std::vector<SymbolRecord*> labels;
            std::vector<BranchSite*> sites;
            // Names of their own: the symbol table outlives the sections.
            const std::string prefix = std::string(together ? "T" : "O") + std::to_string(&c - cases) + "_";
            std::istringstream in(c.steps);
            for (std::string step; in >> step;) {
                const std::uint32_t n = step.size() > 1 ? static_cast<std::uint32_t>(std::stoul(step.substr(1))) : 0;
                switch (step[0]) {
                case 'b':
                    for (std::uint32_t i = 0; i < n; ++i) omfEmitByte(0);
                    break;
                case 's': sites.push_back(omfMarkBranch(nullptr)); break;
                case 'l': labels.push_back(label((prefix + std::to_string(labels.size())).c_str())); break;
                case 'a': omfAlign(n); break;
                case 'o': omfOrigin(n); break;
                case 'r': omfReserve(n); break;
                default: FAIL() << step;
                }
            }
            omfDropUnusedAndClose();
            ASSERT_EQ(sites.size(), c.growths.size());
            std::vector<BranchGrowth> growths;
            for (std::size_t i = 0; i < sites.size(); ++i)
                if (c.growths[i] != 0) growths.push_back(BranchGrowth{sites[i], c.growths[i]});
            if (together) {
                omfApplyBranchGrowths(growths);
            } else {
                for (auto g = growths.rbegin(); g != growths.rend(); ++g) omfApplyBranchGrowths({*g});
            }
            std::vector<std::uint32_t> labelValues, siteLocations;
            for (SymbolRecord* l : labels) labelValues.push_back(static_cast<std::uint32_t>(l->value.i));
            for (BranchSite* s : sites) siteLocations.push_back(s->location);
            F fragments;
            for (Fragment* f = find(".text")->fragments; f; f = f->next) fragments.emplace_back(f->start, f->length);
            EXPECT_EQ(labelValues, c.labels);
            EXPECT_EQ(siteLocations, c.sites);
            EXPECT_EQ(fragments, c.fragments);
            EXPECT_EQ(find(".text")->highWater, c.highWater);
        }
    }
}

// ---------------------------------------------------------------- load files

class HexTest : public OutputTest {
protected:
    std::string write(std::uint16_t id, std::uint16_t flags, const std::string& objectName = "", bool sym = false) {
        omfWriteAbsoluteFiles(OmfSettings{id, flags, 0, "prog.asm"}, objectName, sym);
        return g_text;
    }
    static std::vector<std::uint8_t> seq(std::size_t n, std::uint8_t first = 0) {
        std::vector<std::uint8_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + i);
        return v;
    }
};

TEST_F(HexTest, ByteRecordsAcross64KWithEntry) {
    assemble(
        [] {
            use(".text");
            omfOrigin(0x1000);
            auto a = seq(20);
            omfEmitBytes(20, a.data());
            omfOrigin(0xFFF8);
            auto b = seq(24, 0x40);
            omfEmitBytes(24, b.data());
            use("$Entry");
            omfEmitWord(0x0100);
        },
        makeStandard);
    ASSERT_EQ(write(0xA3D1, 0x80, "out.hex"), "");
    EXPECT_EQ(readText("out.hex"),
              ":10100000000102030405060708090A0B0C0D0E0F68\n"
              ":041010001011121396\n"
              ":08FFF8004041424344454647E5\n"
              ":020000040001F9\n"
              ":1000000048494A4B4C4D4E4F5051525354555657F8\n"
              ":00010003FC\n"
              ":00010001FE\n");
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"out.hex"}));
}

TEST_F(HexTest, WordAndLongFilesKeepTheirOwnUpperAddress) {
    // DalenB: class-1 words (code) to ".pgm", class-8 words to ".dat"; the
    // data lie above word address 0xFFFF and get their own extended record.
    assemble(
        [] {
            use(".text");
            omfOrigin(0x40);
            const std::uint16_t w[] = {0x1234, 0x5678, 0x9ABC};
            omfEmitWords(3, w);
            use(".data");
            omfOrigin(0x1FFFF);
            const std::uint16_t d[] = {0xBEEF, 0xCAFE};
            omfEmitWords(2, d);
        },
        [] {
            omfCreateSectionFromTemplate(row("$Pad", 2, 0, 128, 7));
            omfCreateSectionFromTemplate(row(".data", 2, 0, 8));
            omfCreateSectionFromTemplate(row(".text", 2, 0, 1));
        });
    ASSERT_EQ(write(0xA3E3, 0x80), "");
    EXPECT_EQ(readText("prog.pgm"), ":06004000123456789ABC50\n:00000003FD\n:00000001FF\n");
    EXPECT_EQ(readText("prog.dat"),
              ":020000040001F9\n:02FFFF00BEEF53\n:020000040002F8\n:02000000CAFE36\n:00000003FD\n:00000001FF\n");
}

TEST_F(HexTest, LongRecordsAndResolvedFields) {
    // A 32-bit field of a unit-4 section gets F + S; a 24-bit field of a
    // little-endian byte section gets all three bytes.
    SymbolRecord* there = nullptr;
    assemble(
        [&] {
            use("far");
            omfEmitByte(0);
            there = label("there");
            omfEmitByte(0);
            use("bytes");
            omfQueueRelocation(2, 24, there, 0);
            bytes({0xFE, 0xFF, 0x00});  // 0xFFFE + 3 carries into the third byte
            use("longs");
            omfQueueRelocation(0, 32, there, 0);
            const std::uint32_t l[] = {0x00000010, 0xA1B2C3D4};
            omfEmitLongs(2, l);
        },
        [] {
            omfCreateSectionFromTemplate(row("far", 1, 0, 8));
            omfCreateSectionFromTemplate(row("bytes", 1, 0, 8));
            omfCreateSectionFromTemplate(row("longs", 4, 0, 4));
        });
    // Order: longs (class 4, at 256), bytes (class 8 at 0), far (class 8 at 3).
    ASSERT_EQ(write(0xA3E5, 0x80), "");
    // Tolq: only its data space (class 2) goes to ".dat", every other class to ".pgm".
    EXPECT_EQ(readText("prog.dat"), ":00000003FD\n:00000001FF\n");
    EXPECT_EQ(readText("prog.pgm"),
              ":0801000000000013A1B2C3D4FA\n:03000000010001FB\n:020003000000FB\n:00000003FD\n:00000001FF\n");
}

// DalenA's one file takes every class, a byte section too, as a link writes it.
TEST_F(HexTest, EveryClassHasALoadFile) {
    assemble([] { use(".text"); omfEmitByte(1); }, makeStandard);
    write(0xA3E2, 0, "x.ihx");
    EXPECT_EQ(g_asm.errors, 0) << g_text;
    EXPECT_EQ(folderNames(), std::vector<std::string>{"x.ihx"});
    EXPECT_NE(readText("x.ihx").find(":01000000"), std::string::npos) << readText("x.ihx");
}

TEST_F(HexTest, SymbolFileListsPublicAndExternalSymbols) {
    assemble(
        [] {
            use(".text");
            omfEmitByte(0);
            label("entry_point_with_a_long_name", kSpacePublic);
            label("local");
            label("go", kSpacePublic);
            omfEmitByte(0);
            if (g_asm.pass == 1) external("ext");
        },
        [] {
            omfCreateSectionFromTemplate(row("low", 1, 0, 8));
            omfCreateSectionFromTemplate(row(".text", 1, 0, 8));
        });
    ASSERT_EQ(write(0xA3D1, 0x80, "", true), "");
    EXPECT_EQ(readText("prog.sym"), "entry_point_with_a_long_name X 00000001\n"
                                    "go       X 00000001\n"
                                    "ext      X 00000000\n");
}

}  // namespace
