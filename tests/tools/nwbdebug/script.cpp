/*
 * Turns one line of script text into one line of answer. Handle takes the first word as the
 * command, checks its arguments and passes them to a method that returns the result or failure as
 * text. Send, Wait and Load work on the shared connection object: parameters are set on it before
 * a command goes out, and results are read back from its getters afterwards. Line, Address and
 * Watch instead ask the debug target, which is built on the same connection and learns about
 * source files through Load.
 */
#include "script.h"

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

#include "ide/debug/connection/command_codes.h"
#include "ide/debug/processor_debuggers.h"
#include "ide/debug/watch_engine.h"

namespace nwbdebug {

namespace {

namespace code = targetconn::code;

constexpr int kCommandWaitMs = 20000;
constexpr auto kPollEvery = std::chrono::milliseconds(1);

// OrvoB and OrvoN share accepted id A3D1, so that id alone cannot tell a family; the name or
// processor code can.
const FamilyRow kFamilies[] = {
    {"Velk", 1, 0xA3B1, nwb::emu::kVelk},
    {"VelkPlus", 2, 0xA3B4, nwb::emu::kVelkPlus},
    {"OrvoB", 8, 0xA3D1, nwb::emu::kOrvoB},
    {"OrvoN", 11, 0xA3D1, nwb::emu::kOrvoN},
};

std::string Hex(unsigned long value) {
  // Twenty characters hold the 16 digits of a 64-bit value and the terminator. Output is upper
  // case with no prefix: 255 gives "FF".
  char text[20];
  std::snprintf(text, sizeof text, "%lX", value);
  return text;
}

// Send demands exactly an address and a count for these codes and afterwards lists the units from
// GetMemory. kReadPc and kReadBreakpoints stay out because their answers come from other getters.
bool IsRead(int c) {
  switch (c) {
    case code::kReadCode:
    case code::kReadData:
    case code::kReadExpanded:
    case code::kReadInternal:
    case code::kReadRegisterFile: return true;
    default: return false;
  }
}

bool IsWrite(int c) {
  switch (c) {
    case code::kWriteCode:
    case code::kWriteData:
    case code::kWriteExpanded:
    case code::kWriteInternal:
    case code::kWriteRegisterFile:
    case code::kWriteRegisterPointer: return true;
    default: return false;
  }
}

// Only the text after the last dot counts, in either case. A dot in a folder name does no harm:
// "a.b/prog" yields ".b/prog", which matches nothing.
bool IsHexFile(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = path.substr(dot);
  return strcasecmp(ext.c_str(), ".hex") == 0 || strcasecmp(ext.c_str(), ".ihx") == 0 ||
         strcasecmp(ext.c_str(), ".pgm") == 0;
}

// A whole hexadecimal number, or false.
bool ParseHex(const std::string& text, unsigned long& value) {
  // Without this test empty text would pass as 0, since strtoul would stop at once on the
  // terminator.
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoul(text.c_str(), &end, 16);
  return *end == '\0';
}

}  // namespace

// The match is exact, case included. The row lives in a static table, so the pointer stays valid;
// an unknown name gives nullptr.
const FamilyRow* FindFamily(const std::string& name) {
  for (const FamilyRow& row : kFamilies) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// Members are initialized in the order the class declares them, so host_ must stay declared before
// target_, which is created from it. The connection is held by reference and must outlive the
// script.
Script::Script(targetconn::NrPandexComm& comm, const FamilyRow& family)
    : comm_(comm),
      host_(comm, {static_cast<uint16_t>(family.acceptedId)}),
      target_(nwb::CreateNorvaneDebugger(family.processorCode, host_,
                                         std::make_unique<targetconn::DebugCommAdapter>(comm))) {}

std::string Script::Handle(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "quit") {
    quit_ = true;
    return "bye";
  }
  if (word == "send") {
    int c = 0;
    if (!(in >> c)) return "usage: send <code> [n ...]";
    std::vector<unsigned long> numbers;
    std::string n;
    while (in >> n) {
      char* end = nullptr;
      // The code is decimal but these are hexadecimal: "send 5 10" passes the number 16 to command
      // 5.
      numbers.push_back(std::strtoul(n.c_str(), &end, 16));
      if (*end != '\0') return "usage: numbers are hexadecimal";
    }
    return Send(c, numbers);
  }
  if (word == "wait") {
    int ms = 0;
    if (!(in >> ms)) return "usage: wait <ms>";
    return Wait(ms);
  }
  if (word == "load") {
    std::string path;
    // Reading the rest of the line, not one word, keeps blanks inside a path.
    std::getline(in >> std::ws, path);
    if (path.empty()) return "usage: load <path>";
    return Load(path);
  }
  if (word == "line") {
    std::string address, extra;
    // A second word that can be read means too many arguments.
    if (!(in >> address) || (in >> extra)) return "usage: line <address>";
    return Line(address);
  }
  if (word == "address") {
    std::string file, number, extra;
    if (!(in >> file >> number) || (in >> extra)) return "usage: address <file> <line>";
    return Address(file, number);
  }
  if (word == "watch") {
    std::string expression;
    std::getline(in >> std::ws, expression);
    if (expression.empty()) return "usage: watch <expression>";
    return Watch(expression);
  }
  return "unknown: " + word;
}

// Works in three steps: store the parameters on the connection, send the command, then collect
// what the matching getter holds. Codes without a case of their own are sent with their numbers
// ignored.
std::string Script::Send(int c, const std::vector<unsigned long>& numbers) {
  auto done = [&](bool ok, const std::string& values = "") { return ok ? (values.empty() ? "ok" : "ok " + values) : "failed"; };
  if (c == code::kSetBreakpoint || c == code::kClearBreakpoint) {
    // One request per address.
    for (unsigned long address : numbers) {
      comm_.AddBreakPoint(static_cast<uint32_t>(address));
      // The first failure ends the loop, but requests for earlier addresses have already gone out.
      if (comm_.SendCommand(c, kCommandWaitMs) == 0) return done(false);
    }
    // With no address nothing was sent, so the answer is "failed".
    return done(!numbers.empty());
  }
  if ((c == code::kWritePc || c == code::kWritePcToo) && !numbers.empty()) {
    comm_.SetPCAddress(static_cast<uint32_t>(numbers[0]));
  }
  if (IsRead(c)) {
    if (numbers.size() != 2) return "usage: send <code> <address> <count>";
    targetconn::MEMSTR m;
    m.address = static_cast<uint32_t>(numbers[0]);
    m.count = static_cast<uint32_t>(numbers[1]);
    comm_.SetMemoryParams(&m);
  }
  if (IsWrite(c)) {
    // The first number is the address, so the unit count is one less than the size. The upper
    // bound is checked before the loop below fills m.data.
    if (numbers.size() < 2 || numbers.size() - 1 > targetconn::kMemUnits) return "usage: send <code> <address> <unit> ...";
    targetconn::MEMSTR m;
    m.address = static_cast<uint32_t>(numbers[0]);
    m.count = static_cast<uint32_t>(numbers.size() - 1);
    // "10 A B" stores A in data[0] and B in data[1], with a count of 2. Each unit is cut to 16
    // bits.
    for (size_t i = 1; i < numbers.size(); ++i) m.data[i - 1] = static_cast<uint16_t>(numbers[i]);
    comm_.SetMemory(&m);
  }
  if (comm_.SendCommand(c, kCommandWaitMs) == 0) return done(false);
  std::string values;
  auto add = [&](unsigned long v) {
    if (!values.empty()) values.append(" ");
    values.append(Hex(v));
  };
  if (c == code::kReadBreakpoints) {
    std::vector<uint32_t> list;
    comm_.ReceiveBreakPoint(list);
    for (uint32_t a : list) add(a);
  } else if (c == code::kReadPc) {
    add(comm_.GetPCAddress());
  } else if (c == code::kIdentify || c == code::kEmulatorId) {
    add(static_cast<unsigned long>(comm_.Config().GetEmulatorId()));
  } else if (IsRead(c)) {
    targetconn::MEMSTR m;
    comm_.GetMemory(m);
    for (uint32_t i = 0; i < m.count; ++i) add(m.data[i]);
  }
  return done(true, values);
}

std::string Script::Wait(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // The flags are tested before the deadline, so "wait 0" still reports a stop that has already
    // happened. A breakpoint wins when both flags are set.
    if (comm_.HasStoppedInBreakPoint()) {
      // Clearing the flags keeps the next wait from reporting this same stop again.
      comm_.ClearStopFlags();
      return "break " + Hex(comm_.GetBreakPointPC());
    }
    if (comm_.HasPcChanged()) {
      comm_.ClearStopFlags();
      return "stop " + Hex(comm_.GetPCAddress());
    }
    if (std::chrono::steady_clock::now() >= end) return "running";
    std::this_thread::sleep_for(kPollEvery);
  }
}

