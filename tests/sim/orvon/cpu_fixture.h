// A fresh processor per case, with code placed at a program counter and registers and memory
// set and checked by handle and address.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

#include "sim/orvon/cpu.h"

namespace orvon::testing {

struct RegValue {
  uint32_t handle;
  uint32_t value;
};

struct MemBytes {
  uint32_t address;  // physical
  std::vector<uint8_t> bytes;
};

inline constexpr uint32_t kCodeAt = 0x0100;

struct ExecCase {
  const char* name;
  bool adl;
  std::vector<uint8_t> code;
  std::vector<RegValue> before;
  std::vector<MemBytes> memoryBefore;
  std::vector<RegValue> after;
  std::vector<MemBytes> memoryAfter;
  int steps = 1;
  std::vector<MemBytes> ioBefore = {};
  std::vector<MemBytes> ioAfter = {};
  std::vector<MemBytes> internalBefore = {};
  std::vector<MemBytes> internalAfter = {};
  uint32_t pc = kCodeAt;  // the code goes at the same physical address (no bank in use)
};

struct FatalStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline void ThrowOnFatal(const char* message) { throw FatalStop(message); }

inline std::unique_ptr<Cpu> MakeCpu(bool adl) {
  SetFatalHandler(ThrowOnFatal);
  auto cpu = std::make_unique<Cpu>();
  cpu->regs.SetAdl(adl ? 1 : 0);
  return cpu;
}

inline void Poke(Cpu& cpu, uint32_t address, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) cpu.memory.WriteByte((address + i) & kMemoryTop, bytes[i]);
}

inline uint8_t PeekByte(Cpu& cpu, uint32_t address) {
  uint8_t b = 0;
  cpu.memory.ReadByte(address, b);
  return b;
}

// Registers from a seed, the mode given, PC at 4000h.
inline void SeedRegisters(Cpu& cpu, uint32_t seed, bool adl) {
  uint32_t x = seed * 2654435761u + 12345;
  auto next = [&] {
    x = x * 1103515245u + 12345;
    return (x >> 8) & 0xFFFFFF;
  };
  for (uint32_t h : {kAF24, kBC24, kDE24, kHL24, kIX24, kIY24, kAF24Alt, kBC24Alt, kDE24Alt, kHL24Alt}) {
    cpu.regs.Set(h, next());
  }
  cpu.regs.Set(kSPL, 0x8000 + (next() & 0xFF));
  cpu.regs.Set(kSPS, 0x9000 + (next() & 0xFF));
  cpu.regs.Set(kI, next());
  cpu.regs.Set(kR, next());
  cpu.regs.Set(kSR, (next() & 0x5E) | (adl ? kSrAdl : 0));
  cpu.regs.Set(kPC24, 0x4000);
}

// A row's opcode bytes (a DD CB / FD CB row with its displacement 01h) and four operand bytes.
inline std::vector<uint8_t> RowBytes(const OpcodeEntry& row) {
  std::vector<uint8_t> bytes(row.bytes, row.bytes + row.length);
  if (row.length == 3) bytes.insert(bytes.begin() + 2, 0x01);
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(0x11 * (k + 3)));
  return bytes;
}

inline std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

// Runs one case: code at kCodeAt (PC), the registers and memory set, the given number of steps.
inline void RunCase(const ExecCase& c) {
  SCOPED_TRACE(c.name);
  auto cpu = MakeCpu(c.adl);
  cpu->regs.Set(kPC24, c.pc);
  Poke(*cpu, c.adl ? c.pc : c.pc & 0xFFFF, c.code);
  for (const MemBytes& m : c.memoryBefore) Poke(*cpu, m.address, m.bytes);
  for (const MemBytes& m : c.ioBefore) {
    for (size_t i = 0; i < m.bytes.size(); ++i) cpu->memory.WriteIoByte(m.address + i, m.bytes[i]);
  }
  for (const MemBytes& m : c.internalBefore) {
    for (size_t i = 0; i < m.bytes.size(); ++i) cpu->memory.WriteInternalByte(m.address + i, m.bytes[i]);
  }
  for (const RegValue& r : c.before) cpu->regs.Set(r.handle, r.value);
  for (int i = 0; i < c.steps; ++i) ASSERT_TRUE(cpu->Step()) << "step " << i;
  for (const RegValue& r : c.after) {
    uint32_t got = 0;
    cpu->regs.Get(r.handle, got);
    std::string name;
    RegisterName(r.handle, name);
    EXPECT_EQ(Hex(got), Hex(r.value)) << "register " << name << " (handle " << r.handle << ")";
  }
  for (const MemBytes& m : c.memoryAfter) {
    for (size_t i = 0; i < m.bytes.size(); ++i) {
      EXPECT_EQ(Hex(PeekByte(*cpu, m.address + i)), Hex(m.bytes[i])) << "memory at " << Hex(m.address + i);
    }
  }
  for (const MemBytes& m : c.ioAfter) {
    for (size_t i = 0; i < m.bytes.size(); ++i) {
      uint8_t b = 0;
      cpu->memory.ReadIoByte(m.address + i, b);
      EXPECT_EQ(Hex(b), Hex(m.bytes[i])) << "port " << Hex(m.address + i);
    }
  }
  for (const MemBytes& m : c.internalAfter) {
    for (size_t i = 0; i < m.bytes.size(); ++i) {
      uint8_t b = 0;
      cpu->memory.ReadInternalByte(m.address + i, b);
      EXPECT_EQ(Hex(b), Hex(m.bytes[i])) << "internal register " << Hex(m.address + i);
    }
  }
}

inline void RunCases(const std::vector<ExecCase>& cases) {
  for (const ExecCase& c : cases) RunCase(c);
}

// Short names of the flag bits for the executors' case tables.
constexpr uint32_t S = kFlagS, Z = kFlagZ, H = kFlagH, PV = kFlagPV, N = kFlagN, C = kFlagC;

}  // namespace orvon::testing
