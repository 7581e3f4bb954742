// Interrupt vectors through the IDE's build (F7 in the process): a new project of the Velk and
// the VelkPlus chip, with the address spaces and ranges its chip gives it, builds a program whose
// vector table is made by the VECTOR directive, for every vector name, with a label and with a
// number, without a warning; the load file holds each entry at its vector's address. The bundled
// Velk sample, an absolute section past the start of the chip's memory, builds the same way, and
// the VelkPlus sample keeps its data apart from its code.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "build_rig.h"
#include "ide/res/commands.h"

namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;

enum class Form { Plain, Jump, Relative };

struct Vector {
    const char* name;
    uint32_t address;
    Form form;
};

struct ChipRow {
    const char* chip;
    std::vector<Vector> vectors;
};

const std::vector<ChipRow> kChips = {
    {"Velk",
     {{"irq0", 0, Form::Plain}, {"irq1", 2, Form::Plain}, {"irq2", 4, Form::Plain}, {"irq3", 6, Form::Plain},
      {"irq4", 8, Form::Plain}, {"irq5", 10, Form::Plain}, {"reset", 12, Form::Jump}}},
    {"VelkPlus",
     {{"wrap", 0, Form::Relative}, {"irq0", 2, Form::Plain},  {"t0", 2, Form::Plain},    {"irq1", 4, Form::Plain},
      {"int0", 4, Form::Plain},    {"irq2", 6, Form::Plain},  {"t1", 6, Form::Plain},    {"irq3", 8, Form::Plain},
      {"int1", 8, Form::Plain},    {"irq4", 10, Form::Plain}, {"int2", 10, Form::Plain}, {"irq5", 12, Form::Plain},
      {"t2", 12, Form::Plain},     {"reset", 32, Form::Jump}}},
};

// The bytes of an Intel hex file by address.
std::map<uint32_t, uint8_t> LoadBytes(const std::string& text) {
    std::map<uint32_t, uint8_t> bytes;
    uint32_t upper = 0;
    for (size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
        auto byteAt = [&](size_t i) { return static_cast<uint32_t>(std::stoul(text.substr(at + 1 + 2 * i, 2), nullptr, 16)); };
        const uint32_t count = byteAt(0), address = byteAt(1) << 8 | byteAt(2), type = byteAt(3);
        if (type == 4) upper = byteAt(4) << 8 | byteAt(5);
        if (type == 0)
            for (uint32_t i = 0; i < count; ++i) bytes[(upper << 16) + address + i] = static_cast<uint8_t>(byteAt(4 + i));
    }
    return bytes;
}

// Where a run of bytes starts in the load file; UINT32_MAX when it is not there.
uint32_t Find(const std::map<uint32_t, uint8_t>& bytes, const std::vector<uint8_t>& run) {
    for (const auto& [address, first] : bytes) {
        bool all = true;
        for (size_t i = 0; i < run.size() && all; ++i) {
            const auto it = bytes.find(address + static_cast<uint32_t>(i));
            all = it != bytes.end() && it->second == run[i];
        }
        if (all) return address;
    }
    return UINT32_MAX;
}

std::vector<uint8_t> Entry(const Vector& v, uint32_t target) {
    const uint8_t high = static_cast<uint8_t>(target >> 8), low = static_cast<uint8_t>(target);
    switch (v.form) {
    case Form::Jump: return {0x8D, high, low};
    case Form::Relative: return {0x8B, static_cast<uint8_t>(target - (v.address + 2))};
    case Form::Plain: break;
    }
    return {high, low};
}

class VectorBuild : public ::testing::Test {
protected:
    VectorBuild() : rig("proj", "", false) {
        fs::create_symlink(fs::path(NV_BIN_DIR) / "qasm32velk.so", rig.programFolder + "qasm32velk.so");
    }
    // Builds the project (everything again) and gives the load file's bytes.
    std::map<uint32_t, uint8_t> RebuildAll() {
        rig.Command(res::ID_BUILD_REBUILD_ALL);
        rig.Pump();
        EXPECT_EQ(rig.frame->Build().GetAssemblerErrorCount(), 0) << rig.BuildPane();
        EXPECT_EQ(rig.frame->Build().GetLinkerErrorCount(), 0) << rig.BuildPane();
        const std::string pane = rig.BuildPane();
        EXPECT_NE(pane.find("demo.ld - 0 error(s), 0 warning(s)"), std::string::npos) << pane;
        EXPECT_EQ(pane.find("Warning"), std::string::npos) << pane;
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.BoxTexts()[0];
        return LoadBytes(buildtest::ReadFile(rig.projectFolder + "demo.hex"));
    }
    buildtest::Rig rig;
};

