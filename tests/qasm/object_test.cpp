// The relocatable object through whole runs: the file byte for byte, the
// relocation entries of external references, data directives, evaluation
// errors, target selection, and what a failed run leaves behind.
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "qasm/core/directives/directives.h"
#include "runfixture.h"

namespace {

using namespace runfix;
using Bytes = std::vector<std::uint8_t>;
using Codes = std::vector<std::string>;

class ObjectRun : public ModuleRunTest {};

TEST_F(ObjectRun, OneByteLineGivesTheWholeFile) {
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    ASSERT_EQ(assemble("one.s", "\t.byte 1, 2, 3\n", {"-q", "-pOrvoB", "-o"}), 0) << output();
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"one.o", "one.s"}));
    Bytes file = readFile("one.o");
    ASSERT_GE(file.size(), 8u);
    const std::uint32_t stamp = file[4] | file[5] << 8 | file[6] << 16 | static_cast<std::uint32_t>(file[7]) << 24;
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);

    // Header, one section header, 3 bytes of data at 60, the symbol table at
    // 63 with ".file" and ".text", each with one auxiliary entry, and an
    // empty string table. The unused predefined sections are left out.
    Expect e;
    e.u16(0xA3D1).u16(1).u32(stamp).u32(63).u32(4).u16(0).u16(0x80);
    e.section(".text", 0, 0, 3, 60, 0, 0, 0, 0, 8 << 8);
    e.bytes({1, 2, 3});
    e.name(".file").symbol(0, -2, 0, 103, 1).text("one.s").zeros(18 - 6);
    e.name(".text").symbol(0, 1, 0, 3, 1).sectionAux(3, 0, 0, 0, 0);
    e.u32(4);
    EXPECT_EQ(file, e.v);
}

TEST_F(ObjectRun, ExternalReferencesGiveTheirRelocationEntries) {
    // "ext##" names an external in the alternative syntax; "start::" is public.
    const std::string source =
        "start::\t.byte 1\n"        // 0
        "\t.byte ext##\n"           // 1
        "\t.int ext##\n"            // 2
        "\t.trio ext##\n"           // 4
        "\t.long ext##+4\n"         // 7
        "\t.byte HIGH ext##\n"      // 11
        "\t.byte LOW ext##\n"       // 12
        "\t.int HIGH16 ext##\n"     // 13
        "\t.int ext##-start\n"      // 15
        "\t.int 10-ext##\n"         // 17
        "\tcall ext##\n"            // 19, field at 20
        "\tjp ext##+2\n"            // 22, field at 23
        "\t.int start+1\n";         // 25
    ASSERT_EQ(assemble("ext.s", source, {"-q", "-P", "-pOrvoB", "-o"}), 0) << output();
    ObjFile obj;
    ASSERT_TRUE(readObject("ext.o", obj));
    ASSERT_EQ(obj.sections.size(), 1u);
    const ObjSection& text = obj.sections[0];
    EXPECT_EQ(text.data, (Bytes{1, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0xCD, 0, 0, 0xC3, 2, 0, 1, 0}));

    // Symbol indexes: ".file" 0, ".text" 2, start 4, ext 5. A reference to a
    // label of the section is made against the section symbol.
    const std::uint32_t kText = 2, kExt = 5;
    Expect rel;
    rel.reloc(1, kExt, 2, 8).reloc(2, kExt, 2, 16).reloc(4, kExt, 2, 24).reloc(7, kExt, 2, 32);
    rel.reloc(11, 0, 5, 16).reloc(11, kExt, 6, 8);  // pair prefix first, carrying the value
    rel.reloc(12, kExt, 7, 8).reloc(13, 0, 5, 16).reloc(13, kExt, 14, 16);  // a 16-bit part: the value and its part
    rel.reloc(15, kText, 1, 16).reloc(15, kExt, 0, 16);  // difference: subtract, then add
    rel.reloc(17, kExt, 1, 16);                           // negated
    rel.reloc(20, kExt, 2, 16).reloc(23, kExt, 2, 16).reloc(25, kText, 2, 16);
    EXPECT_EQ(text.header.relocationCount, 15u);
    EXPECT_EQ(text.header.relocationOffset, 20u + 40 + 27);
    const auto at = obj.bytes.begin() + text.header.relocationOffset;
    ASSERT_GE(obj.bytes.size(), text.header.relocationOffset + rel.v.size());
    EXPECT_EQ(Bytes(at, at + static_cast<std::ptrdiff_t>(rel.v.size())), rel.v);

    Expect symbols;
    symbols.name(".file").symbol(0, -2, 0, 103, 1).text("ext.s").zeros(12);
    symbols.name(".text").symbol(0, 1, 0, 3, 1).sectionAux(27, 15, 0, 0, 0);
    symbols.name("start").symbol(0, 1, 0, 2, 0);
    symbols.name("ext").symbol(0, 0, 0, 2, 0);
    symbols.u32(4);
    EXPECT_EQ(obj.header.symbolTableOffset, text.header.relocationOffset + 150);
    EXPECT_EQ(obj.header.symbolCount, 6u);
    EXPECT_EQ(Bytes(obj.bytes.end() - static_cast<std::ptrdiff_t>(symbols.v.size()), obj.bytes.end()), symbols.v);
}

