// Writing the new library. It is built in a temporary file beside the old
// library and renamed over it only once complete, so that an error or an
// interrupt leaves the old library as it was.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "qlib/member.h"

namespace qlib {

class OutputArchive {
public:
    OutputArchive() = default;
    ~OutputArchive();  // removes the temporary file unless it was committed
    OutputArchive(const OutputArchive&) = delete;
    OutputArchive& operator=(const OutputArchive&) = delete;

    // Creates the temporary file (exclusively, from "qlibIXXXX") in the
    // library's folder.
    void open(const std::string& libraryPath);

    // Lays out the new list, prints its symbols when asked, and writes the
    // magic, the index and every member. Members without held bytes are
    // copied from `library`.
    void write(std::vector<ArchiveMember>& members, std::FILE* library, std::FILE* symbolsOut);

    // Closes the temporary file and renames it over the library.
    void commit(const std::string& libraryPath);

    const std::string& tempName() const { return name_; }

private:
    std::FILE* stream_ = nullptr;
    std::string name_;
    bool live_ = false;  // the temporary file exists and is ours
};

// Header offsets and totals of a new member list.
struct LibLayout {
    std::uint64_t symbolCount = 0;
    std::uint64_t nameBytes = 0;
};
LibLayout libLayout(std::vector<ArchiveMember>& members);

}  // namespace qlib
