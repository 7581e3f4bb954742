#include "xtbridge/gdb_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace xtbridge {

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr mode_t kPrivateFileMode = 0600;

// Writes the whole text; a debugger that has gone makes this fail, never raise SIGPIPE.
bool writeAll(int fd, const std::string& text) {
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!ok && errno == EPIPE) {
        // Take the pending SIGPIPE this write raised before the mask comes back.
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

bool writeFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
    if (fd < 0) return false;
    const bool ok = writeAll(fd, text);
    ::close(fd);
    return ok;
}

std::string makePrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nrxtensa-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

bool GdbChannel::StartGDB(toolhost::XtensaBreakEvent* breakEvent) {
    StopGDB();
    if (platform::FindOnPath(kDebuggerProgram).empty()) return false;
    // The command and error files sit in a folder only this session can write: nobody else
    // can put commands in the debugger's way or read what it reports.
    folder_ = makePrivateFolder();
    if (folder_.empty()) return false;
    platform::ChildOptions options;
    options.input = platform::ChildStream::Pipe();
    options.output = platform::ChildStream::Pipe();
    options.error = platform::ChildStream::AppendFile(folder_ + "/" + kErrorFile);
    options.newGroup = true;
    if (!child_.Start(kDebuggerProgram, {"-q"}, options)) {
        RemoveFolder();
        return false;
    }
    {
        std::lock_guard<std::mutex> reading(readLock_);
        pending_.clear();
        pendingAt_ = 0;
        lastByte_ = 0;
        breakTail_.clear();
        owedPrompts_ = 0;
    }
    breakEvent_ = breakEvent;
    breakSeen_ = false;
    started_ = true;
    InitGDB();
    return true;
}

void GdbChannel::InitGDB() {
    std::lock_guard<std::recursive_mutex> lock(commandLock_);
    StartGdbCommand(kInitCommand);
    // Its prompt is drained before the next command rather than waited for here.
    std::lock_guard<std::mutex> reading(readLock_);
    ++owedPrompts_;
}

void GdbChannel::StopGDB() {
    running_ = false;
    if (watch_.joinable()) {
        if (watch_.get_id() == std::this_thread::get_id())
            watch_.detach();
        else
            watch_.join();
    }
    if (started_) {
        {
            std::lock_guard<std::recursive_mutex> lock(commandLock_);
            DrainOwed(kQuitWaitMs);
            StartGdbCommand(kQuitCommand);
        }
        // q first; what is still there then gets TERM, then KILL, all to the debugger's group;
        // reaped, and the pipes closed.
        child_.Stop(kQuitWaitMs, kKillWaitMs);
        RemoveFolder();
        started_ = false;
    }
    breakEvent_ = nullptr;
    programLoaded_ = false;
}

void GdbChannel::RemoveFolder() {
    if (folder_.empty()) return;
    ::unlink((folder_ + "/" + kCommandFile).c_str());
    ::unlink((folder_ + "/" + kErrorFile).c_str());
    ::rmdir(folder_.c_str());
    folder_.clear();
}

void GdbChannel::StartGdbCommand(const std::string& command) {
    writeFile(folder_ + "/" + kCommandFile, command);
    ::truncate((folder_ + "/" + kErrorFile).c_str(), 0);
    FlushPipe();
    writeAll(child_.InputFd(), std::string("source ") + folder_ + "/" + kCommandFile + "\n");
}

