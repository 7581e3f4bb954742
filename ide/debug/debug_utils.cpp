/*
 * Tests an option list for one exact switch, and finds the serial ports to offer: directory
 * entries are classed by name, probed by opening them, then sorted and appended to the caller's
 * list.
 */
#include "ide/debug/debug_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <tuple>

namespace nwb {

bool HasCompilerSwitch(const std::vector<std::string>& cOptions, const std::string& text) {
    return std::find(cOptions.begin(), cOptions.end(), text) != cOptions.end();
}

namespace {
const char* const kPortPrefixes[] = {"ttyS", "ttyUSB", "ttyACM"};

// (kind, number) of a port name; kind -1 when it is no serial port.
std::pair<int, long> portKey(const std::string& name) {
    for (int k = 0; k < 3; ++k) {
        const std::string prefix = kPortPrefixes[k];
        // A bare prefix such as "ttyS" carries no number and is passed over.
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        return {k, std::strtol(digits.c_str(), nullptr, 10)};
    }
    return {-1, 0};
}
}  // namespace

void EnumerateCommPorts(std::vector<std::string>& out, const std::string& devFolder) {
    std::vector<std::tuple<int, long, std::string>> found;
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields no entries instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(devFolder, ec)) {
        const std::string name = e.path().filename().string();
        const auto [kind, number] = portKey(name);
        if (kind < 0) continue;
        // O_NONBLOCK keeps the open from waiting for a carrier signal on an idle line.
        const int fd = ::open(e.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        } else if (errno != EACCES && errno != EBUSY) {
            continue;
        }
        found.emplace_back(kind, number, name);
    }
    // Tuples compare kind, then number, so ttyS2 comes before ttyS10, which sorting by name would
    // reverse.
    std::sort(found.begin(), found.end());
    for (const auto& f : found) out.push_back(std::get<2>(f));
}

}  // namespace nwb
