// The absolute file's debug information as the reader takes it: files made
// by qasm -g and qlink (asm and C modules, copies, processor ids), hand-built
// files for the edge cases of names, classes and word units, and damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "coff/coff.h"
#include "fakes.h"
#include "ide/debug/coff_debug_reader.h"
#include "ide/debug/processor_debuggers.h"
#include "sources.h"

namespace {

using namespace debugtest;
using nwb::NrCoff;

std::vector<std::pair<uint32_t, int>> entries(const nwb::LineEntry* e, const nwb::LineEntry* last = nullptr) {
    std::vector<std::pair<uint32_t, int>> out;
    for (; e; e = e->next) {
        out.emplace_back(e->address, e->line);
        if (e == last) break;
    }
    return out;
}

// Reads a file with every step, as a load does.
struct Read {
    nwb::DebugPools pools;
    nwb::NrCoffStringTable strings{pools};
    nwb::GlobalSymbolTable globals{pools};
    NrCoff coff{pools, strings, globals};
    bool header = false, stringTable = false;
    nwb::DebugSection* sections = nullptr;
    nwb::ModuleListHolder* modules = nullptr;
    nwb::CodeRange* ranges = nullptr;
    nwb::NrCoffDownloadStructure* chain = nullptr;

    explicit Read(const std::string& path, std::vector<uint16_t> magics = {0xA3D1}, int listIndex = 1) {
        strings.Init();
        coff.Open(path);
        coff.SetAcceptedMagics(magics);
        header = coff.ReadHeader();
        stringTable = coff.ReadStringTable();
        sections = coff.ReadSections();
        modules = coff.ReadSymbols();
        ranges = coff.BuildLineTables(listIndex);
        chain = coff.BuildDownloadChain();
        coff.Close();
    }
    nwb::DebugModule* module(std::size_t n) const {
        nwb::DebugModule* m = modules ? modules->modules : nullptr;
        while (m && n--) m = m->next;
        return m;
    }
    const nwb::DebugSection* section(const char* name) const {
        for (const nwb::DebugSection* s = sections; s; s = s->next)
            if (std::strcmp(s->name, name) == 0) return s;
        return nullptr;
    }
};

class ToolFiles : public ::testing::Test {
protected:
    ScratchFolder folder{"nvdebug"};
    std::string here(const std::string& name) const { return (folder.path() / name).string(); }
    // prog.c's module, then two asm modules, for OrvoN.
    std::string programOrvoN() {
        writeFile("prog.c", "/* the C source */\n");
        assemble("prog", kCModule, "OrvoN");
        assemble("a", kAsmFirst, "OrvoN");
        assemble("b", kAsmSecond, "OrvoN");
        return link({"prog.o", "a.o", "b.o"});
    }
};

TEST_F(ToolFiles, ModulesFunctionsScopesAndTagsOfACAndTwoAsmModules) {
    Read r(programOrvoN());
    ASSERT_TRUE(r.header);
    ASSERT_TRUE(r.stringTable);
    ASSERT_NE(r.modules, nullptr);
    ASSERT_NE(r.ranges, nullptr);

    const nwb::DebugModule* c = r.module(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c->path), here("prog.c"));
    EXPECT_EQ(std::string(r.module(1)->path), here("a.s"));
    EXPECT_EQ(std::string(r.module(2)->path), here("b.s"));
    EXPECT_EQ(r.module(3), nullptr);
    EXPECT_EQ(c->firstIndex, 0u);
    EXPECT_EQ(c->lastIndex, r.module(1)->firstIndex);

