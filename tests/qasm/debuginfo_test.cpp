// Debug information of a compiler's assembly output: the symbol,
// auxiliary and line-number entries it gives in the object, the errors of
// the debug directives, and frame sections with their call pairs.
#include <string>
#include <vector>

#include "asmfixture.h"
#include "consolerun.h"
#include "objsymbols.h"
#include "qasm/core/state/asmstate.h"
#include "targetfixture.h"

namespace {

using namespace dirfix;
using Codes = std::vector<std::string>;

// Tests on this fixture call assemble() first. It fills obj_ and symbols_, and the table, line and
// string checks then read from those two members.
class DebugObject : public AsmRunTest {
protected:
    // Assembles `source` with the console program for OrvoB and reads the
    // object back.
    void assemble(const std::string& source, const std::string& options = "") {
        // The name is fixed at prog.s, so a source without a file directive is expected to carry
        // "prog.s" in its ".file" entry, as FileNames checks.
        write("prog.s", source);
        // The helper returns an empty string only for exit code 0 with nothing printed, so one
        // warning is enough to fail here. An ASSERT leaves only this function and the calling test
        // runs on, which is why callers check the symbol count or a non-empty list before they use
        // the results.
        ASSERT_EQ(assembleWithConsole("-pOrvoB " + options + " -oprog.o prog.s"), "");
        ASSERT_TRUE(readObject("prog.o", obj_));
        ASSERT_TRUE(readSymbols(obj_, symbols_));
    }
    // Looks an entry up by its index in the object's symbol table, not by its place in the vector.
    // Auxiliary records take up table slots too, so with one for each symbol the vector's element
    // 3 has index 6.
    const ObjSymbol& at(std::uint32_t index) {
        for (const ObjSymbol& s : symbols_)
            if (s.index == index) return s;
        ADD_FAILURE() << "no entry " << index;
        // The function returns a reference, so the fallback must outlive the call. Its empty
        // auxiliary list also makes the caller's size check stop before it reads aux[0].
        static ObjSymbol none{};
        return none;
    }

