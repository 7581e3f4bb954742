// Whether a file looks like text: its first 256 characters other than white
// space hold at most four that are neither printable, nor an accented letter
// of the old PC code page, nor part of a valid UTF-8 sequence.
#pragma once
#include <string>

namespace nwb {

inline constexpr int kTextProbeLength = 256;
inline constexpr int kMaxControlCharacters = 4;

// A relative path is taken in `projectFolder` (which ends in '/'). A file
// that cannot be read is not text; an empty file is.
bool IsTextFile(const std::string& path, const std::string& projectFolder);

}  // namespace nwb
