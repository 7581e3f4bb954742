// The files an absolute run of the assembler writes, named from its source
// and its -o name: the processor's one or two load files and, with debug
// information, the symbol file. The assembler writes by it and the IDE names
// the same files by it, so that what a build writes is known before it runs.
#pragma once
#include <cstdint>
#include <string>

// The source's folder and base name with `extension`.
std::string omfDerivedName(const std::string& sourcePath, const char* extension);

inline constexpr const char* kOmfSymbolFileExtension = ".sym";

struct OmfAbsoluteNames {
    std::string load[2];  // the first and the second load file; empty: not written
    std::string symbol;   // empty: not written
};

// The names of what an absolute run of `sourcePath` for `processorId` with
// -o `objectName` (empty: none) writes, the symbol file when `symbolFile`;
// false for a processor without a row, which writes none of them.
bool omfAbsoluteNames(std::uint16_t processorId, const std::string& sourcePath, const std::string& objectName,
                      bool symbolFile, OmfAbsoluteNames& names);