    ObjFile obj_;
    // One element for each symbol, with its auxiliary records inside it, so the size is smaller
    // than the symbol count in the object's header.
    std::vector<ObjSymbol> symbols_;
};
// These tests assemble in the test's own process and afterwards read the assembler's symbol,
// section and line records directly, with no object file between.
class DebugDirectives : public DirectiveFixture {};
// Frame tests name their processor on each run through runOn().
class DebugFrames : public TargetFixture {};

// What a compiler writes for a small C file: file-level structure and union
// tags, a public function with arguments, locals, a static, nested blocks
// with a local enumeration, a static function, a public array, a described
// external and a type definition.
const char* const kCompilerOutput =
    "\t.file\t\"prog.c\"\n"
    "\t.text\n"
    "\t.stag\tpt, 32\n"
    "\t.member\tx, 0, 4, 8, 16\n"
    "\t.member\ty, 16, 4, 8, 16\n"
    "\t.eos\n"
    "\t.utag\tu1, 16\n"
    "\t.member\tw, 0, 4, 11, 16\n"
    "\t.member\tbt, 0, 2, 11, 8\n"
    "\t.eos\n"
    "\t.sym\t_main, _main, 36, 2, 0\n"
    "\t.global\t_main\n"
    "\t.func\t5\n"
    "_main:\n"
    "\tnop\n"
    "\t.sym\tp, 0, 8, 1, 32, pt\n"
    "\t.sym\tn, 4, 4, 9, 16\n"
    "\t.sym\tcnt, $cnt, 4, 3, 16\n"
    "\t.line\t2\n"
    "\tnop\n"
    "\t.block\t7\n"
    "\t.etag\tcol, 16\n"
    "\t.member\tred, 0, 11, 16, 16\n"
    "\t.eos\n"
    "\t.sym\ti, 6, 4, 1, 16\n"
    "\t.line\t3\n"
    "\tnop\n"
    "\t.block\t8\n"
    "\t.sym\tj, 2, 4, 4, 16\n"
    "\t.endblock\t8\n"
    "\t.endblock\t9\n"
    "\t.line\t5\n"
    "\tnop\n"
    "\t.endfunc\t11\n"
    "$cnt:\t.int 0\n"
    "\t.sym\t_arr, _arr, 52, 2, 160,, 10, 3\n"
    "\t.global\t_arr\n"
    "_arr\t.blkw 10\n"
    "\t.sym\t_ext, 0, 10004H, 2, 16, pt\n"
    "\t.global\t_ext\n"
    "\t.sym\t_helper, _helper, 36, 3, 0\n"
    "\t.func\t20\n"
    "_helper:\n"
    "\tnop\n"
    "\t.endfunc\t21\n"
    "\t.sym\tword, 0, 4, 13, 16\n";

// The expected addresses follow from the source. The four one-byte nops of _main fill 0 to 3, $cnt
// takes the two bytes at 4, _arr's ten words start at 6, and 6 + 20 = 26 is where _helper begins.
// An instruction or data line added to kCompilerOutput moves every address behind it.
TEST_F(DebugObject, CompilerOutputGivesSymbolAuxiliaryAndLineEntries) {
    assemble(kCompilerOutput);
    // Section numbers follow COFF: -2 for debugging entries such as tags, -1 for absolute values
    // such as members and stack variables, 0 for an external that is not defined here, and
    // positive numbers for real sections. Each index is 2 above the last, so a new entry shifts
    // all the indexes after it, including those in the auxiliary table below.
    const struct {
        std::uint32_t index;
        const char* name;
        std::uint32_t value;
        std::int16_t section;
        std::uint16_t type;
        std::uint8_t storageClass;
    } entries[] = {
        {0, ".file", 0, -2, 0, 103},
        // File-level tags: tag, members, end of structure.
        {2, "pt", 0, -2, 7, 10},       {4, "x", 0, -1, 4, 8},       {6, "y", 16, -1, 4, 8},
        {8, ".eos", 32, -2, 0, 102},   {10, "u1", 0, -2, 8, 12},    {12, "w", 0, -1, 4, 11},
        {14, "bt", 0, -1, 2, 11},      {16, ".eos", 16, -2, 0, 102},
        {18, ".text", 0, 1, 0, 3},
        // The static function comes first among the section's symbols.
        {20, "_helper", 26, 1, 36, 3}, {22, ".bf", 26, 1, 0, 101},  {24, ".ef", 27, 1, 0, 101},
        {26, "_main", 0, 1, 36, 2},    {28, ".bf", 0, 1, 0, 101},   {30, "p", 0, -1, 8, 1},
        {32, "n", 4, -1, 4, 9},        {34, "cnt", 4, 1, 4, 3},     {36, ".bb", 2, 1, 0, 100},
        {38, "col", 0, -2, 9, 15},     {40, "red", 0, -1, 11, 16},  {42, ".eos", 16, -2, 0, 102},
        {44, "i", 6, -1, 4, 1},        {46, ".bb", 3, 1, 0, 100},   {48, "j", 2, -1, 4, 4},
        {50, ".eb", 3, 1, 0, 100},     {52, ".eb", 3, 1, 0, 100},   {54, ".ef", 4, 1, 0, 101},
        {56, "_arr", 6, 1, 52, 2},     {58, "$Pad", 0, 2, 0, 3},
        // An external and a type definition that no section holds.
        {60, "_ext", 0, 0, 4, 2},      {62, "word", 0, -1, 4, 13},
    };
    // The header counts slots: 32 entries with one auxiliary record each make 64.
    ASSERT_EQ(obj_.header.symbolCount, 64u);
    ASSERT_EQ(symbols_.size(), std::size(entries));
    for (const auto& e : entries) {
        const ObjSymbol& s = at(e.index);
        SCOPED_TRACE(std::to_string(e.index) + " " + e.name);
        EXPECT_EQ(s.name, e.name);
        EXPECT_EQ(s.symbol.value, e.value);
        EXPECT_EQ(s.symbol.sectionNumber, e.section);
        EXPECT_EQ(s.symbol.type, e.type);
        EXPECT_EQ(s.symbol.storageClass, e.storageClass);
        EXPECT_EQ(s.symbol.auxCount, 1);
    }

    const ObjSection* text = obj_.section(".text");
    ASSERT_NE(text, nullptr);
    const std::uint32_t lines = text->header.lineNumberOffset;
    // Each row reads one field of an entry's auxiliary record at a byte offset. Links between
    // entries are table indexes: tag 2 has its ".eos" at 8, so its link is 10. A type wider than
    // 16 bits is split: _ext's 10004H leaves 4 in the symbol's type field and 1 in the field at
    // offset 16. _helper's first line entry lies 4 * 6 bytes into the list, behind the four
    // six-byte entries of _main.
    const struct {
        std::uint32_t index;
        std::size_t offset;
        int width;  // 16 or 32
        std::uint32_t value;
    } aux[] = {
        {0, 0, 32, 0x676F7270},  // "prog"
        {0, 4, 16, 0x632E},      // ".c"
        // Tags: size and the entry after their ".eos"; ".eos": tag and size.
        {2, 4, 32, 32}, {2, 12, 32, 10}, {8, 0, 32, 2}, {8, 4, 32, 32}, {10, 12, 32, 18}, {16, 0, 32, 10},
        // Members and variables: type tag, size, dimensions, upper type.
        {4, 4, 32, 16}, {30, 0, 32, 2}, {30, 4, 32, 32}, {14, 4, 32, 8},
        {56, 4, 32, 160}, {56, 8, 16, 10}, {56, 10, 16, 3},
        {60, 0, 32, 2}, {60, 4, 32, 16}, {60, 16, 16, 1},
        // Functions: size, first line entry, entry after ".ef".
        {26, 0, 32, 0}, {26, 4, 32, 4}, {26, 8, 32, lines}, {26, 12, 32, 56},
        {20, 4, 32, 1}, {20, 8, 32, lines + 4 * 6}, {20, 12, 32, 26},
        // Function and block bounds: lines and the entry after the end.
        {28, 4, 16, 5}, {28, 12, 32, 56}, {54, 4, 16, 11}, {22, 4, 16, 20}, {24, 4, 16, 21},
        {36, 4, 16, 7}, {36, 12, 32, 54}, {46, 4, 16, 8}, {46, 12, 32, 52}, {50, 4, 16, 8}, {52, 4, 16, 9},
        // A block's local tag.
        {38, 4, 32, 16}, {38, 12, 32, 44}, {42, 0, 32, 38},
    };
    for (const auto& a : aux) {
        SCOPED_TRACE(std::to_string(a.index) + " @" + std::to_string(a.offset));
        const ObjSymbol& s = at(a.index);
        ASSERT_EQ(s.aux.size(), 1u);
        EXPECT_EQ(a.width == 16 ? s.aux[0].u16At(a.offset) : s.aux[0].u32At(a.offset), a.value);
    }

    // Each function's start entry, then the lines of `.line`.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> got;
    // A line of 0 marks a function's start, and the address field then holds the function's symbol
    // index instead of an address. The list keeps source order, so _main (26) comes before _helper
    // (20) although the symbol table has them the other way round.
    for (const ObjLine& l : readLines(obj_, *text)) got.emplace_back(l.addressOrIndex, l.line);
    EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{26, 0}, {1, 2}, {2, 3}, {3, 5}, {20, 0}}));
}

