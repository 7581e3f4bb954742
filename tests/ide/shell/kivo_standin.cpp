// A stand-in for KivoOSGen.so in the frame's tests: it writes what it was
// given to the file NV_KIVO_LOG names (one call a block) and answers the
// next of the comma-separated answers in NV_KIVO_ANSWERS (one per call so
// far); on 1 or 12325 it returns new library lists. Built with
// NV_KIVO_NO_ENTRY it has no entry at all.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "toolhost/kivoosgenargs.h"

#ifdef NV_KIVO_NO_ENTRY
extern "C" __attribute__((visibility("default"))) int NotTheEntry() { return 0; }
#else
namespace {

int CallsSoFar(const char* log) {
    std::ifstream in(log);
    std::string line;
    int calls = 0;
    while (std::getline(in, line))
        if (line == "call") ++calls;
    return calls;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ConfigureKivoOSGen(toolhost::KivoOSGenArgs args) {
    const char* log = std::getenv("NV_KIVO_LOG");
    const char* answers = std::getenv("NV_KIVO_ANSWERS");
    if (!log || !answers) return 2;
    const int call = CallsSoFar(log);
    std::istringstream list(answers);
    std::string answer = "2";
    for (int i = 0; i <= call && std::getline(list, answer, ',');) ++i;
    std::ofstream out(log, std::ios::app);
    out << "call\nmode " << args.mode << "\nheader " << args.headerExists << " " << args.headerPath << "\ndevice "
        << args.deviceExists << " " << args.devicePath << "\ntick " << args.genData->DefaultTick << " "
        << args.genData->RegistryPath << "\ndrivers";
    for (const auto& d : *args.driverLibraries) out << " " << d;
    out << "\nkernel " << args.kernelLibraries->size() << "\n";
    const int result = std::atoi(answer.c_str());
    if (result == 1 || result == 12325) {
        *args.driverLibraries = {"drv2.lib"};
        *args.kernelLibraries = {"rtos2.lib"};
    }
    return result;
}
#endif
