// The header shared by the profiler files and the time dump: the text
// "VELKPLUSQX07LOG", the tag "HR" and a 38-byte record with the date, a log
// identifier of ten letters and the kind of file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace velk {

enum LogKind : uint8_t { kLogDvTrace = 1, kLogUaCoverage = 2, kLogTimeDump = 3 };

constexpr size_t kLogIdLength = 10;

// Ten upper-case letters from the C library's generator, never seeded, so
// every process makes the same sequence.
std::string MakeLogIdentifier();

// Writes the header; 0, or the system's error code after a failed write.
int WriteLogHeader(std::FILE* file, const std::string& identifier, uint8_t kind);

}  // namespace velk
