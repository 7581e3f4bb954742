// The record beside a build output of the command that made it, as a build
// system keeps its command log. Build makes an output again when the command
// it would run now is not the recorded one: settings saved and opened again,
// or another project in the same folder that wrote the file with its own
// settings. The record names the output's size and time as the run left
// them, so a file written since by anything else is no longer described.
#pragma once
#include <string>
#include <vector>

namespace nwb {

// "val.o" is recorded in "val.o.made".
inline constexpr const char* kBuildRecordExtension = ".made";

std::string BuildRecordPath(const std::string& output);

enum class BuildRecordState {
    Current,      // the output is the one the recorded command made, and that command is `command`
    Missing,      // no record, or no output (a project from before records were kept)
    Damaged,      // unreadable, cut short or not a record
    OtherCommand, // made by another command
    OtherOutput,  // the output was written since the record (another tool, a copy)
};

BuildRecordState CheckBuildRecord(const std::string& output, const std::vector<std::string>& command);

// Writes the record of `output`, made just now by `command`, under a
// temporary name renamed into place: a reader finds the old record or the
// whole new one. False when it could not be written (the output then has
// none and is built again).
bool WriteBuildRecord(const std::string& output, const std::vector<std::string>& command);

// Before a run: the record goes with the output it describes.
void RemoveBuildRecord(const std::string& output);

}  // namespace nwb
