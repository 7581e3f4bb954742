// The test driver's script language: one line in, one line out, against a started connection.
//   send <code> [n ...]   a numbered command with the numbers it needs, then "ok" and what the
//                         getters hold, or "failed"
//   wait <ms>             "break <pc>" or "stop <pc>" when the target stopped, else "running"
//   load <path>           a download, waited for: "ok <checksum> <byte count>" or "failed"; a hex
//                         file goes to the connection, any other (an absolute file) through the
//                         debug target, which keeps its debug information
//   line <address>        "<file> <line>" of the address, or "none"
//   address <file> <line> the address of the source line, or "none"
//   watch <expression>    the expression's value as the watch window shows it
//   quit                  ends the script
// Codes and times are decimal, every other number hexadecimal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ide/debug/connection/debug_comm_adapter.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/debug/norvane_debugger.h"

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
  Script(targetconn::NrPandexComm& comm, const FamilyRow& family);
  // The answer to one line; Quit() turns true at "quit".
  std::string Handle(const std::string& line);
  bool Quit() const { return quit_; }

 private:
  std::string Send(int code, const std::vector<unsigned long>& numbers);
  std::string Wait(int ms);
  std::string Load(const std::string& path);
  std::string Line(const std::string& address);
  std::string Address(const std::string& file, const std::string& line);
  std::string Watch(const std::string& expression);

  targetconn::NrPandexComm& comm_;
  targetconn::ConnectionDebugHost host_;
  std::unique_ptr<nwb::NrNorvaneDebugger> target_;
  bool quit_ = false;
};

}  // namespace nwbdebug
