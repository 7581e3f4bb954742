// Runs a simulator program in the current (scratch) folder with given files and standard input,
// and captures its output and exit code.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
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

// Runs the program with the arguments in the current folder; standard input from the text.
inline SimRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = "") {
  WriteFile("stdin.txt", input);
  std::string command = "'" + program + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " < stdin.txt > stdout.txt 2> stderr.txt";
  const int status = std::system(command.c_str());
  SimRun run;
  run.exitCode = WIFEXITED(status) ? static_cast<int8_t>(WEXITSTATUS(status)) : -1000;
  run.out = ReadFile("stdout.txt");
  run.err = ReadFile("stderr.txt");
  return run;
}

}  // namespace simtest
