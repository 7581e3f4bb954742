// A processor with a recording port host, and helpers to load code and step it.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "sim/orvob/cpu.h"

namespace orvobtest {

// Answers the ports in its map, records every access and tick, and may raise a request on a tick.
class RecordingHost : public orvob::IoHost {
public:
    bool ReadInternal(uint32_t port, uint8_t& value) override {
        reads.push_back(port);
        const auto it = ports.find(port);
        if (it == ports.end()) return false;
        value = it->second;
        return true;
    }
    bool WriteInternal(uint32_t port, uint8_t value) override {
        writes.emplace_back(port, value);
        const auto it = ports.find(port);
        if (it == ports.end()) return false;
        it->second = value;
        return true;
    }
    // A look is not a read: it is not recorded.
    bool PeekInternal(uint32_t port, uint8_t& value) override {
        const auto it = ports.find(port);
        if (it == ports.end()) return false;
        value = it->second;
        return true;
    }
    void InstructionDone(uint32_t totalCycles) override {
        ticks.push_back(totalCycles);
        if (cpu != nullptr && requestOnTick != 0 && ticks.size() == requestAtTick) cpu->RequestInterrupt(requestOnTick);
    }

    std::map<uint32_t, uint8_t> ports;
    std::vector<uint32_t> reads;
    std::vector<std::pair<uint32_t, uint8_t>> writes;
    std::vector<uint32_t> ticks;
    orvob::Cpu* cpu = nullptr;
    uint32_t requestOnTick = 0;
    size_t requestAtTick = 0;
};

struct Machine {
    Machine() {
        cpu.SetIoHost(&host);
        host.cpu = &cpu;
    }
    void Load(uint16_t logical, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) cpu.WriteLogical(static_cast<uint16_t>(logical + i), bytes[i]);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) cpu.Step();
    }
    uint16_t Reg(uint32_t handle) {
        uint16_t v = 0;
        cpu.GetRegister(handle, v);
        return v;
    }

    orvob::Cpu cpu;
    RecordingHost host;
};

}  // namespace orvobtest
