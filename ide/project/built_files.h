// What a build writes, each file with what it is. Every tool driver names the
// files its own runs write (NrCommon*::AddBuiltFiles), from the same naming
// its runs use, so that nothing else keeps a second list of them: a Save As
// refuses every one, whether the file is there yet or not.
#pragma once
#include <string>
#include <vector>

namespace nwb {

enum class BuiltFileKind {
    Object,          // an object file of a source
    CompilerOutput,  // the assembly text the C compiler writes for a source
    Listing,         // a source's listing
    CommandFile,     // the linker's command file
    BuildRecord,     // the record of what made an output
    MapFile,         // the linker's map
    SymbolFile,      // the linker's symbol file
    LoadFile,        // a file the link loads into the target (each kind it writes)
    Library,         // the library a library project's build writes
};

struct BuiltFile {
    std::string path;
    BuiltFileKind kind;
    bool operator==(const BuiltFile&) const = default;
};
using BuiltFiles = std::vector<BuiltFile>;

}  // namespace nwb
