// What every layer of a run may ask of the run itself: the one road for its
// texts, the cancel poll after each statement, and the clean-up of a run that
// ends early. The front end (g_frontEnd) decides where texts go and how the
// host is polled; the driver installs the clean-up. None of them allocates,
// so a run that ran out of memory can still report and clean up.
#pragma once
#include <cstddef>
#include <memory>

#include "platform/outfile.h"

constexpr const char* kBannerName = "Norvane Macro Assembler";
constexpr const char* kBannerVersion = "K2.14";

// Hands one finished text ("\n" line ends) to the front end.
void asmOutputText(const char* text);
// Formats into the run's 668-byte line buffer, then asmOutputText.
void asmOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
// After every statement: the front end's poll (may end the run with fatal 1).
void asmPollCancel();

// Closes the listing as aborted, closes every open file and removes the work
// files: whatever the driver installed in g_asmCleanupHook.
void asmCleanup();
extern void (*g_asmCleanupHook)();

// Output files of the run: each path is claimed before it is opened, and a
// path that would write the same file as one claimed before is refused, so
// that no output of a run silently replaces another.
bool asmClaimOutput(const char* path);
// An output written to its end but not yet in place: it waits for the run's
// last outputs and is committed with them, all or nothing (the listing waits
// for the object).
void asmHoldOutput(std::unique_ptr<platform::OutputFile> file);
// Commits the held outputs together with `files` (null entries skipped).
platform::OutputError asmCommitOutputs(platform::OutputFile* const* files, std::size_t count);
// Forgets the claimed paths and drops the held outputs, whose temporary
// files are removed (run start and end).
void asmForgetOutputs();
