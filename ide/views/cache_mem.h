// A memory window's cache of target memory: 1024 lines of 64 units, filled a
// whole aligned line at a time through the target read with the window's
// read code, so that scrolling and repainting do not read the target again
// for data read since it last stopped. Writes go to the target at once and
// update the cached copy when the target took them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "ide/debug/connection/command_codes.h"

namespace nwb {

// The frame's target memory access: units at an address in a memory space; false when it failed
// (no session, a refused command).
class TargetMemory {
public:
    virtual ~TargetMemory() = default;
    virtual bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode) = 0;
    virtual bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int spaceCode) = 0;
};

class NrCacheMem {
public:
    static constexpr int kLineCount = 1024;
    static constexpr uint32_t kLineSize = 64;
    static constexpr uint32_t kNeverFilledTag = 0xFFFFFF;
    static constexpr uint8_t kNeverFilled = 0x7E;
    static constexpr uint8_t kValid = 0x81;
    static constexpr uint8_t kInvalidated = 0x80;
    static constexpr int kDefaultReadCode = targetconn::code::kReadCode;
    static constexpr int kDefaultWriteCode = targetconn::code::kWriteCode;

    explicit NrCacheMem(TargetMemory& target);

    void SetReadCode(int code) { readCode_ = code; }
    void SetWriteCode(int code) { writeCode_ = code; }
    int ReadCode() const { return readCode_; }
    int WriteCode() const { return writeCode_; }

    // Copies count units from the address on; stops at the first line that cannot be filled,
    // leaving the rest of the destination as it was. False when it stopped early.
    bool Read(uint16_t* out, uint32_t address, uint32_t count);
    // Writes count units to the target and, when it took them, updates the cached copy of the
    // unit at the address; the target write's answer.
    bool Write(const uint16_t* in, uint32_t address, uint32_t count);
    // The unit at the address read from the target itself (after a write: what it holds, a ROM
    // or a port keeping its own), the cached copy updated; false when the read failed.
    bool ReadBack(uint32_t address, uint16_t& unit);
    // Every filled line is no longer valid; the next read of it refills a line.
    void Invalidate();

    // The first line whose [tag, tag + 64) holds the address, whatever its state; -1 when none.
    int FindLine(uint32_t address) const;
    int FindFreeLine() const;
    uint8_t LineState(int line) const { return states_[static_cast<size_t>(line)]; }
    uint32_t LineTag(int line) const { return tags_[static_cast<size_t>(line)]; }

private:
    using Line = std::array<uint16_t, kLineSize>;
    int FillLine(uint32_t aligned);
    // The cached copy of the unit, when its line is held.
    void Store(uint32_t address, uint16_t unit);

    TargetMemory& target_;
    std::array<std::unique_ptr<Line>, kLineCount> lines_;
    std::array<uint32_t, kLineCount> tags_;
    std::array<uint8_t, kLineCount> states_;
    int readCode_ = kDefaultReadCode;
    int writeCode_ = kDefaultWriteCode;
};

}  // namespace nwb
