// The address typed above a memory dump: the last line of the field's text,
// read as a hexadecimal 32-bit number whether or not it starts with "0x".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nwb {

// Nothing when the text is not entirely such a number (empty, a sign, blanks inside, an X
// elsewhere than a leading "0X", other characters); more than 32 bits give 0xFFFFFFFF.
std::optional<uint32_t> ParseAddressText(std::string_view text);

// The field's text for an address: eight upper-case hex digits.
std::string FormatAddressText(uint32_t address);

}  // namespace nwb
