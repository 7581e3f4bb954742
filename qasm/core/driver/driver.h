// The spine of one assembler run: state reset, options, banner, passes,
// output files and clean-up, and the one output road for every text.
#pragma once
#include <cstdint>

#include "qasm/core/state/asmstate.h"

constexpr const char* kBannerName = "Norvane Macro Assembler";
constexpr const char* kBannerVersion = "K2.14";

int asmRun(int argc, char** argv);
int asmAssembleFile(int argc, char** argv);
void asmInitState();
void asmParseOptions(int argc, char** argv);
void asmDefineOption(char letter, const char* text);
void asmAddIncludePaths(const char* text);
[[noreturn]] void asmUsage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void asmBanner();
void asmPollCancel();
void asmOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
void asmOutputText(const char* text);
void asmCleanup();

// The front end of the tool library: texts go to the host's callback with
// CR LF line ends, the host is polled for cancellation.
extern const AsmFrontEnd kLibraryFrontEnd;
