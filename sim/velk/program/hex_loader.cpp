// Intel hex records into program memory: count, address and data of each
// data record; checksums are not checked.
//
// VelkSim keeps this reader rather than sim/common's IntelHexLoader: its rules
// differ in every point the two share. It scans past anything that is not ':',
// ignores the record type (an address record's bytes are stored as data) and
// the checksum, ends at the first record with count 0, limits a file to 64 KB
// of data, and prints its own messages on the console; the common loader
// refuses a stray character, checks types and checksums, follows extended
// linear addresses and reports on standard error.
#include <cstdio>

#include "sim/velk/program/velk_simulator.h"

namespace velk {

namespace {
constexpr uint32_t kLoadLimit = 0x10000;
constexpr unsigned kDataRecord = 0x00;

int DigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads `digits` hex digits; false on any other character or the file's end.
bool ReadHex(std::FILE* f, int digits, unsigned& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = DigitValue(std::fgetc(f));
        if (d < 0) return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return true;
}
}  // namespace

int VelkSimulator::LoadHexFile(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (!f) {
        io_.Print("\n Error: Could not open the %s file", name.c_str());
        return -1;
    }
    core_.ClearAllBreakpoints();
    uint32_t total = 0;
    int result = 0;
    auto bad = [&] {
        io_.Print("\n Error: Bad record in the %s file", name.c_str());
        result = -1;
    };
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        if (c != ':') continue;
        unsigned count = 0, address = 0, type = 0, checksum = 0;
        if (!ReadHex(f, 2, count)) { bad(); break; }
        if (count == 0) break;
        if (!ReadHex(f, 4, address) || !ReadHex(f, 2, type)) { bad(); break; }
        if (type == kDataRecord) total += count;
        bool failed = false;
        for (unsigned i = 0; i < count && !failed; ++i) {
            unsigned byte = 0;
            if (!ReadHex(f, 2, byte)) {
                bad();
                failed = true;
                break;
            }
            if (type != kDataRecord) continue;
            core_.SetErrorCode(0);
            if (total > kLoadLimit) {
                io_.Print("\nThe Address is larger than maximum posiible. Check Chip Settings");
                result = -1;
                failed = true;
                break;
            }
            core_.WriteProgramByte(static_cast<uint16_t>(address + i), static_cast<uint8_t>(byte));
            if (core_.ErrorCode() > 0) {
                io_.Print("\nError: Could not Load the File into the memory. Check Chip Settings");
                result = -1;
                failed = true;
            }
        }
        if (failed) break;
        if (!ReadHex(f, 2, checksum)) { bad(); break; }
    }
    std::fclose(f);
    return result;
}

}  // namespace velk