// A short file name stands in the auxiliary record itself, and a long one goes to the string
// table. The ten characters of c:\src\a.c still fit, the nineteen of the last case do not. That
// case also spells the directive without its dot.
TEST_F(DebugObject, FileNames) {
    const struct {
        const char* source;
        std::string inlineName;  // empty: through the string table
        std::string name;
    } cases[] = {
        {"\tnop\n", "prog.s", "prog.s"},
        {"\t.file \"c:\\src\\a.c\"\n\tnop\n", "c:\\src\\a.c", "c:\\src\\a.c"},
        {"\tfile \"averyverylongname.c\"\n\tnop\n", "", "averyverylongname.c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // All cases share one fixture object. Without the reset, a case whose assembly failed
        // would be checked against the entries of the case before it.
        symbols_.clear();
        obj_ = ObjFile{};
        assemble(c.source);
        ASSERT_FALSE(symbols_.empty());
        const coff::CoffAuxEntry& aux = symbols_[0].aux.at(0);
        if (!c.inlineName.empty()) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(aux.bytes.data()), c.inlineName.size()), c.inlineName);
            // The zero byte after the name shows that nothing was appended to it.
            EXPECT_EQ(aux.bytes[c.inlineName.size()], 0);
        } else {
            // Four zero bytes at the start mark a name held elsewhere; the next four give its
            // offset in the string table.
            EXPECT_EQ(aux.u32At(0), 0u);
            // The string table begins right after the symbol table. The symbol count already
            // includes the auxiliary records, so one multiplication skips both kinds.
            const std::size_t strings = obj_.header.symbolTableOffset + obj_.header.symbolCount * coff::CoffSymbol::kSize;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(obj_.bytes.data() + strings + aux.u32At(4))), c.name);
        }
    }
}

