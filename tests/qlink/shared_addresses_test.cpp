// Two spaces' bytes on the same addresses of one memory of the chip (the Velk
// cores' program memory is also their external data memory: ROM and XDATA)
// or of one load file (every space of a chip with one `.hex` or `.ihx`, Velk's `.dat`)
// are said by warning 15, naming both sections, the addresses and where they
// meet; apart, or in files of their own, they are not.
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
const char* const kOrvoProgram =
    "\t.text\nstart:\tld a,15h\n\tjr start\n\t.define io, space=extio\n\t.sect io\nport:\t.byte 7\n";
const char* const kDalenAProgram = "\t.sect code\nstart:\tNOP\n\t.sect bank0_data\nbtab:\t.word 0B1B2h\n";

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
     "'.text' in 'ROM' and '.data' in 'XDATA' put bytes on the same addresses 00000000-00000003 of one memory of "
     "the chip"},
    {"VelkDataOverCode", "-pVelk", kVelkNoRegisterData, "Range XDATA %2,%FFFE\n", true,
     "'.text' in 'ROM' and '.data' in 'XDATA' put bytes on the same addresses 00000002-00000005 of one memory of "
     "the chip"},
    // A new VelkPlus project's XDATA, its upper half: apart.
    {"VelkPlusDataApart", "-pVelk+", kVelkNoRegisterData, "Range ROM %0,%10000\nRange XDATA %8000,%8000\n", true, ""},
    // Register-file data and code in the one .hex of the VelkPlus: only when that file is written.
    {"VelkPlusRegistersInTheHex", "-pVelk+", kVelkProgram, "Range XDATA %8000,%8000\n", true,
     "'.text' in 'ROM' and 'data' in 'RFILE' put bytes on the same addresses 00000000-00000001 of load file 'p.hex'"},
    {"VelkPlusRegistersWithoutTheHex", "-pVelk+", kVelkProgram, "Range XDATA %8000,%8000\n", false, ""},
    // Velk's ROM in its .hex and the rest in its .dat: the register file and XDATA meet in the .dat.
    {"VelkRegistersAndDataInTheDat", "-pVelk", kVelkProgram, "Range XDATA %10,%F0\n", true,
     "'.data' in 'XDATA' and 'data' in 'RFILE' put bytes on the same addresses 00000010-00000011 of load file "
     "'p.dat'"},
    {"VelkDefaultLayout", "-pVelk", kVelkProgram, "", true, ""},
    // An I/O byte on the code's address in the Orvo's one .hex.
    {"OrvoIoInTheHex", "-pOrvoB", kOrvoProgram, "", true,
     "'io' in 'EXTIO' and '.text' in 'ROM' put bytes on the same addresses 00000000 of load file 'p.hex'"},
    {"OrvoIoApart", "-pOrvoB", kOrvoProgram, "locate io 100h\n", true, ""},
    // DalenA's one .ihx (its only file) holds its data banks on its code's addresses.
    {"DalenABankInTheIhx", "-pDalenA", kDalenAProgram, "", true,
     "'code' in 'ROM' and 'bank0_data' in 'RAM0' put bytes on the same addresses 00000000 of load file 'p.ihx'"},
    {"DalenABankWithoutTheIhx", "-pDalenA", kDalenAProgram, "", false, ""},
    // A copy is loaded where it is copied to.
    {"VelkCopyOverCode", "-pVelk", kVelkProgram, "Range XDATA %0,%10000\ncopy data XDATA at 2\nlocate .data 8000h\n",
     false,
     "'.text' in 'ROM' and '$Copy1.data' in 'XDATA' put bytes on the same addresses 00000002-00000003 of one memory "
     "of the chip"},
};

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

}  // namespace sharedaddresses
