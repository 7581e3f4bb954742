// The bundled OrvoN sample, assembled by the console program as
// tools/run-sample.sh runs it: clean, and the bytes worked out by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/scratch_folder.h"
#include "orvoe2e/orvorun.h"

namespace orvoe2e {
namespace {

TEST(OrvoSample, CounterAssemblesCleanly) {
    ScratchFolder folder("nvorvo");
    const std::string command = std::string("\"") + QASM_BIN + "\" -pOrvoN -ocounter.o \"" + SAMPLES_DIR + "/counter.s\"";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string printed;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) printed += buf;
    const int status = pclose(p);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, kBanner);
    ObjFile obj;
    ASSERT_TRUE(readObject("counter.o", obj));
    const ObjSection* text = obj.section(".text");
    const ObjSection* data = obj.section(".data");
    ASSERT_TRUE(text && data);
    // ADL code: 24-bit immediates and addresses.
    EXPECT_EQ(hex(text->data),
              // ld sp,stack_top / ld hl,limits / ld b,4 / ld de,0
              "31 27 00 00 21 00 00 00 06 04 11 00 00 00 "
              // next_limit: ld a,(hl) / push bc / push hl / ld c,a / xor a
              "7E C5 E5 4F AF "
              // count_loop: call accumulate / inc a / cp c / jr nz,count_loop
              "CD 39 00 00 3C B9 20 F8 "
              // pop hl / pop bc / inc hl / djnz next_limit
              "E1 C1 23 10 EE "
              // ld (total),de / ld ix,total / ld a,(ix+1) / or a / jr z,done
              "ED 53 04 00 00 DD 21 04 00 00 DD 7E 01 B7 28 06 "
              // ld.lil bc,(total)
              "5B ED 4B 04 00 00 "
              // done: halt / jr done
              "76 18 FD "
              // accumulate: push hl / ld h,0 / ld l,a / add hl,de / ex de,hl / pop hl / ret
              "E5 26 00 6F 19 EB E1 C9");
    EXPECT_EQ(hex(data->data), "03 05 08 FF 00 00 00");
    // Addresses of labels: .data for the data, .text for the call; every field 24 bits wide.
    const std::uint32_t fields[] = {1, 5, 20, 34, 39, 51};
    ASSERT_EQ(text->relocations.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(text->relocations[i].address, fields[i]);
        EXPECT_EQ(symbolName(obj, text->relocations[i].symbolIndex), i == 2 ? ".text" : ".data");
        EXPECT_EQ(text->relocations[i].fieldWidth(), 24u);
    }
}

}  // namespace
}  // namespace orvoe2e