    // Functions in line order, with their ranges, scopes and line entries.
    const nwb::DebugFunction* main = c->functions;
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->name, "_main");
    EXPECT_EQ(main->start, 0u);
    EXPECT_EQ(main->end, 4u);
    EXPECT_EQ(main->storageClass, coff::kClassExternal);
    ASSERT_NE(main->params, nullptr);
    EXPECT_STREQ(main->params->name, "_p");
    EXPECT_STREQ(main->params->next->name, "_n");
    EXPECT_EQ(main->params->next->storageClass, coff::kClassArgument);
    ASSERT_NE(main->blocks, nullptr);
    EXPECT_EQ(main->blocks->start, 2u);
    EXPECT_EQ(main->blocks->end, 3u);
    EXPECT_STREQ(main->blocks->locals->name, "_i");
    // A function met first in another module's lines: its first entry twice, no separator.
    EXPECT_EQ(entries(main->firstLine, main->endLine),
              (std::vector<std::pair<uint32_t, int>>{{0, 10}, {0, 10}, {1, 11}, {2, 13}, {3, 14}}));
    const nwb::DebugFunction* helper = main->next;
    ASSERT_NE(helper, nullptr);
    EXPECT_STREQ(helper->name, "_helper");
    EXPECT_EQ(helper->storageClass, coff::kClassStatic);
    EXPECT_EQ(entries(helper->firstLine, helper->endLine), (std::vector<std::pair<uint32_t, int>>{{4, 20}, {5, 21}}));
    EXPECT_EQ(helper->next, nullptr);
    // The static function is one of the module's statics too.
    ASSERT_NE(c->statics, nullptr);
    EXPECT_STREQ(c->statics->name, "_helper");

    // The tag with its members, and the chain of all tags.
    ASSERT_NE(c->tags, nullptr);
    EXPECT_STREQ(c->tags->name, "_pt");
    EXPECT_EQ(c->tags->size, 32u);
    EXPECT_STREQ(c->tags->members->name, "_x");
    EXPECT_EQ(c->tags->members->next->value, 16);
    EXPECT_EQ(r.modules->allTags, c->tags);
    EXPECT_EQ(main->params->tagIndex, c->tags->index);

    // Asm modules: a separator, then the lines sorted.
    EXPECT_EQ(entries(r.module(1)->lines[1].head),
              (std::vector<std::pair<uint32_t, int>>{{0, 0}, {6, 2}, {7, 3}, {8, 4}}));
    EXPECT_EQ(entries(r.module(2)->lines[1].head), (std::vector<std::pair<uint32_t, int>>{{0, 0}, {11, 3}, {12, 4}}));

    // One code range for .text with one file range per module.
    EXPECT_EQ(r.ranges->start, 0u);
    EXPECT_EQ(r.ranges->end, 13u);
    EXPECT_EQ(r.ranges->next, nullptr);
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> files;
    for (const nwb::FileRange* f = r.ranges->files; f; f = f->next) files.emplace_back(f->path, f->start, f->end);
    EXPECT_EQ(files, (std::vector<std::tuple<std::string, uint32_t, uint32_t>>{
                         {here("prog.c"), 0, 6}, {here("a.s"), 6, 11}, {here("b.s"), 11, 13}}));

    // Globals: functions and data, with their sections.
    const nwb::GlobalSymbol* g = r.globals.FindByName("_g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->sym.value, 13);
    EXPECT_STREQ(g->section->name, ".data");
    EXPECT_EQ(g->ClassByte(), coff::kClassExternal);
    const nwb::GlobalSymbol* twice = r.globals.FindByName("twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->sym.value, 11);
    EXPECT_EQ(r.globals.FindByName("_helper"), nullptr);  // static
}

TEST_F(ToolFiles, SourcePathsOfTheModules) {
    writeFile("prog.c", "");
    std::filesystem::create_directory("sub");
    writeFile("sub/x.c", "");
    const struct {
        const char* written;  // as the .file directive names it
        std::string path;
    } cases[] = {
        {"c:\\src\\prog.c", here("prog.c")},     // a drive: the file beside the program
        {"sub\\x.c", here("sub/x.c")},             // a folder: made absolute
        {"/nowhere/prog.c", here("prog.c")},         // missing there: the one beside the program
        {"/nowhere/other.c", "/nowhere/other.c"},    // missing everywhere: as written
        {"prog.c", here("prog.c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        assemble("m", std::string("\t.file \"") + c.written + "\"\n\t.text\n\tnop\n", "OrvoN");
        Read r(link({"m.o"}));
        ASSERT_NE(r.module(0), nullptr);
        EXPECT_EQ(std::string(r.module(0)->path), c.path);
    }
}

TEST_F(ToolFiles, DownloadChainHoldsEachLoadableSectionWithItsData) {
    const std::string path = programOrvoN();
    Read r(path);
    const std::vector<uint8_t> file = readAll(path);
    const nwb::DebugSection* text = r.section(".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->spaceClass, 8);
    EXPECT_EQ(text->pieceCount, 3);
    std::vector<Chunk> chunks;
    for (const nwb::NrCoffDownloadStructure* c = r.chain; c; c = c->next)
        chunks.push_back({c->address, c->length, c->spaceClass, std::vector<uint8_t>(c->data, c->data + c->length)});
    // .text in one piece per module, then .data; "$Pad" is no program space.
    ASSERT_EQ(chunks.size(), 4u);
    const auto data = [&](uint32_t from, uint32_t n) {
        return std::vector<uint8_t>(file.begin() + text->dataOffset + from, file.begin() + text->dataOffset + from + n);
    };
    EXPECT_EQ(chunks[0], (Chunk{0, 6, 8, data(0, 6)}));
    EXPECT_EQ(chunks[1], (Chunk{6, 5, 8, data(6, 5)}));
    EXPECT_EQ(chunks[2], (Chunk{11, 2, 8, data(11, 2)}));
    EXPECT_EQ(chunks[3], (Chunk{13, 2, 8, {0x34, 0x12}}));
}

TEST_F(ToolFiles, ProcessorIdsOfTheAssemblersTargets) {
    const struct {
        const char* processor;
        uint16_t id;
    } cases[] = {{"OrvoN", 0xA3D1}, {"OrvoB", 0xA3D1}, {"Velk", 0xA3B1}, {"Velk+", 0xA3B4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processor);
        assemble("a", kAsmFirst, c.processor);
        Read r(link({"a.o"}), {c.id});
        EXPECT_TRUE(r.header);
        EXPECT_EQ(r.coff.Header().magic, c.id);
        ASSERT_NE(r.chain, nullptr);
        EXPECT_EQ(r.chain->length, r.section(".text")->size);  // byte units
        EXPECT_NE(r.modules, nullptr);
        Read other(here("prog.ld"), {0x1234});
        EXPECT_FALSE(other.header);
    }
}

TEST_F(ToolFiles, CopiesAndNoloadSections) {
    assemble("secs", "\t.global first\n\t.sect \"alpha\"\nfirst:\t.byte 1,2,3\n\t.sect \"beta\"\n\t.byte 4,5\n", "OrvoB");
    writeFile("c.lnk", "secs.o\nassign alpha ROM\nassign beta ROM\ncopy alpha ROM at 100h\nnoload beta\n");
    Read r(link({"c.lnk"}));
    const nwb::DebugSection* alpha = r.section("alpha");
    const nwb::DebugSection* beta = r.section("beta");
    const nwb::DebugSection* copy = r.section("$Copy1.alpha");
    ASSERT_TRUE(alpha && beta && copy);
    // The section with copies stands for its copy: its symbols move there.
    EXPECT_EQ(alpha->twin, copy);
    EXPECT_EQ(beta->twin, beta);
    EXPECT_EQ(r.globals.FindByName("first")->sym.value, 0x100);
    // Neither is sent; the copy is, with the copied bytes, where the load file puts them.
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint32_t> at;
    for (const nwb::NrCoffDownloadStructure* c = r.chain; c; c = c->next) {
        sent.emplace_back(c->data, c->data + c->length);
        at.push_back(c->address);
    }
    EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{{1, 2, 3}}));
    EXPECT_EQ(at, (std::vector<uint32_t>{0x100}));
}

