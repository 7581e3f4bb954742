/*
 * Writes the 55-byte opening of a log file: 15 bytes of text, a two-byte tag and a 38-byte record.
 * The caller opens and closes the file.
 */
#include "sim/velk/program/qx7_log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace velk {

namespace {
constexpr char kLogText[] = "VELKPLUSQX07LOG";
constexpr size_t kHeaderRecord = 38;
constexpr uint8_t kHeaderMark = 2;
}  // namespace

std::string MakeLogIdentifier() {
    std::string id;
    for (size_t i = 0; i < kLogIdLength; ++i) id += static_cast<char>('A' + std::rand() % 26);
    return id;
}

int WriteLogHeader(std::FILE* file, const std::string& identifier, uint8_t kind) {
    uint8_t record[kHeaderRecord] = {};
    record[0] = kHeaderMark;
    const std::time_t now = std::time(nullptr);
    char date[32];
    // asctime ends its text with a newline; the 24-character cut drops it.
    std::snprintf(date, sizeof date, "%.24s", std::asctime(std::localtime(&now)));
    std::memcpy(record + 1, date, std::strlen(date) < 24 ? std::strlen(date) : 24);
    // Bytes not filled stay 0 from the initialiser, so a short identifier is zero-padded and a
    // long one is cut at ten. The fields lie at 1 to 24, 26 to 35 and 37.
    std::memcpy(record + 26, identifier.data(), identifier.size() < kLogIdLength ? identifier.size() : kLogIdLength);
    record[37] = kind;
    if (std::fwrite(kLogText, 1, sizeof kLogText - 1, file) != sizeof kLogText - 1 ||
        std::fwrite("HR", 1, 2, file) != 2 || std::fwrite(record, 1, kHeaderRecord, file) != kHeaderRecord) {
        return errno != 0 ? errno : -1;
    }
    return 0;
}

}  // namespace velk
