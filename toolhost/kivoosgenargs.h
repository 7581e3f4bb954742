// The kernel configuration generator's entry record, as the IDE fills it and
// KivoOSGen.so reads it. Both sides are built together (the record carries
// standard strings and lists): one file, included by both.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace toolhost {

// The device's kernel data from the device database; the caller owns it.
struct KivoGenData {
    std::int32_t DefaultTick = 0;  // presets the ticks per interrupt
    std::string RegistryPath;      // key path below which the kernel's libraries are registered; ends in '\'
};

// Passed by value; the fields in this order.
struct KivoOSGenArgs {
    std::int32_t mode = 0;  // nonzero: wizard; 0: property sheet over the existing files
    std::int32_t headerExists = 0;
    std::int32_t deviceExists = 0;
    std::string headerPath;
    std::string devicePath;
    std::vector<std::string>* driverLibraries = nullptr;  // in: the project's; out: the chosen ones
    std::vector<std::string>* kernelLibraries = nullptr;  // out: the kernel libraries as full paths
    KivoGenData* genData = nullptr;
};

// The entry's answers.
constexpr int kKivoOk = 1;
constexpr int kKivoCancel = 2;
constexpr int kKivoWizardBack = 12323;
constexpr int kKivoWizardFinish = 12325;

constexpr const char* kKivoLibrary = "KivoOSGen.so";
constexpr const char* kKivoEntry = "ConfigureKivoOSGen";

}  // namespace toolhost

// 1 OK, 12325 Finish, 2 Cancel (or a call it cannot serve), 12323 Back on
// the first wizard page.
using KivoOSGenEntry = int (*)(toolhost::KivoOSGenArgs args);
