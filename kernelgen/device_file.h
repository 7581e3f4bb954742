// The device file "NrDevice.c": the extern declaration of each driver
// handler and the table of device control blocks. Written whole when
// created, read back into the driver list, and rewritten only within its two
// delimited sections. The text forms are what the file forms read and write.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kernelgen/text_lines.h"

namespace kernelgen {

inline constexpr const char* kDeviceName = "NrDevice.c";

// The drivers, in the list's order: two lists of equal length.
struct DriverList {
    std::vector<std::string> names;
    std::vector<std::string> handlers;
};

// Each driver's handler number (the handler's place among the distinct
// handlers in order of first use) and its occurrence under that handler.
void NumberHandlers(const std::vector<std::string>& handlers, std::vector<unsigned>& handlerNumber,
                    std::vector<unsigned>& occurrence);

std::string DeviceText(const DriverList& drivers);
// Appends the drivers read; false when the text is no device file of this
// form (the lists may then hold the entries read before the fault).
bool ParseDeviceText(std::string_view text, DriverList& drivers);
bool RewriteDeviceText(std::string_view text, const DriverList& drivers, std::string& out);

enum class DeviceParse { Ok, CannotOpen, Failed };
bool WriteDevice(const std::string& path, const DriverList& drivers, std::string* reason = nullptr);
DeviceParse ParseDevice(const std::string& path, DriverList& drivers);
RewriteResult RewriteDevice(const std::string& path, const DriverList& drivers, std::string* reason = nullptr);

}  // namespace kernelgen
