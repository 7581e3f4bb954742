// The spine of one assembler run: state reset, options, banner, passes,
// output files and clean-up. The run's text road, cancel poll and clean-up
// hook, which lower layers call, are in state/runservices.h.
#pragma once
#include <cstdint>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/state/runservices.h"

int asmRun(int argc, char** argv);
int asmAssembleFile(int argc, char** argv);
void asmInitState();
void asmParseOptions(int argc, char** argv);
void asmDefineOption(char letter, const char* text);
void asmAddIncludePaths(const char* text);
[[noreturn]] void asmUsage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void asmBanner();

// The front end of the tool library: texts go to the host's callback with
// CR LF line ends, the host is polled for cancellation.
extern const AsmFrontEnd kLibraryFrontEnd;
