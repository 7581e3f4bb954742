// Defaults earlier versions gave every new project of a chip that are wrong for it: an open finds
// them and brings the project forward to today's; a value the user set stays.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace nwb {

// The start-up stack pointer SPL an earlier version gave every new project of the chip; none for a
// chip whose default has not changed.
std::optional<uint32_t> FormerDefaultSpl(const std::string& chip);

}  // namespace nwb
