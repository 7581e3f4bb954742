// The bundled Velk+ sample, assembled by the console program as the README
// shows: clean, and its bytes worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "common/scratch_folder.h"
#include "qasm/modules/orvob/bytetext.h"
#include "qasm/consolerun.h"
#include "qasm/objreader.h"

namespace velktest {
namespace {

TEST(VelkSample, VelkPlusSampleAssemblesCleanly) {
    ScratchFolder folder("nvvelk");
    const ConsoleRun r =
        runCommand(std::string("\"") + QASM_BIN + "\" -q -pVelk+ -ovelkplus.o \"" + SAMPLES_DIR + "/velkplus.s\"");
    EXPECT_EQ(r.code, 0) << r.out;
    ObjFile obj;
    ASSERT_TRUE(readObject("velkplus.o", obj));
    const ObjSection* text = obj.section(".text");
    const ObjSection* data = obj.section(".data");
    ASSERT_TRUE(text && data);
    EXPECT_EQ(hex(text->data),
              // srp #10h / ld r2,#4 / clr r6 / clr r7
              "31 10 2C 04 B0 E6 B0 E7 "
              // next: call add_entry (13h) / djnz r2,next (8 - 0Dh)
              "D6 00 13 2A FB "
              // wait: btj 0,3,r1,wait (0Dh - 10h) / ld ptbout(D5h),r7 / halt
              "F6 31 FD 79 D5 7F "
              // add_entry: add r7,#3 / adc r6,#0 / ret
              "06 E7 03 16 E6 00 AF");
    EXPECT_EQ(hex(data->data), "03 05 08 FF");
    ASSERT_EQ(text->relocations.size(), 1u);
    EXPECT_EQ(text->relocations[0].address, 9u);
    EXPECT_EQ(text->relocations[0].fieldWidth(), 16u);
}

}  // namespace
}  // namespace velktest
