// Where the device's C tool chain is installed (from the machine part of the
// settings) and which copy of the per-device settings file to read. The
// main frame forwards its two services to these.
#pragma once
#include <optional>
#include <string>

#include "ide/project/machine_profile.h"
#include "ide/project/records.h"

namespace nwb {

// The "Path" of the tool chain's key: the C compiler key followed by the
// compiler library's file name without folder and extension. Empty when the
// library name is empty or nothing is found.
std::string GetToolchainPath(const MachineProfile& machine, const std::string& compilerLibrary);

// The settings file's name for the target (Velk ones by memory model:
// "s" small, "l" with "-ML"), as the database gives it otherwise; empty
// when the target names none.
std::string DeviceIniName(const TARGETINFO& target, const std::optional<std::string>& memoryModel);

// The settings file of the target: the copy under the install folder's
// "config" or the one in the program folder, the newer by its "INI" version
// text. Empty when the target names none or no suitable copy exists.
std::string GetDeviceIniPath(const TARGETINFO& target, const std::optional<std::string>& memoryModel,
                             const std::string& installFolder, const std::string& programFolder);

// The value "INI" of section "INI VERSION" of a settings file, whole; empty when missing.
std::string ReadIniVersion(const std::string& path);

}  // namespace nwb
