// Reading the existing library and the files named on the command line.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "qlib/host.h"
#include "qlib/member.h"
#include "qlib/options.h"

namespace qlib {

// Arena pools of the librarian.
constexpr int kPoolNames = 0;    // names and everything of the run
constexpr int kPoolScan = 1;     // one member's bytes while its symbols are read
constexpr int kPoolMembers = 2;  // bytes of new members until the rewrite

// Reads the members of an open library; `libraryName` is for messages.
std::vector<ArchiveMember> libReadArchive(std::FILE* library, const std::string& libraryName);

// Reads every command-line member's file: its date, size, symbols and bytes.
// The host may cancel before each file.
std::vector<ArchiveMember> libReadNewMembers(const std::vector<CommandMember>& members, const LibHost& host);

// Reads `size` bytes at `offset` of the library into `out`.
void libReadAt(std::FILE* library, std::uint64_t offset, void* out, std::size_t size);

}  // namespace qlib
