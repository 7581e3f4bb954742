// Running the target freely on a run thread or stepping it on the calling thread, with the
// console's display of the processor state after a stop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sim/common/breakpoints.h"
#include "sim/common/target.h"

namespace sim {

// Exit codes of the run thread.
inline constexpr int kStoppedAtBreakpoint = 0xAA;
inline constexpr int kStoppedOnRequest = 0xBB;
inline constexpr int kStoppedUndecodable = 0xCC;
inline constexpr int kStoppedReturned = 0xDD;  // a run out of a routine reached its return

class RunControl {
 public:
  RunControl(SimTarget& target, BreakpointList& breakpoints, bool ideMode)
      : target_(target), breakpoints_(breakpoints), ideMode_(ideMode) {}
  ~RunControl();

  // Starts a run (out of the current routine when `out`: SimTarget::RunOut); 0, or -1 when a run
  // is already under way or the thread cannot start.
  int StartRunThread(bool out = false);
  // Console: runs and reports the stop; link: starts the run and returns at once.
  int GoUntilStop();
  // Link: starts a run out of the current routine and returns at once.
  int GoOutUntilStop() { return StartRunThread(true); }
  // Sets the stop request (safe from a signal handler through StopRequest()).
  void SignalStop() { stopRequest_.store(true); }
  std::atomic<bool>& StopRequest() { return stopRequest_; }
  // Waits up to the time for the run to end; true when no run is under way any more.
  bool WaitStopped(int milliseconds);
  // Joins the ended run thread and gives its exit code (0 when there was none).
  int JoinRun();
  bool Running() const { return running_.load(); }

  // Executes n instructions on the calling thread (stopping early at an undecodable one);
  // on the console the processor state follows.
  void StepInstructions(uint32_t n);
  void ShowProcessorState();
  void ShowStop(int exitCode);
  bool IdeMode() const { return ideMode_; }

 private:
  void RunThread(bool out);

  SimTarget& target_;
  BreakpointList& breakpoints_;
  bool ideMode_;
  std::thread thread_;
  std::atomic<bool> stopRequest_{false};
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::condition_variable stopped_;
  int exitCode_ = 0;
};

}  // namespace sim
