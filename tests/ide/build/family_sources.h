// What the tests of the console tools run as the IDE echoes them share: a
// source of each processor family of the shipped database, and a file's bytes
// with the time stamps the tools write set aside.
#pragma once
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace nwb::test {

// A source of each processor family of the database.
inline const std::map<std::string, std::filesystem::path> kFamilySources = {
    {"Velk", std::filesystem::path(NV_SAMPLES_DIR) / "velk/bcdsum.s"},
    {"VelkPlus", std::filesystem::path(NV_SAMPLES_DIR) / "velkplus.s"},
    {"DalenA", std::filesystem::path(NV_SAMPLES_DIR) / "scale.s"},
    {"OrvoB", std::filesystem::path(NV_FIXTURES_DIR) / "orvob_sum.s"},
    {"OrvoD", std::filesystem::path(NV_SAMPLES_DIR) / "orvodsum.s"},
    {"OrvoN", std::filesystem::path(NV_SAMPLES_DIR) / "counter.s"},
};

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An object keeps the time it was made in this header field.
constexpr std::size_t kObjectTimeAt = 4, kObjectTimeSize = 4;

inline std::string ObjectWithoutTime(std::string bytes) {
    if (bytes.size() >= kObjectTimeAt + kObjectTimeSize) bytes.replace(kObjectTimeAt, kObjectTimeSize, kObjectTimeSize, '\0');
    return bytes;
}

}  // namespace nwb::test
