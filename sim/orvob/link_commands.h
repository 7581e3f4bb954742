// The OrvoB command set of the IDE link: the shared operations plus the processor's memory,
// I/O, register and MMU access, and the link session of the program.
#pragma once

#include "sim/common/link_server.h"
#include "sim/orvob/orvob_target.h"

namespace orvob {

class OrvoBLinkCommands : public sim::LinkCommandSet {
 public:
  OrvoBLinkCommands(sim::RequestRecord& request, sim::ReplyRecord& reply, sim::ReplyRecord& stopReport,
                    OrvoBTarget& target, sim::RunControl& run, sim::BreakpointList& breakpoints)
      : LinkCommandSet(request, reply, stopReport, target, run, breakpoints), cpu_(target.cpu()) {}

  int Execute(int slot) override;

 private:
  int ReadIoPorts();
  int WriteIoPorts();
  int ReadRegisterMask();
  int WriteRegisterMask();
  int ReadIoControl();
  int WriteIoControl();
  int ReadMmuRegisters();
  int WriteMmuRegisters();

  Cpu& cpu_;
};

// The IDE-mode session on the port with the machine; the process's exit code.
int RunLinkSession(OrvoBTarget& target, int port);

}  // namespace orvob
