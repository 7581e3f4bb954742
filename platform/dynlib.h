// Loading shared objects (processor modules, tool libraries, plug-ins).
#pragma once
#include <string>

namespace platform {

using LibraryHandle = void*;

LibraryHandle libraryOpen(const std::string& path);   // null on failure
void* librarySymbol(LibraryHandle handle, const char* name);  // null when absent
void libraryClose(LibraryHandle handle);
std::string libraryError();  // last failure's text

}  // namespace platform
