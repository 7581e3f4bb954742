// The family rows: for every emulator type, the bytes of a watch variable read from and
// written to the target, the external register bank and the code the steps skip, as the
// debug commands behaved when each family was a branch of their own.
#include "ide/debug/family_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An emulator type no family has (DalenAKin, 3, has a row for its code memory's class).
constexpr int kTypeWithoutRow = 4;
using Units = std::vector<uint16_t>;

// The units a read answers: low bytes 11h, 33h, 55h, 77h; high bytes 12h, 34h, 56h, 78h.
constexpr uint16_t kUnitsRead[4] = {0x1211, 0x3433, 0x5655, 0x7877};
// The value a write sends.
constexpr uint8_t kValueWritten[4] = {0xA1, 0xB2, 0xC3, 0xD4};

struct WatchCase {
    const char* name;
    int emulatorType;
    // Per type byte 1, 2, 4, 5: the unit count, the value read, the units written.
    int units[4];
    Bytes read[4];
    Units written[4];
};

// The value bytes hold the number least significant byte first on every family, so a value
// written reads back as typed; the units hold it in the target's order. Byte units take their low
// byte; DalenA's 16-bit units hold the upper half first and only the units of four bytes count.

// The little-endian byte families: OrvoB, OrvoD's peripheral type and OrvoN.
WatchCase LittleEndian(const char* name, int type) {
    return {name,
            type,
            {1, 2, 4, 2},
            {{0x11, 0, 0, 0}, {0x11, 0x33, 0, 0}, {0x11, 0x33, 0x55, 0x77}, {0x11, 0x33, 0, 0}},
            {{0xA1}, {0xA1, 0xB2}, {0xA1, 0xB2, 0xC3, 0xD4}, {0xA1, 0xB2}}};
}

// The big-endian byte families: Velk, VelkPlus and Xtensa.
WatchCase BigEndian(const char* name, int type) {
    return {name,
            type,
            {1, 2, 4, 2},
            {{0x11, 0, 0, 0}, {0x33, 0x11, 0, 0}, {0x77, 0x55, 0x33, 0x11}, {0x33, 0x11, 0, 0}},
            {{0xA1}, {0xB2, 0xA1}, {0xD4, 0xC3, 0xB2, 0xA1}, {0xB2, 0xA1}}};
}

const WatchCase kWatchCases[] = {
    BigEndian("Velk", nwb::emu::kVelk),
    {"DalenA",
     nwb::emu::kDalenA,
     {1, 2, 4, 4},
     {{0x11, 0x12, 0, 0}, {0x33, 0x34, 0x11, 0x12}, {0x33, 0x34, 0x11, 0x12}, {0x33, 0x34, 0x11, 0x12}},
     {{0xB2A1}, {0xD4C3, 0xB2A1}, {0xD4C3, 0xB2A1}, {0xD4C3, 0xB2A1}}},
    BigEndian("VelkPlus", nwb::emu::kVelkPlus),
    LittleEndian("OrvoB", nwb::emu::kOrvoB),
    BigEndian("Xtensa", nwb::emu::kXtensa),
    LittleEndian("Peripheral", nwb::emu::kPeripheral),
    LittleEndian("OrvoN", nwb::emu::kOrvoN),
};

class WatchBytesPerType : public testing::TestWithParam<WatchCase> {};

