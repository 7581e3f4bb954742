// Keeping two processes that talk in short turns on one processor while they talk. A turn that
// wakes a peer asleep on another, idle processor costs that processor's wake-up (on a virtual
// machine far more than the turn itself), and whether the scheduler puts the peers together or
// apart changes from run to run; on one processor every turn is a plain switch between the two.
#pragma once

#include <sched.h>
#include <sys/types.h>

namespace platform {

// Pins the calling thread to the processor it runs on, and gives it back the processors it had
// when the scope ends.
class CurrentCpuScope {
 public:
  CurrentCpuScope();
  ~CurrentCpuScope();
  CurrentCpuScope(const CurrentCpuScope&) = delete;
  CurrentCpuScope& operator=(const CurrentCpuScope&) = delete;
  // The processor, or -1 when the thread could not be pinned.
  int Cpu() const { return cpu_; }

 private:
  int cpu_ = -1;
  cpu_set_t saved_;
};

// Restricts a process's main thread (and the threads it starts from then on) to one processor;
// false when that was refused (the process gone, the processor not allowed).
bool PinProcess(pid_t pid, int cpu);
// Lets a process's main thread run on every processor the system allows it.
bool ReleaseProcess(pid_t pid);

}  // namespace platform
