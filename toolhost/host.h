// The host side of a tool-library run: load the library from a folder, bind
// its entry, fill the record's vector and callbacks, call the entry under an
// exception guard. The tests drive qasm32.so and qlink32.so through it, and
// a build runs each tool the same way.
#pragma once
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "toolhost/dllentryargs.h"

namespace toolhost {

// The run a tool reports to. The record's callbacks carry no context; while
// the entry runs they reach this object through a pointer kept for the
// calling thread. Both are called on the thread that called the entry.
class ToolRun {
public:
    virtual ~ToolRun() = default;
    // One text as the tool sent it.
    virtual void output(const char* text) = 0;
    // Polled by the tool; true asks it to stop.
    virtual bool cancelRequested() { return false; }
};

enum class CallStatus {
    Returned,          // the entry ran; `code` is its result
    LibraryNotLoaded,  // nothing was called
    EntryNotFound,     // the library has no such entry; nothing was called
    EntryRaised,       // the entry let an exception out
};

struct CallResult {
    CallStatus status = CallStatus::Returned;
    int code = kExitOk;
    std::string library;  // the full path loaded (or tried)
    std::string error;    // the loader's text for the two load failures

    bool succeeded() const { return status == CallStatus::Returned && code == kExitOk; }
};

// A tool library, loaded and its entry bound. Tools keep global state: the
// calls into one loaded library are serialised by a lock of its own, so two
// threads never run the same tool at once.
class ToolLibrary {
public:
    ToolLibrary() = default;
    ToolLibrary(const ToolLibrary&) = delete;
    ToolLibrary& operator=(const ToolLibrary&) = delete;
    ~ToolLibrary() { close(); }

    // Loads `file` from `folder` (RTLD_NOW | RTLD_LOCAL) and binds `entry`;
    // on failure nothing stays loaded and the result says which step failed.
    CallResult open(const std::string& folder, const std::string& file, const char* entry);
    bool isOpen() const { return entry_ != nullptr; }
    const std::string& path() const { return path_; }
    void close();

    // One call of the entry. The record's vector becomes `args` (element 0
    // names the tool; the host appends the terminating null); with a `run`
    // the record's callbacks are routed to it, without one the record's own
    // callbacks stay. The record's counters and target words are the
    // caller's. After the call the vector and callbacks are as before.
    CallResult call(const std::vector<std::string>& args, DllEntryArgs& record, ToolRun* run);

private:
    platform::LibraryHandle handle_ = nullptr;
    DllEntry entry_ = nullptr;
    std::string path_;
};

// One whole run as a build performs it: load, bind, call, unload.
CallResult runTool(const std::string& folder, const std::string& file, const char* entry,
                   const std::vector<std::string>& args, DllEntryArgs& record, ToolRun* run);

}  // namespace toolhost
