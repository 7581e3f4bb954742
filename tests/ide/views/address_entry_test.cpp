// The address bar's text read as a hexadecimal 32-bit address.
#include "ide/views/address_entry.h"

#include <gtest/gtest.h>

namespace {

// Surrounding blanks are dropped, but a blank or sign inside the text makes it invalid. With
// several lines the last one holding text counts, so "1000\n" still gives 0x1000. Leading zeros
// don't count towards the size; a value beyond 32 bits, such as 123456789, becomes 0xFFFFFFFF
// instead of failing.
TEST(AddressEntry, TextsToAddresses) {
    const struct {
        const char* text;
        std::optional<uint32_t> address;
    } rows[] = {
        {"1f", 0x1F},
        {"10", 0x10},  // never decimal
        {"0x10", 0x10},
        {"0X10", 0x10},
        {"", std::nullopt},
        {"0X", std::nullopt},
        {"0x", std::nullopt},
        {"1000\n2000", 0x2000},
        {"00001000\n2000\n", 0x2000},
        {"  abc  ", 0xABC},
        {"1 2", std::nullopt},
        {"-10", std::nullopt},
        {"-0x10", std::nullopt},
        {"+10", std::nullopt},
        {"x10", std::nullopt},
        {"10x", std::nullopt},
        {"0x0x1", std::nullopt},
        {"1g", std::nullopt},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"000000001", 1},
        {"123456789", 0xFFFFFFFF},
        {"12345678901234567", 0xFFFFFFFF},
        {"1000\n", 0x1000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(nwb::ParseAddressText(row.text), row.address);
    }
    // Formatting pads to eight upper-case digits and adds no 0x prefix.
    EXPECT_EQ(nwb::FormatAddressText(0x1F), "0000001F");
}

}  // namespace
