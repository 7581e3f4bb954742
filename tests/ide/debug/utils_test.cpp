// The C-source and compiler-switch tests and the serial-port list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/scratch_folder.h"
#include "ide/debug/debug_utils.h"

namespace {

// Checks three helpers with plain inputs and no real hardware. The C-source test runs a table of
// paths, where only a final .c in either case counts. The port test fills a scratch folder with
// ordinary files standing in for devices and passes that folder to the enumerator.
TEST(DebugUtils, CSourceFiles) {
    const struct {
        const char* path;
        bool c;
    } cases[] = {{"main.c", true},    {"/src/MAIN.C", true}, {"main.cpp", false}, {"main", false},
                 {"dir.c/file", false}, {"a.b\\x.c", true},  {"", false}};
    for (const auto& c : cases) EXPECT_EQ(nwb::IsCSourceFile(c.path), c.c) << c.path;
}

TEST(DebugUtils, CompilerSwitchIsAnEqualEntry) {
    const std::vector<std::string> options = {"-g", "-Ms", "-static"};
    EXPECT_TRUE(nwb::HasCompilerSwitch(options, "-Ms"));
    EXPECT_TRUE(nwb::HasCompilerSwitch(options, "-static"));
    // "-M" is a prefix of "-Ms", so a prefix or substring match would fail here.
    EXPECT_FALSE(nwb::HasCompilerSwitch(options, "-M"));
    EXPECT_FALSE(nwb::HasCompilerSwitch({}, "-Ms"));
}

TEST(DebugUtils, SerialPortsThatOpenOrAreHeldAreListedInOrder) {
    ScratchFolder folder("nvports");
    for (const char* name : {"ttyUSB0", "ttyS10", "ttyS2", "ttyACM1", "ttyX0", "ttyS", "tty0", "ttySx"})
        std::ofstream(folder.path() / name) << "";
    std::filesystem::create_directory(folder.path() / "ttyS3");  // opens with another error: absent
    std::vector<std::string> ports;
    nwb::EnumerateCommPorts(ports, folder.path().string());
    // Numbers sort by value, so ttyS2 precedes ttyS10, and the ttyS group comes before ttyUSB and
    // ttyACM, which is not alphabetical. Names without a numeric suffix or with another prefix are
    // left out.
    EXPECT_EQ(ports, (std::vector<std::string>{"ttyS2", "ttyS10", "ttyUSB0", "ttyACM1"}));

    std::vector<std::string> none;
    nwb::EnumerateCommPorts(none, (folder.path() / "missing").string());
    EXPECT_TRUE(none.empty());
}

}  // namespace
