// Value-change dump of the core's 25 signals: header, windows of dumping,
// periodic full dumps, a size limit, and the console's VCD menu.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/velk/program/console_io.h"
#include "sim/velk/velk_instrumentation.h"

namespace velk {

struct VcdSignal {
    uint32_t width;
    char identifier;
    const char* reference;
};

extern const VcdSignal kVcdSignals[kSignalCount];

constexpr int32_t kDefaultVcdLimit = 65535;
constexpr size_t kVcdNameField = 250;

class VcdDumper {
public:
    explicit VcdDumper(SignalValues& values) : values_(values) {}
    ~VcdDumper();
    VcdDumper(const VcdDumper&) = delete;
    VcdDumper& operator=(const VcdDumper&) = delete;

    void Menu(ConsoleIo& io);
    void ShowStatus(ConsoleIo& io) const;
    // Opens the file for writing; clears started and dump all.
    bool OpenFile(const std::string& name, ConsoleIo& io);
    void FlushFile();
    void SelectAllSignals();
    void AddStartTime(uint32_t t);
    void AddStopTime(uint32_t t);
    void SetDumpAll(uint32_t period);
    void SetLimit(int32_t limit) { limit_ = limit; }
    // Called by the step (through the program) with the cycle count.
    void WriteValues(uint32_t cycles, const std::string& version);
    // Writes everything out at the end of the program.
    void Close();

    bool Started() const { return started_; }
    uint32_t DumpAllPeriod() const { return period_; }
    int32_t Limit() const { return limit_; }
    // The start times (lengths) entered and not yet reached, window by window.
    std::vector<uint32_t> PendingStarts() const;
    std::vector<uint32_t> PendingStops() const;
    const std::string& FileName() const { return fileName_; }

private:
    struct Window {
        uint32_t start = 0;
        uint32_t length = 0;
        bool startPending = false;
        bool stopPending = false;
    };
    void WriteHeader(const std::string& version);
    void ValueLine(int sig, uint16_t value);
    void Stamp(long t);

    SignalValues& values_;
    std::vector<Window> windows_;  // first window is windows_[first_]
    size_t first_ = 0;
    bool windowsActive_ = false;
    bool dumpAll_ = false;
    bool started_ = false;
    uint32_t period_ = 0;
    int32_t limit_ = kDefaultVcdLimit;
    std::FILE* file_ = nullptr;
    std::string fileName_;
    bool selected_[kSignalCount] = {};
    uint32_t callCounter_ = 0;
    long lastStamp_ = -1;
};

}  // namespace velk
