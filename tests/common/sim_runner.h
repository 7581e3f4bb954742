// Runs a simulator program in the current (scratch) folder with given files and standard input,
// and captures its output and exit code; a program that hangs is killed at a deadline.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_folder.h"

namespace simtest {

struct SimRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// An Intel hex data record.
inline std::string HexRecord(uint32_t address, const std::vector<uint8_t>& data, uint8_t type = 0) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  std::ostringstream text;
  text << ':';
  char digits[3];
  for (uint8_t b : bytes) {
    sum = static_cast<uint8_t>(sum + b);
    std::snprintf(digits, sizeof digits, "%02X", b);
    text << digits;
  }
  std::snprintf(digits, sizeof digits, "%02X", static_cast<uint8_t>(-sum));
  text << digits << '\n';
  return text.str();
}

// Longer than any run of the suite takes even in a sanitizer build; a program still running then
// hangs and is killed, so one fault cannot hold the suite.
inline constexpr std::chrono::seconds kProgramDeadline{120};
// The exit code of a run that had to be killed at its deadline.
inline constexpr int kTimedOut = -1001;

// Runs the program with the arguments in the current folder; standard input from the text. A
// run that outlives the deadline is killed (with anything it started) and fails the test.
inline SimRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = "", std::chrono::milliseconds deadline = kProgramDeadline) {
  WriteFile("stdin.txt", input);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  SimRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    // Its own process group, so a kill at the deadline reaches whatever it started.
    setpgid(0, 0);
    const int in = open("stdin.txt", O_RDONLY);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << program;
    return run;
  }
  const auto end = std::chrono::steady_clock::now() + deadline;
  auto pause = std::chrono::milliseconds(1);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "lost " << program;
      return run;
    }
    if (std::chrono::steady_clock::now() >= end) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << program << " still ran after " << deadline.count() << " ms and was killed";
      run.exitCode = kTimedOut;
      run.out = ReadFile("stdout.txt");
      run.err = ReadFile("stderr.txt");
      return run;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  run.exitCode = WIFEXITED(status) ? static_cast<int8_t>(WEXITSTATUS(status)) : -1000;
  run.out = ReadFile("stdout.txt");
  run.err = ReadFile("stderr.txt");
  return run;
}

}  // namespace simtest
