// Path tests of the debug model: which modules are C modules, and how a
// breakpoint's or editor's file names a module.
#pragma once
#include <string>
#include <string_view>

namespace nwb {

// The extension from the last '.' of the file-name part, as written ("" when none).
std::string_view PathExtension(std::string_view path);
// The file name and extension (after the last '/' or '\').
std::string_view PathFileName(std::string_view path);
// ".c", ".cpp" or ".cxx", compared without case.
bool IsCModulePath(std::string_view path);
// ".c" without case: the test the stack walk and the expression frame use.
bool IsCSourceFile(std::string_view path);

}  // namespace nwb
