// A host of the earlier module interface revision, as a test stands it up:
// the earlier module's entry and parse routine bound behind the current
// core through a record and descriptor of the earlier layout.
#pragma once
#include <string>

#include "qasm/core/interface/module_interface.h"

namespace earlierhost {

// Loads the library and binds its DalenA entry; false when it or an entry
// is missing.
bool load(const std::string& path);
void unload();
// The entry the current core calls in the DalenA slot: it hands the
// earlier module a record of the earlier layout and copies what the module
// filled into the current descriptor.
std::int32_t entry(std::int32_t request, MachineInterface* mi);

}  // namespace earlierhost
