// One session with the outside debugger `xt-gdb`: the child process in a process group of its
// own, the command channel (a command file the debugger is told to source, its answer read up to
// the prompt "@>", its standard error in a file whose any content fails the command) and the run
// control that does not wait (continue, the break watch, stop).
//
// Every byte of the debugger's output passes one reader, whoever reads it: a prompt that an
// earlier command still owes (it timed out, its answer overflowed, or a continue or the start is
// outstanding) is drained before a new command file is written, and a "Breakpoint" report seen
// while the target runs is noticed even when a command exchange read it.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "toolhost/xtensa_bridge.h"
#include "xtbridge/answer.h"

namespace xtbridge {

class GdbChannel {
public:
    static constexpr const char* kDebuggerProgram = "xt-gdb";
    static constexpr const char* kPrompt = "@>";
    static constexpr const char* kBreakReport = "Breakpoint";
    static constexpr const char* kCommandFile = "in.txt";
    static constexpr const char* kErrorFile = "err.txt";
    static constexpr const char* kInitCommand = "set prompt  @>\nset confirm off\n";
    static constexpr const char* kContinueCommand = "continue\n";
    static constexpr const char* kQuitCommand = "q\n";
    static constexpr int kWatchPollMs = 10;
    static constexpr int kQuitWaitMs = 1000;
    static constexpr int kKillWaitMs = 1000;
    static constexpr int kContinueDrainMs = 10000;

    GdbChannel() = default;
    ~GdbChannel() { StopGDB(); }
    GdbChannel(const GdbChannel&) = delete;
    GdbChannel& operator=(const GdbChannel&) = delete;

    bool StartGDB(toolhost::XtensaBreakEvent* breakEvent);
    void StopGDB();

    // One locked exchange: command file, drain, answer, error test. False without the prompt
    // within timeoutMs or with anything on the debugger's standard error.
    bool ExecuteCommand(const std::string& command, int timeoutMs);
    // Run control.
    bool Continue();
    bool Stop();

    const AnswerBuffer& Answer() const { return answer_; }
    bool IsRunning() const { return running_.load(); }
    bool IsStarted() const { return started_; }
    bool IsProgramLoaded() const { return programLoaded_.load(); }
    void SetProgramLoaded() { programLoaded_ = true; }
    std::recursive_mutex& CommandLock() { return commandLock_; }
    // The session's private folder (empty when none).
    const std::string& Folder() const { return folder_; }
    pid_t DebuggerPid() const { return child_.Pid(); }

private:
    void InitGDB();
    void StartGdbCommand(const std::string& command);
    bool WaitForGdb(int timeoutMs);
    // Reads up to the prompts still owed; false when they did not all come within timeoutMs.
    bool DrainOwed(int timeoutMs);
    bool CheckErrorFile() const;
    void FlushPipe();
    void WaitForBreak();
    // Reads what the pipe holds (waiting up to waitMs for the first byte) into the pending bytes;
    // false at the pipe's end or on a read error.
    bool Fill(int waitMs);
    // Takes one pending byte through the scanners; true when it completed a prompt.
    bool Consume(char c);
    void RemoveFolder();

    platform::ChildProcess child_;
    bool started_ = false;
    std::string folder_;
    toolhost::XtensaBreakEvent* breakEvent_ = nullptr;
    std::recursive_mutex commandLock_;  // an operation holds it across its exchange and its reading

    // The reader's state, under readLock_.
    std::mutex readLock_;
    std::string pending_;
    std::size_t pendingAt_ = 0;
    char lastByte_ = 0;
    std::string breakTail_;
    int owedPrompts_ = 0;
    std::atomic<bool> breakSeen_{false};

    AnswerBuffer answer_;
    std::atomic<bool> running_{false};
    std::atomic<bool> programLoaded_{false};
    std::thread watch_;
};

}  // namespace xtbridge
