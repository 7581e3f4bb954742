// The test driver's script language: one line in, one line out, against a started connection.
//   send <code> [n ...]   a numbered command with the numbers it needs, then "ok" and what the
//                         getters hold, or "failed"
//   wait <ms>             "break <pc>" or "stop <pc>" when the target stopped, else "running"
//   load <path>           a download, waited for: "ok <checksum> <byte count>" or "failed"
//   quit                  ends the script
// Codes and times are decimal, every other number hexadecimal.
#pragma once

#include <string>

#include "ide/debug/connection/sim_comm.h"

namespace nwbdebug {

// The families the driver knows: the processor code and accepted object id of the project, and
// the emulator type of the connection.
struct FamilyRow {
  const char* name;
  int processorCode;
  unsigned acceptedId;
  int emulatorType;
};
const FamilyRow* FindFamily(const std::string& name);

class Script {
 public:
  explicit Script(targetconn::NrPandexComm& comm) : comm_(comm) {}
  // The answer to one line; Quit() turns true at "quit".
  std::string Handle(const std::string& line);
  bool Quit() const { return quit_; }

 private:
  std::string Send(int code, const std::vector<unsigned long>& numbers);
  std::string Wait(int ms);
  std::string Load(const std::string& path);

  targetconn::NrPandexComm& comm_;
  bool quit_ = false;
};

}  // namespace nwbdebug
