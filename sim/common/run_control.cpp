/*
 * Runs the simulated machine in a thread of its own and reports why it stopped. GoUntilStop starts
 * the thread and, outside IDE mode, waits for it and prints the stop; in IDE mode it returns at
 * once, and the caller uses WaitStopped and JoinRun. The thread and its callers share the stop
 * flag, the running flag and the exit code.
 */
#include "sim/common/run_control.h"

#include <chrono>
#include <cstdio>

namespace sim {

RunControl::~RunControl() {
  // Destroying a std::thread that is still joinable ends the program, so the run is asked to stop
  // and joined first.
  SignalStop();
  if (thread_.joinable()) thread_.join();
}

int RunControl::StartRunThread(bool out) {
  if (running_.load()) return -1;
  // A finished run leaves its thread joinable, and assigning a new thread over it would end the
  // program.
  if (thread_.joinable()) thread_.join();
  stopRequest_.store(false);
  // Set before the thread exists, so a WaitStopped right after the start cannot take the new run
  // for a finished one.
  running_.store(true);
  try {
    thread_ = std::thread([this, out] { RunThread(out); });
  } catch (...) {
    running_.store(false);
    return -1;
  }
  return 0;
}

void RunControl::RunThread(bool out) {
  const RunStop why = out ? target_.RunOut(breakpoints_, stopRequest_) : target_.Run(breakpoints_, stopRequest_);
  // The exit code and flag change under the lock, so a waiter cannot miss the wake-up between its
  // test and its sleep.
  std::lock_guard<std::mutex> lock(mutex_);
  exitCode_ = why == RunStop::Breakpoint ? kStoppedAtBreakpoint
              : why == RunStop::Request  ? kStoppedOnRequest
              : why == RunStop::Returned ? kStoppedReturned
                                         : kStoppedUndecodable;
  running_.store(false);
  stopped_.notify_all();
}

bool RunControl::WaitStopped(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return stopped_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !running_.load(); });
}

int RunControl::JoinRun() {
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return exitCode_;
}

int RunControl::GoUntilStop() {
  if (StartRunThread() != 0) return -1;
  if (ideMode_) return 0;
  ShowStop(JoinRun());
  return 0;
}

void RunControl::ShowStop(int exitCode) {
  const SimProfile& profile = target_.Profile();
  if (exitCode == kStoppedAtBreakpoint) {
    std::printf(profile.breakpointStop, target_.ProgramCounter());
  } else if (exitCode == kStoppedOnRequest) {
    std::printf("%s", profile.requestStop);
  } else if (exitCode == kStoppedReturned) {
    // The routine's return: no more to say than the state.
  } else {
    std::printf(profile.undecodableStop, target_.ProgramCounter());
  }
  ShowProcessorState();
}

void RunControl::StepInstructions(uint32_t n) {
  // Stops at the first instruction that cannot be decoded; the console still shows the state after
  // it.
  for (uint32_t i = 0; i < n; ++i) {
    if (!target_.Step()) {
      if (!ideMode_) std::printf(target_.Profile().undecodableStop, target_.ProgramCounter());
      break;
    }
  }
  if (!ideMode_) ShowProcessorState();
}

void RunControl::ShowProcessorState() {
  std::printf("%s", target_.RegisterDump().c_str());
  const uint8_t f = target_.Flags();
  // Bits 3 and 5 are not shown. A flag byte of 0x41 prints Z=1 and C=1, the others 0.
  std::printf("S=%d  Z=%d  H=%d  P/V=%d  N=%d  C=%d  \n", (f >> 7) & 1, (f >> 6) & 1, (f >> 4) & 1, (f >> 2) & 1,
              (f >> 1) & 1, f & 1);
  InstructionText text;
  // Listing and byte dump read memory directly, so they need the physical address, not the program
  // counter.
  const uint32_t address = target_.PhysicalProgramCounter();
  if (!target_.ListInstruction(address, text)) {
    std::printf("\nerror in the stream!\n");
  } else {
    for (uint32_t i = 0; i < text.length; ++i) {
      uint8_t b = 0;
      if (!target_.ReadMemoryByte(kMemorySpace, address + i, b)) {
        std::printf("\nInternal Error: Could Not Read Memory at %03X", address + i);
        break;
      }
      std::printf("%02X ", b);
    }
    std::printf(" : ");
    if (!text.suffix.empty()) std::printf("%s       ", text.suffix.c_str());
    std::printf("%s   ", text.mnemonic.c_str());
    std::printf("%s", text.operand1.c_str());
    if (!text.operand2.empty()) std::printf(",%s", text.operand2.c_str());
    std::printf("\n");
  }
  std::printf("Cycle Time %u", target_.CycleCount());
  std::fflush(stdout);
}

}  // namespace sim