TEST_F(DebugObject, FileAndLineReplaceTheAssemblersOwnLineNumbers) {
    // With -g every instruction gets a line entry; `.line` stops that, and
    // the compiler's own lines remain.
    assemble("\tnop\n\tnop\n\t.line 40\n\tnop\n\tnop\n", "-g");
    std::vector<std::pair<std::uint32_t, std::uint16_t>> got;
    for (const ObjLine& l : readLines(obj_, *obj_.section(".text"))) got.emplace_back(l.addressOrIndex, l.line);
    EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{0, 0}, {0, 1}, {1, 2}, {2, 40}}));
}

// Each case expects its exact list of codes, so a follow-up error fails it too. In the case of a
// `.utag` inside an open `.stag`, the single `.eos` still closes the first tag: only E0020
// appears, without the E0031 of an unclosed tag. `.line` refuses 0 and 70000; the object's line
// field has 16 bits and ends at 65535.
TEST_F(DebugDirectives, Errors) {
    const struct {
        const char* source;
        Codes codes;
    } cases[] = {
        {"\t.func 1\n", {"E0018"}},
        {"\t.endfunc 1\n", {"E0018"}},
        {"\t.sym fn, fn, 36, 2, 0\n\t.func 1\nfn\tNOP\n\t.endfunc 2\n\t.endfunc 3\n", {"E0028"}},
        {"\t.sym fn, fn, 36, 2, 0\n\t.func 1\nfn\tNOP\n\t.sym gn, 0, 36, 2, 0\n\t.func 2\n\t.endfunc 3\n", {"E0019"}},
        // A second function needs a description of its own.
        {"\t.sym fn, fn, 36, 2, 0\n\t.func 1\nfn\tNOP\n\t.endfunc 2\n\t.func 3\n", {"E0018"}},
        {"\t.sym fn, fn, 36, 2, 0\n\t.func 1\nfn\tNOP\n", {"E0027"}},
        // The function's own symbol must be defined by its end.
        {"\t.sym fn, 0, 36, 2, 0\n\t.func 1\n\t.endfunc 2\n", {"E0012"}},
        {"\t.block 1\n", {"E0055"}},
        {"\t.endblock 1\n", {"E0055"}},
        {"\t.sym fn, fn, 36, 2, 0\n\t.func 1\nfn\tNOP\n\t.endblock\n\t.endfunc 2\n", {"E0030"}},
        // A block still open at the function's end is closed there.
        {"\t.sym fn, fn, 36, 2, 0\n\t.func 1\nfn\tNOP\n\t.block\n\t.endfunc 2\n", {"E0029"}},
        {"\t.eos\n", {"E0032"}},
        {"\t.stag tg, 16\n", {"E0031"}},
        {"\t.stag tg, 16\n\t.utag ug, 16\n\t.eos\n", {"E0020"}},
        {"\t.stag tg, 16\n\t.eos\n\t.stag tg, 16\n\t.eos\n", {"E0011"}},
        {"\t.member mm, 0, 4, 8, 16\n", {"E0055"}},
        {"\t.stag tg, 16\n\t.member mm, later, 4, 8, 16\n\t.eos\nlater\t.equ 0\n", {"E0013"}},
        {"\t.sym vv, 0, 4, 2, 16, nosuchtag\n", {"E0116"}},
        {"\t.sym vv, 0, 4, 2, 16,, 1, 2, 3, 4, 5\n", {"E0058"}},
        {"\t.sym\n", {"E0058"}},
        {"\t.line 0\n", {"E0073"}},
        {"\t.line 70000\n", {"E0073"}},
        {"\t.line 1, undefined\n", {"E0012"}},
        {"\t.file name\n", {"E0111"}},
        // Everything in order is no error.
        {"\t.stag tg, 16\n\t.member mm, 0, 4, 8, 16\n\t.eos\n\t.sym fn, fn, 36, 2, 0\n\t.func 1\nfn\tNOP\n"
         "\t.sym vv, 0, 8, 1, 16, tg\n\t.block 2\n\t.block 3\n\t.endblock 4\n\t.endblock 5\n\t.endfunc 6\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source);
        // An exit code of -1 means that no fatal error ended the run. Ordinary errors leave it at
        // -1 and appear only in the codes.
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
    }
}

// Crosses 4 openers, 29 directives and 10 operand strings, 1160 sources in all. Which errors a
// source gives does not matter here, only that the run is not ended by a fatal one.
TEST_F(DebugDirectives, MalformedOperandsInsideDefinitionsNeverFatal) {
    // Each opener leaves something unfinished: a structure, a function with a block, a tag, or a
    // function whose symbol is still undefined with a tag inside it.
    const char* const openers[] = {
        "ST\t.struct\n",
        "\t.sym fn, fn, 36, 2, 0\n\t.func 1\nfn\tNOP\n\t.block 2\n",
        "\t.stag tg, 16\n",
        "\t.sym fn, fn, 36, 2, 0\n\t.func 1\n\t.utag ug\n",
    };
    const char* const keywords[] = {".asg", ".endblock", ".endfunc", ".eos", ".equ", ".etag", ".eval", ".extern",
                                    ".fcall", ".file", ".field", ".frame", ".func", ".global", ".globals", ".line",
                                    ".member", ".def", ".newblock", ".set", ".stag", ".struct", ".endstruct", ".tag",
                                    ".sym", ".utag", ".block", ".byte", ".float"};
    // ST, tg and fn are names that the openers introduce, so a directive can meet the very
    // definition that is still open. The other strings are empty, cut short or of the wrong kind.
    const char* const operands[] = {"", ",", ",,,,,,,,", "1,", "x?, 4", "\"s\", (", "tg, tg, tg", "ST, ST.q", "-1", "fn"};
    for (const char* opener : openers)
        for (const char* keyword : keywords)
            for (const char* operand : operands) {
                // The label adds a definition on the same line, and the `.byte` behind it makes
                // the assembler carry on in whatever state the bad line left.
                const std::string source = std::string(opener) + "lab\t" + keyword + " " + operand + "\n\t.byte 1\n";
                SCOPED_TRACE(source);
                Outcome out = run(source);
                EXPECT_EQ(out.scan.exitCode, -1) << out.scan.messages;
            }
}

// Both functions are described with storage class 2, but only pub is declared `.global`. The
// binding follows that declaration: fn ends as class 3 and pub as class 2.
TEST_F(DebugDirectives, FunctionsBindTheirSymbols) {
    Outcome out = run("\t.sym fn, fn, 36, 2, 0\n\t.func 3\nfn\tNOP\n\tNOP\n\t.endfunc 9\n"
                      "\t.sym pub, pub, 36, 2, 0\n\t.global pub\n\t.func 10\npub\tNOP\n\t.endfunc 11\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    SymbolRecord* fn = lookup(kSpaceOrdinary, "fn");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->bindingClass, 3);  // static function
    ASSERT_NE(fn->debugRecord, nullptr);
    const DebugRecord* r = fn->debugRecord;
    EXPECT_EQ(r->recordKind, kDebugFunction);
    // The lines are the operands of `.func` and `.endfunc`, while the addresses come from the
    // location counter. The end address lies just past the last byte, so two one-byte NOPs at 0
    // give 2.
    EXPECT_EQ(r->startLine, 3u);
    EXPECT_EQ(r->endLine, 9u);
    EXPECT_EQ(r->startAddress, 0u);
    EXPECT_EQ(r->endAddress, 2u);
    EXPECT_EQ(lookup(kSpaceOrdinary, "pub")->bindingClass, 2);
    // Each `.func` starts a line list entry naming its function.
    const SectionRecord* text = omfFindSection(".text", 0);
    ASSERT_NE(text->lines, nullptr);
    EXPECT_EQ(text->lines->function, fn);
    EXPECT_EQ(text->lines->next->function, lookup(kSpaceOrdinary, "pub"));
}

// `.line` turns off only the assembler's own line entries and keeps its symbol output; `.file`
// turns off both. The mask with g keeps other option flags out of the comparison.
TEST_F(DebugDirectives, FileAndLineSwitchOffTheAssemblersOwnDebugOutput) {
    const std::uint32_t g = kOptDebugSym | kOptDebugLines;
    run("\t.line 4\n", RunSetup{g, 1, nullptr, {}});
    EXPECT_EQ(g_asm.optionFlags & g, kOptDebugSym);
    run("\t.file \"a.c\"\n", RunSetup{g, 1, nullptr, {}});
    EXPECT_EQ(g_asm.optionFlags & g, 0u);
}

TEST_F(DebugDirectives, LineAddresses) {
    Outcome out = run("\tNOP\nlab\tNOP\n\tNOP\n\t.line 7\n\t.line 8, lab\n\t.line 9, 100H\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
    for (const LineNumberEntry* e = omfFindSection(".text", 0)->lines; e; e = e->next) got.emplace_back(e->address, e->line);
    // A leading zero entry, then each line at its address; an entry below
    // the last one's address goes in address order.
    EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {1, 8}, {3, 7}, {0x100, 9}}));
}

