// The device file is a file the user edits: its parser and rewriter must
// take any text. A rewrite that succeeds gives a text that rewrites to
// itself again; drivers whose names come from the input (quotes, commas,
// backslashes and all) are written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kernelgen/device_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte: how many of the following bytes name drivers.
    const size_t nameBytes = std::min<size_t>(data[0], size - 1);
    const std::string names(reinterpret_cast<const char*>(data + 1), nameBytes);
    const std::string text(reinterpret_cast<const char*>(data + 1 + nameBytes), size - 1 - nameBytes);

    kernelgen::DriverList drivers;
    size_t start = 0;
    while (start < names.size()) {
        size_t end = names.find('\n', start);
        if (end == std::string::npos) end = names.size();
        std::string name = names.substr(start, end - start);
        // A name is one line of text without its line end; the dialog trims it.
        while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t')) name.pop_back();
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
        if (!name.empty()) {
            drivers.names.push_back(name);
            drivers.handlers.push_back(drivers.names.size() % 2 ? "h_a" : "h_b");
        }
        start = end + 1;
    }

    kernelgen::DriverList parsed;
    kernelgen::ParseDeviceText(text, parsed);
    if (parsed.names.size() != parsed.handlers.size()) std::abort();

    std::string once, twice;
    if (kernelgen::RewriteDeviceText(text, drivers, once)) {
        if (!kernelgen::RewriteDeviceText(once, drivers, twice) || twice != once) std::abort();
    }
    kernelgen::DriverList back;
    if (!kernelgen::ParseDeviceText(kernelgen::DeviceText(drivers), back)) std::abort();
    if (back.names != drivers.names || back.handlers != drivers.handlers) std::abort();
    return 0;
}
