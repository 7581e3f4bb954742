// The pages' rules that do not depend on widgets: the range check of a
// saved count or tick, the driver dialog's check, a driver entry checked
// against the list, the libraries added to the list, and the live state the
// system page reads from the kernel objects page.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernelgen/kinds.h"

namespace kernelgen {

// The page-wide messages, used exactly.
inline constexpr const char* kEnterDeviceName = "Please enter a device name.";
inline constexpr const char* kEnterHandlerName = "Please enter a device handler name.";
inline constexpr const char* kEmptyDriverName = "This device driver name should not be empty.";
inline constexpr const char* kEmptyHandler = "Device handler should not be empty";
inline constexpr const char* kNameAboveFormat = "The device driver name \"%s\" is already present in the list.";
inline constexpr const char* kNameBelow = "This entry is already present in the List";
inline constexpr const char* kLibraryListed = "This library is already present in the list.";
inline constexpr const char* kDeleteAllDrivers = "Are you sure you want to delete all the device drivers?";
inline constexpr const char* kDeleteAllLibraries = "Are you sure you want to delete all the device drivers libraries?";
inline constexpr const char* kRangeFormat = "Please enter an integer between %u and %u.";

// The driver dialog's controls.
inline constexpr int kDriverNameEdit = 5011;
inline constexpr int kDriverHandlerEdit = 5001;

// The message for a saved value outside [low, high], or none.
std::optional<std::string> CheckRange(int64_t value, uint32_t low, uint32_t high);

// The driver dialog's OK: the message and the control to focus, or none when
// the dialog may close. A handler must be a C identifier: it is written into
// the device file's C as it stands.
struct DialogFault {
    std::string message;
    int focusId;
};
std::optional<DialogFault> CheckDriverDialog(const std::string& name, const std::string& handler);
bool IsCIdentifier(const std::string& text);

// A dialog's entry against the list's names for the row at `position`
// (the row count when adding): the message when it is refused.
std::optional<std::string> ValidateDriverEntry(const std::vector<std::string>& names, size_t position,
                                               const std::string& name, const std::string& handler);

// Chosen library files added to the top of `libraries`, in the dialog's
// order; a path already listed ends the adding with kLibraryListed (the
// paths inserted before it stay). True when every path was taken.
bool AddLibraries(std::vector<std::string>& libraries, const std::vector<std::string>& chosen,
                  std::optional<std::string>& message);

// The flags the system page lists from: Tables follows Regions, priority
// inheritance counts only while Semaphores is on.
struct LiveState {
    std::array<bool, kKindCount> enabled{};
    bool priorityInheritance = false;
};
LiveState MakeLiveState(const std::array<bool, kKindCount>& boxes, bool priorityBox);

// The kernel objects page's defaults and the system page's.
SysGenValues DefaultValues(uint32_t defaultTick);

}  // namespace kernelgen
