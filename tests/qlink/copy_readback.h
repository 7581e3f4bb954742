// What the tests of copies read back from a link and from a simulator run:
// a section's line in the map, the units of the absolute file, and the
// bytes the simulator's memory dump shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "load_agreement.h"
#include "qlinkrun.h"

namespace copyreadback {

using qlinktest::mapLine;

// The units the absolute file loads, by address.
inline std::map<std::uint32_t, std::uint32_t> absoluteUnits(const qlinktest::Folder& f, const std::string& name) {
    const auto bytes = f.read(name);
    const loadagree::AbsoluteImage image = loadagree::readAbsolute(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(image.fault, "");
    std::map<std::uint32_t, std::uint32_t> units;
    for (const loadagree::Unit& u : image.units) units[u.address] = u.value;
    return units;
}

// The dump rows of a simulator's "d" command: "008000 : 11 11 ...".
inline std::map<std::uint32_t, std::uint32_t> dumpedBytes(const std::string& out) {
    std::map<std::uint32_t, std::uint32_t> bytes;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        unsigned address = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%6x : %n", &address, &used) == 1 && used > 0) {
            const char* p = line.c_str() + used;
            unsigned value = 0;
            int n = 0;
            while (std::sscanf(p, "%2x%n", &value, &n) == 1 && n == 2) {
                bytes[address++] = value;
                p += n;
                while (*p == ' ') ++p;
            }
        }
        start = end + 1;
    }
    return bytes;
}

}  // namespace copyreadback
