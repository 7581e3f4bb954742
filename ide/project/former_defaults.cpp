/*
 * Looks a chip up, ignoring case, in a table of superseded SPL values.
 */
#include "ide/project/former_defaults.h"

#include <strings.h>

namespace nwb {
namespace {

struct FormerSpl {
    const char* chip;
    uint32_t spl;
};
// FFDC00h ends up 400h bytes below the RAM's first address.
constexpr FormerSpl kFormerSpls[] = {
    {"OrvoNB", 0xFFDC00},  // below its RAM at FFE000h-FFFFFFh
};

}  // namespace

std::optional<uint32_t> FormerDefaultSpl(const std::string& chip) {
    for (const FormerSpl& row : kFormerSpls)
        if (strcasecmp(row.chip, chip.c_str()) == 0) return row.spl;
    return std::nullopt;
}

}  // namespace nwb
