// The compiler's messages are outside input: any text passes line by line, every line reaches the
// caller once (a rewritten one only longer by " line "), and the counts never exceed the lines.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "xtbridge/compiler_entry.h"

namespace {
std::size_t g_lines = 0;
std::size_t g_bytes = 0;
void count(const char* text) {
    ++g_lines;
    g_bytes += std::char_traits<char>::length(text);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    g_lines = g_bytes = 0;
    std::int32_t errors = -1, warnings = -1;
    xtbridge::ParseCompilerStream(in, count, &errors, &warnings);
    if (errors < 0 || warnings < 0 || static_cast<std::size_t>(errors) + static_cast<std::size_t>(warnings) > g_lines)
        std::abort();
    // Each line: its text, a line end, and " line " when rewritten.
    if (g_bytes > size + g_lines * (1 + 6)) std::abort();
    xtbridge::IsAllDigits(text.substr(0, 1100));
    return 0;
}
