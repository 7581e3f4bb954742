// Tool-library runs. The record's callbacks are plain C functions without a
// context word, so the run they report to is found through a thread_local
// pointer set for the length of the call.
#include "toolhost/host.h"

#include <map>
#include <memory>
#include <mutex>

namespace toolhost {
namespace {

thread_local ToolRun* t_run = nullptr;

// Nothing may unwind through the tool's frames: a run that throws loses the
// text, and a cancel poll that throws stops the tool.
void routeOutput(const char* text) {
    if (!t_run || !text) return;
    try {
        t_run->output(text);
    } catch (...) {
    }
}

std::int32_t routeCancel() {
    if (!t_run) return 0;
    try {
        return t_run->cancelRequested() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

// One lock per loaded library, keyed by its handle: loading the same file
// twice yields the same handle, and so the same lock.
std::mutex& lockOf(platform::LibraryHandle handle) {
    static std::mutex tableLock;
    static std::map<platform::LibraryHandle, std::unique_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> guard(tableLock);
    std::unique_ptr<std::mutex>& lock = locks[handle];
    if (!lock) lock = std::make_unique<std::mutex>();
    return *lock;
}

std::string joinPath(const std::string& folder, const std::string& file) {
    if (folder.empty()) return file;
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

// Sets the thread's run for one call and puts the previous one back.
class RunScope {
public:
    explicit RunScope(ToolRun* run) : previous_(t_run) { t_run = run; }
    ~RunScope() { t_run = previous_; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    ToolRun* previous_;
};

}  // namespace

CallResult ToolLibrary::open(const std::string& folder, const std::string& file, const char* entry) {
    close();
    CallResult result;
    result.library = joinPath(folder, file);
    platform::LibraryHandle handle = platform::libraryOpen(result.library, &result.error);
    if (!handle) {
        result.status = CallStatus::LibraryNotLoaded;
        return result;
    }
    void* address = platform::librarySymbol(handle, entry, &result.error);
    if (!address) {
        result.status = CallStatus::EntryNotFound;
        platform::libraryClose(handle);
        return result;
    }
    handle_ = handle;
    entry_ = reinterpret_cast<DllEntry>(address);
    path_ = result.library;
    return result;
}

void ToolLibrary::close() {
    if (handle_) platform::libraryClose(handle_);
    handle_ = nullptr;
    entry_ = nullptr;
    path_.clear();
}

CallResult ToolLibrary::call(const std::vector<std::string>& args, DllEntryArgs& record, ToolRun* run) {
    CallResult result;
    result.library = path_;
    if (!entry_) {
        result.status = CallStatus::LibraryNotLoaded;
        result.error = "no library";
        return result;
    }
    // The tool may write through the vector's texts, so it gets copies.
    std::vector<std::string> texts(args);
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);

    const DllEntryArgs before = record;
    record.argc = static_cast<std::int32_t>(texts.size());
    record.argv = argv.data();
    if (run) {
        record.cancel = routeCancel;
        record.output = routeOutput;
    }
    {
        std::lock_guard<std::mutex> lock(lockOf(handle_));
        RunScope scope(run ? run : t_run);
        try {
            result.code = entry_(&record);
        } catch (...) {
            result.status = CallStatus::EntryRaised;
        }
    }
    record.argc = before.argc;
    record.argv = before.argv;
    record.cancel = before.cancel;
    record.output = before.output;
    return result;
}

CallResult runTool(const std::string& folder, const std::string& file, const char* entry,
                   const std::vector<std::string>& args, DllEntryArgs& record, ToolRun* run) {
    ToolLibrary library;
    CallResult opened = library.open(folder, file, entry);
    if (opened.status != CallStatus::Returned) return opened;
    return library.call(args, record, run);
}

}  // namespace toolhost
