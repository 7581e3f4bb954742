/*
 * Turns the recorded time events into a binary file and lets the console user switch the recording
 * on and name that file. The events and their enabled flag live in a structure held by reference
 * and shared with the rest of the simulator, so emptying the list here empties it for all its
 * users. Write puts the common log header first, then one 12-byte record for each event in list
 * order.
 */
#include "sim/velk/program/time_dump.h"

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "sim/velk/program/qx7_log.h"

namespace velk {

namespace {
constexpr size_t kEventBytes = 12;

// Multi-byte fields go out low byte first whatever the host's order: address 0x1234 becomes 34 12
// at offset 0, and a cycle count of 0x00010203 becomes 03 02 01 00 at offset 4. The code sits at
// offset 8.
void EncodeEvent(const TimeEvent& e, uint8_t out[kEventBytes]) {
    for (size_t i = 0; i < kEventBytes; ++i) out[i] = 0;  // padding is 0
    out[0] = static_cast<uint8_t>(e.address);
    out[1] = static_cast<uint8_t>(e.address >> 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(e.cycles >> (8 * i));
    out[8] = e.code;
}
}  // namespace

void TimeDump::Reset() {
    events_.events.clear();
    events_.enabled = 0;
    fileName_.clear();
}

int TimeDump::Write(ConsoleIo& io, const std::string& identifier) {
    // With the dump disabled no file is created and the events stay in the list.
    if (!events_.enabled) return 0;
    std::string name = fileName_;
    if (name.empty()) {
        io.Print("\nTime Dump file is not valid. Default file \"time.QX7\" is generated");
        name = kDefaultTimeName;
    }
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) {
        io.Print("\nTime dump file  Opening Error \n");
        return -1;
    }
    const int header = WriteLogHeader(f, identifier.empty() ? MakeLogIdentifier() : identifier, kLogTimeDump);
    if (header != 0) {
        io.Print("\nError writing to file");
        std::fclose(f);
        return header;
    }
    auto& list = events_.events;
    size_t written = 0;
    for (; written < list.size(); ++written) {
        uint8_t bytes[kEventBytes];
        EncodeEvent(list[written], bytes);
        if (std::fwrite(bytes, 1, kEventBytes, f) != kEventBytes) {
            io.Print("\nTime spent data Error writing to file");
            // Drops just the events already handed to the file: if the fourth write fails, written
            // is 3, and the fourth event becomes the first in the list.
            list.erase(list.begin(), list.begin() + static_cast<long>(written));
            std::fclose(f);
            return errno != 0 ? errno : -1;
        }
    }
    list.clear();
    // fclose writes out what is still buffered, so a full disk may show up only here, and its
    // result counts as a write result.
    return std::fclose(f) == 0 ? 0 : (errno != 0 ? errno : -1);
}

void TimeDump::ShowStatus(ConsoleIo& io) const {
    io.Print("\n\t Time file name is : %s", fileName_.c_str());
    io.Print(events_.enabled ? "\n\t Time Dump is enabled" : "\n\t Time Dump is disabled");
}

void TimeDump::Menu(ConsoleIo& io) {
    for (;;) {
        io.Print("\n\t Time dump Menu\n");
        io.Print("\t E Time dump enable\n");
        io.Print("\t F Time dump file name\n");
        io.Print("\t Q Return to Instrumentation menu\n");
        io.Print("\n\t\t Enter Instrumentation Command : ");
        switch (std::toupper(static_cast<unsigned char>(io.Letter()))) {
        case 'E': events_.enabled = 1; break;
        case 'F': {
            io.Print("\n\t Enter Time dump file name(without extension)  :");
            const std::string line = io.Line();
            // The four characters of ".qx7" must fit with the name below the field size of 100, so
            // 95 typed characters are accepted and 96 are not. A refused name also clears the
            // earlier one, which makes Write fall back to the default.
            if (line.size() + 4 >= kTimeNameField) {
                io.Print("\nInvalid file name");
                fileName_.clear();
                break;
            }
            fileName_ = line + ".qx7";
            break;
        }
        case 'Q': return;
        default: io.Print(" \n Bad Command ...\n"); break;
        }
    }
}

}  // namespace velk