// Calls may name frames that are declared later: both calls in main come before fa and fb exist,
// so the pairs can be complete only once the whole source has been read.
TEST_F(DebugFrames, FrameSectionsAndCalls) {
    Outcome out = runOn("Velk",
                        "\t.frame main, \"._main\", rdata\n\t.fcall ._fa\n\t.fcall ._fb\n"
                        "\t.frame fa, ._fa, XDATA\n\t.frame fb, \".1_fb\", rdata\n\t.fcall ._fa\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    const SectionRecord* main = omfFindSection("._main", 0);
    const SectionRecord* fa = omfFindSection("._fa", 0);
    const SectionRecord* fb = omfFindSection(".1_fb", 0);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(fa, nullptr);
    ASSERT_NE(fb, nullptr);
    EXPECT_NE(main->flags & kSectFrame, 0u);
    EXPECT_EQ(main->spaceClass, 32);
    EXPECT_EQ(fa->spaceClass, 16);
    // `.frame` makes its section the current one, and the last one in the source stays current
    // after the run.
    EXPECT_EQ(g_currentSection, fb);
    // Caller and callee pairs; a call finds a frame by its bank digit too.
    std::vector<std::pair<const SymbolRecord*, const SymbolRecord*>> pairs;
    // The pairs hold pointers to the sections' own symbols, so comparing addresses proves that a
    // call reached the frame's record and not a second symbol of the same name. They come in
    // source order.
    for (XRefPair* p = omfXRefPairs(); p; p = p->next) pairs.emplace_back(p->sectionSymbol, p->symbol);
    EXPECT_EQ(pairs, (std::vector<std::pair<const SymbolRecord*, const SymbolRecord*>>{
                         {main->symbol, fa->symbol}, {main->symbol, fb->symbol}, {fb->symbol, fa->symbol}}));

    const struct {
        const char* source;
        Codes codes;
    } errors[] = {
        {"\t.frame fa, ._fa, rdata\n\t.frame fa, ._fa, rdata\n", {"E0011"}},
        {"\t.frame fa, ._fa, nospace\n", {"E0058"}},
        {"\t.frame fa?, ._fa, rdata\n", {"E0058"}},
        {"\t.frame fa ._fa, rdata\n", {"E0099"}},
        {"\t.fcall ._nothing\n", {"E0012"}},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.source);
        EXPECT_EQ(runOn("Velk", e.source).codes, e.codes);
    }
}

}  // namespace

