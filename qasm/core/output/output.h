// The output files of a run: the relocatable object, or with -a the load
// files (and with -g the symbol file), written after pass 2.
#pragma once
#include <cstdint>
#include <string>

#include "qasm/core/loadfiles/load_files.h"
#include "qasm/core/output/objfile.h"

// After pass 2 with -o and no errors: the object, or with -a the load files.
void omfWriteOutput(const char* sourcePath, const char* objectName);
// The path of the main source of the run (the bottom of the source stack).
const char* omfMainSourcePath();
// True when `path` names the run's main source or a file it included (under
// any spelling), so that an output file never replaces a source it is made from.
bool omfNamesSourceFile(const std::string& path);

// The object file: the -o name, or the derived ".o" name when it is empty.
void omfWriteCoffFile(const OmfSettings& settings, const std::string& objectName);
void omfWriteAbsoluteFiles(const OmfSettings& settings, const std::string& objectName, bool symbolFile);

// Applies the relocations the assembler can resolve itself to the images.
void omfResolveRelocations(const OmfObject& object, std::uint16_t headerFlags);

struct OmfLoadFiles {
    bool open[2] = {false, false};
    std::string name[2];
    std::string text[2];
};
// The records of both load files under `names`; false after an error has
// been reported (a section no load file of the processor takes).
bool omfBuildLoadFiles(const OmfObject& object, const OmfSettings& settings, const OmfAbsoluteNames& names,
                       OmfLoadFiles& files);
std::string omfSymbolFileText(const OmfObject& object);