TEST_P(WatchBytesPerType, ReadAndWrite) {
    const WatchCase& c = GetParam();
    const nwb::FamilyRow& row = nwb::FamilyRowOf(c.emulatorType);
    EXPECT_EQ(row.emulatorType, c.emulatorType);
    for (size_t k = 0; k < nwb::kWatchTypeBytes.size(); ++k) {
        const int typeByte = nwb::kWatchTypeBytes[k];
        SCOPED_TRACE(testing::Message() << "type byte " << typeByte);
        const int count = nwb::WatchUnitCount(row, typeByte);
        EXPECT_EQ(count, c.units[k]);
        uint8_t value[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        nwb::WatchValueFromUnits(row, typeByte, kUnitsRead, count, value);
        EXPECT_EQ(Bytes(value, value + 4), c.read[k]);
        uint16_t units[4] = {};
        const int built = nwb::WatchUnitsFromValue(row, typeByte, kValueWritten, units);
        EXPECT_EQ(Units(units, units + built), c.written[k]);
        // What was written reads back as the value (within the bytes the units hold).
        uint8_t back[4] = {};
        nwb::WatchValueFromUnits(row, typeByte, units, built, back);
        uint8_t expected[4] = {};
        for (int i = 0; i < built * row.watch.bytesPerUnit && i < 4; ++i) expected[i] = kValueWritten[i];
        EXPECT_EQ(Bytes(back, back + 4), Bytes(expected, expected + 4));
    }
    // Type bytes without units are neither read nor written.
    EXPECT_EQ(nwb::WatchUnitCount(row, 3), 0);
    uint16_t units[4] = {};
    EXPECT_EQ(nwb::WatchUnitsFromValue(row, 3, kValueWritten, units), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, WatchBytesPerType, testing::ValuesIn(kWatchCases),
                         [](const testing::TestParamInfo<WatchCase>& info) { return info.param.name; });

TEST(FamilyRows, ExternalBankSkippedCodeAndProcessorPerType) {
    struct Case {
        int type;
        int processor;
        nwb::ExternalBank bank;
        const char* skipped;
    };
    const Case cases[] = {
        {nwb::emu::kVelk, 1, nwb::ExternalBank::None, nullptr},
        {nwb::emu::kDalenA, 4, nwb::ExternalBank::DspBank, nullptr},
        {nwb::emu::kVelkPlus, 2, nwb::ExternalBank::None, nullptr},
        {nwb::emu::kOrvoB, 8, nwb::ExternalBank::ExpandedRange, ".ovlhf"},
        {nwb::emu::kXtensa, 0, nwb::ExternalBank::None, nullptr},
        {nwb::emu::kPeripheral, 9, nwb::ExternalBank::PeripheralBlock, nullptr},
        {nwb::emu::kOrvoN, 11, nwb::ExternalBank::None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const nwb::FamilyRow& row = nwb::FamilyRowOf(c.type);
        EXPECT_EQ(nwb::ProcessorOfEmulatorType(c.type), c.processor);
        EXPECT_EQ(row.externalBank, c.bank);
        EXPECT_STREQ(row.skippedSection, c.skipped);
        if (c.processor != 0) {
            EXPECT_EQ(&nwb::FamilyRowOfProcessor(c.processor), &row);
        }
    }
    // The register pointer whose write has a command of its own: Velk's alone (VelkPlus writes
    // it as any register of the file).
    EXPECT_EQ(nwb::FamilyRowOf(nwb::emu::kVelk).registerPointer, 253);
    for (int type : {nwb::emu::kVelkPlus, nwb::emu::kDalenA, nwb::emu::kOrvoB, nwb::emu::kOrvoN, nwb::emu::kPeripheral})
        EXPECT_EQ(nwb::FamilyRowOf(type).registerPointer, nwb::kNoRegisterPointer) << type;
    // The Xtensa simulator's target lists the code and places the call-stack lines; no other does.
    for (int type : {nwb::emu::kVelk, nwb::emu::kDalenA, nwb::emu::kVelkPlus, nwb::emu::kOrvoB, nwb::emu::kXtensa,
                     nwb::emu::kPeripheral, nwb::emu::kOrvoN, 3})
        EXPECT_EQ(nwb::FamilyRowOf(type).listingFromTarget, type == nwb::emu::kXtensa) << type;
    // A type without a row: no rules; no processor code finds a row by 0.
    const nwb::FamilyRow& none = nwb::FamilyRowOf(kTypeWithoutRow);
    EXPECT_EQ(none.externalBank, nwb::ExternalBank::None);
    EXPECT_EQ(none.skippedSection, nullptr);
    EXPECT_EQ(none.stack.valueUnits, 0);
    EXPECT_EQ(&nwb::FamilyRowOfProcessor(0), &none);
}

// How the watch expressions see each family's memory: int's width, the byte order, and the
// pointer width and memory-space codes of space classes 1 to 3 and of any other class (last);
// a type without a row sees 16-bit big-endian code memory.
TEST(FamilyRows, ExpressionTargetPerType) {
    namespace code = targetconn::code;
    struct Case {
        const char* name;
        int type;
        uint32_t intWidth;
        bool bigEndian;
        uint32_t pointer[4];  // classes 1, 2, 3, other
        int read[4];
        int write[4];
        bool registerPairs;
    };
    const int rc = code::kReadCode, wc = code::kWriteCode;
    const Case cases[] = {
        {"Velk", nwb::emu::kVelk, 16, true, {16, 8, 16, 16},
         {rc, code::kReadRegisterFile, code::kReadData, code::kReadRegisterFile},
         {wc, code::kWriteRegisterFile, code::kWriteData, code::kWriteRegisterFile}, false},
        {"DalenA", nwb::emu::kDalenA, 32, false, {16, 16, 16, 16}, {rc, rc, rc, rc}, {wc, wc, wc, wc}, false},
        {"VelkPlus", nwb::emu::kVelkPlus, 16, true, {16, 8, 16, 16},
         {rc, code::kReadRegisterFile, code::kReadData, code::kReadRegisterFile},
         {wc, code::kWriteRegisterFile, code::kWriteData, code::kWriteRegisterFile}, false},
        {"OrvoB", nwb::emu::kOrvoB, 16, false, {16, 16, 16, 16}, {code::kReadExpanded, code::kReadInternal, rc, rc},
         {code::kWriteExpanded, code::kWriteInternal, wc, wc}, false},
        {"Xtensa", nwb::emu::kXtensa, 16, true, {16, 16, 16, 16}, {rc, rc, rc, rc}, {wc, wc, wc, wc}, false},
        {"Peripheral", nwb::emu::kPeripheral, 32, false, {32, 32, 32, 32},
         {code::kReadExpanded, code::kReadInternal, rc, rc}, {code::kWriteExpanded, code::kWriteInternal, wc, wc},
         false},
        {"OrvoN", nwb::emu::kOrvoN, 24, false, {24, 24, 24, 24}, {rc, code::kReadInternal, code::kReadExpanded, rc},
         {wc, code::kWriteInternal, code::kWriteExpanded, wc}, true},
        {"none", nwb::emu::kDalenAKin, 16, true, {16, 16, 16, 16}, {rc, rc, rc, rc}, {wc, wc, wc, wc}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nwb::ExpressionTarget& e = nwb::FamilyRowOf(c.type).expression;
        EXPECT_EQ(e.intWidth, c.intWidth);
        EXPECT_EQ(e.bigEndian, c.bigEndian);
        EXPECT_EQ(e.registerPairs, c.registerPairs);
        // Classes 1 to 3, then two classes outside them (0 and 7) that take the last column.
        const int classes[] = {1, 2, 3, 0, 7};
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(testing::Message() << "class " << classes[k]);
            const auto at = static_cast<size_t>(nwb::SpaceClassIndex(classes[k]));
            const int col = k < 3 ? k : 3;
            EXPECT_EQ(e.pointerWidth[at], c.pointer[col]);
            EXPECT_EQ(e.readCode[at], c.read[col]);
            EXPECT_EQ(e.writeCode[at], c.write[col]);
        }
    }
}

// The per-family columns of the debug commands, the start-up and the code views: for each, the
// value of every family, of DalenAKin and of a type without a row, in this order.
struct Family {
    const char* name;
    int type;
};
constexpr Family kFamilies[] = {
    {"Velk", nwb::emu::kVelk},
    {"DalenA", nwb::emu::kDalenA},
    {"DalenAKin", nwb::emu::kDalenAKin},
    {"VelkPlus", nwb::emu::kVelkPlus},
    {"OrvoB", nwb::emu::kOrvoB},
    {"Xtensa", nwb::emu::kXtensa},
    {"Peripheral", nwb::emu::kPeripheral},
    {"OrvoN", nwb::emu::kOrvoN},
    {"none", kTypeWithoutRow},
};
constexpr size_t kFamilyCount = std::size(kFamilies);

template <typename T>
void ExpectColumn(T nwb::FamilyRow::*column, const std::array<T, kFamilyCount>& expected) {
    for (size_t i = 0; i < kFamilyCount; ++i)
        EXPECT_EQ(nwb::FamilyRowOf(kFamilies[i].type).*column, expected[i]) << kFamilies[i].name;
}

// Only OrvoN reads its address mode before a run: it decides how the disassembler reads a call.
TEST(FamilyRows, AddressModeBeforeRunPerType) {
    ExpectColumn<bool>(&nwb::FamilyRow::addressModeBeforeRun,
                       {false, false, false, false, false, false, false, true, false});
}

// Only VelkPlus takes firmware from a version floor on.
TEST(FamilyRows, FirmwareVersionFloorPerType) {
    ExpectColumn<bool>(&nwb::FamilyRow::firmwareVersionFloor,
                       {false, false, false, true, false, false, false, false, false});
}

// Only DalenA puts the reset vector just below a project's own ROM end.
TEST(FamilyRows, VectorBelowRomEndPerType) {
    ExpectColumn<bool>(&nwb::FamilyRow::vectorBelowRomEnd,
                       {false, true, false, false, false, false, false, false, false});
}

// With start-up support, OrvoN's reset vector is the start-up PC (OrvoB's only on the OrvoBT
// chip, which is the chip's rule, not the family's).
TEST(FamilyRows, VectorFromStartupPcPerType) {
    ExpectColumn<bool>(&nwb::FamilyRow::vectorFromStartupPc,
                       {false, false, false, false, false, false, false, true, false});
}

// Only Velk's chips may flag a character generator (the View menu offers it, a download writes it).
TEST(FamilyRows, CharGeneratorPerType) {
    ExpectColumn<bool>(&nwb::FamilyRow::charGenerator, {true, false, false, false, false, false, false, false, false});
}

// The class a download gives code memory: by the program's length for DalenA and its kin,
// always the long class for OrvoB, OrvoD's peripheral type and OrvoN, none for the rest.
TEST(FamilyRows, CodeMemoryClassPerType) {
    using C = nwb::CodeMemoryClass;
    ExpectColumn<C>(&nwb::FamilyRow::codeMemoryClass, {C::None, C::ByProgramLength, C::ByProgramLength, C::None,
                                                       C::Long, C::None, C::Long, C::Long, C::None});
}

// The start-up registers each family's target takes.
TEST(FamilyRows, StartupWriterPerType) {
    using W = nwb::StartupWriter;
    ExpectColumn<W>(&nwb::FamilyRow::startupWriter,
                    {W::None, W::None, W::None, W::None, W::OrvoB, W::None, W::OrvoD, W::OrvoN, W::None});
}

// Only Xtensa's code views show one more address digit than the program memory needs.
TEST(FamilyRows, CodeAddressExtraDigitsPerType) {
    ExpectColumn<int>(&nwb::FamilyRow::codeAddressExtraDigits, {0, 0, 0, 0, 0, 1, 0, 0, 0});
}

// Only DalenA's OTP operations have codes of their own (DalenAKin's are the common ones).
TEST(FamilyRows, WideOtpCodesPerType) {
    ExpectColumn<bool>(&nwb::FamilyRow::wideOtpCodes, {false, true, false, false, false, false, false, false, false});
}

// Only Velk writes an OTP serial number one byte a unit.
TEST(FamilyRows, SerialNumberInBytesPerType) {
    ExpectColumn<bool>(&nwb::FamilyRow::serialNumberInBytes,
                       {true, false, false, false, false, false, false, false, false});
}

// Only DalenA starts at the address its reset vector's code word holds.
TEST(FamilyRows, StartAddressAtVectorPerType) {
    ExpectColumn<bool>(&nwb::FamilyRow::startAddressAtVector,
                       {false, true, false, false, false, false, false, false, false});
}

}  // namespace

// The return that ends a function's code, by the family's forms: its length (the units before the
// end where it starts) and whether it leaves an interrupt routine; 0 where no form ends the code.
// A two-byte return is found at its first byte, not taken for a one-byte one ending there; a byte
// that only ends a return (4Dh alone) is none.
TEST(FamilyRows, ReturnThatEndsAFunction) {
    struct Case {
        const char* name;
        int type;
        std::vector<uint16_t> code;  // the function's last units
        int length;
        bool interrupt;
    };
    const Case cases[] = {
        {"OrvoB ret after an epilogue", nwb::emu::kOrvoB, {0xF9, 0xDD, 0xE1, 0xC9}, 1, false},
        {"OrvoB lone ret", nwb::emu::kOrvoB, {0xC9}, 1, false},
        {"OrvoB ei, reti", nwb::emu::kOrvoB, {0xE1, 0xFB, 0xED, 0x4D}, 2, true},
        {"OrvoB retn", nwb::emu::kOrvoB, {0x00, 0xED, 0x45}, 2, true},
        {"OrvoB ld c,l is no return", nwb::emu::kOrvoB, {0x00, 0x4D}, 0, false},
        {"OrvoB a suffix is not its own", nwb::emu::kOrvoB, {0x5B, 0xED, 0x4D}, 2, true},
        {"peripheral reti", nwb::emu::kPeripheral, {0xED, 0x4D}, 2, true},
        {"OrvoN ret", nwb::emu::kOrvoN, {0xE1, 0xC9}, 1, false},
        {"OrvoN reti", nwb::emu::kOrvoN, {0xFB, 0xED, 0x4D}, 2, true},
        {"OrvoN ret.l", nwb::emu::kOrvoN, {0x00, 0x49, 0xC9}, 2, false},
        {"OrvoN reti.l", nwb::emu::kOrvoN, {0xFB, 0x5B, 0xED, 0x4D}, 3, true},
        {"OrvoN retn.s", nwb::emu::kOrvoN, {0x40, 0xED, 0x45}, 3, true},
        {"OrvoN reti at the function's start", nwb::emu::kOrvoN, {0xED, 0x4D}, 2, true},
        {"Velk ret", nwb::emu::kVelk, {0x50, 0xFF, 0xAF}, 1, false},
        {"Velk iret", nwb::emu::kVelk, {0x50, 0xFF, 0xBF}, 1, true},
        {"Velk no return", nwb::emu::kVelk, {0xAF, 0xFF}, 0, false},
        {"VelkPlus iret", nwb::emu::kVelkPlus, {0xBF}, 1, true},
        {"DalenA ret", nwb::emu::kDalenA, {0x1234, 0x0065}, 1, false},
        {"Xtensa has no forms", nwb::emu::kXtensa, {0xC9}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nwb::ReturnForm* form =
            nwb::ReturnFormEnding(nwb::FamilyRowOf(c.type), c.code.data(), static_cast<int>(c.code.size()));
        if (c.length == 0) {
            EXPECT_EQ(form, nullptr);
            continue;
        }
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->length, c.length);
        EXPECT_EQ(form->interrupt, c.interrupt);
    }
}
