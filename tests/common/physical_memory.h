// The target's memory as the simulator holds it at a physical address, read and written by the
// link's plain memory command: past the debugger's placement rule and its memory readers, so that
// a test judges what those show against the simulator's own bytes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/comm.h"

namespace simtest {

// `count` units of code memory from the physical `address`; empty when the link answers nothing.
inline std::vector<uint16_t> PhysicalCode(nwb::NrDebugCommands& group, uint32_t address, uint32_t count) {
    std::vector<uint16_t> units;
    while (units.size() < count) {
        targetconn::MEMSTR request;
        request.address = address + static_cast<uint32_t>(units.size());
        request.count = std::min<uint32_t>(count - static_cast<uint32_t>(units.size()), targetconn::kMemUnits);
        group.GetComm()->SetMemoryParams(&request);
        if (group.SendCommand(targetconn::code::kReadCode) != 1) return {};
        targetconn::MEMSTR answer;
        group.GetComm()->GetMemory(answer);
        if (answer.count < request.count) return {};
        units.insert(units.end(), answer.data, answer.data + request.count);
    }
    return units;
}

// Writes `units` to code memory from the physical `address`; false when the link refused.
inline bool WritePhysicalCode(nwb::NrDebugCommands& group, uint32_t address, const std::vector<uint16_t>& units) {
    for (size_t done = 0; done < units.size();) {
        targetconn::MEMSTR data;
        data.address = address + static_cast<uint32_t>(done);
        data.count = static_cast<uint32_t>(std::min<size_t>(units.size() - done, targetconn::kMemUnits));
        std::copy_n(units.begin() + static_cast<std::ptrdiff_t>(done), data.count, data.data);
        group.GetComm()->SetMemory(&data);
        if (group.SendCommand(targetconn::code::kWriteCode) != 1) return false;
        done += data.count;
    }
    return true;
}

}  // namespace simtest
