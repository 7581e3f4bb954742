// The IDE names the machine part of the settings in its own namespace; the
// reader lives in the platform layer, which the tool libraries share.
#pragma once
#include "platform/machine_profile.h"

namespace nwb {

using platform::MachineProfile;

}  // namespace nwb