std::string Script::Load(const std::string& path) {
  // Program files in hex form go to the connection by name; absolute files through the debug
  // target, which reads their debug information and hands the connection its download chain.
  comm_.SetTaskStatus(0);
  comm_.SetProgressSize(0);
  comm_.SetProgressStatus(0);
  if (IsHexFile(path)) {
    comm_.SetApplicationName(path);
    if (comm_.SendCommand(code::kDownloadHex) == 0) return "failed";
  } else if (!target_ || !target_->Load(path)) {
    return "failed";
  }
  while (comm_.IsBusy()) std::this_thread::sleep_for(kPollEvery);
  // Read only once the connection is no longer busy, because a successful start does not yet mean
  // a finished download.
  if (comm_.GetCommStatus() == 0) return "failed";
  return "ok " + Hex(comm_.GetChecksum()) + " " + Hex(comm_.GetByteCount());
}

std::string Script::Line(const std::string& text) {
  unsigned long address = 0;
  if (!ParseHex(text, address)) return "usage: numbers are hexadecimal";
  std::string file;
  int line = 0;
  if (!target_ || !target_->LineFromAddress(static_cast<uint32_t>(address), file, line)) return "none";
  return file + " " + std::to_string(line);
}

std::string Script::Address(const std::string& file, const std::string& text) {
  char* end = nullptr;
  // Source lines are decimal, here and in the answer of Line, and start at 1; zero and negative
  // numbers get the usage text.
  const long line = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || line <= 0) return "usage: address <file> <line>";
  uint32_t address = 0;
  if (!target_ || !target_->AddressFromLine(file, static_cast<int>(line), address)) return "none";
  return Hex(address);
}

std::string Script::Watch(const std::string& expression) {
  if (!target_) return "none";
  const std::unique_ptr<nwb::ExprValue> value = target_->EvaluateExpression(expression);
  if (!value) return "none";
  return nwb::FormatValue(*value, "");
}

}  // namespace nwbdebug
