// The coverage profiler: a binary trace of every instruction for design
// verification (DV), or read and write counts of the register file and
// memory written at dump points (UA), with its console menus.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/velk/program/console_io.h"
#include "sim/velk/program/time_dump.h"
#include "sim/velk/velk_core.h"

namespace velk {

constexpr size_t kTraceBuffer = 512;
constexpr size_t kDvNameField = 257;
constexpr const char* kIndexFile = "README.txt";
constexpr const char* kEndFile = "HaltEnd.QX7";

struct MnemonicEntry {
    char mnemonic[5];
    uint8_t cls;
};

struct DumpPoint {
    uint16_t address;
    uint32_t skipCounter;
    uint32_t skipCount;
    uint32_t hits;
};

class CoverageProfiler {
public:
    CoverageProfiler(VelkCore& core, TimeDump& time) : core_(core), counters_(core.Coverage()), time_(time) {}
    ~CoverageProfiler();
    CoverageProfiler(const CoverageProfiler&) = delete;
    CoverageProfiler& operator=(const CoverageProfiler&) = delete;

    void Menu(ConsoleIo& io);
    void SelectMode(ConsoleIo& io);
    void DvMenu(ConsoleIo& io);
    void UaMenu(ConsoleIo& io);
    void ShowStatus(ConsoleIo& io) const;
    void Enable(ConsoleIo& io);

    void AfterInstruction(ConsoleIo& io);
    // 0 when a breakpoint stops at PC; buffered DV records are written first.
    int CheckBreakpoint(ConsoleIo& io);
    // A run stopped at a breakpoint: buffered DV records are written.
    void AtBreakpoint(ConsoleIo& io);
    void DumpAtEnd(ConsoleIo& io);
    void FlushTrace(ConsoleIo& io);
    void Reset();

    int AddDumpPoint(uint16_t address, uint32_t skip);
    int RemoveDumpPoint(uint16_t address);
    int ClearDumpPoints();
    bool OpenDvFile(const std::string& name, ConsoleIo& io);

    const std::vector<DumpPoint>& DumpPoints() const { return points_; }
    bool Enabled() const { return counters_.enabled != 0; }
    uint8_t Mode() const { return counters_.mode; }
    void SetMode(uint8_t mode) { counters_.mode = mode; }
    // The identifier of the current logs, or "" when no mode is chosen.
    std::string Identifier() const { return counters_.mode == kProfilerNone ? std::string() : identifier_; }

private:
    void BuildMnemonicTable();
    bool CheckDumpPoint(uint16_t address);
    void DumpCoverage(const std::string& name, const std::string& indexLine, ConsoleIo& io);
    void ListDumpPoints(ConsoleIo& io) const;

    VelkCore& core_;
    CoverageCounters& counters_;
    TimeDump& time_;
    std::FILE* dvFile_ = nullptr;
    std::string dvName_;
    std::FILE* index_ = nullptr;
    MnemonicEntry mnemonics_[256] = {};
    std::vector<uint8_t> trace_;  // "IT" + record, "PT" + record, per instruction
    size_t buffered_ = 0;
    std::string identifier_;
    std::vector<DumpPoint> points_;
    uint32_t currentHit_ = 0;
};

}  // namespace velk
