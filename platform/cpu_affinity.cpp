/*
 * Narrows a thread or process to one processor and widens it again through sched_setaffinity.
 */
#include "platform/cpu_affinity.h"

namespace platform {

CurrentCpuScope::CurrentCpuScope() {
  CPU_ZERO(&saved_);
  if (sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  // Set only on success, so the destructor leaves the thread alone when any step failed.
  if (sched_setaffinity(0, sizeof one, &one) == 0) cpu_ = cpu;
}

CurrentCpuScope::~CurrentCpuScope() {
  if (cpu_ >= 0) sched_setaffinity(0, sizeof saved_, &saved_);
}

bool PinProcess(pid_t pid, int cpu) {
  // Id 0 would mean the calling thread, and CPU_SET holds only 0 to CPU_SETSIZE - 1.
  if (pid <= 0 || cpu < 0 || cpu >= CPU_SETSIZE) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(pid, sizeof one, &one) == 0;
}

bool ReleaseProcess(pid_t pid) {
  if (pid <= 0) return false;
  // Every processor: the system keeps only those the process may use.
  cpu_set_t all;
  CPU_ZERO(&all);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &all);
  return sched_setaffinity(pid, sizeof all, &all) == 0;
}

}  // namespace platform
