// A host of the earlier module interface revision, as a test stands it up:
// one entry of an earlier module bound behind the current core through a
// record and descriptor of the earlier layout.
#pragma once
#include <cstdint>
#include <string>

#include "qasm/core/interface/module_interface.h"

namespace earlierhost {

// The earlier modules' entries and the module types the earlier revision
// gave them (DalenA kept its number; DalenB and DalenC were 9 and 10 there).
struct EarlierModule {
    const char* entryName;
    std::int32_t currentType;  // the core's module type of the target
    std::int32_t earlierType;  // the number the earlier module tests
};
inline constexpr EarlierModule kDalenA{"miEntryDalenA", 9, 9};
inline constexpr EarlierModule kDalenB{"miEntryDalenB", 11, 9};
inline constexpr EarlierModule kDalenC{"miEntryDalenC", 12, 10};

// Loads the library and binds the module's entry; false when the library or
// the entry is missing.
bool load(const std::string& path, const EarlierModule& module = kDalenA);
void unload();
// The entry the current core calls in the module's slot: it hands the
// earlier module a record of the earlier layout, with the selected target's
// row under the earlier module type, and copies what the module filled into
// the current descriptor.
std::int32_t entry(std::int32_t request, MachineInterface* mi);

}  // namespace earlierhost
