// Starting the connection when it cannot work: no such program, a port someone else holds, a
// simulator that ends at once, emulator mode; none leaves a process behind. What a simulator
// says at its start beyond a plain start (a timer plug-in missing, or not a library) is handed on
// once; a plain start hands on nothing.
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/bounded_call.h"
#include "common/manual_clock.h"
#include "common/scratch_folder.h"
#include "platform/tcp_link.h"
#include "sim_fixture.h"

namespace conntest {
namespace {

bool NoChildLeft() {
  // Every child of the test program has been reaped.
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(StartComm, FailsWithoutAProgram) {
  struct Case {
    const char* what;
    const char* program;
  };
  for (const Case& k : {Case{"no such program", "NoSuchSim"}, Case{"a path, not a bare name", "../bin/OrvoNSim"},
                        Case{"no name", ""}}) {
    NrPandexComm comm;
    Configure(comm, Sims()[0], FreePort());
    comm.Config().SetSimulatorExe(k.program);
    EXPECT_EQ(comm.StartComm(), 0) << k.what;
    EXPECT_EQ(comm.GetCommError(), targetconn::kCommErrorFailed) << k.what;
    EXPECT_EQ(comm.SendCommand(code::kHello, kWait), 0) << k.what;
  }
  EXPECT_TRUE(NoChildLeft());
}

TEST(StartComm, APortInUseIsReported) {
  platform::TcpListener holder;
  uint16_t port = 0;
  for (int tries = 0; tries < 20 && port == 0; ++tries) {
    const uint16_t p = FreePort();
    if (holder.Listen(p) == 0) port = p;
  }
  ASSERT_NE(port, 0);
  NrPandexComm comm;
  Configure(comm, Sims()[0], port);
  EXPECT_EQ(comm.StartComm(), 0);
  EXPECT_EQ(comm.GetCommError(), targetconn::kCommErrorPortInUse);
  EXPECT_TRUE(NoChildLeft());
}

TEST(StartComm, ASimulatorThatEndsAtOnceFailsQuickly) {
  const uint16_t port = FreePort();
  // The connect attempts' five seconds never run out on a clock held still: the start ends on
  // the program's end or not at all, whatever the machine's pace. Run in a child with a bound,
  // a start that waits for the attempts' end fails the test instead of holding it.
  const std::optional<std::string> answer = nvtest::CallBounded([port] {
    simtest::ManualClock still;
    NrPandexComm comm;
    comm.SetClock(still);
    Configure(comm, Sims()[2], port);
    comm.Config().SetSimulatorMachine("9");  // no such Velk chip: usage, and the program ends
    const int started = comm.StartComm();
    return std::to_string(started) + (NoChildLeft() ? " none left" : " a child left");
  });
  EXPECT_EQ(answer, std::optional<std::string>("0 none left"));
}

TEST(StartComm, EmulatorModeAndTypesWithoutASimulatorFail) {
  NrPandexComm comm;
  Configure(comm, Sims()[0], FreePort());
  comm.SetEmulatorMode(1);
  EXPECT_EQ(comm.StartComm(), 0);
  comm.SetEmulatorMode(0);
  comm.Config().SetEmulatorType(2);  // DalenA: no simulator
  EXPECT_EQ(comm.StartComm(), 0);
  EXPECT_TRUE(NoChildLeft());
}

TEST(StartComm, APlainStartSaysNothing) {
  for (const Sim& sim : Sims()) {
    NrPandexComm comm;
    Configure(comm, sim, FreePort());
    ASSERT_EQ(comm.StartComm(), 1) << sim.name;
    EXPECT_EQ(comm.SaidAtStart(), "") << sim.name;
    comm.StopComm();
  }
  EXPECT_TRUE(NoChildLeft());
}

// OrvoBSim from a folder of its own, its timer plug-in missing there or not a library: the
// simulator serves the link, and its words on the plug-in are kept while the link stays open.
TEST(StartComm, AMissingTimerPlugInIsHandedOn) {
  namespace fs = std::filesystem;
  ScratchFolder scratch("nv-startwords-");
  const fs::path folder = scratch.path();
  fs::copy_file(ORVOBSIM_PATH, folder / "OrvoBSim");
  struct Case {
    const char* what;
    const char* plugIn;  // the text of the plug-in's file; null: no file
  };
  for (const Case& k : {Case{"missing", nullptr}, Case{"not a library", "not a library\n"}}) {
    SCOPED_TRACE(k.what);
    if (k.plugIn != nullptr) std::ofstream(folder / "OrvoBTTimers.so") << k.plugIn;
    NrPandexComm comm;
    comm.SetProgramFolder(folder.string());
    Configure(comm, Sims()[1], FreePort());
    ASSERT_EQ(comm.StartComm(), 1);
    const std::string said = comm.SaidAtStart();
    EXPECT_NE(said.find("Component does not exist."), std::string::npos) << said;
    EXPECT_NE(said.find("OrvoBTTimers.so"), std::string::npos) << said;
    // Its name line is not news.
    EXPECT_EQ(said.find("Simulator"), std::string::npos) << said;
    EXPECT_EQ(comm.SendCommand(code::kHello, kWait), 1);
    EXPECT_EQ(comm.SaidAtStart(), said);
    comm.StopComm();
    EXPECT_EQ(comm.SaidAtStart(), "");
  }
  EXPECT_TRUE(NoChildLeft());
}

}  // namespace
}  // namespace conntest
