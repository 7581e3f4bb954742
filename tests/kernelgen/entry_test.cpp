// KivoOSGen.so loaded by a program without an application object: its entry
// answers 2 and shows nothing.
#include <gtest/gtest.h>

#include "platform/dynlib.h"
#include "toolhost/kivoosgenargs.h"

namespace {

TEST(KivoOSGenEntry, WithoutAnApplicationAnswersCancel) {
    std::string error;
    platform::LibraryHandle library = platform::libraryOpen(NV_KIVOOSGEN, &error);
    ASSERT_NE(library, nullptr) << error;
    auto entry = reinterpret_cast<KivoOSGenEntry>(platform::librarySymbol(library, toolhost::kKivoEntry));
    ASSERT_NE(entry, nullptr);
    std::vector<std::string> drivers{"d.lib"}, kernel;
    toolhost::KivoGenData data{10, "Nowhere\\"};
    toolhost::KivoOSGenArgs args;
    args.mode = 1;
    args.headerPath = "/nonexistent/NrSysGen.h";
    args.devicePath = "/nonexistent/NrDevice.c";
    args.driverLibraries = &drivers;
    args.kernelLibraries = &kernel;
    args.genData = &data;
    EXPECT_EQ(entry(args), 2);
    EXPECT_EQ(drivers, std::vector<std::string>{"d.lib"});
    // Nothing but the entry is exported.
    EXPECT_EQ(platform::librarySymbol(library, "_ZN9kernelgen10HeaderTextERKNS_12SysGenValuesEj"), nullptr);
    // Left open: closing it would unload the toolkit it brought in, whose
    // one-time allocations the leak check would then count.
}

}  // namespace
