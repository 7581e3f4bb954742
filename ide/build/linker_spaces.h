// The project's address spaces against the linker's: the spaces a link of
// the family's objects knows, the names an older device database gave some
// of them, and the text that refuses a link naming a space the linker lacks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ide/build/linker_driver.h"
#include "ide/debug/load_file_names.h"
#include "ide/project/records.h"

namespace nwb {

// The name the linker has for a space a workspace names: the space's own
// name, or the linker's for a name the family's former layout gave it
// (DalenA's PROG and DATA).
std::string LinkerSpaceName(int processorCode, const std::string& name);

// None when every address space the link names where the linker takes only
// its own (the target's spaces, the assignments' and the overlay areas'
// spaces) is one the linker has for the family's objects, or the family is
// not linked by qlink; else the Build pane's text: where the user sets the
// first other one ("Linker > Memory Map"), its name and the linker's names.
std::optional<std::string> UnknownSpaceText(const TARGETINFO& target, const LinkerSettings& settings);

// A project's ranges against the memories of its chip (NrCommonLinker::ReviewRanges): ranges that
// are, every one, those an earlier version's device rows gave each new project of the chip
// become `defaults`; else the first two ranges of spaces that are one memory of the chip (the
// Velk cores' program memory, which is their external data memory too) and share addresses.
RangeReview ReviewRanges(TARGETINFO& target, const TARGETINFO& defaults);

}  // namespace nwb
