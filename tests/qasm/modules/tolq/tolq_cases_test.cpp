// The Tolq case table: one statement at unit 0 of ".text", the 32-bit unit
// it leaves (stored low byte first) and the numbered messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qasm/consolerun.h"
#include "qasm/modules/velk/modulerun.h"

namespace velktest {
namespace {

// The units of a little-endian image as "30000000 1C300000".
std::string units(const std::vector<std::uint8_t>& bytes, std::size_t from = 0, std::size_t count = SIZE_MAX) {
    // Both `from` and `count` are in units of four bytes, not in bytes, and the default count
    // takes everything to the end. One to three bytes left over at the end are dropped, and a
    // start past the end gives an empty string. The bytes 00 00 30 1C come out as "1C300000",
    // because the last byte is the highest.
    std::string out;
    for (std::size_t i = from * 4; i + 3 < bytes.size() && i / 4 - from < count; i += 4) {
        char t[12];
        // Eight digits and the terminator need nine characters, so the buffer of twelve holds any
        // unit.
        std::snprintf(t, sizeof t, "%08X",
                      static_cast<unsigned>(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | bytes[i + 3] << 24));
        // The blank goes only between units, so n units make a text of 9n - 1 characters; the
        // ALIGN test relies on this.
        out += (out.empty() ? "" : " ") + std::string(t);
    }
    return out;
}

// Each row holds the statement, its unit and its message codes. Refused rows still fix the unit:
// `add r0,10000h` leaves E40F0000, with the value field zero. Fields take signed and unsigned
// values alike, so five bits allow -16 to 31. In `ldb (r1+5),r2` the base sits in bits 16-19 below
// the source register, while an absolute address fills bits 0-19 and bit 24 is clear. A condition
// sets bit 24 and puts its code in bits 13-20: `set,36` gives 64 + 36 = 100, and `z` gives 102,
// which is 64 above `nz`.
const Case kTolqCases[] = {
    // 1: no operands.
    {"nop", "30000000", ""}, {"disreq", "35000040", ""}, {"enreq", "34000040", ""}, {"sampreq", "36000000", ""},
    {"tid", "32000000", ""}, {"tie", "33000000", ""}, {"nop 1", "30000000", "W4"},
    // 2: one word register.
    {"push r0", "1C000000", ""}, {"push r15", "1CF00000", ""}, {"pop r3", "CE300000", ""},
    {"clr r1", "D41F0000", ""}, {"bitswap r2", "FD200000", ""}, {"edswap r4", "FC400000", ""},
    {"wordswap r5", "FE500000", ""}, {"push r1h", "1C000000", "E87"}, {"push 5", "1C000000", "E87"},
    // 3: registers of one kind, or a 16-bit immediate.
    {"add r1,r2", "E0120000", ""},
    {"add r15,r0", "E0F00000", ""},
    {"add r1,5", "E41F0005", ""},
    {"add r0,0FFFFh", "E40FFFFF", ""},
    {"add r0,-1", "E40FFFFF", ""},
    {"add r0,-32768", "E40F8000", ""},
    {"add r0,10000h", "E40F0000", "E73"},
    {"add r0,-32769", "E40F0000", "E73"},
    {"add r0,'A'", "E40F0041", ""},
    {"adc r1,r2", "E2120000", ""}, {"sbc r1,r2", "E3120000", ""}, {"sub r1,r2", "E1120000", ""},
    {"xor r1,r2", "D1120000", ""}, {"and r1,r2", "D3120000", ""}, {"or r1,r2", "D2120000", ""},
    {"adc r2,7", "E62F0007", ""},
    {"and r1,5", "13000000", "E67"},
    {"or r1,5", "12000000", "E67"},
    {"add r1h,r2h", "A0120000", ""},
    {"add r1h,5", "A01F0005", ""},
    {"add r1l,r2l", "60120000", ""},
    {"add r1l,7Fh", "601F007F", ""},
    {"and r1l,5", "531F0005", ""},
    {"add r1h,r2l", "20000000", "E87"},
    {"add r1l,r2", "20000000", "E87"},
    {"add r1,r2h", "20000000", "E87"},
    {"add 5,r1", "20000000", "E87"},
    {"add r1 r2", "20000000", "E99"},
    // 4: compare forms.
    {"cp r1,r2", "21120000", ""},
    {"cp r1,5", "21000000", "E67"},
    {"cp r1h,r2h", "23120000", ""},
    {"cp r1l,r2l", "25120000", ""},
    {"cp r1h,5", "231F0005", ""},
    {"cp r1l,0FFFFh", "251FFFFF", ""},
    {"cp r1h,r2l", "21000000", "E87"},
    {"cp r1h,r2", "21000000", "E87"},
    {"stag r1,5", "F41F0005", ""},
    {"stag r1,31", "F41F001F", ""},
    {"stag r1,-16", "F41F0010", ""},
    {"stag r1,32", "F41F0000", "E73"},
    {"stag r1,-17", "F41F0000", "E73"},
    {"stag r1,r2", "F4120000", ""},
    {"stag r1h,r2h", "F4000000", "E87"},
    {"gtag r1,r2", "F5120000", ""},
    {"gtag r1,5", "F5000000", "E67"},
    {"msb r3,r4", "F6340000", ""},
    // 5: two word registers and a 16-bit immediate.
    {"bitrh r1,r2,1234h", "B7121234", ""},
    {"bitrl r15,r0,0FFFFh", "77F0FFFF", ""},
    {"bitrh r1,r2h,1", "B7000000", "E87"},
    {"bitrh r1,r2", "B7120000", "E99"},
    // 6: stores, loads and moves.
    {"ldb (r1),r2", "01210000", ""},
    {"ldb (r1+5),r2", "01210005", ""},
    {"ldb (r7+3FFh),r2", "012703FF", ""},
    {"ldb (r1-1),r2", "012103FF", ""},
    {"ldb (r1+400h),r2", "01010000", "E73"},
    {"ldb (1234h),r2", "00201234", ""},
    {"ldb (0FFFFFh),r3", "003FFFFF", ""},
    {"ldb (100000h),r3", "00000000", "E73"},
    {"ldb (r8),r2", "00000000", "E58"},
    {"ldb (r1h),r2", "00000000", "E58"},
    {"ldb (r1),r2h", "01010000", "E87"},
    {"ldh (r1),r2", "05210000", ""},
    {"ldbt (r1),r2", "03210000", ""},
    {"ldht (r1),r2", "07210000", ""},
    {"ldt (r1),r2", "0B210000", ""},
    {"ld (r1),r2", "09210000", ""},
    {"ld r1,(r2)", "C1120000", ""},
    {"ld r1h,(r2)", "81120000", ""},
    {"ld r1l,(1234h)", "40101234", ""},
    {"ldt r1,(r2)", "C3120000", ""},
    {"ldt r1,(r2+10h)", "C3120010", ""},
    {"ld r1,(r9)", "C0000000", "E58"},
    {"ld r1,r2", "D0120000", ""},
    {"ld r1h,r2h", "90120000", ""},
    {"ld r1l,r2l", "50120000", ""},
    {"ld r1,5", "D41F0005", ""},
    {"ld r1h,5", "901F0005", ""},
    {"ld r1l,0FFh", "501F00FF", ""},
    {"ld r1,r2h", "D0000000", "E87"},
    // A form the row lacks is refused, its unit still emitted.
    {"ldb r1,(r2)", "00000000", "E67"},
    {"ldh r1,(r2)", "04000000", "E67"},
    {"ldt r1,r2", "0A000000", "E67"},
    {"ldt r1,5", "0A000000", "E67"},
    // 7: DMA in both directions.
    {"dma (r1),r2", "15210000", ""},
    {"dma (r1+2),r2", "15210002", ""},
    {"dma (1234h),r2", "14201234", ""},
    {"dma r2,(r1)", "C5210000", ""},
    {"dma r2,(1234h)", "C4201234", ""},
    {"dma (r9),r2", "04000000", "E58"},
    {"dma r2h,(r1)", "04000000", "E87"},
    // 8: conditions, bit tests and 13-bit addresses.
    {"jp 1FFFh", "3C001FFF", ""},
    {"jp -1", "3C001FFF", ""},
    {"jp 2000h", "3C000000", "E73"},
    {"jp z,100h", "3D0CC100", ""},
    {"jp nz,5", "3D04C005", ""},
    {"jp c,0", "3D0CA000", ""},
    {"jp le,0", "3D0D0000", ""},
    {"jp gt,0", "3D050000", ""},
    {"jp ns,0", "3D04E000", ""},
    {"call 100h", "0C000100", ""},
    {"call", "0C000000", ""},
    {"call r3,set,36,100h", "0D3C8100", ""},
    {"call r3 rst,0,5", "0D300005", ""},
    {"call r3,set,37", "0D380000", "E73"},
    {"call r1,xyz,1", "0D100000", "E58"},
    {"ret", "0E000000", ""},
    {"ret z", "0F0CC000", ""},
    {"ret r1,set,2", "0F184000", ""},
    {"ret 5", "0E000000", "W4"},
    {"tend", "3A000000", ""},
    {"tende nz", "3904C000", ""},
    // 9: BREAK, EN and DIS, REENABLE, shifts.
    {"break", "2F000000", ""},
    {"break all", "2F000001", ""},
    {"break none", "2F000000", "E58"},
    {"en 5", "34000005", ""},
    {"dis 3Fh", "3500003F", ""},
    {"en -32", "34000020", ""},
    {"en 64", "34000000", "E73"},
    {"reenable", "37000000", ""},
    {"shl r1,r2", "F1120000", ""},
    {"shr r3,31", "F23F001F", ""},
    {"rotl r0,0", "F00F0000", ""},
    {"shl r1,32", "F11F0000", "E73"},
    {"rotl r1h,1", "F0000000", "E87"},
};

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class TolqCases : public ModuleRun {};

// Checks each row twice when it assembles without error: once in the section image, which refused
// statements have too, and once in the object read back.
TEST_F(TolqCases, EveryTolqForm) {
    for (const Case& c : kTolqCases) {
        SCOPED_TRACE(c.source);
        // The leading tab keeps the mnemonic out of the first column, where names such as `acc`
        // and `lab` stand in the other tests.
        const RunResult r = assemble("\t" + std::string(c.source) + "\n", {"-pTolq"});
        EXPECT_EQ(r.codes(), c.messages) << output();
        EXPECT_EQ(units(r.image(".text")), c.bytes);
        // Only codes with the letter E count as failure. `nop 1` gives W4 and must still end with
        // exit code 0 and an object.
        const bool clean = r.codes().find('E') == std::string::npos;
        EXPECT_EQ(r.exitCode, clean ? 0 : 1);
        // A mismatch here leaves the test body, so the rows after it are not run; the trace names
        // the row that stopped it.
        ASSERT_EQ(r.haveObject, clean);
        // Refused statements have no object to look into, and their unit was already compared
        // through the image above.
        if (!clean) continue;
        const ObjSection* text = r.object.section(".text");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(units(text->data), c.bytes);
    }
}

// Register symbols stand for their register once defined; before its
// definition the name is no register (and the core refuses the forward
// reference of the equate).
TEST_F(TolqCases, RegisterAliases) {
    // With acc standing for r3, the 3 must land in the register field of PUSH (1C300000) and in
    // the first register field of ADD (E0310000).
    RunResult r = assemble("acc\t.equ r3\n\tpush acc\n\tadd acc,r1\n", {"-pTolq"});
    EXPECT_EQ(r.codes(), "") << output();
    EXPECT_EQ(units(r.image(".text")), "1C300000 E0310000");
    // E87 is the code the table expects for a PUSH operand that is not a word register, as in
    // `push 5`; E14 follows from the equate. The order of the two codes is checked as well.
    r = assemble("\tpush acc\nacc\t.equ r3\n", {"-pTolq"});
    EXPECT_EQ(r.codes(), "E87 E14") << output();
    EXPECT_FALSE(r.haveObject);
}

// The address fields are settled by the linker: each relocation at its
// instruction's unit, with the field's width.
TEST_F(TolqCases, AddressFieldsCarryTheirRelocations) {
    // `ext` is external, so its field stays zero and the relocation names `ext`. `lab` is local at
    // unit 1, so the field holds 1 and the relocation names the section ".text" instead. The width
    // follows the field and not the mnemonic: 20 bits for an absolute address, but 10 for the
    // displacement in `(r1+ext)`.
    const struct {
        const char* statement;
        const char* unit;
        unsigned width;
        const char* symbol;
    } cases[] = {
        {"jp ext", "3C000000", 13, "ext"},
        {"jp z,lab", "3D0CC001", 13, ".text"},
        {"call r1,set,2,ext", "0D184000", 13, "ext"},
        {"ld r1,(ext)", "C0100000", 20, "ext"},
        {"ldb (lab),r2", "00200001", 20, ".text"},
        {"dma r1,(ext)", "C4100000", 20, "ext"},
        {"bitrh r1,r2,lab", "B7120001", 16, ".text"},
        {"add r1,ext", "E41F0000", 16, "ext"},
        {"ldb (r1+ext),r2", "01210000", 10, "ext"},
        {"en ext", "34000000", 6, "ext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        // Two NOP units come first, which gives `lab` a nonzero offset of 1 and puts the tested
        // statement at unit 2.
        const RunResult r = assemble("\t.extern ext\n\tnop\nlab:\tnop\n\t" + std::string(c.statement) + "\n", {"-pTolq"});
        ASSERT_TRUE(r.haveObject) << output();
        const ObjSection* text = r.object.section(".text");
        ASSERT_NE(text, nullptr);
        // Picks out just the tested statement: one unit, starting at unit 2.
        EXPECT_EQ(units(text->data, 2, 1), c.unit);
        ASSERT_EQ(text->relocations.size(), 1u);
        // Relocation addresses count units here; a byte offset would be 8.
        EXPECT_EQ(text->relocations[0].address, 2u);
        EXPECT_EQ(text->relocations[0].fieldWidth(), c.width);
        EXPECT_EQ(text->relocations[0].operation, 2);
        EXPECT_EQ(orvoe2e::symbolName(r.object, text->relocations[0].symbolIndex), c.symbol);
    }
}

// Operand-less ALIGN pads a code section with NOP units.
TEST_F(TolqCases, AlignPadsWithNopUnits) {
    // PUSH takes unit 0, NOP units fill 1 to 127, and POP lands on the next multiple of 128.
    const RunResult r = assemble("\tpush r1\n\t.align\n\tpop r1\n", {"-pTolq"});
    ASSERT_TRUE(r.haveObject) << output();
    const std::string image = units(r.image(".text"));
    // 129 units of eight digits with 128 blanks between them make 1160 characters, so a shorter or
    // longer padding fails here.
    ASSERT_EQ(image.size(), 129u * 9 - 1);
    EXPECT_EQ(units(r.image(".text"), 0, 3), "1C100000 30000000 30000000");
    // Looks at the far edge of the padding: unit 127 must still be a NOP and unit 128 the POP.
    EXPECT_EQ(units(r.image(".text"), 127, 2), "30000000 CE100000");
}

// The console program has Tolq built in, also alone in an empty folder.
TEST_F(TolqCases, ConsoleProgramAloneAssemblesTolq) {
    // The copy gets the name that the command below starts as `./qasm`, so the program runs from
    // the test's folder and not from where it was built.
    std::filesystem::copy_file(QASM_BIN, "qasm");
    write("prog.s", "\tadd r1,r2\n\tnop\n");
    const ConsoleRun r = runCommand("./qasm -q -pTolq -o prog.s");
    EXPECT_EQ(r.code, 0) << r.out;
    ObjFile obj;
    ASSERT_TRUE(readObject("prog.o", obj));
    ASSERT_NE(obj.section(".text"), nullptr);
    // Two statements must give two units in source order, read from the object on disk and not
    // from an image in memory.
    EXPECT_EQ(units(obj.section(".text")->data), "E0120000 30000000");
    EXPECT_EQ(obj.header.magic, 0xA3E5);
}

}  // namespace
}  // namespace velktest
