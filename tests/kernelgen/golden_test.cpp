// The writers against golden files, byte for byte (CR LF line ends, tabs,
// the banners' spacing).
#include <gtest/gtest.h>

#include "kernelgen/device_file.h"
#include "kernelgen/header_file.h"
#include "kernelgen/page_rules.h"
#include "kernelgen_fixture.h"

namespace {

// Holds the generator's text functions to whole files read in binary mode, so one changed tab,
// blank or line end fails a test. The helper here looks a name up in the golden folder; a file
// that cannot be opened reads as an empty string, which then differs from the text generated.
std::string Golden(const char* name) { return kgtest::ReadFile(std::string(NV_KERNELGEN_GOLDEN) + "/" + name); }

TEST(KernelGolden, HeaderAllKindsDebugAndPriorityInheritance) {
    EXPECT_EQ(kernelgen::HeaderText(kgtest::AllOn(), 3), Golden("header_all.h"));
}

TEST(KernelGolden, HeaderDefaults) {
    EXPECT_EQ(kernelgen::HeaderText(kernelgen::DefaultValues(10), 0), Golden("header_defaults.h"));
}

TEST(KernelGolden, HeaderWithOneSwitchOff) {
    kernelgen::SysGenValues v = kgtest::AllOn();
    v.priorityInheritance = false;
    // Kind 2 keeps its count of 12 in the values, yet a kind that is off is written as 0, so the
    // golden file has MAX_MESSAGEQSH 0.
    v.enabled[2] = false;
    EXPECT_EQ(kernelgen::HeaderText(v, 1), Golden("header_debug_only.h"));
}

TEST(KernelGolden, DeviceHandlersShared) {
    // The first and third drivers name the same handler.
    kernelgen::DriverList d{{"uart0", "timer", "uart1"}, {"a", "b", "a"}};
    EXPECT_EQ(kernelgen::DeviceText(d), Golden("device_aba.c"));
}

TEST(KernelGolden, DeviceWithoutDrivers) { EXPECT_EQ(kernelgen::DeviceText({}), Golden("device_none.c")); }

TEST(KernelGolden, DeviceNameWithQuoteAndBackslash) {
    kernelgen::DriverList d{{"say \"hi\" \\ now"}, {"h"}};
    EXPECT_EQ(kernelgen::DeviceText(d), Golden("device_quote.c"));
}

}  // namespace
