#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/scratch_folder.h"
#include "ide/shell/text_file.h"

namespace {

TEST(IsTextFile, TableOfContents) {
    ScratchFolder scratch("text-");
    const std::string folder = scratch.path().string() + "/";
    struct Case {
        const char* name;
        std::string bytes;
        bool want;
    } cases[] = {
        {"plain.s", "  ld r0, #1\n\tjp start\r\n", true},
        {"empty.s", "", true},
        {"four.s", std::string("ab\x01\x02\x03\x04", 6), true},
        {"five.s", std::string("ab\x01\x02\x03\x04\x05", 7), false},
        {"binary.o", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16), false},
        {"codepage.txt", "caf\x82 na\xa4ve \x81" "ber", true},
        {"utf8.txt", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xe6\x97\xa5\xe6\x9c\xac", true},
        // Lone continuation or lead bytes are not UTF-8 and not code-page letters.
        {"badutf8.txt", "\xc3(\xe2\x28\xa1\xf0\x28\x8c\xbc\xbf\xfe", false},
        // White space is not counted: 300 control bytes beyond 256 other characters are not looked at.
        {"late.s", std::string(256, 'a') + std::string(300, '\x01'), true},
        {"spaced.s", std::string(1000, ' ') + std::string(5, '\x01'), false},
    };
    for (const auto& c : cases) {
        std::ofstream(folder + c.name, std::ios::binary) << c.bytes;
        EXPECT_EQ(nwb::IsTextFile(c.name, folder), c.want) << c.name;  // relative: in the project folder
        EXPECT_EQ(nwb::IsTextFile(folder + c.name, "/elsewhere/"), c.want) << c.name;
    }
    EXPECT_FALSE(nwb::IsTextFile("missing.s", folder));
    std::filesystem::create_directory(folder + "dir.s");
    EXPECT_FALSE(nwb::IsTextFile("dir.s", folder));
}

}  // namespace
