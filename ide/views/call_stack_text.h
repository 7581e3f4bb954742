// The call-stack window's text: the debug target's lines joined, and the
// source position a line names after its "line no = " marker.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace nwb {

inline constexpr const char* kLineMarker = "line no = ";

struct StackLinePosition {
    std::string file;
    int line = 0;
};

// Each line followed by a line feed; empty for no lines.
std::string JoinCallStack(const std::vector<std::string>& lines);
// The file and line a call-stack line names; none without the marker, a number after it, or a
// file name (read whole, however long the line).
std::optional<StackLinePosition> ParseCallStackLine(const std::string& line);

}  // namespace nwb