namespace {

class DebugFrameObject : public AsmRunTest {};

TEST_F(DebugFrameObject, CallPairsAndFrameFlagsInTheObject) {
    // DalenA keeps "$XRef"; the tests' stand-in module assembles FAKE.
    write("f.s",
          "\t.frame main, \"._main\", ram0\n\tds 4\n\t.fcall ._leaf\n\t.extern ._far\n"
          "\t.frame leaf, \".1_leaf\", ram1\n\tds 2\n\t.text\n\tFAKE 1\n");
    ASSERT_EQ(run({"-pDalenA", "-of.o", "f.s"}), 0) << output();
    ObjFile obj;
    ASSERT_TRUE(readObject("f.o", obj));
    std::vector<ObjSymbol> symbols;
    ASSERT_TRUE(readSymbols(obj, symbols));
    const ObjSection* main = obj.section("._main");
    // The object keeps the bank digit in the section name, although the call in the source says
    // ._leaf.
    const ObjSection* leaf = obj.section(".1_leaf");
    const ObjSection* xref = obj.section("$XRef");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(xref, nullptr);
    // The space class sits above the low byte and the frame bit is 4, so 2 * 100H + 4 = 204H;
    // leaf's class 4 gives 404H in the same way.
    EXPECT_EQ(main->header.flags, 0x204u);  // class 2, frame
    EXPECT_EQ(leaf->header.flags, 0x404u);  // class 4, frame
    const ObjSymbol* mainSymbol = findSymbol(symbols, "._main");
    const ObjSymbol* leafSymbol = findSymbol(symbols, ".1_leaf");
    const ObjSymbol* other = findSymbol(symbols, "._far");
    ASSERT_TRUE(mainSymbol && leafSymbol && other);
    // One pair per call and per external declaration: the frame they stand
    // in, and the callee.
    ASSERT_EQ(xref->data.size(), 16u);
    // Reads a little-endian number. The top byte is cast before its shift, because a byte of 80H
    // or more, promoted to a signed int, would not fit after 24 bits.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(xref->data[at] | xref->data[at + 1] << 8 | xref->data[at + 2] << 16 |
                                          static_cast<std::uint32_t>(xref->data[at + 3]) << 24);
    };
    // The section stores symbol table indexes, not addresses. `.fcall` gives the pair main and
    // leaf, and `.extern` inside main gives main and ._far without any call.
    EXPECT_EQ(u32(0), mainSymbol->index);
    EXPECT_EQ(u32(4), leafSymbol->index);
    EXPECT_EQ(u32(8), mainSymbol->index);
    EXPECT_EQ(u32(12), other->index);
}

}  // namespace
