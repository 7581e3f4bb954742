/*
 * Holds the checks and defaults behind the pages as plain functions on strings and values, so they
 * run without widgets. The checks hand back the text to show, or nothing when the input is
 * accepted. Names and paths are trimmed before they are compared.
 */
#include "kernelgen/page_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "kernelgen/text_lines.h"
#include "platform/gcc12_warnings.h"

namespace kernelgen {
namespace {

// The format must contain "%s", since replace throws when find returns npos. The name goes in as
// plain text, so a percent sign in it is not interpreted.
std::string FormatName(const char* format, const std::string& name) {
    std::string out(format);
    NV_GCC12_IGNORE_BEGIN("-Wrestrict")
    out.replace(out.find("%s"), 2, name);
    NV_GCC12_IGNORE_END
    return out;
}

}  // namespace

std::optional<std::string> CheckRange(int64_t value, uint32_t low, uint32_t high) {
    // The bounds widen to int64_t, so -1 compares as below low and does not wrap to a large
    // unsigned number.
    if (value >= low && value <= high) return std::nullopt;
    char text[96];
    std::snprintf(text, sizeof text, kRangeFormat, low, high);
    return std::string(text);
}

bool IsCIdentifier(const std::string& text) {
    // isdigit is undefined for negative char values, hence the cast.
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

std::optional<DialogFault> CheckDriverDialog(const std::string& name, const std::string& handler) {
    if (Trim(name).empty()) return DialogFault{kEnterDeviceName, kDriverNameEdit};
    if (!IsCIdentifier(Trim(handler))) return DialogFault{kEnterHandlerName, kDriverHandlerEdit};
    return std::nullopt;
}

// The row at position is skipped, so an edited entry may keep its name. With names A, B, C and
// position 1, "A" is refused as above, "C" as below, and "B" passes.
std::optional<std::string> ValidateDriverEntry(const std::vector<std::string>& names, size_t position,
                                               const std::string& name, const std::string& handler) {
    const std::string n = Trim(name);
    if (n.empty()) return std::string(kEmptyDriverName);
    if (Trim(handler).empty()) return std::string(kEmptyHandler);
    for (size_t i = 0; i < position && i < names.size(); ++i)
        if (names[i] == n) return FormatName(kNameAboveFormat, n);
    for (size_t i = position + 1; i < names.size(); ++i)
        if (names[i] == n) return std::string(kNameBelow);
    return std::nullopt;
}

bool AddLibraries(std::vector<std::string>& libraries, const std::vector<std::string>& chosen,
                  std::optional<std::string>& message) {
    for (const std::string& path : chosen) {
        const std::string p = Trim(path);
        if (std::find(libraries.begin(), libraries.end(), p) != libraries.end()) {
            message = kLibraryListed;
            return false;
        }
        // Each path goes in front of the previous one: choosing a then b for a list holding x
        // gives b, a, x. A path chosen twice is caught too, as the search sees this insertion.
        libraries.insert(libraries.begin(), p);
    }
    return true;
}

LiveState MakeLiveState(const std::array<bool, kKindCount>& boxes, bool priorityBox) {
    LiveState s;
    s.enabled = boxes;
    s.enabled[kThreads] = true;
    s.enabled[kTables] = boxes[kRegions];
    s.priorityInheritance = boxes[kSemaphores] && priorityBox;
    return s;
}

SysGenValues DefaultValues(uint32_t defaultTick) {
    SysGenValues v;
    // Disabled kinds carry the default count as well; HeaderText writes 0 for them by their flag.
    v.counts.fill(kDefaultCount);
    v.enabled.fill(false);
    v.enabled[kThreads] = true;
    // The order is that of kTicks, so defaultTick lands in KIVO_DEVTICKS_PERSYSTICKH.
    v.ticks = {1, defaultTick, 1};
    return v;
}

}  // namespace kernelgen
