// Shared-object loading. The failure text is kept, as dlerror forgets it on
// the first read.
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace platform {
namespace {

thread_local std::string t_lastError;

void noteFailure(const char* fallback) {
    const char* text = ::dlerror();
    t_lastError = text != nullptr ? text : fallback;
}

}  // namespace

LibraryHandle libraryOpen(const std::string& path) {
    // The loader takes an empty name for the program itself, which no caller means.
    if (path.empty()) {
        t_lastError = "empty library name";
        return nullptr;
    }
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        noteFailure("cannot open shared object");
    }
    return handle;
}

void* librarySymbol(LibraryHandle handle, const char* name) {
    if (handle == nullptr) {
        t_lastError = "no library";
        return nullptr;
    }
    ::dlerror();
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) {
        noteFailure("symbol not found");
    }
    return symbol;
}

void libraryClose(LibraryHandle handle) {
    if (handle == nullptr) {
        return;
    }
    ::dlerror();
    if (::dlclose(handle) != 0) {
        noteFailure("cannot close shared object");
    }
}

std::string libraryError() {
    return t_lastError;
}

}  // namespace platform
