// The kernel configuration header is a file the user edits: its parser and
// rewriter must take any text. A rewrite that succeeds gives a text that
// rewrites to itself again, and a written header parses back to its values.
// The first bytes pick the values the rewrite writes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kernelgen/header_file.h"
#include "kernelgen/page_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    kernelgen::SysGenValues v = kernelgen::DefaultValues(data[0]);
    for (size_t k = 0; k < kernelgen::kKindCount; ++k) {
        v.enabled[k] = (data[1] >> (k % 8)) & 1;
        v.counts[k] = 1u + data[2] + static_cast<uint32_t>(k);
    }
    v.enabled[kernelgen::kThreads] = true;
    v.priorityInheritance = data[3] & 1;
    v.debug = data[3] & 2;
    const uint32_t drivers = data[3] >> 2;
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

    kernelgen::SysGenValues parsed;
    kernelgen::ParseHeaderText(text, parsed);

    std::string once, twice;
    if (kernelgen::RewriteHeaderText(text, v, drivers, once)) {
        if (!kernelgen::RewriteHeaderText(once, v, drivers, twice) || twice != once) std::abort();
    }
    kernelgen::SysGenValues back;
    if (!kernelgen::ParseHeaderText(kernelgen::HeaderText(v, drivers), back)) std::abort();
    for (size_t k = 0; k < kernelgen::kKindCount; ++k)
        if (back.enabled[k] != v.enabled[k] || (v.enabled[k] && back.counts[k] != v.counts[k])) std::abort();
    return 0;
}
