// Writing the new library. It is built in a temporary file beside the old
// library and renamed over it only once complete, so that an error or an
// interrupt leaves the old library as it was.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/outfile.h"
#include "qlib/host.h"
#include "qlib/member.h"

namespace qlib {

class OutputArchive {
public:
    OutputArchive() = default;
    OutputArchive(const OutputArchive&) = delete;
    OutputArchive& operator=(const OutputArchive&) = delete;

    // Creates the temporary file (exclusively, from "qlibIXXXX") in the folder
    // of the library's real file; a library that may not be replaced (a
    // folder, a file the user may not write) is refused.
    void open(const std::string& libraryPath);

    // Lays out the new list, prints its symbols to the host when asked, and
    // writes the magic, the index and every member. Members without held
    // bytes are copied from `library`. The host may cancel before each member.
    void write(std::vector<ArchiveMember>& members, std::FILE* library, const LibHost& host, bool printSymbols);

    // Closes the temporary file and renames it over the library.
    void commit(const std::string& libraryPath);

private:
    platform::OutputFile file_;  // removes the temporary file unless committed
    std::FILE* stream_ = nullptr;
};

// Header offsets and totals of a new member list.
struct LibLayout {
    std::uint64_t symbolCount = 0;
    std::uint64_t nameBytes = 0;
};
LibLayout libLayout(std::vector<ArchiveMember>& members);

}  // namespace qlib
