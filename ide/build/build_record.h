// The record beside a build output of what made it, as a build system keeps
// its command log. Build makes an output again when the command it would run
// now is not the recorded one (settings saved and opened again, or another
// project in the same folder that wrote the file with its own settings), when
// an input is not the file the run read (a source copied back with its old
// time, the clock set back), or when an output is not the file the run left
// (written since by anything else). Files are named by their size, their
// modification time to the nanosecond, their change time and their file
// number: the inputs' as they were before the run started, the outputs' as
// the run left them. The change time, which no program sets at will, tells a
// file rewritten and given its old time back (`touch -r`) from the one read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ide/project/file_stamp.h"

namespace nwb {

// "val.o" is recorded in "val.o.made".
inline constexpr const char* kBuildRecordExtension = ".made";

std::string BuildRecordPath(const std::string& output);

// What one run makes from what: the record lies beside the first output.
struct BuildJob {
    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
    std::vector<std::string> command;
    // What the tool is handed beside its command line and reads as part of it (the
    // assembler's description of the chip): recorded with the command, not echoed.
    std::vector<std::string> given = {};
    // Inputs from this one on are the source's includes as the project's scan
    // found them: one that is gone is recorded as gone (kAbsent), so a scan that
    // names a file no longer there builds once, not at every build.
    std::size_t includesFrom = kNoIncludes;
    static constexpr std::size_t kNoIncludes = static_cast<std::size_t>(-1);
};

// The stamp of an include that is not there: no file has file number 0.
inline constexpr FileStamp kAbsent{};


// The inputs' stamps, taken before the run: a file changed while the tool
// reads it is then no longer the recorded one. None when an input cannot be
// stamped (the run reads something else, or fails): no record is written.
std::optional<std::vector<FileStamp>> StampInputs(const BuildJob& job);

enum class BuildRecordState {
    Current,      // every output is the one the recorded run made, from the inputs it read, by `command` and `given`
    Missing,      // no record, or no output (a project from before records were kept)
    Damaged,      // unreadable, cut short or not a record
    OtherCommand, // made by another command (or another `given`)
    OtherInput,   // an input is not the file the run read (changed, replaced, set back in time)
    OtherOutput,  // an output was written since the record (another tool, a copy)
};

BuildRecordState CheckBuildRecord(const BuildJob& job);

// Writes the record of `job`, run just now on inputs stamped `inputs`, under
// a temporary name renamed into place: a reader finds the old record or the
// whole new one. None when it was written, else the reason it could not be
// (the outputs then have none and are built again).
std::optional<std::string> WriteBuildRecord(const BuildJob& job, const std::vector<FileStamp>& inputs);

// The Build pane's line for a record that could not be written.
std::string RecordNotWrittenText(const std::string& output, const std::string& reason);

// Before a run: the record goes with the outputs it describes.
void RemoveBuildRecord(const std::string& output);

}  // namespace nwb
