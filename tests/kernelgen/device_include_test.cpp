// The device file names the header as it is written on disk: a host C
// compiler reads each written device file against the written header, and a
// rewrite of a file that spelt the include with a small g mends that line.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/scratch_folder.h"
#include "host_compile.h"
#include "kernelgen/device_file.h"
#include "kernelgen/header_file.h"
#include "kernelgen/page_rules.h"
#include "kernelgen_fixture.h"

namespace {

constexpr const char* kMisspelt = "#include\t\"NrSysgen.h\"\t\r\n";
constexpr const char* kSpelt = "#include\t\"NrSysGen.h\"\t\r\n";

TEST(DeviceInclude, WrittenFilesCompileAgainstTheWrittenHeader) {
    struct Case {
        const char* name;
        kernelgen::DriverList drivers;
        kernelgen::SysGenValues values;
    };
    const Case cases[] = {
        {"no drivers, defaults", {}, kernelgen::DefaultValues(10)},
        {"one handler twice, everything on", {{"uart0", "timer", "uart1"}, {"a", "b", "a"}}, kgtest::AllOn()},
        {"a name with a quote and a backslash", {{"say \"hi\" \\ now"}, {"h"}}, kernelgen::DefaultValues(1)},
    };
    ScratchFolder scratch("nv-kernel-include-");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = scratch.path() / c.name;
        std::filesystem::create_directories(folder);
        const std::string device = (folder / kernelgen::kDeviceName).string();
        ASSERT_TRUE(kernelgen::WriteHeader((folder / kernelgen::kHeaderName).string(), c.values,
                                           static_cast<uint32_t>(c.drivers.names.size())));
        ASSERT_TRUE(kernelgen::WriteDevice(device, c.drivers));
        EXPECT_TRUE(kgtest::DeviceFileCompiles(device));
    }
}

TEST(DeviceInclude, RewriteMendsTheGeneratedIncludeAndKeepsEveryOtherLine) {
    const kernelgen::DriverList drivers{{"uart0"}, {"a"}};
    const std::string now = kernelgen::DeviceText(drivers);
    ASSERT_NE(now.find(kSpelt), std::string::npos);
    // A file of an earlier version, with a user's line after the table that names the old spelling.
    const std::string userLine = "/* see NrSysgen.h */\r\n" + std::string(kMisspelt);
    const std::string old = kgtest::Replace(now, kSpelt, kMisspelt) + userLine;
    std::string out;
    ASSERT_TRUE(kernelgen::RewriteDeviceText(old, drivers, out));
    EXPECT_EQ(out, now + userLine);
    // The file rewritten on disk compiles.
    ScratchFolder scratch("nv-kernel-include-");
    const std::string device = (scratch.path() / kernelgen::kDeviceName).string();
    kgtest::WriteFile(device, kgtest::Replace(now, kSpelt, kMisspelt));
    ASSERT_TRUE(
        kernelgen::WriteHeader((scratch.path() / kernelgen::kHeaderName).string(), kernelgen::DefaultValues(10), 1));
    EXPECT_FALSE(kgtest::DeviceFileCompiles(device));
    ASSERT_EQ(kernelgen::RewriteDevice(device, drivers), kernelgen::RewriteResult::Written);
    EXPECT_TRUE(kgtest::DeviceFileCompiles(device));
}

}  // namespace