TEST_F(VectorBuild, EveryVectorOfVelkAndVelkPlusBuildsToItsAddress) {
    for (const ChipRow& chip : kChips) {
        ASSERT_NO_FATAL_FAILURE(rig.NewProject(chip.chip));
        bool added = false;
        for (const Vector& v : chip.vectors) {
            for (const bool label : {true, false}) {
                SCOPED_TRACE(std::string(chip.chip) + " " + v.name + (label ? " = handler" : " = number"));
                const uint32_t number = v.form == Form::Relative ? 0x40 : 0x123;
                const std::string source = std::string("        .vector ") + v.name + " = " +
                                           (label ? std::string("handler") : std::to_string(number)) +
                                           "\n        .text\n        .byte 0AAh, 0BBh, 0CCh\nhandler: .byte 0DDh\n";
                if (added) {
                    std::ofstream(rig.projectFolder + "main.s") << source;
                } else {
                    rig.AddText("main.s", source);
                    added = true;
                }
                const std::map<uint32_t, uint8_t> bytes = RebuildAll();
                const uint32_t code = Find(bytes, {0xAA, 0xBB, 0xCC, 0xDD});
                ASSERT_NE(code, UINT32_MAX) << "the program's code is not in the load file";
                const std::vector<uint8_t> expected = Entry(v, label ? code + 3 : number);
                for (size_t i = 0; i < expected.size(); ++i) {
                    const auto it = bytes.find(v.address + static_cast<uint32_t>(i));
                    ASSERT_NE(it, bytes.end()) << "nothing at " << v.address + i;
                    EXPECT_EQ(it->second, expected[i]) << "at " << v.address + i;
                }
                // The code is placed beside the vector, never over it.
                EXPECT_TRUE(code + 4 <= v.address || code >= v.address + expected.size()) << code;
            }
        }
    }
}

// The bundled Velk sample stands at its origin 20h, inside the chip's memory that starts at 0:
// no warning, and the load file holds the sample's bytes there.
TEST_F(VectorBuild, TheVelkSampleBuildsAtItsOriginWithoutAWarning) {
    ASSERT_NO_FATAL_FAILURE(rig.NewProject("Velk"));
    rig.AddSample("velk/bcdsum.s");
    const std::map<uint32_t, uint8_t> bytes = RebuildAll();
    const std::map<uint32_t, uint8_t> shipped =
        LoadBytes(buildtest::ReadFile(std::string(NV_SAMPLES_DIR) + "/velk/bcdsum.hex"));
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(shipped.begin()->first, 0x20u);
    EXPECT_EQ(bytes, shipped);
}

// The bundled VelkPlus sample in a new VelkPlus project: its table (`.data`, XDATA) loads at
// 8000h, the project's data half of the one memory, apart from its code at 0, and the link says
// nothing; each in the one load file as the sample's source has it.
TEST_F(VectorBuild, TheVelkPlusSampleKeepsItsTableApartFromItsCode) {
    ASSERT_NO_FATAL_FAILURE(rig.NewProject("VelkPlus"));
    rig.AddSample("velkplus.s");
    const std::map<uint32_t, uint8_t> bytes = RebuildAll();
    EXPECT_EQ(Find(bytes, {0x31, 0x10, 0x2C, 0x04}), 0u);
    EXPECT_EQ(Find(bytes, {0x03, 0x05, 0x08, 0xFF}), 0x8000u);
    // Nothing of the table anywhere else: not over the code.
    std::vector<uint32_t> table;
    for (const auto& [address, value] : bytes)
        if (address >= 0x8000) table.push_back(address);
    EXPECT_EQ(table, (std::vector<uint32_t>{0x8000, 0x8001, 0x8002, 0x8003}));
}

}  // namespace
