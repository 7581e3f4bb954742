// The linker's top level: the run under its guard, the pipeline, the command
// line, the classification of inputs and the first pass over command files.
#pragma once
#include <string>

#include "qlink/link.h"

namespace qlink {

int lnkRun(int argc, char** argv);
int lnkLink(int argc, char** argv);
// Drops the last run's state (a tool library does before it is unloaded).
void lnkFreeState();
// Leaves the last run's state to the end of the process: the console program
// exits right after its one run, and tearing down every record would only
// cost time.
void lnkKeepStateToExit();

void lnkParseOptions(int argc, char** argv);
LinkInput* lnkClassifyInput(const char* name);
// What an object module, or a library member, must be to join the link: an
// object, not a linked program (fatal 23), of the run's processor once one
// is set (fatal 6). Both reports name the input.
void lnkRefuseUnlinkable(const coff::CoffFileHeader& header, const char* name);
void lnkReadInputs();
void lnkCommandFilePass1(LinkInput* input);
LinkInput* lnkAddCommandInput(LinkInput* after, const char* name);
void lnkOptionLine();
void lnkPrePassKeyword();
// At most 30 characters: "..." and the last 28 of a longer name.
std::string lnkDisplayName(const std::string& name);

// Writes one line to the intermediate command file.
void lnkWriteCommandLine(const std::string& line);

}  // namespace qlink
