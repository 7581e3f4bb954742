/*
 * Gives each read or write of a setting its own short-lived ProfileStore, built on the one path
 * the object holds. That path is fixed at construction: the caller's, or one derived from the
 * running program's file when the caller gives an empty string.
 */
#include "platform/ini_file.h"

#include <unistd.h>

#include <climits>

#include "platform/profile_store.h"

namespace platform {
namespace {

std::string RunningProgram() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminating zero, so the string is built from the returned length; a
    // failure (-1) gives an empty path.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

NrIniFile::NrIniFile(std::string path) : path_(path.empty() ? IniPathOfProgram(RunningProgram()) : std::move(path)) {}

std::string NrIniFile::IniPathOfProgram(const std::string& programPath) {
    const size_t slash = programPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : programPath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    // The base name: a dot that starts the name is not an extension.
    const size_t dot = name.rfind('.');
    // The cut is made in the name after the last slash, so a dot in a folder stays:
    // "/opt/v1.2/nwb.bin" gives "/opt/v1.2/nwb.ini".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return folder + name + ".ini";
}

bool NrIniFile::GetString(const std::string& section, const std::string& key, const std::string& def,
                          std::string& out) const {
    out = ProfileStore(path_).GetString(section, key, def);
    return out != def;
}

bool NrIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value,
                            std::string* reason) {
    return ProfileStore(path_).WriteString(section, key, value, reason);
}

}  // namespace platform
