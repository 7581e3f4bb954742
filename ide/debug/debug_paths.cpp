/*
 * Cuts file names and extensions out of paths and tests for C sources. The results are views into
 * the argument, so the caller's text must outlive them.
 */
#include "ide/debug/debug_paths.h"
#include "ide/project/text_lines.h"

#include <cctype>

namespace nwb {

std::string_view PathFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view PathExtension(std::string_view path) {
    // Searching only the name keeps a folder's dot out: "lib.v2/main" has no extension.
    const std::string_view name = PathFileName(path);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

bool IsCModulePath(std::string_view path) {
    const std::string_view ext = PathExtension(path);
    return EqualNoCase(ext, ".c") || EqualNoCase(ext, ".cpp") || EqualNoCase(ext, ".cxx");
}

bool IsCSourceFile(std::string_view path) { return EqualNoCase(PathExtension(path), ".c"); }

}  // namespace nwb
