// The opcode table: every defined row with its format, Velk cycles and
// operand length; every undefined opcode failing with 3; column dispatch.
#include <gtest/gtest.h>

#include <map>

#include "sim/velk/velk_fixture.h"

namespace velk::test {
namespace {

// Holds the core's opcode table and its executor against a second, hand-written table.
// DefinedRows() builds the expected rows; one test compares all 256 rows, and two more run the
// opcodes on both chips, expecting either a normal finish with the right cycle charge or error 3.
// The map is keyed by row, not by opcode, so an opcode goes through RowOf() before it is looked
// up. One core serves a whole opcode loop, so Refresh() and then Prepare() must come before each
// opcode.
struct RowExpectation {
    uint32_t format, cycles, length;
};

// The defined rows as the instruction set lists them.
std::map<uint32_t, RowExpectation> DefinedRows() {
    std::map<uint32_t, RowExpectation> rows;
    // Index k stands for low nibble 2 + k: row 04h has k = 2 and so gets format 1, 10 cycles and
    // length 2.
    const uint32_t groupFormat[6] = {4, 9, 1, 7, 5, 11};
    const uint32_t groupCycles[6] = {6, 6, 10, 10, 10, 10};
    const uint32_t groupLength[6] = {1, 1, 2, 2, 2, 2};
    // High nibbles 8, 9 and C to F are left out because their rows 2 to 7 follow no common
    // pattern; they are entered one by one below.
    for (uint32_t high : {0x00u, 0x10u, 0x20u, 0x30u, 0x40u, 0x50u, 0x60u, 0x70u, 0xA0u, 0xB0u})
        for (uint32_t k = 0; k < 6; ++k) rows[high + 2 + k] = {groupFormat[k], groupCycles[k], groupLength[k]};
    // Fills two neighbouring rows that differ only in format. Rows 30h and 31h differ in cycles
    // too and are set separately.
    auto pair = [&](uint32_t r, uint32_t cycles) {
        rows[r] = {24, cycles, 1};
        rows[r + 1] = {23, cycles, 1};
    };
    pair(0x00, 6); pair(0x10, 6); pair(0x20, 6); pair(0x40, 8); pair(0x50, 10); pair(0x60, 6);
    pair(0x70, 10); pair(0x80, 10); pair(0x90, 6); pair(0xA0, 10); pair(0xB0, 6); pair(0xC0, 6);
    pair(0xD0, 6); pair(0xE0, 6); pair(0xF0, 6);
    // Rows 08h-0Eh each stand for a whole column: 08h serves 08h, 18h and so on up to F8h.
    rows[0x08] = {3, 6, 1};   rows[0x09] = {2, 6, 1};   rows[0x0A] = {0, 10, 1};
    rows[0x0B] = {32, 5, 1};  rows[0x0C] = {6, 6, 1};   rows[0x0D] = {25, 5, 2};
    rows[0x0E] = {24, 6, 0};  rows[0x30] = {23, 8, 1};  rows[0x31] = {30, 6, 1};
    // Length counts the bytes after the opcode, so 0 means a one-byte instruction. Column F is not
    // shared, and each of its opcodes needs a row of its own.
    for (uint32_t r : {0x4Fu, 0x5Fu, 0x6Fu, 0x7Fu, 0x8Fu, 0x9Fu, 0xCFu, 0xDFu, 0xEFu, 0xFFu}) rows[r] = {0, 6, 0};
    rows[0x82] = {27, 12, 1}; rows[0x83] = {29, 18, 1};
    rows[0x92] = {26, 12, 1}; rows[0x93] = {33, 18, 1}; rows[0x94] = {0, 5, 2};
    rows[0x96] = {0, 5, 2};   rows[0xAF] = {0, 14, 0};  rows[0xBF] = {0, 16, 0};
    rows[0xC2] = {27, 12, 1}; rows[0xC3] = {29, 18, 1}; rows[0xC7] = {15, 10, 2};
    rows[0xD2] = {26, 12, 1}; rows[0xD3] = {28, 18, 1}; rows[0xD4] = {23, 20, 1};
    rows[0xD6] = {25, 20, 2}; rows[0xD7] = {16, 10, 2}; rows[0xE3] = {9, 6, 1};
    rows[0xE4] = {1, 10, 2};  rows[0xE5] = {7, 10, 2};  rows[0xE6] = {6, 10, 2};
    rows[0xE7] = {11, 10, 2}; rows[0xF3] = {9, 6, 1};   rows[0xF5] = {8, 10, 2};
    // The two bit-test forms the assembler emits, and its LDX forms: three
    // bytes each.
    rows[0xF6] = {0, 5, 2};   rows[0xF7] = {0, 5, 2};
    for (uint32_t r : {0x84u, 0x85u, 0x86u, 0x87u, 0x95u, 0x97u}) rows[r] = {0, 5, 2};
    return rows;
}

bool IsColumnRow(uint32_t row) {
    const uint32_t low = row & 0x0F;
    return low >= 0x8 && low <= 0xE;
}

TEST(VelkDecode, DefinedRowsCarryFormatCyclesAndLength) {
    auto core = MakeCore(kChipVelk);
    const auto rows = DefinedRows();
    for (const auto& [r, want] : rows) {
        EXPECT_EQ(core->Row(r).format, want.format) << std::hex << r;
        EXPECT_EQ(core->Row(r).cycles, want.cycles) << std::hex << r;
        EXPECT_EQ(core->Row(r).length, want.length) << std::hex << r;
    }
    for (uint32_t r = 0; r < 256; ++r) {
        // Undefined rows are not blank, as they carry 5 cycles. A defined row such as 94h with
        // format 0 and 5 cycles differs from them only in its length of 2.
        if (rows.count(r)) continue;
        EXPECT_EQ(core->Row(r).format, 0u) << std::hex << r;
        EXPECT_EQ(core->Row(r).cycles, 5u) << std::hex << r;
        EXPECT_EQ(core->Row(r).length, 0u) << std::hex << r;
    }
}

// Cycles a defined opcode charges on Velk in the set-up below: the row's
// cycles, except where the executor passes its own count.
uint32_t VelkCycles(uint8_t opcode, const RowExpectation& want) {
    const uint32_t low = opcode & 0x0F, high = opcode >> 4;
    if (low == 0xA) return 12;                        // DJNZ from 0 always jumps
    // The row says 5 cycles, but the jumps pass their own count: 10 for condition 0 and 12 for the
    // other fifteen.
    if (low == 0xB || low == 0xD) return high == 0 ? 10 : 12;
    if (opcode == 0x70) return 12;                    // stack in memory
    // Like the 12 above, this holds only while Prepare() puts the Velk stack at 8000h; the row
    // gives 10 for both opcodes.
    if (opcode == 0x71) return 14;
    return want.cycles;
}

void Prepare(VelkCore& core, uint8_t opcode) {
    // Operand byte 20h: an even pair, register 20h, working register 0 of
    // pair 0; the stack lies in memory on Velk and low in bank 0 on VelkPlus.
    Place(core, 0x100, {opcode, 0x20, 0x30});
    core.SetPc(0x100);
    // The pointer becomes 8000h on Velk and 70h on VelkPlus, where bank 0 refuses stack stores
    // from 7Fh up.
    core.RegisterFile()[0xFE] = core.IsVelk() ? 0x80 : 0x00;
    core.RegisterFile()[0xFF] = core.IsVelk() ? 0x00 : 0x70;
}

TEST(VelkDecode, EveryDefinedOpcodeDispatchesAndCharges) {
    const auto rows = DefinedRows();
    for (uint8_t chip : {kChipVelk, kChipVelkPlus}) {
        auto core = MakeCore(chip);
        for (uint32_t op = 0; op < 256; ++op) {
            const uint32_t r = VelkCore::RowOf(static_cast<uint8_t>(op));
            auto it = rows.find(r);
            if (it == rows.end()) continue;
            const bool velkOnly = op == 0x4F || op == 0x82 || op == 0x83 || op == 0x92 || op == 0x93;
            // The table has rows for these five opcodes whatever the chip, but VelkPlus rejects
            // them, so they are counted in the test for error 3.
            if (chip == kChipVelkPlus && velkOnly) continue;
            SCOPED_TRACE(testing::Message() << "chip " << int(chip) << " opcode " << std::hex << op);
            // An earlier opcode, such as the HALT at 7Fh, leaves state behind that would spoil the
            // next run.
            Refresh(*core);
            Prepare(*core, static_cast<uint8_t>(op));
            EXPECT_EQ(core->ExecuteInstruction(), 0);
            // VelkPlus charges a flat 5 cycles for each opcode run here; only Velk uses the
            // per-row counts.
            EXPECT_EQ(core->Cycles(), chip == kChipVelk ? VelkCycles(static_cast<uint8_t>(op), it->second) : 5u);
            EXPECT_EQ(core->Current().row, r);
        }
    }
}

TEST(VelkDecode, UndefinedOpcodesFailWith3) {
    const auto rows = DefinedRows();
    int undefined = 0;
    for (uint8_t chip : {kChipVelk, kChipVelkPlus}) {
        auto core = MakeCore(chip);
        for (uint32_t op = 0; op < 256; ++op) {
            const bool velkOnly = op == 0x4F || op == 0x82 || op == 0x83 || op == 0x92 || op == 0x93;
            const bool defined = rows.count(VelkCore::RowOf(static_cast<uint8_t>(op))) != 0;
            if (defined && !(chip == kChipVelkPlus && velkOnly)) continue;
            ++undefined;
            SCOPED_TRACE(testing::Message() << "chip " << int(chip) << " opcode " << std::hex << op);
            Refresh(*core);
            Prepare(*core, static_cast<uint8_t>(op));
            // The second attempt shows that a failure can be repeated: PC has not moved and no
            // cycles were charged.
            for (int attempt = 0; attempt < 2; ++attempt) {
                EXPECT_EQ(core->ExecuteInstruction(), 3);
                EXPECT_EQ(core->Pc(), 0x100);
                EXPECT_EQ(core->Cycles(), 0u);
            }
        }
    }
    // Without this the test would also pass if the loops skipped each opcode.
    EXPECT_GT(undefined, 0);
}

TEST(VelkDecode, ColumnDispatch) {
    for (uint32_t op = 0; op < 256; ++op) {
        const uint32_t expect = IsColumnRow(op) ? (op & 0x0F) : op;
        EXPECT_EQ(VelkCore::RowOf(static_cast<uint8_t>(op)), expect) << std::hex << op;
    }
    auto core = MakeCore(kChipVelk);
    // 38h 40h loads working register 3 from register 40h; with RP at 0 that is byte 03h.
    core->RegisterFile()[0x40] = 0x5E;
    Place(*core, 0x100, {0x38, 0x40, 0x3F});
    core->SetPc(0x100);
    EXPECT_EQ(core->ExecuteInstruction(), 0);
    EXPECT_EQ(core->RegisterFile()[0x03], 0x5E);
    EXPECT_EQ(core->Current().row, 0x08);
    EXPECT_EQ(core->ExecuteInstruction(), 3);  // 3F: row 3F is not defined
    // The load took two bytes, so PC is at 102h and stays there when 3Fh fails.
    EXPECT_EQ(core->Pc(), 0x102);
}

TEST(VelkDecode, NotedOperandKinds) {
    struct Case {
        std::vector<uint8_t> code;
        uint8_t row, op1, op2, kind1, kind2;
    };
    // Operands are the raw bytes in code order, 0 where there is none, but the kinds do not pair
    // up with them. In 06 30 01 the first byte is register 30h and the second the immediate 01h,
    // yet kind1 is the immediate source and kind2 the register destination.
    const Case cases[] = {
        {{0xE4, 0x12, 0x34}, 0xE4, 0x12, 0x34, kKindRegister, kKindRegister},
        {{0x38, 0x40}, 0x08, 0x40, 0x00, kKindRegister, kKindRegister},
        {{0x06, 0x30, 0x01}, 0x06, 0x30, 0x01, kKindImmediate, kKindRegister},
        {{0x07, 0x30, 0x01}, 0x07, 0x30, 0x01, kKindImmediate, kKindIndirect},
        {{0xC7, 0x12, 0x05}, 0xC7, 0x12, 0x05, kKindIndexed, kKindRegister},
        {{0xD6, 0x12, 0x34}, 0xD6, 0x12, 0x34, kKindNone, kKindDirect},
        {{0x8B, 0x10}, 0x0B, 0x10, 0x00, kKindNone, kKindRelative},
        {{0x31, 0x20}, 0x31, 0x20, 0x00, kKindNone, kKindImmediate},
        {{0x93, 0x24}, 0x93, 0x24, 0x00, kKindNone, kKindNone},
        {{0xFF}, 0xFF, 0x00, 0x00, kKindNone, kKindNone},
    };
    for (const auto& c : cases) {
        auto core = MakeCore(kChipVelk);
        Place(*core, 0x100, c.code);
        core->SetPc(0x100);
        // Only what decoding noted is compared, so the result code is left unread.
        core->ExecuteInstruction();
        const CurrentInstruction& k = core->Current();
        EXPECT_EQ(k.opcode, c.code[0]);
        EXPECT_EQ(k.row, c.row);
        EXPECT_EQ(k.operand1, c.op1) << std::hex << int(c.code[0]);
        EXPECT_EQ(k.operand2, c.op2) << std::hex << int(c.code[0]);
        EXPECT_EQ(k.kind1, c.kind1) << std::hex << int(c.code[0]);
        EXPECT_EQ(k.kind2, c.kind2) << std::hex << int(c.code[0]);
    }
}

}  // namespace
}  // namespace velk::test
