// The debugger pages' states: the pad record in and out by width and mode,
// the width the connection's address mode gives, the external size radios.
#include <gtest/gtest.h>

#include <string>

#include "ide/settings/debugger_pages.h"

namespace nwb {
namespace {

TEST(DebuggerPages, PadRecordInAndOutByWidthAndMode) {
    const struct Case {
        int width;
        int mode;  // chosen on the page
        std::string text;
        uint16_t value;
    } cases[] = {
        {8, kPadNone, "", 0},      {8, kPadFF, "FF", 0xFF},       {8, kPad7F, "7F", 0x7F},
        {8, kPad00, "00", 0},      {16, kPadFF, "FFFF", 0xFFFF},  {16, kPad7F, "7FFF", 0x7FFF},
        {16, kPad00, "0000", 0},   {16, kPadNone, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "/" + std::to_string(c.mode));
        PadMemoryPage page;
        page.SetPadSettings({c.width, 0x12, kPadOther});
        EXPECT_EQ(page.digits, c.width == 8 ? 2 : 4);
        EXPECT_EQ(page.valueText, c.width == 8 ? "12" : "0012");
        page.ChooseMode(c.mode);
        EXPECT_EQ(page.valueText, c.text);
        PadSettings out{c.width, 0x55, 9};
        page.GetPadSettings(out);
        EXPECT_EQ(out.value, c.value);
        EXPECT_EQ(out.mode, c.mode);
        EXPECT_EQ(out.width, c.width);  // the width stays
    }
    // Other keeps the typed text; a mode 0 record shows nothing.
    PadMemoryPage page;
    page.SetPadSettings({8, 0x3C, kPadNone});
    EXPECT_EQ(page.valueText, "");
    page.valueText = "3C";
    page.ChooseMode(kPadOther);
    EXPECT_EQ(page.valueText, "3C");

    std::string text = "1g";
    EXPECT_FALSE(PadValueValid(text));
    EXPECT_EQ(text, "1G");
    text = "7f";
    EXPECT_TRUE(PadValueValid(text));
    EXPECT_EQ(text, "7F");
    text.clear();
    EXPECT_TRUE(PadValueValid(text));
}

TEST(DebuggerPages, AddressModeGivesTheWidthAndSizesTheirRadio) {
    PadSettings pad{16, 0x1234, kPadOther};
    ApplyAddressMode(pad, 1);
    EXPECT_EQ(pad.width, 8);
    EXPECT_EQ(pad.value, 0x34);  // the high byte is lost
    ApplyAddressMode(pad, 2);
    EXPECT_EQ(pad.width, 16);
    pad.value = 0x1234;
    ApplyAddressMode(pad, 0);
    EXPECT_EQ(pad.width, 8);
    EXPECT_EQ(pad.value, 0x1234);
    EXPECT_EQ(kExternalSizes[static_cast<size_t>(ExternalSizeIndex(3000))].caption, std::string("4K"));
    EXPECT_EQ(kExternalSizes[static_cast<size_t>(ExternalSizeIndex(512))].caption, std::string("0.5K"));
    EXPECT_EQ(kExternalSizes[static_cast<size_t>(ExternalSizeIndex(65536))].caption, std::string("64K"));
}

}  // namespace
}  // namespace nwb
