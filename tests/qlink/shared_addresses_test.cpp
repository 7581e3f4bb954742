// Two spaces on the same addresses of one memory of the chip (the Velk
// cores' program memory is also their external data memory: ROM and XDATA),
// with bytes or with memory a section only reserves, or two spaces' bytes on
// the same addresses of one load file (every space of a chip with one `.hex`
// or `.ihx`, Velk's `.dat`) are said by warning 15, naming both sections, the
// addresses, where they meet and, for the memory, what to set; apart,
// touching, or in files of their own, they are not. Bytes Velk's `.dat` would
// put where its reader takes them for the register file are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qlinkrun.h"

namespace sharedaddresses {

using qlinktest::Folder;
using qlinktest::RunResult;

// Code at ROM 0 (6 bytes), a table in `.data` (XDATA on the Velk chips, ROM on
// the Orvo chips) and one in the register-file section "data".
const char* const kVelkProgram =
    "\t.text\nstart:\tld r0,#15h\n\tld r1,#2Ah\nloop:\tjr loop\n"
    "\t.data\ndtab:\t.byte 0A1h,0A2h,0A3h,0A4h\n\t.sect \"data\"\nrtab:\t.byte 0B1h,0B2h\n";
const char* const kVelkNoRegisterData =
    "\t.text\nstart:\tld r0,#15h\n\tld r1,#2Ah\nloop:\tjr loop\n\t.data\ndtab:\t.byte 0A1h,0A2h,0A3h,0A4h\n";
// The code and two bytes of `.data` at a fixed address: on the code's, and in XDATA's half.
#define VELK_FIXED_DATA(org) \
    "\t.text\nstart:\tld r0,#15h\n\tld r1,#2Ah\nloop:\tjr loop\n\t.data\n\t.org " org "\ndtab:\t.byte 0A1h,0A2h\n"
const char* const kVelkDataAt2 = VELK_FIXED_DATA("2");
const char* const kVelkDataAt9000 = VELK_FIXED_DATA("9000h");
#undef VELK_FIXED_DATA
const char* const kOrvoProgram =
    "\t.text\nstart:\tld a,15h\n\tjr start\n\t.define io, space=extio\n\t.sect io\nport:\t.byte 7\n";
const char* const kDalenAProgram = "\t.sect code\nstart:\tNOP\n\t.sect bank0_data\nbtab:\t.word 0B1B2h\n";

// Six bytes of code at 0 and four bytes of external data, given (`Bytes`) or
// only reserved (`Reserved`), in the spaces of each chip whose code memory is
// also its external data memory.
#define VELK_CODE "\t.sect .text\nstart:\t.byte 1,2,3,4,5,6\n"
#define DALEND_CODE "\t.sect code\nstart:\t.byte 1,2,3,4,5,6\n\t.define xd, space=xdata\n"
const char* const kVelkBytes = VELK_CODE "\t.sect .data\ndtab:\t.byte 0A1h,0A2h,0A3h,0A4h\n";
const char* const kVelkReserved = VELK_CODE "\t.sect .data\nbuf:\t.space 32\n";
const char* const kDalenDBytes = DALEND_CODE "\t.sect xd\ndtab:\t.byte 0A1h,0A2h,0A3h,0A4h\n";
const char* const kDalenDReserved = DALEND_CODE "\t.sect xd\nbuf:\t.space 32\n";
#undef VELK_CODE
#undef DALEND_CODE
#define ON_THE_CODE(code, codeSpace, data, verb, stretch)                                                         \
    "'" code "' in '" codeSpace "' and '" data "' in 'XDATA' " verb " the same addresses " stretch               \
    " of one memory of the chip: set the range of 'XDATA' apart from that of '" codeSpace "'"

struct Case {
    const char* name;
    const char* processor;
    const char* source;
    const char* commands;  // beside the object and the outputs
    bool hex;              // -A (every output) rather than the absolute file alone
    const char* said;      // the warning's text after its number; "" for none
};

const Case kCases[] = {
    // The former VelkPlus project: XDATA from 0, as ROM.
    {"VelkPlusDataOverCode", "-pVelk+", kVelkNoRegisterData, "Range ROM %0,%10000\nRange XDATA %0,%10000\n", false,
     ON_THE_CODE(".text", "ROM", ".data", "put bytes on", "00000000-00000003")},
    {"VelkDataOverCode", "-pVelk", kVelkNoRegisterData, "Range XDATA %2,%FFFE\n", false,
     ON_THE_CODE(".text", "ROM", ".data", "put bytes on", "00000002-00000005")},
    // Every chip of one code and data memory: data on the code's last two bytes, given or only
    // reserved (the program writes it all the same), and data right after the code (apart).
    {"VelkBytesOnTheCode", "-pVelk", kVelkBytes, "Range XDATA %4,%FFFC\n", false,
     ON_THE_CODE(".text", "ROM", ".data", "put bytes on", "00000004-00000005")},
    {"VelkReservedOnTheCode", "-pVelk", kVelkReserved, "Range XDATA %4,%FFFC\n", false,
     ON_THE_CODE(".text", "ROM", ".data", "take", "00000004-00000005")},
    {"VelkReservedTouchingTheCode", "-pVelk", kVelkReserved, "Range XDATA %6,%FFFA\n", false, ""},
    {"VelkReBytesOnTheCode", "-pVelkRe", kVelkBytes, "Range XDATA %4,%FFFC\n", false,
     ON_THE_CODE(".text", "ROM", ".data", "put bytes on", "00000004-00000005")},
    {"VelkReReservedOnTheCode", "-pVelkRe", kVelkReserved, "Range XDATA %4,%FFFC\n", false,
     ON_THE_CODE(".text", "ROM", ".data", "take", "00000004-00000005")},
    {"VelkReBytesTouchingTheCode", "-pVelkRe", kVelkBytes, "Range XDATA %6,%FFFA\n", false, ""},
    {"VelkPlusBytesOnTheCode", "-pVelk+", kVelkBytes, "Range XDATA %4,%FFFC\n", false,
     ON_THE_CODE(".text", "ROM", ".data", "put bytes on", "00000004-00000005")},
    // A project saved with XDATA over the whole memory: its variables on the code.
    {"VelkPlusReservedOnTheCode", "-pVelk+", kVelkReserved, "Range ROM %0,%10000\nRange XDATA %0,%10000\n", false,
     ON_THE_CODE(".text", "ROM", ".data", "take", "00000000-00000003")},
    {"VelkPlusReservedTouchingTheCode", "-pVelk+", kVelkReserved, "Range XDATA %6,%FFFA\n", false, ""},
    {"DalenDBytesOnTheCode", "-pDalenD", kDalenDBytes, "Range XDATA %4,%FFFC\n", false,
     ON_THE_CODE("code", "VelkROM", "xd", "put bytes on", "00000004-00000005")},
    {"DalenDReservedOnTheCode", "-pDalenD", kDalenDReserved, "Range XDATA %4,%FFFC\n", false,
     ON_THE_CODE("code", "VelkROM", "xd", "take", "00000004-00000005")},
    {"DalenDBytesTouchingTheCode", "-pDalenD", kDalenDBytes, "Range XDATA %6,%FFFA\n", false, ""},
    {"DalenDReservedTouchingTheCode", "-pDalenD", kDalenDReserved, "Range XDATA %6,%FFFA\n", false, ""},
    // A table at a fixed address on the code: only the code's range can part them.
    {"VelkPlusFixedDataOnTheCode", "-pVelk+", kVelkDataAt2, "Range XDATA %0,%100\n", false,
     "'.text' in 'ROM' and '.data' in 'XDATA' put bytes on the same addresses 00000002-00000003 of one memory of the "
     "chip: set the range of 'ROM' apart from that of 'XDATA'"},
    // The code moved past XDATA's range must still end inside the 64 KB memory: six bytes after a
    // range ending at FFF9h end at FFFFh (advised), after one ending at FFFAh one past it (not).
    {"VelkPlusFixedDataOnTheCodeRomFitsAtTheEnd", "-pVelk+", kVelkDataAt2, "Range XDATA %0,%FFFA\n", false,
     "'.text' in 'ROM' and '.data' in 'XDATA' put bytes on the same addresses 00000002-00000003 of one memory of the "
     "chip: set the range of 'ROM' apart from that of 'XDATA'"},
    {"VelkPlusFixedDataOnTheCodeRomOnePastTheEnd", "-pVelk+", kVelkDataAt2, "Range XDATA %0,%FFFB\n", false,
     "'.text' in 'ROM' and '.data' in 'XDATA' put bytes on the same addresses 00000002-00000003 of one memory of the "
     "chip"},
    // New Project's ranges and a table at a fixed address in XDATA's half: apart, as the map shows.
    {"VelkPlusFixedDataApart", "-pVelk+", kVelkDataAt9000, "Range ROM %0,%10000\nRange XDATA %8000,%8000\n", true, ""},
    // A new VelkPlus project's XDATA, its upper half: apart.
    {"VelkPlusDataApart", "-pVelk+", kVelkNoRegisterData, "Range ROM %0,%10000\nRange XDATA %8000,%8000\n", true, ""},
    // Register-file data and code in the one .hex of the VelkPlus: only when that file is written.
    {"VelkPlusRegistersInTheHex", "-pVelk+", kVelkProgram, "Range XDATA %8000,%8000\n", true,
     "'.text' in 'ROM' and 'data' in 'RFILE' put bytes on the same addresses 00000000-00000001 of load file 'p.hex'"},
    {"VelkPlusRegistersWithoutTheHex", "-pVelk+", kVelkProgram, "Range XDATA %8000,%8000\n", false, ""},
    // Velk's register file and XDATA on the same addresses, without a load file that holds both.
    {"VelkRegistersAndDataWithoutTheDat", "-pVelk", kVelkProgram, "Range XDATA %10,%F0\n", false, ""},
    {"VelkDefaultLayout", "-pVelk", kVelkProgram, "", true, ""},
    // An I/O byte on the code's address in the Orvo's one .hex.
    {"OrvoIoInTheHex", "-pOrvoB", kOrvoProgram, "", true,
     "'io' in 'EXTIO' and '.text' in 'ROM' put bytes on the same addresses 00000000 of load file 'p.hex'"},
    {"OrvoIoApart", "-pOrvoB", kOrvoProgram, "locate io 100h\n", true, ""},
    // DalenA's one .ihx (its only file) holds its data banks on its code's addresses.
    {"DalenABankInTheIhx", "-pDalenA", kDalenAProgram, "", true,
     "'code' in 'ROM' and 'bank0_data' in 'RAM0' put bytes on the same addresses 00000000 of load file 'p.ihx'"},
    {"DalenABankWithoutTheIhx", "-pDalenA", kDalenAProgram, "", false, ""},
    // A copy is loaded where it is copied to. Its address is fixed and XDATA spans the whole
    // memory: no range would part them, so none is named.
    {"VelkCopyOverCode", "-pVelk", kVelkProgram, "Range XDATA %0,%10000\ncopy data XDATA at 2\nlocate .data 8000h\n",
     false,
     "'.text' in 'ROM' and '$Copy1.data' in 'XDATA' put bytes on the same addresses 00000002-00000003 of one memory "
     "of the chip"},
};
#undef ON_THE_CODE

class SharedAddresses : public ::testing::TestWithParam<Case> {};

TEST_P(SharedAddresses, AreSaidOnceWhereTheyMeet) {
    const Case& c = GetParam();
    Folder f;
    f.assemble("m", c.source, c.processor);
    f.writeText("p.lnk", std::string(c.commands) + "m.o\n");
    const RunResult r = f.linkHere({c.hex ? "-A" : "-g", "-o", "p", "p.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<std::string> said = qlinktest::linesWith(r.out, "QLINK-W0015");
    if (*c.said == '\0') {
        EXPECT_TRUE(said.empty()) << r.out;
        return;
    }
    ASSERT_EQ(said.size(), 1u) << r.out;
    EXPECT_EQ(said.front(), std::string("QLINK-W0015 Warning: ") + c.said) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Links, SharedAddresses, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// With -W the warning stops the link: nothing is written.
TEST(SharedAddressesAsErrors, WriteNoLoadFile) {
    Folder f;
    f.assemble("m", kVelkNoRegisterData, "-pVelk+");
    f.writeText("p.lnk", "Range XDATA %0,%10000\nm.o\n");
    const RunResult r = f.linkHere({"-W", "-A", "-o", "p", "p.lnk"});
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("QLINK-W0015"), std::string::npos) << r.out;
    EXPECT_FALSE(f.exists("p.hex"));
}

// Velk's `.dat` holds XDATA and the register file, and its reader takes every address below
// 100h for the register file: XDATA bytes there would be loaded into the registers, so the link
// that writes the file is refused, naming the bytes below 100h and what to set.
struct DatCase {
    const char* name;
    const char* xdata;   // the range command of XDATA
    const char* output;  // -a, -A or -g (no load files)
    const char* error;   // the error's text after its number; "" for none
};

const DatCase kDatCases[] = {
    {"BelowTheRegisterFileEnd", "Range XDATA %40,%100\n", "-a",
     "'.data' in 'XDATA' puts bytes on the addresses 00000040-00000043 of load file 'p.dat', which its reader loads "
     "into 'RFILE': set the range of 'XDATA' at 100h or above"},
    {"BelowWithTheAbsoluteFile", "Range XDATA %40,%100\n", "-A",
     "'.data' in 'XDATA' puts bytes on the addresses 00000040-00000043 of load file 'p.dat', which its reader loads "
     "into 'RFILE': set the range of 'XDATA' at 100h or above"},
    {"AcrossTheRegisterFileEnd", "Range XDATA %FE,%100\n", "-a",
     "'.data' in 'XDATA' puts bytes on the addresses 000000FE-000000FF of load file 'p.dat', which its reader loads "
     "into 'RFILE': set the range of 'XDATA' at 100h or above"},
    {"AtTheRegisterFileEnd", "Range XDATA %100,%100\n", "-a", ""},
    {"BelowWithoutLoadFiles", "Range XDATA %40,%100\n", "-g", ""},
};

class VelkDataFile : public ::testing::TestWithParam<DatCase> {};

TEST_P(VelkDataFile, HoldsNoDataWhereItsReaderTakesTheRegisterFile) {
    const DatCase& c = GetParam();
    Folder f;
    f.assemble("m", kVelkNoRegisterData, "-pVelk");
    f.writeText("p.lnk", std::string(c.xdata) + "m.o\n");
    const RunResult r = f.linkHere({c.output, "-o", "p", "p.lnk"});
    if (*c.error == '\0') {
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_TRUE(qlinktest::linesWith(r.out, "QLINK-E0048").empty()) << r.out;
        return;
    }
    EXPECT_NE(r.exitCode, 0) << r.out;
    const std::vector<std::string> said = qlinktest::linesWith(r.out, "QLINK-E0048");
    ASSERT_EQ(said.size(), 1u) << r.out;
    EXPECT_EQ(said.front(), std::string("QLINK-E0048 Error: ") + c.error) << r.out;
    EXPECT_FALSE(f.exists("p.dat"));
    EXPECT_FALSE(f.exists("p.hex"));
}

INSTANTIATE_TEST_SUITE_P(Links, VelkDataFile, ::testing::ValuesIn(kDatCases),
                         [](const ::testing::TestParamInfo<DatCase>& info) { return std::string(info.param.name); });

}  // namespace sharedaddresses