// ---- hand-built files ----

struct Section {
    coff::CoffName name;
    uint32_t address = 0;
    std::vector<uint8_t> data;
    uint32_t flags = 0;
};
struct Symbol {
    coff::CoffSymbol symbol;
    std::vector<coff::CoffAuxEntry> aux;
};

std::vector<uint8_t> build(uint16_t magic, const std::vector<Section>& sections, const std::vector<Symbol>& symbols,
                           const coff::CoffStringTable* strings) {
    coff::CoffFileHeader h;
    h.magic = magic;
    h.sectionCount = static_cast<uint16_t>(sections.size());
    uint32_t at = 20 + 40 * static_cast<uint32_t>(sections.size());
    std::vector<uint8_t> data;
    std::vector<coff::CoffSectionHeader> headers;
    for (const Section& s : sections) {
        coff::CoffSectionHeader sh;
        sh.name = s.name;
        sh.virtualAddress = s.address;
        sh.size = static_cast<uint32_t>(s.data.size());
        sh.dataOffset = s.data.empty() ? 0 : at + static_cast<uint32_t>(data.size());
        sh.flags = s.flags;
        data.insert(data.end(), s.data.begin(), s.data.end());
        headers.push_back(sh);
    }
    h.symbolTableOffset = at + static_cast<uint32_t>(data.size());
    for (const Symbol& s : symbols) h.symbolCount += 1 + static_cast<uint32_t>(s.aux.size());
    std::vector<uint8_t> out;
    coff::encode(h, out);
    for (const auto& sh : headers) coff::encode(sh, out);
    out.insert(out.end(), data.begin(), data.end());
    for (const Symbol& s : symbols) {
        coff::encode(s.symbol, out);
        for (const auto& a : s.aux) coff::encode(a, out);
    }
    if (strings) coff::encode(*strings, out);
    return out;
}

