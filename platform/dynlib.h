// Loading shared objects (processor modules, tool libraries, plug-ins).
#pragma once
#include <string>

namespace platform {

using LibraryHandle = void*;

// A failure's text goes to `error` when one is given: the caller keeps it,
// as the loader forgets it on the first read. No text is kept here, so that
// a library built on this code has nothing thread-local (a host loads and
// unloads it again and again).
LibraryHandle libraryOpen(const std::string& path, std::string* error = nullptr);  // null on failure
void* librarySymbol(LibraryHandle handle, const char* name, std::string* error = nullptr);  // null when absent
void libraryClose(LibraryHandle handle);

}  // namespace platform
