// The bundled OrvoD sample, assembled by the console program as the README
// shows: clean, and its bytes worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "common/scratch_folder.h"
#include "qasm/modules/orvob/bytetext.h"
#include "qasm/consolerun.h"
#include "qasm/objreader.h"

namespace orvodtest {
namespace {

TEST(OrvoDSample, SampleAssemblesCleanly) {
    ScratchFolder folder("nvorvod");
    const ConsoleRun r =
        runCommand(std::string("\"") + QASM_BIN + "\" -q -pOrvoD -oorvodsum.o \"" + SAMPLES_DIR + "/orvodsum.s\"");
    EXPECT_EQ(r.code, 0) << r.out;
    ObjFile obj;
    ASSERT_TRUE(readObject("orvodsum.o", obj));
    const ObjSection* text = obj.section(".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(hex(text->data),
              // ld b,4 / ld hl,0 / ld ix,table
              "06 04 21 00 00 DD 21 00 00 "
              // next: calr addword (21 - 12) / djnz next (9 - 14)
              "ED CD 09 10 FB "
              // ddir ib / ld (total),hl with a 24-bit address / halt
              "DD C3 22 08 00 00 76 "
              // addword: addw hl,(ix+0) / inc ix / inc ix / ret
              "DD C6 00 DD 23 DD 23 C9");
    ASSERT_EQ(text->relocations.size(), 2u);
    EXPECT_EQ(text->relocations[0].address, 7u);
    EXPECT_EQ(text->relocations[0].fieldWidth(), 16u);
    EXPECT_EQ(text->relocations[1].address, 17u);
    EXPECT_EQ(text->relocations[1].fieldWidth(), 24u);
}

}  // namespace
}  // namespace orvodtest