Symbol sym(coff::CoffName name, uint8_t cls, int16_t section, uint16_t type = 0, uint32_t value = 0, bool aux = true) {
    Symbol s;
    s.symbol.name = name;
    s.symbol.storageClass = cls;
    s.symbol.sectionNumber = section;
    s.symbol.type = type;
    s.symbol.value = value;
    if (aux) {
        s.aux.emplace_back();
        s.symbol.auxCount = 1;
    }
    return s;
}

TEST(HandBuilt, NamesClassesAndWordUnits) {
    ScratchFolder folder("nvdebug");
    coff::CoffName odd = coff::coffShortName("ab");
    odd[2] = 127;
    odd[3] = 'c';
    const std::vector<Section> sections = {
        {coff::coffShortName("code"), 0x40, std::vector<uint8_t>(10, 0xAA), 0x100},  // DalenA program space
        {coff::coffLongName(4), 0x80, std::vector<uint8_t>(4, 0x55), 0x4000},       // class 64
        {odd, 0, {}, 0x200},
    };
    const std::vector<Symbol> symbols = {sym(coff::coffLongName(4), coff::kClassExternal, 1, 0, 0x42)};
    // No string table: the long names read "blanksym".
    writeAll("word.ld", build(0xA3E2, sections, symbols, nullptr));
    Read r((folder.path() / "word.ld").string(), {0xA3E2});
    EXPECT_TRUE(r.stringTable);
    ASSERT_NE(r.sections, nullptr);
    EXPECT_STREQ(r.sections->name, "code");
    EXPECT_EQ(r.sections->spaceClass, 1);
    EXPECT_STREQ(r.sections->next->name, "blanksym");
    EXPECT_EQ(r.sections->next->spaceClass, 128);
    EXPECT_STREQ(r.sections->next->next->name, "ab");
    EXPECT_NE(r.globals.FindByName("blanksym"), nullptr);
    // One chunk of half the byte size for the word-unit program space.
    ASSERT_NE(r.chain, nullptr);
    EXPECT_EQ(r.chain->address, 0x40u);
    EXPECT_EQ(r.chain->length, 5u);
    EXPECT_EQ(r.chain->spaceClass, 1);
    ASSERT_NE(r.chain->next, nullptr);
    EXPECT_EQ(r.chain->next->spaceClass, 2);  // the class byte as it stands
    EXPECT_EQ(r.chain->next->next, nullptr);

    // With a string table the long names are read from it.
    coff::CoffStringTable strings;
    strings.add("a_long_section_name");
    writeAll("strings.ld", build(0xA3E2, sections, symbols, &strings));
    Read s((folder.path() / "strings.ld").string(), {0xA3E2});
    EXPECT_STREQ(s.sections->next->name, "a_long_section_name");
    // A name offset outside the string table fails the step.
    std::vector<Section> outside = sections;
    outside[1].name = coff::coffLongName(999);
    writeAll("outside.ld", build(0xA3E2, outside, symbols, &strings));
    Read o((folder.path() / "outside.ld").string(), {0xA3E2});
    EXPECT_EQ(o.sections, nullptr);
    EXPECT_NE(o.modules, nullptr);
}