bool GdbChannel::Fill(int waitMs) {
    const int fd = child_.OutputFd();
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return ready == 0;
    if (pendingAt_ >= pending_.size()) {
        pending_.clear();
        pendingAt_ = 0;
    }
    char chunk[kReadChunk];
    ssize_t n;
    do {
        n = ::read(fd, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    pending_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

bool GdbChannel::Consume(char c) {
    if (running_) {
        breakTail_ += c;
        const std::size_t want = std::strlen(kBreakReport);
        if (breakTail_.size() > want) breakTail_.erase(0, breakTail_.size() - want);
        if (breakTail_ == kBreakReport) breakSeen_ = true;
    }
    const bool prompt = lastByte_ == kPrompt[0] && c == kPrompt[1];
    lastByte_ = prompt ? 0 : c;
    return prompt;
}

bool GdbChannel::DrainOwed(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::lock_guard<std::mutex> reading(readLock_);
    while (owedPrompts_ > 0) {
        while (owedPrompts_ > 0 && pendingAt_ < pending_.size())
            if (Consume(pending_[pendingAt_++])) --owedPrompts_;
        if (owedPrompts_ == 0) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !Fill(static_cast<int>(left))) return false;
    }
    return true;
}

void GdbChannel::FlushPipe() {
    std::lock_guard<std::mutex> reading(readLock_);
    for (;;) {
        while (pendingAt_ < pending_.size())
            if (Consume(pending_[pendingAt_++]) && owedPrompts_ > 0) --owedPrompts_;
        const std::size_t before = pending_.size() - pendingAt_;
        if (!Fill(0) || pending_.size() - pendingAt_ == before) break;
    }
}

bool GdbChannel::WaitForGdb(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::lock_guard<std::mutex> reading(readLock_);
    char* buffer = answer_.Data();
    int position = 0;
    for (;;) {
        while (pendingAt_ < pending_.size()) {
            const char c = pending_[pendingAt_++];
            const bool prompt = Consume(c);
            if (prompt && owedPrompts_ > 0) {
                // An earlier command's prompt: what came before it was that command's.
                --owedPrompts_;
                position = 0;
                continue;
            }
            buffer[position++] = c;
            if (prompt) {
                answer_.Finish(position);
                return true;
            }
            if (position == AnswerBuffer::kSize) {
                // The rest of this answer and its prompt are drained before the next one.
                answer_.Finish(position);
                ++owedPrompts_;
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // An ended debugger answers nothing more: fail now rather than at the time-out.
        if (left <= 0 || !Fill(static_cast<int>(left))) {
            ++owedPrompts_;
            return false;
        }
    }
}

bool GdbChannel::CheckErrorFile() const {
    struct stat st {};
    return ::stat((folder_ + "/" + kErrorFile).c_str(), &st) == 0 && st.st_size == 0;
}

bool GdbChannel::ExecuteCommand(const std::string& command, int timeoutMs) {
    std::lock_guard<std::recursive_mutex> lock(commandLock_);
    // The debugger still owes an earlier prompt: it may not have read that command file yet, and
    // a new one must not take its place. A debugger that stays busy fails the command unsent.
    if (!started_ || !DrainOwed(timeoutMs)) return false;
    StartGdbCommand(command);
    return WaitForGdb(timeoutMs) && CheckErrorFile();
}

bool GdbChannel::Continue() {
    if (running_ || !started_) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(commandLock_);
        if (!DrainOwed(kContinueDrainMs)) return false;
    }
    if (watch_.joinable()) {
        if (watch_.get_id() == std::this_thread::get_id())
            watch_.detach();
        else
            watch_.join();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(commandLock_);
        StartGdbCommand(kContinueCommand);
        // Older output was flushed above: only what comes now can report the break.
        std::lock_guard<std::mutex> reading(readLock_);
        breakTail_.clear();
        breakSeen_ = false;
        // The prompt comes when the target stops.
        ++owedPrompts_;
        running_ = true;
    }
    watch_ = std::thread([this] { WaitForBreak(); });
    return true;
}

void GdbChannel::WaitForBreak() {
    while (running_) {
        bool fire = false;
        {
            std::lock_guard<std::mutex> reading(readLock_);
            // Byte by byte, and no further than the report: what follows belongs to later readers.
            while (!breakSeen_ && pendingAt_ < pending_.size())
                if (Consume(pending_[pendingAt_++]) && owedPrompts_ > 0) --owedPrompts_;
            if (breakSeen_ && breakEvent_) {
                fire = true;
            } else {
                // Without an event a report does not end the watch; look for the next one.
                breakSeen_ = false;
                if (pendingAt_ >= pending_.size() && !Fill(kWatchPollMs))
                    // The debugger's output ended: nothing more will come.
                    std::this_thread::sleep_for(std::chrono::milliseconds(kWatchPollMs));
            }
        }
        if (fire) {
            running_ = false;
            breakEvent_->Set();
            return;
        }
        std::this_thread::yield();
    }
}

bool GdbChannel::Stop() {
    if (running_) {
        // The interrupt goes to the debugger's group (the debugger and what it started).
        child_.SignalGroup(SIGINT);
        running_ = false;
    }
    return true;
}

}  // namespace xtbridge
