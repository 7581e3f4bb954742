// Shared-object loading. The loader's failure text is per thread and read
// once; each call hands it to its own caller.
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace platform {
namespace {

void noteFailure(std::string* error, const char* fallback) {
    if (error == nullptr) return;
    const char* text = ::dlerror();
    *error = text != nullptr ? text : fallback;
}

}  // namespace

LibraryHandle libraryOpen(const std::string& path, std::string* error) {
    // The loader takes an empty name for the program itself, which no caller means.
    if (path.empty()) {
        if (error != nullptr) *error = "empty library name";
        return nullptr;
    }
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) noteFailure(error, "cannot open shared object");
    return handle;
}

void* librarySymbol(LibraryHandle handle, const char* name, std::string* error) {
    if (handle == nullptr) {
        if (error != nullptr) *error = "no library";
        return nullptr;
    }
    ::dlerror();
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) noteFailure(error, "symbol not found");
    return symbol;
}

void libraryClose(LibraryHandle handle) {
    if (handle != nullptr) ::dlclose(handle);
}

}  // namespace platform