TEST(HandBuilt, PiecesFromThePadTable) {
    ScratchFolder folder("nvdebug");
    std::vector<uint8_t> pad;
    auto pair = [&pad](uint32_t offset, uint32_t length) {
        coff::putLe32(pad, offset);
        coff::putLe32(pad, length);
    };
    pair(0, 0);   // another section's pair
    pair(0, 2);   // relative pieces of "rel"
    pair(8, 3);
    pair(0x300, 4);  // an absolute section's piece
    const std::vector<Section> sections = {
        {coff::coffShortName("rel"), 0x1000, {1, 2, 3, 4, 5}, 0x800},
        {coff::coffShortName("abs"), 0x300, {6, 7, 8, 9}, 0x10800},
        {coff::coffShortName("$Pad"), 0, pad, 0x8000},
    };
    auto sectionSym = [](const char* name, int16_t number, uint16_t count, uint32_t first) {
        Symbol s = sym(coff::coffShortName(name), coff::kClassStatic, number);
        s.aux[0].setU16(8, count);
        s.aux[0].setU32(10, first);
        return s;
    };
    writeAll("p.ld", build(0xA3D1, sections, {sectionSym("rel", 1, 2, 1), sectionSym("abs", 2, 1, 3)}, nullptr));
    Read r((folder.path() / "p.ld").string());
    std::vector<Chunk> chunks;
    for (const nwb::NrCoffDownloadStructure* c = r.chain; c; c = c->next)
        chunks.push_back({c->address, c->length, c->spaceClass, std::vector<uint8_t>(c->data, c->data + c->length)});
    EXPECT_EQ(chunks, (std::vector<Chunk>{{0x1000, 2, 8, {1, 2}}, {0x1008, 3, 8, {3, 4, 5}}, {0x300, 4, 8, {6, 7, 8, 9}}}));

    // A piece table that runs past the "$Pad" data, or pieces longer than
    // the section, give no chain.
    writeAll("bad.ld", build(0xA3D1, sections, {sectionSym("rel", 1, 9, 1)}, nullptr));
    EXPECT_EQ(Read((folder.path() / "bad.ld").string()).chain, nullptr);
    writeAll("long.ld", build(0xA3D1, sections, {sectionSym("abs", 2, 2, 2)}, nullptr));
    EXPECT_EQ(Read((folder.path() / "long.ld").string()).chain, nullptr);
}

