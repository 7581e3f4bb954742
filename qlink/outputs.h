// The outputs of a link without errors: load files, symbol file and the
// absolute COFF file. They are written through the platform's output files
// and committed, all or nothing, only when the whole link has succeeded.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "qlink/load_runs.h"

namespace qlink {

void lnkWriteOutputs(const std::vector<LoadRun>& runs);
void lnkWriteHex(const std::vector<LoadRun>& runs);
void lnkWriteSym(const std::string& name);
void lnkWriteLd(const std::string& name);
// Opens an output under its work name (fatal 14 when it cannot be created).
std::FILE* lnkOpenOutputFile(const std::string& name);
// Finishes an output opened above (fatal on a write failure).
void lnkCloseOutputFile(std::FILE* f);
// Writes bytes to an output opened above; a failed write ends the run.
void lnkWriteOutput(std::FILE* f, const void* data, std::size_t n);
// The map's work file (null when it cannot be created), and its finish
// (false when a buffered write failed); it is committed with the outputs.
std::FILE* lnkOpenMapOutput(const std::string& name);
bool lnkFinishMapOutput();
// Every file the run is to write, the map first when there is one.
std::vector<std::string> lnkPlannedOutputs();
// Before anything is written: an output that is one of the run's inputs
// (the same file, whatever its name) ends the run with a fatal naming it.
void lnkRefuseOutputsOverInputs();
// Puts the written outputs and the map in place together; after errors only
// the map was written.
void lnkCommitOutputs();
void lnkDiscardPendingOutputs();

// Output names from the base: the base's own extension or the default one,
// or the base's folder and name with a fixed extension.
std::string lnkOwnName(const std::string& base, const char* defaultExtension);
std::string lnkFixedName(const std::string& base, const char* extension);

}  // namespace qlink
