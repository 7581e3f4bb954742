// The inline forms of the register-only rows against the executors: every row of the table is
// stepped on two processors, one decoding with the inline forms and one without, from the same
// registers, and everything the step leaves is compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim/orvob/cpu.h"
#include "sim/orvob/opcode_table.h"
#include "tests/sim/orvob/machine.h"

namespace {

using namespace orvob;
using orvobtest::Machine;

constexpr uint16_t kCodeAt = 0x1000;

// The handles a step can change (both banks, index, stack, I, R).
const uint32_t kCompared[] = {kAF, kBC, kDE, kHL, kIX, kIY, kSP, kAFAlt, kBCAlt, kDEAlt, kHLAlt, kI, kR};

// The row's bytes with the given operand byte in every operand place.
std::vector<uint8_t> Bytes(const OpcodeEntry& e, uint8_t operand) {
    std::vector<uint8_t> code(e.opcode, e.opcode + e.opcodeCount);
    const int operandBytes = e.operand1.byteCount + e.operand2.byteCount;
    // The DD CB / FD CB forms carry their displacement before the last opcode byte.
    if (e.opcodeCount == 3) code.insert(code.begin() + 2, operand);
    else code.insert(code.end(), operandBytes, operand);
    return code;
}

std::string Difference(Machine& a, Machine& b) {
    for (const uint32_t h : kCompared) {
        if (a.Reg(h) != b.Reg(h)) return std::string(Cpu::RegisterName(h)) + ": " + std::to_string(a.Reg(h)) +
                                          " against " + std::to_string(b.Reg(h));
    }
    if (a.cpu.GetPC() != b.cpu.GetPC()) return "PC";
    if (a.cpu.TotalCycles() != b.cpu.TotalCycles()) return "cycles";
    if (a.cpu.JumpFlag() != b.cpu.JumpFlag()) return "jump flag";
    if (a.cpu.Halted() != b.cpu.Halted()) return "halted";
    return "";
}

TEST(InlineForms, EveryRowAsItsExecutorDoesIt) {
    std::mt19937 random(43);
    const auto table = opcodeTable();
    for (size_t row = 0; row < table.size(); ++row) {
        const OpcodeEntry& e = table[row];
        // One pair of processors per row; each round loads the code and the registers again.
        Machine fast, plain;
        plain.cpu.SetInlineForms(false);
        for (Machine* m : {&fast, &plain}) m->cpu.SetMessageStream(nullptr);
        for (int round = 0; round < 24; ++round) {
            const auto operand = static_cast<uint8_t>(random());
            const std::vector<uint8_t> code = Bytes(e, operand);
            std::vector<uint16_t> values;
            for (size_t i = 0; i < std::size(kCompared); ++i) values.push_back(static_cast<uint16_t>(random()));
            // Flags all clear and all set, B at 1 (DJNZ falls through), A and the source equal.
            if (round == 0) values[0] = 0x5500;
            if (round == 1) values[0] = 0xAAFF;
            if (round == 2) values[1] = static_cast<uint16_t>(0x0100 | (values[1] & 0xFF));
            if (round == 3) values[1] = static_cast<uint16_t>((values[0] & 0xFF00) | (values[0] >> 8));
            for (Machine* m : {&fast, &plain}) {
                m->Load(kCodeAt, code);
                m->cpu.SetPC(kCodeAt);
                for (size_t i = 0; i < std::size(kCompared); ++i) m->cpu.SetRegister(kCompared[i], values[i]);
            }
            const StepResult x = fast.cpu.Step();
            const StepResult y = plain.cpu.Step();
            ASSERT_EQ(static_cast<int>(x.kind), static_cast<int>(y.kind)) << e.mnemonic << " row " << row;
            ASSERT_EQ(x.cycles, y.cycles) << e.mnemonic << " row " << row;
            ASSERT_EQ(Difference(fast, plain), "") << e.mnemonic << " " << e.operand1.text << "," << e.operand2.text
                                                   << " row " << row << " round " << round;
        }
    }
}

}  // namespace
