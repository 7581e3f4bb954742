// The project's address spaces against the linker's: the spaces a link of
// the family's objects knows, the names an older device database gave some
// of them, and the text that refuses a link naming a space the linker lacks.
#pragma once
#include <optional>
#include <string>

#include "ide/project/records.h"

namespace nwb {

// The name the linker has for a space a workspace names: the space's own
// name, or the linker's for a name the family's former layout gave it
// (DalenA's PROG and DATA).
std::string LinkerSpaceName(int processorCode, const std::string& name);

// None when every address space of the target is one the linker has for
// the family's objects (or the family is not linked by qlink); else the
// Build pane's text: `place` (where the user sets the space), the name and
// the names the linker has.
std::optional<std::string> UnknownSpaceText(const TARGETINFO& target, const std::string& place);

}  // namespace nwb
