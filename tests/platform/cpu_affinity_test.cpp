// Pinning the calling thread for a scope and a child process to one processor, and letting both
// go again.
#include "platform/cpu_affinity.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pid of 0 asks about the calling thread. A failed call is only recorded by the EXPECT, and the
// zeroed mask is still returned.
cpu_set_t Mask(pid_t pid) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  EXPECT_EQ(sched_getaffinity(pid, sizeof mask, &mask), 0);
  return mask;
}

TEST(CpuAffinity, AScopePinsTheThreadAndGivesItsProcessorsBack) {
  const cpu_set_t before = Mask(0);
  {
    // The pin lasts as long as this object, so the inner block must close before the mask is read
    // again for comparison.
    const platform::CurrentCpuScope here;
    ASSERT_GE(here.Cpu(), 0);
    const cpu_set_t pinned = Mask(0);
    EXPECT_EQ(CPU_COUNT(&pinned), 1);
    EXPECT_TRUE(CPU_ISSET(here.Cpu(), &pinned));
  }
  const cpu_set_t after = Mask(0);
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(CpuAffinity, AProcessIsPinnedAndReleased) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child only waits to be pinned from outside.
    pause();
    _exit(0);
  }
  const cpu_set_t own = Mask(0);
  // Takes the lowest processor this thread may use: with 2 and 3 allowed, cpu ends at 2.
  int cpu = 0;
  while (!CPU_ISSET(cpu, &own)) ++cpu;
  EXPECT_TRUE(platform::PinProcess(child, cpu));
  cpu_set_t mask = Mask(child);
  EXPECT_EQ(CPU_COUNT(&mask), 1);
  EXPECT_TRUE(CPU_ISSET(cpu, &mask));
  EXPECT_TRUE(platform::ReleaseProcess(child));
  mask = Mask(child);
  // The released mask may be wider than the parent's, so only the parent's processors are required
  // in it.
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &own)) {
      EXPECT_TRUE(CPU_ISSET(c, &mask)) << c;
    }
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // Nothing to pin without a process.
  EXPECT_FALSE(platform::PinProcess(-1, cpu));
  EXPECT_FALSE(platform::ReleaseProcess(-1));
}

}  // namespace
