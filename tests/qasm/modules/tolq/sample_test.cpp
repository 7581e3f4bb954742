// The bundled Tolq sample, assembled by the console program as the README
// shows: clean, and its units worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "common/scratch_folder.h"
#include "qasm/consolerun.h"
#include "qasm/objreader.h"

namespace {

std::vector<std::uint32_t> unitsOf(const std::vector<std::uint8_t>& b) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i + 3 < b.size(); i += 4)
        out.push_back(static_cast<std::uint32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16) | static_cast<std::uint32_t>(b[i + 3]) << 24);
    return out;
}

TEST(TolqSample, TolqSampleAssemblesCleanly) {
    ScratchFolder folder("nvtolq");
    const ConsoleRun r =
        runCommand(std::string("\"") + QASM_BIN + "\" -q -pTolq -otolqsum.o \"" + SAMPLES_DIR + "/tolqsum.s\"");
    EXPECT_EQ(r.code, 0) << r.out;
    ObjFile obj;
    ASSERT_TRUE(readObject("tolqsum.o", obj));
    const ObjSection* text = obj.section(".text");
    const ObjSection* data = obj.section(".data");
    ASSERT_TRUE(text && data);
    const std::vector<std::uint32_t> expected = {
        0xD41F0000,  // ld r1,0
        0xD42F0004,  // ld r2,4
        0xC0300000,  // ld r3,(step): step is unit 0 of .data
        0xE0130000,  // loop: add r1,r3
        0xE52F0001,  // sub r2,1
        0x21200000,  // cp r2,r0
        0x3D04C003,  // jp nz,loop: bit 24, code 38 in bits 13-20, address 3
        0x1C100000,  // push r1
        0x2F000001,  // break all
    };
    EXPECT_EQ(unitsOf(text->data), expected);
    ASSERT_EQ(text->relocations.size(), 2u);
    EXPECT_EQ(text->relocations[0].address, 2u);
    EXPECT_EQ(text->relocations[0].fieldWidth(), 20u);
    EXPECT_EQ(text->relocations[1].address, 6u);
    EXPECT_EQ(text->relocations[1].fieldWidth(), 13u);
    EXPECT_EQ(unitsOf(data->data), std::vector<std::uint32_t>{7});
}

}  // namespace
