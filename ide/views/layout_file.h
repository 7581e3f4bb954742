// The window layout file beside a workspace (".wsp"): the docking state the
// main window saves, in a frame of our own (a tag, a version, the state's
// length and its CRC-32). The window's own reader of that state is not made
// for damaged or foreign bytes, so a file is handed on only when its frame
// holds and the state has the shape the window writes: every marker, count,
// area, flag and extent in range, every dock and tool bar one the window has,
// each named once, nothing left over. Anything else is refused with a reason.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace nwb {

// The file's first bytes, and the version of the frame this program writes and reads.
inline constexpr std::string_view kLayoutTag = "NWBLAYOUT";
inline constexpr std::uint32_t kLayoutVersion = 1;
// Tag, version, length, CRC-32.
inline constexpr std::size_t kLayoutHeaderBytes = 9 + 4 + 4 + 4;
// Far above any saved state (a few hundred bytes for a dozen docks).
inline constexpr std::uint32_t kMaxLayoutStateBytes = 1u << 20;
inline constexpr std::uint64_t kMaxLayoutFileBytes = kLayoutHeaderBytes + kMaxLayoutStateBytes;

// What the window has: the names of its docks and of its tool bars.
struct LayoutNames {
    std::set<std::string> docks;
    std::set<std::string> toolBars;
};

// The state as the file holds it.
std::string FrameLayoutState(std::string_view state);

// The reason a state is not of the shape the window writes; empty when it is.
std::string CheckLayoutState(std::string_view state, const LayoutNames& names);

// A file's bytes unframed and checked: the state in `state` and an empty
// result, or the reason the file is refused.
std::string UnframeLayout(std::string_view file, const LayoutNames& names, std::string& state);

enum class LayoutLoad {
    Read,     // the state is in `state`
    Absent,   // no file: nothing to say
    Refused,  // `problem` says why
};

struct LayoutRead {
    LayoutLoad load = LayoutLoad::Absent;
    std::string state;
    std::string problem;  // a whole line for the Debug pane
};

// The one line that says a layout file at `path` was not used, and why.
std::string NotUsed(const std::string& path, const std::string& why);

// Reads the layout file at `path` (only a regular file, within the bound).
LayoutRead ReadLayoutFile(const std::string& path, const LayoutNames& names);

// Writes the framed state through a temporary renamed over the file; empty
// when written, else the message naming the file and the system's reason.
std::string WriteLayoutFile(const std::string& path, std::string_view state);

}  // namespace nwb
