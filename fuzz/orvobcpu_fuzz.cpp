// Fuzz target: the OrvoB decoder and executors over random memory and MMU settings.
//
// Input: bytes 0-2 CBAR, CBR, BBR; byte 3 SR; byte 4 the pending interrupt requests; byte 5 I;
// bytes 6-21 AF, BC, DE, HL, IX, IY, SP and PC (little-endian); the rest is written into physical
// memory at the translated PC, its first 64 bytes again at the start of every 64 KB bank, so that jumps and
// mapped accesses land on fuzzed bytes too. Up to 512 steps run with a host that answers half of
// the internal ports and raises requests on its ticks. Each step must agree with the row decoder
// (undecodable exactly when the rows say so, length and nothing changed then), and every
// translation must stay within 1 MB; else the run aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sim/orvob/cpu.h"
#include "sim/orvob/decoder.h"

namespace {

constexpr int kMaxSteps = 512;
constexpr size_t kReplicated = 64;  // bytes copied to the start of every 64 KB bank

class FuzzHost : public orvob::IoHost {
public:
    explicit FuzzHost(orvob::Cpu& cpu, uint8_t seed) : cpu_(cpu), seed_(seed) {}
    bool ReadInternal(uint32_t port, uint8_t& value) override {
        if (((port ^ seed_) & 1) != 0) return false;
        value = static_cast<uint8_t>(port * 7 + seed_);
        return true;
    }
    bool WriteInternal(uint32_t port, uint8_t) override { return ((port ^ seed_) & 1) == 0; }
    bool PeekInternal(uint32_t port, uint8_t& value) override { return ReadInternal(port, value); }
    void InstructionDone(uint32_t totalCycles) override {
        if ((totalCycles & 0x3F) == seed_ % 64) cpu_.RequestInterrupt((seed_ & 0x80) ? 0x20 : 0x40);
    }

private:
    orvob::Cpu& cpu_;
    uint8_t seed_;
};

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = 22;
    if (size < kHeader) return 0;
    orvob::Cpu cpu;
    cpu.SetMessageStream(nullptr);
    FuzzHost host(cpu, data[0] ^ data[4]);
    cpu.SetIoHost(&host);
    cpu.SetRegister(orvob::kCBAR, data[0]);
    cpu.SetRegister(orvob::kCBR, data[1]);
    cpu.SetRegister(orvob::kBBR, data[2]);
    cpu.SetRegister(orvob::kSR, data[3]);
    cpu.RequestInterrupt(data[4]);
    cpu.SetRegister(orvob::kI, data[5]);
    const uint32_t words[] = {orvob::kAF, orvob::kBC, orvob::kDE, orvob::kHL,
                              orvob::kIX, orvob::kIY, orvob::kSP, orvob::kPC};
    for (size_t i = 0; i < 8; ++i) {
        cpu.SetRegister(words[i], static_cast<uint16_t>(data[6 + 2 * i] | (data[7 + 2 * i] << 8)));
    }
    const uint8_t* body = data + kHeader;
    const size_t bodySize = size - kHeader;
    const uint32_t start = cpu.TranslateAddress(cpu.GetPC());
    for (size_t i = 0; i < bodySize; ++i) {
        cpu.WritePhysical(static_cast<uint32_t>((start + i) % orvob::kPhysicalMemorySize), body[i]);
        for (uint32_t bank = 0; i < kReplicated && bank < orvob::kPhysicalMemorySize; bank += 0x10000) {
            cpu.WritePhysical(static_cast<uint32_t>(bank + i), body[i]);
        }
    }

    for (int step = 0; step < kMaxSteps; ++step) {
        const uint32_t physical = cpu.TranslateAddress(cpu.GetPC());
        Check(physical < orvob::kPhysicalMemorySize);
        uint8_t window[4];
        for (uint32_t i = 0; i < 4; ++i) cpu.ReadPhysical((physical + i) % orvob::kPhysicalMemorySize, window[i]);
        orvob::DecodedForm form;
        const bool decodable = orvob::decodeForm(window, form);
        uint16_t before[orvob::kLastRegisterHandle + 1] = {};
        for (uint32_t h = 0; !decodable && h <= orvob::kLastRegisterHandle; ++h) {
            if (h != orvob::kNoRegister) cpu.GetRegister(h, before[h]);
        }
        const uint32_t cyclesBefore = cpu.TotalCycles();
        const orvob::StepResult r = cpu.Step();
        if (!decodable) {
            Check(r.kind == orvob::StepKind::kUndecodable && r.cycles == 0 && cpu.TotalCycles() == cyclesBefore);
            for (uint32_t h = 0; h <= orvob::kLastRegisterHandle; ++h) {
                uint16_t now = 0;
                if (h != orvob::kNoRegister) {
                    cpu.GetRegister(h, now);
                    Check(now == before[h]);
                }
            }
            break;
        }
        Check(r.kind != orvob::StepKind::kUndecodable && r.cycles > 0);
        Check(cpu.TotalCycles() == cyclesBefore + r.cycles);
        const orvob::OpcodeEntry& row = orvob::opcodeTable()[static_cast<size_t>(form.row)];
        Check(r.cycles == static_cast<uint32_t>(row.cycles) ||
              (row.conditional != 0 && r.cycles == static_cast<uint32_t>(row.cycles + row.takenCycles)));
    }
    return 0;
}
