// The time dump: call, return and interrupt events with their cycle counts,
// written to one file at the end of a run, and its console menu.
#pragma once

#include <string>

#include "sim/velk/program/console_io.h"
#include "sim/velk/velk_instrumentation.h"

namespace velk {

constexpr size_t kTimeNameField = 100;
constexpr const char* kDefaultTimeName = "time.QX7";

class TimeDump {
public:
    explicit TimeDump(TimeEvents& events) : events_(events) {}
    void Menu(ConsoleIo& io);
    void ShowStatus(ConsoleIo& io) const;
    // 0, -1 when the file cannot be created, or the system's error code.
    // `identifier` is the profiler's current one, or empty for new letters.
    int Write(ConsoleIo& io, const std::string& identifier);
    void Reset();
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; }

private:
    TimeEvents& events_;
    std::string fileName_;
};

}  // namespace velk
