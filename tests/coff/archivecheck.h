// An archive parser of the tests' own, written from the format's rules and
// sharing no code with the library under test, so that the librarian's output
// is checked independently. Every rule it finds broken is reported.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qlibtest {

using ByteVec = std::vector<std::uint8_t>;

struct CheckedMember {
    std::uint64_t headerOffset = 0;
    std::string rawHeader;  // the 60 header bytes as text
    std::string name;       // name field without trailing blanks
    std::uint64_t date = 0;
    std::uint64_t size = 0;
    ByteVec bytes;
};

struct CheckedArchive {
    std::string problem;  // empty when every rule holds
    std::uint64_t indexSize = 0;
    std::vector<std::uint32_t> offsets;
    std::vector<std::string> names;
    std::vector<CheckedMember> members;
};

CheckedArchive checkArchive(const ByteVec& file);

// The 60-byte header text the format prescribes for an ordinary member.
std::string expectedMemberHeader(const std::string& name, std::uint64_t date, std::uint64_t size);

}  // namespace qlibtest