TEST_F(ObjectRun, DataDirectivesGiveTheirBytes) {
    // OrvoB stores multi-byte data low byte first.
    const struct {
        const char* source;
        Bytes bytes;
    } cases[] = {
        {"\t.byte 1, -1, 255\n\tdb 2\n\t.dd 3\n", {1, 0xFF, 0xFF, 2, 3}},
        {"\t.byte [3] 7, 'A', \"BC\"\n", {7, 7, 7, 0x41, 0x42, 0x43}},
        {"\t.int 1234H\n\t.word -2\n\tdw 'A'\n", {0x34, 0x12, 0xFE, 0xFF, 0x41, 0}},
        {"\t.trio 123456H, -1\n", {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF}},
        {"\t.long 12345678H\n\tdl -2\n", {0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"\t.float 1.0, -2\n", {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}},
        {"\t.fixed -1.0, 0.5\n\tfract 0.25\n", {0, 0x80, 0, 0x40, 0, 0x20}},
        {"\t.bfixed 0.5, -0.5\n\t.lfixed 0.5\n", {0x40, 0xC0, 0, 0, 0, 0x40}},
        {"\t.ascii \"AB\"\n\t.string \"C\"\n\t.asciz \"D\"\n", {0x41, 0x42, 0x43, 0x44, 0}},
        {"\t.ascic \"AB\"\n\t.ascil \"CD\", \"E\"\n", {0x41, 0xC2, 2, 0x43, 0x44, 1, 0x45}},
        {"\t.blkb 2, 5\n\t.blkw 1, 1234H\n\t.blkl 1, 1\n", {5, 5, 0x34, 0x12, 1, 0, 0, 0}},
        {"\t.byte 0\n\t.byte $, $\n\t.int $\n", {0, 1, 1, 3, 0}},
        {"\t.byte fwd\nfwd\t.byte 9\n", {1, 9}},
        // .blong moves to the next 128-byte block; the data are packed
        // without the gap.
        {"\t.blkb 126, 0\n\t.blong 1\n", [] {
             Bytes b(126, 0);
             b.insert(b.end(), {1, 0, 0, 0});
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_EQ(assemble("data.s", c.source, {"-q", "-pOrvoB", "-o"}), 0) << output();
        ObjFile obj;
        ASSERT_TRUE(readObject("data.o", obj));
        const ObjSection* text = obj.section(".text");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->data, c.bytes);
    }
}

TEST_F(ObjectRun, EvaluationErrorsAreNumbered) {
    const struct {
        const char* operand;
        const char* message;
    } cases[] = {
        {"1+", "E0005 Error: Syntax error"},
        {"(1", "E0104 Error: Expected a right parenthesis"},
        {"nowhere", "E0012 Error: Symbol 'nowhere' is not defined"},
        {"lab+lab", "E0070 Error: Illegal relocatable expression operation"},
        {"1/0", "E0078 Error: Division by zero"},
        {"1<<32", "E0079 Error: Shift count is out of range"},
        {"2**-1", "E0080 Error: Exponentiation requires a positive power"},
        {"1%1.5", "E0081 Error: Modulus requires integral operands"},
        {"$SYMCMP(\"a\" \"b\")", "E0099 Error: Expected a comma (,)"},
        {"$SYMLEN 1", "E0103 Error: Expected a left parenthesis"},
        {"$SYMLEN(1)", "E0115 Error: Expected a string or substitution symbol"},
        {"~lab", "E0128 Error: Expression type mismatch"},
        {"\"ab\"-1", "E0128 Error: Expression type mismatch"},
        {"(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1)))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))",
         "E0129 Error: Expression stack overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand);
        const int code = assemble("err.s", std::string("lab\t.long ") + c.operand + "\n", {"-pOrvoB", "-o"});
        EXPECT_EQ(code, 1);
        EXPECT_EQ(output(), kBanner + "err.s: line 0001: QASM-" + c.message + "\n");
        EXPECT_EQ(folderNames(), std::vector<std::string>{"err.s"});
    }
    // A size that must be known in pass 1.
    EXPECT_EQ(assemble("err.s", "\t.blkb fwd\nfwd\n", {"-q", "-pOrvoB", "-o"}), 1);
    EXPECT_EQ(output(), "err.s: line 0001: QASM-E0013 Error: Symbol 'fwd' is not defined or is forward referenced\n");
}

// The processor id and byte-order flag of the object come from the target
// chosen with -p, or kept by a target directive of the same target type.
TEST_F(ObjectRun, TargetSelectionSetsTheProcessorId) {
    bind(everyModule());
    const struct {
        const char* option;  // "" for none
        const char* source;
        std::uint16_t id;
        std::uint16_t flags;
        Codes codes;
    } cases[] = {
        {"-pOrvoB", "", 0xA3D1, 0x80, {}},
        {"-pOrvoBL", "", 0xA3D1, 0x80, {}},
        {"-pOrvoBS", "", 0xA3D2, 0x80, {}},
        {"-pOrvoBSL", "", 0xA3D2, 0x80, {}},
        {"-pOrvoN", "", 0xA3D1, 0x180, {}},  // OrvoN code: OrvoB's id, without its bank calls
        {"-pOrvoI", "", 0xA3D1, 0x180, {}},
        {"-pOrvoD", "", 0xA3D3, 0x80, {}},
        {"-pOrvoDSL", "", 0xA3D3, 0x80, {}},
        {"-pVelk", "", 0xA3B1, 0, {}},
        {"-pVelkRa", "", 0xA3B1, 0, {}},
        {"-pVelkRe", "", 0xA3B2, 0, {}},
        {"-pDalenD", "", 0xA3B3, 0, {}},
        {"-pVelk+", "", 0xA3B4, 0, {}},
        {"-pVelkMini", "", 0xA3B4, 0, {}},
        {"-pDalenF", "", 0xA3E1, 0, {}},
        {"-pDalenA", "", 0xA3E2, 0, {}},
        {"-pMirrix", "", 0xA3E2, 0, {}},
        {"-pPavoJ", "", 0xA3E3, 0x80, {}},
        {"-pDalenB", "", 0xA3E3, 0x80, {}},
        {"-pDalenC", "", 0xA3E4, 0x80, {}},
        {"-pTolq", "", 0xA3E5, 0, {}},
        {"", "", 0xA3E2, 0, {}},  // DalenA when none is named
        {"-porvobs", "\t.cpu OrvoBSL\n", 0xA3D2, 0x80, {}},
        {"-pOrvoB", "\t.cpu orvobl\n", 0xA3D1, 0x80, {}},
        {"", "\t.cpu DalenA\n", 0xA3E2, 0, {}},
        // Another target type: refused, the first target stays.
        {"-pOrvoB", "\t.cpu OrvoBS\n", 0, 0, {"E0008"}},
        {"-pOrvoN", "\t.cpu OrvoB\n", 0, 0, {"E0008"}},
        {"", "\t.cpu Mirrix\n", 0, 0, {"E0008"}},
        {"-pOrvoB", "\t.cpu Nonesuch\n", 0, 0, {"E0064"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.source);
        std::vector<std::string> options = {"-q", "-o"};
        if (*c.option) options.push_back(c.option);
        const int code = assemble("t.s", std::string(c.source) + "\t.byte 1\n", options);
        EXPECT_EQ(messageCodes(output()), c.codes) << output();
        if (!c.codes.empty()) {
            EXPECT_EQ(code, 1);
            EXPECT_FALSE(std::filesystem::exists("t.o"));
            continue;
        }
        ASSERT_EQ(code, 0) << output();
        ObjFile obj;
        ASSERT_TRUE(readObject("t.o", obj));
        EXPECT_EQ(obj.header.magic, c.id);
        EXPECT_EQ(obj.header.flags, c.flags);
        std::filesystem::remove("t.o");
    }
    assemble("t.s", "\t.cpu OrvoN\n", {"-pOrvoB", "-o"});
    EXPECT_EQ(output(), kBanner + "t.s: line 0001: QASM-E0008 Error: Processor type conflicts with current processor\n");
}

// Counts that the object keeps in 16 bits are checked, not cut short.
TEST_F(ObjectRun, CountsBeyondTheirFieldsAreErrors) {
    EXPECT_EQ(assemble("big.s", "\t.int [65535] ext##\n", {"-q", "-P", "-pOrvoB", "-o"}), 0) << output();
    ObjFile obj;
    ASSERT_TRUE(readObject("big.o", obj));
    EXPECT_EQ(obj.sections.at(0).header.relocationCount, 65535u);
    std::filesystem::remove("big.o");

    const struct {
        std::string source;
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {"\t.int [65536] ext##\n", {"-P"}, "line 0001: QASM-E0001 Error: Too many relocation entries in section '.text'"},
        // With -g one line-number entry per line, after the leading zero entry.
        {[] {
             std::string s;
             for (int i = 0; i < 65535; ++i) s += "\tnop\n";
             return s;
         }(),
         {"-g"}, "line 65535: QASM-E0001 Error: Too many line-number entries in section '.text'"},
        {[] {
             std::string s;
             for (int i = 0; i < 65536; ++i) s += "\t.org " + std::to_string(2 * i) + "\n\t.byte 1\n";
             return s;
         }(),
         // Reported at the origin directive that starts fragment 65536.
         {}, "line 131071: QASM-E0001 Error: Too many fragments in section '.text'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> options = {"-q", "-pOrvoB", "-o"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(assemble("big.s", c.source, options), 1);
        EXPECT_EQ(output(), std::string("big.s: ") + c.message + "\n");
        EXPECT_EQ(folderNames(), std::vector<std::string>{"big.s"});
    }
}

TEST_F(ObjectRun, FailedRunLeavesNoObject) {
    // An error in the source: nothing written, an old object stays untouched.
    write("p.o", "old");
    EXPECT_EQ(assemble("p.s", "\t.byte 300\n", {"-q", "-pOrvoB", "-o"}), 1);
    EXPECT_EQ(readText("p.o"), "old");
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"p.o", "p.s"}));
    // The object names a folder: the open error, and no piece of it is left.
    std::filesystem::create_directory("dir.o");
    EXPECT_EQ(assemble("p.s", "\t.byte 1\n", {"-q", "-pOrvoB", "-odir.o"}), 15);
    EXPECT_EQ(output(), "p.s: line 0001: QASM-F0009 Fatal: Error opening object file 'dir.o'\n");
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"dir.o", "p.o", "p.s"}));
    EXPECT_EQ(assemble("p.s", "\t.byte 1\n", {"-q", "-pOrvoB", "-ono/such/folder/p.o"}), 15);
    EXPECT_EQ(output(), "p.s: line 0001: QASM-F0009 Fatal: Error opening object file 'no/such/folder/p.o'\n");
    // A good run replaces the old object.
    EXPECT_EQ(assemble("p.s", "\t.byte 1\n", {"-q", "-pOrvoB", "-o"}), 0);
    EXPECT_NE(readText("p.o"), "old");
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"dir.o", "p.o", "p.s"}));
}

