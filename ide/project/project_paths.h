// Paths of the project model. In memory they are native: "/" separates
// folders, a folder ends in "/", and a path with a drive is an absolute one.
// The workspace stores "\" as its separator; reading takes "\" and "/".
// Names are compared exactly, in their normal spelling (Absolute).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nwb::ppath {

inline constexpr char kSeparator = '/';
inline constexpr char kStoredSeparator = '\\';

// An absolute path ("has a drive").
bool HasDrive(std::string_view path);
// Drive and directory: everything up to and including the last separator.
std::string Folder(std::string_view path);
// File name with its extension.
std::string FileName(std::string_view path);
// File name without its extension.
std::string BaseName(std::string_view path);
// Extension with its dot, "" when the file name has none.
std::string Extension(std::string_view path);
// The folder with exactly one trailing separator ("" stays "").
std::string WithTrailingSeparator(std::string_view folder);
// Native form of a stored or typed path: "\" becomes "/".
std::string FromStored(std::string_view path);
// Stored form: "/" becomes "\".
std::string ToStored(std::string_view path);
// Whether the workspace's "KEY = value" lines can hold `path` and read it back
// as the same path: no line break in it (which would end the line and start
// another, even a section of its own), no folder or file name that begins
// with white space and no file name that ends with it (trimmed away when read).
bool CanBeStored(std::string_view path);
// Whether `path` lies under `folder` (a prefix test; `folder` ends in a separator).
bool LiesUnder(std::string_view path, std::string_view folder);
// `path` with `folder` in front when it has no drive, made normal (platform::normalPath).
std::string Absolute(std::string_view path, std::string_view folder);
// Whether a file exists (anything but a folder).
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// A regular file: what may be read to its end (not a device or a pipe).
bool IsRegularFile(const std::string& path);
// ".s", ".asm", ".c", ".cpp", ".cxx" in any case: a source the build compiles
// or assembles into the project folder's "<base name>.o".
bool IsBuiltSource(std::string_view path);
// What the link command file cannot carry in a file name, which it writes
// quoted: a control character but the tab, DEL, and a double quote.
bool LinkRefuses(unsigned char c);
std::optional<char> FirstUnlinkable(std::string_view name);
// The first such character in the part of `path` the link names: the base
// name of a built source (whose object lies in the project folder), the
// whole path of an object or a library; none for a file the link does not name.
std::optional<char> UnlinkableIn(std::string_view path);
// Modification time in nanoseconds; none when the file cannot be queried.
std::optional<int64_t> ModificationTime(const std::string& path);

}  // namespace nwb::ppath