// Every prefix of a real file, and files with one field pointing outside:
// each step fails or reads within the file (the sanitizers watch).
TEST_F(ToolFiles, TruncatedAndCorruptFilesFailTheirStep) {
    const std::vector<uint8_t> good = readAll(programOrvoN());
    coff::CoffFileHeader h;
    coff::decode(coff::ByteSpan(good.data(), good.size()), h);
    coff::CoffSectionHeader text;
    coff::decode(coff::ByteSpan(good.data() + 20 + h.optionalHeaderSize, 40), text);
    const uint32_t symbolsEnd = h.symbolTableOffset + 18 * h.symbolCount;

    for (std::size_t n = 0; n < good.size(); n += 7) {
        writeAll("cut.ld", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
        Read r(here("cut.ld"));
        if (n < 20) {
            EXPECT_FALSE(r.header) << n;
        }
        if (n < text.dataOffset + text.size) {
            EXPECT_EQ(r.sections, nullptr) << n;
        }
        if (n < symbolsEnd) {
            EXPECT_EQ(r.modules, nullptr) << n;
        }
        if (n > symbolsEnd && n < good.size()) {
            EXPECT_FALSE(r.stringTable) << n;
        }
    }

    auto patched = [&](std::size_t at, uint32_t value) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; ++i) bad[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        writeAll("bad.ld", bad);
        return std::make_unique<Read>(here("bad.ld"));
    };
    const std::size_t textHeader = 20 + h.optionalHeaderSize;
    EXPECT_EQ(patched(textHeader + 16, 0xFFFFFFF0u)->sections, nullptr);             // size
    EXPECT_EQ(patched(textHeader + 20, static_cast<uint32_t>(good.size()))->sections, nullptr);  // data offset
    EXPECT_EQ(patched(textHeader + 28, static_cast<uint32_t>(good.size()) - 10)->sections, nullptr);  // line offset
    EXPECT_EQ(patched(symbolsEnd, 0x7FFFFFFFu)->stringTable, false);                 // string-table size
    EXPECT_EQ(patched(12, 0x40000000u)->modules, nullptr);                           // symbol count
    // A line entry naming a symbol beyond the table.
    EXPECT_EQ(patched(text.lineNumberOffset, 0x00FFFFFFu)->sections, nullptr);
    // This file has no string table: a long name reads "blanksym".
    {
        std::vector<uint8_t> bad = good;
        const std::size_t first = h.symbolTableOffset + 18 * 2;  // the tag "_pt"
        std::memset(bad.data() + first, 0, 4);
        bad[first + 4] = 0xFF;
        writeAll("bad.ld", bad);
        Read r(here("bad.ld"));
        ASSERT_NE(r.modules, nullptr);
        EXPECT_STREQ(r.modules->allTags->name, "blanksym");
    }
    // An auxiliary count that runs past the table.
    {
        std::vector<uint8_t> bad = good;
        bad[h.symbolTableOffset + 18 * (h.symbolCount - 2) + 17] = 200;
        writeAll("bad.ld", bad);
        EXPECT_EQ(Read(here("bad.ld")).modules, nullptr);
    }
    // A missing file: every step fails.
    Read none(here("missing.ld"));
    EXPECT_FALSE(none.header);
    EXPECT_EQ(none.sections, nullptr);
    EXPECT_EQ(none.modules, nullptr);
    EXPECT_EQ(none.chain, nullptr);
    // A FIFO (nobody writing) or an endless device named as the file: refused at once, unread.
    ASSERT_EQ(mkfifo(here("program.ld").c_str(), 0600), 0);
    for (const std::string& path : {here("program.ld"), std::string("/dev/zero")}) {
        Read r(path);
        EXPECT_FALSE(r.header) << path;
        EXPECT_EQ(r.chain, nullptr) << path;
    }
}

TEST(DebugPools, ReleasedBlocksServeTheNextRequests) {
    nwb::DebugPools pools;
    void* a = pools.Allocate(5, 1);
    void* b = pools.Allocate(1, 1);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 8);
    const std::size_t held = pools.HeldBytes();
    pools.Release(1);
    EXPECT_EQ(pools.Allocate(16, 2), a);  // the freed block, from the front of the free list
    EXPECT_EQ(pools.HeldBytes(), held);
    pools.Release(3);  // never used: nothing happens
    EXPECT_EQ(pools.Allocate(20000, 3) != nullptr, true);
    EXPECT_GT(pools.HeldBytes(), held + 20000);
}

TEST(StringTable, EqualNamesShareOneCopy) {
    nwb::DebugPools pools;
    nwb::NrCoffStringTable table(pools);
    ASSERT_TRUE(table.Init());
    const char* a = table.Intern("_main");
    EXPECT_EQ(table.Intern("_main"), a);
    EXPECT_EQ(table.Intern("_mainx", 5), a);
    EXPECT_NE(table.Intern("_maim"), a);
    EXPECT_EQ(table.Find("_main", 5), a);
    EXPECT_EQ(table.Find("nothing", 7), nullptr);
    std::string longName(10000, 'x');
    EXPECT_EQ(std::string(table.Intern(longName.c_str())), longName);
}

}  // namespace