// No output file may take the place of the source it is made from, under any
// spelling of its name: the run stops and the source stays as it was.
TEST_F(ObjectRun, OutputsNeverReplaceTheSource) {
    const std::string source = "\t.byte 1\n\t.include \"sub/inc.s\"\n";
    std::filesystem::create_directory("sub");
    write("sub/inc.s", "\t.byte 2\n");
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"-q", "-pOrvoB", "-op.s"}, "QASM-F0009 Fatal: Error opening object file 'p.s'"},
        {{"-q", "-pOrvoB", "-osub/../p.s"}, "QASM-F0009 Fatal: Error opening object file 'sub/../p.s'"},
        {{"-q", "-pOrvoB", "-a", "-op.s"}, "QASM-F0009 Fatal: Error opening object file 'p.s'"},
        {{"-q", "-pOrvoB", "-lp.s"}, "QASM-F0011 Fatal: Error opening listing file 'p.s'"},
        {{"-q", "-pOrvoB", "-l./p.s"}, "QASM-F0011 Fatal: Error opening listing file './p.s'"},
        // Nor a file the source included.
        {{"-q", "-pOrvoB", "-lsub/inc.s"}, "QASM-F0011 Fatal: Error opening listing file 'sub/inc.s'"},
        {{"-q", "-pOrvoB", "-osub/inc.s"}, "QASM-F0009 Fatal: Error opening object file 'sub/inc.s'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(assemble("p.s", source, c.options), 15);
        EXPECT_NE(output().find(c.message), std::string::npos) << output();
        EXPECT_EQ(readText("p.s"), source);
        EXPECT_EQ(readText("sub/inc.s"), "\t.byte 2\n");
        EXPECT_EQ(folderNames(), (std::vector<std::string>{"p.s", "sub"}));
    }
}

// Every directive with missing, extra or malformed operands, through a whole
// run that writes its object: numbered reports, never a crash or an internal
// error, and no work file left behind.
TEST_F(ObjectRun, MalformedDirectivesEndInNumberedReports) {
    const char* const operands[] = {"", ",", "((((", "1,,", "\"", "[", "a b c", "= ="};
    std::set<std::int32_t> seen;
    for (const DirectiveRow& row : g_directiveTable) {
        if (!seen.insert(row.number).second) continue;
        for (const char* operand : operands) {
            const std::string source = std::string("lab\t") + row.keyword + " " + operand + "\n\t.byte 1\n";
            SCOPED_TRACE(source);
            const int code = assemble("m.s", source, {"-q", "-pOrvoB", "-o"});
            EXPECT_TRUE(code == 0 || code == 1 || code == 15) << code;
            if (code != 0) {
                EXPECT_FALSE(messageCodes(output()).empty()) << output();
            }
            EXPECT_EQ(output().find("F0003"), std::string::npos) << output();
            EXPECT_TRUE(leftovers().empty());
            std::filesystem::remove("m.o");
        }
    }
}

}  // namespace
