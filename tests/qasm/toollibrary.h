// The tool library qasm32.so loaded by file name, as a host loads it, and
// its entry called with an argument vector.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "qasm/core/state/dllentryargs.h"

class ToolLibraryLoader {
public:
    using Entry = std::int32_t (*)(DllEntryArgs*);

    ToolLibraryLoader() = default;
    ToolLibraryLoader(const ToolLibraryLoader&) = delete;
    ToolLibraryLoader& operator=(const ToolLibraryLoader&) = delete;
    ~ToolLibraryLoader() { close(); }

    // A fatal test failure when the library or its entry is missing; call it
    // through ASSERT_NO_FATAL_FAILURE.
    void open(const char* path = QASM32_SO) {
        handle_ = platform::libraryOpen(path);
        ASSERT_NE(handle_, nullptr) << platform::libraryError();
        entry_ = reinterpret_cast<Entry>(platform::librarySymbol(handle_, "qasmdllentry"));
        ASSERT_NE(entry_, nullptr);
    }

    void close() {
        if (handle_) platform::libraryClose(handle_);
        handle_ = nullptr;
        entry_ = nullptr;
    }

    // Calls the entry with `program` as argument 0, then `args`; `rec` brings
    // the host's callbacks and counters.
    int call(const char* program, std::vector<std::string> args, DllEntryArgs rec = {}) {
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        rec.argc = static_cast<std::int32_t>(argv.size());
        rec.argv = argv.data();
        return entry_(&rec);
    }

private:
    platform::LibraryHandle handle_ = nullptr;
    Entry entry_ = nullptr;
};
