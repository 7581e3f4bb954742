// Downloads and fills against each simulator's memory: hex program files, program chains,
// files into a memory window, padding, check sum and byte count, a bad file, a cancel.
#include <algorithm>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "common/scratch_folder.h"
#include "common/sim_runner.h"
#include "held_link_server.h"
#include "sim_fixture.h"

namespace conntest {
namespace {

using Bytes = std::vector<uint8_t>;
using simtest::HexRecord;

const std::string kEndRecord = ":00000001FF\n";

std::string TempFile(const std::string& name, const std::string& content) {
  const std::string path = ProgramTempDir() + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

uint16_t Sum(const Bytes& bytes) {
  uint16_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint16_t>(sum + b);
  return sum;
}

class DownloadTest : public SimTest {
 protected:
  // Runs a started command to its end; the link status it leaves.
  int Finish(int started) {
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(WaitWhileBusy(comm_));
    EXPECT_EQ(comm_.GetTaskStatus(), 1);
    return comm_.GetCommStatus();
  }
  std::string Name(const char* what) const { return std::string(S().name) + "_" + what; }
  // A high address where the family's memory has room.
  uint32_t High() const { return S().velk ? 0x8000 : 0x0A0000; }
};

TEST_P(DownloadTest, HexProgramIsWrittenWithChecksumAndCount) {
  const Bytes first = {0x11, 0x22, 0x33, 0x44, 0x55};
  Bytes second(300);
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(i * 3);
  // The second run through an address record: linear on the Orvo targets, segment on Velk.
  std::string text = HexRecord(0x0040, first);
  const uint32_t high = High();
  if (S().velk) {
    text += HexRecord(0, {static_cast<uint8_t>(high >> 12), static_cast<uint8_t>(high >> 4)}, 0x02);
  } else {
    text += HexRecord(0, {0x00, static_cast<uint8_t>(high >> 16)}, 0x04);
  }
  for (size_t at = 0; at < second.size(); at += 16) {
    text += HexRecord(static_cast<uint16_t>(at),
                      Bytes(second.begin() + at, second.begin() + std::min(at + 16, second.size())));
  }
  text += kEndRecord;
  comm_.SetApplicationName(TempFile(Name("program.hex"), text));
  ASSERT_EQ(Finish(comm_.SendCommand(code::kDownloadHex)), 1);
  EXPECT_EQ(comm_.GetByteCount(), first.size() + second.size());
  EXPECT_EQ(comm_.GetChecksum(), static_cast<uint16_t>(Sum(first) + Sum(second)));
  EXPECT_EQ(comm_.GetProgressStatus(), comm_.GetProgressSize());
  EXPECT_EQ(Read(comm_, code::kReadCode, 0x40, 5), first);
  EXPECT_EQ(Read(comm_, code::kReadCode, high, 300), second);
}

// A hex program with the data file its link wrote beside it (Velk's .dat: its register-file and
// external-data spaces): on Velk each part into its memory, counted with the program; a family
// without those memories refuses the download naming the file, and writes nothing. A data file
// that cannot be read is named as well.
TEST_P(DownloadTest, TheDataFileBesideAHexProgramGoesToItsMemoriesOrIsNamed) {
  const Bytes code = {0x11, 0x22, 0x33}, registers = {0xB1, 0xB2}, data = {0xA1, 0xA2, 0xA3, 0xA4};
  const uint32_t high = High();
  const std::string program = TempFile(Name("split.hex"), HexRecord(0x0300, code) + kEndRecord);
  const std::string dataFile =
      TempFile(Name("split.dat"), HexRecord(0x0010, registers) +
                                      HexRecord(0, {static_cast<uint8_t>(high >> 12), static_cast<uint8_t>(high >> 4)}, 0x02) +
                                      HexRecord(0x0000, data) + kEndRecord);
  comm_.SetApplicationName(program);
  comm_.SetDataFileNames({dataFile});
  const Bytes before = Read(comm_, code::kReadCode, 0x300, 3);
  if (S().velk) {
    ASSERT_EQ(Finish(comm_.SendCommand(code::kDownloadHex)), 1) << comm_.TaskRefusal();
    EXPECT_EQ(comm_.GetByteCount(), code.size() + registers.size() + data.size());
    EXPECT_EQ(Read(comm_, code::kReadCode, 0x300, 3), code);
    EXPECT_EQ(Read(comm_, code::kReadRegisterFile, 0x10, 2), registers);
    EXPECT_EQ(Read(comm_, code::kReadData, high, 4), data);
  } else {
    EXPECT_EQ(Finish(comm_.SendCommand(code::kDownloadHex)), 0);
    EXPECT_EQ(comm_.TaskRefusal(), "The load file " + dataFile + " was not loaded: this target has no memory for its data.");
    EXPECT_EQ(comm_.GetByteCount(), 0u);
    EXPECT_EQ(Read(comm_, code::kReadCode, 0x300, 3), before);
  }
  comm_.SetDataFileNames({ProgramTempDir() + "no_such_file.dat"});
  EXPECT_EQ(Finish(comm_.SendCommand(code::kDownloadHex)), 0);
  EXPECT_EQ(comm_.TaskRefusal(), "The file " + ProgramTempDir() + "no_such_file.dat cannot be read.");
  comm_.SetDataFileNames({});
}

TEST_P(DownloadTest, ABadHexFileWritesNothing) {
  const Bytes before = Read(comm_, code::kReadCode, 0x40, 4);
  std::string bad = HexRecord(0x0040, {1, 2, 3, 4}) + ":01005000ZZ00\n" + kEndRecord;
  comm_.SetApplicationName(TempFile(Name("bad.hex"), bad));
  EXPECT_EQ(Finish(comm_.SendCommand(code::kDownloadHex)), 0);
  EXPECT_EQ(comm_.GetByteCount(), 0u);
  EXPECT_EQ(Read(comm_, code::kReadCode, 0x40, 4), before);
  // A missing file fails the same way; the link itself is sound.
  comm_.SetApplicationName(ProgramTempDir() + "no_such_file.hex");
  EXPECT_EQ(Finish(comm_.SendCommand(code::kDownloadHex)), 0);
  EXPECT_EQ(comm_.SendCommand(code::kHello, kWait), 1);
}

// A FIFO that nobody writes, or an endless device, named as the program or memory file: the
// download fails at once, holding nothing up, and the link stays sound.
TEST_P(DownloadTest, AFileThatIsNotRegularIsRefusedAtOnce) {
  const std::string fifo = testing::TempDir() + "conn_" + std::to_string(getpid()) + "_" + Name("program.hex");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    comm_.SetApplicationName(path);
    EXPECT_EQ(Finish(comm_.SendCommand(code::kDownloadHex)), 0);
    targetconn::DownloadRequest r;
    r.windowStart = 0x1000;
    r.windowEnd = 0x1100;
    r.writeCode = code::kWriteCode;
    r.path = path;
    Bytes block = targetconn::PackDownloadRequest(r);
    for (int kind : {code::kDownloadHexToMemory, code::kDownloadBinaryToMemory}) {
      EXPECT_EQ(Finish(comm_.SendCommand(kind, block.data(), static_cast<int>(block.size()), 0)), 0);
    }
    EXPECT_EQ(comm_.GetByteCount(), 0u);
  }
  std::remove(fifo.c_str());
  EXPECT_EQ(comm_.SendCommand(code::kHello, kWait), 1);
}

TEST_P(DownloadTest, PaddingFillsTheProgramLength) {
  comm_.SetAppPadOptions(1, 0xA5, 0x200, 1);
  comm_.SetApplicationName(TempFile(Name("pad.hex"), HexRecord(0x0100, {1, 2}) + kEndRecord));
  ASSERT_EQ(Finish(comm_.SendCommand(code::kDownloadHex)), 1);
  EXPECT_EQ(comm_.GetByteCount(), 0x200u);
  EXPECT_EQ(comm_.GetChecksum(), static_cast<uint16_t>(0x1FE * 0xA5 + 3));
  Bytes expected(0x200, 0xA5);
  expected[0x100] = 1;
  expected[0x101] = 2;
  Bytes got = Read(comm_, code::kReadCode, 0, 0x200);
  EXPECT_EQ(got, expected);
  // Pad mode 0: only the file's bytes.
  comm_.SetAppPadOptions(0, 0xA5, 0x200, 1);
  ASSERT_EQ(Finish(comm_.SendCommand(code::kDownloadHex)), 1);
  EXPECT_EQ(comm_.GetByteCount(), 2u);
}

TEST_P(DownloadTest, ProgramChain) {
  const Bytes code = {S().nop, S().nop, 0x12, 0x34};
  const Bytes far(700, 0x5A);
  targetconn::NrCoffDownloadStructure second{nullptr, High(), static_cast<uint32_t>(far.size()),
                                             targetconn::kSpaceProgram, 0, far.data()};
  targetconn::NrCoffDownloadStructure first{&second, 0x0300, static_cast<uint32_t>(code.size()),
                                            targetconn::kSpaceProgram, 0, code.data()};
  const Bytes registers = {0x01, 0x02, 0x03};
  targetconn::NrCoffDownloadStructure inRegisters{nullptr, 0x40, 3, targetconn::kSpaceRegisters, 0, registers.data()};
  if (S().velk) second.next = &inRegisters;
  comm_.SetDownloadCoff(&first);
  ASSERT_EQ(Finish(comm_.SendCommand(code::kDownloadCoff)), 1);
  EXPECT_EQ(comm_.GetByteCount(), code.size() + far.size() + (S().velk ? 3 : 0));
  EXPECT_EQ(Read(comm_, code::kReadCode, 0x0300, 4), code);
  EXPECT_EQ(Read(comm_, code::kReadCode, High(), 512), Bytes(512, 0x5A));
  if (S().velk) {
    EXPECT_EQ(Read(comm_, code::kReadRegisterFile, 0x40, 3), registers);
  }
}

// The chain's owner may free or remake its pieces as soon as the download has started: what
// reaches the target is the chain as it stood when the command was sent. The transfer thread is
// held at its start until the owner has freed the bytes and remade the piece in place (its own
// new bytes, a shorter length), so a chain read late is read remade, whatever the threads' pace.
TEST_P(DownloadTest, AChainFreedOnceTheDownloadStartedIsDownloadedAsItWas) {
  Bytes code(512);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 7 + 1);
  auto bytes = std::make_unique<Bytes>(code);
  auto piece = std::make_unique<targetconn::NrCoffDownloadStructure>(targetconn::NrCoffDownloadStructure{
      nullptr, 0x0400, static_cast<uint32_t>(code.size()), targetconn::kSpaceProgram, 0, bytes->data()});
  std::promise<void> remade;
  comm_.SetTaskStartGate([freed = remade.get_future().share()] { freed.wait(); });
  comm_.SetDownloadCoff(piece.get());
  const int started = comm_.SendCommand(code::kDownloadCoff);
  const Bytes remadeBytes(2, 0x5A);
  bytes.reset();
  piece->data = remadeBytes.data();
  piece->length = static_cast<uint32_t>(remadeBytes.size());
  remade.set_value();
  ASSERT_EQ(started, 1);
  ASSERT_EQ(Finish(started), 1);
  comm_.SetTaskStartGate(nullptr);
  EXPECT_EQ(comm_.GetByteCount(), code.size());
  EXPECT_EQ(Read(comm_, code::kReadCode, 0x0400, 512), code);
}

TEST_P(DownloadTest, FilesIntoAMemoryWindow) {
  targetconn::DownloadRequest r;
  r.windowStart = 0x1000;
  r.windowEnd = 0x1100;
  r.writeCode = code::kWriteCode;
  // Hex: records where they say.
  r.path = TempFile(Name("window.hex"), HexRecord(0x1010, {9, 8, 7}) + kEndRecord);
  Bytes block = targetconn::PackDownloadRequest(r);
  ASSERT_EQ(Finish(comm_.SendCommand(code::kDownloadHexToMemory, block.data(), static_cast<int>(block.size()), 0)), 1);
  EXPECT_EQ(Read(comm_, code::kReadCode, 0x1010, 3), (Bytes{9, 8, 7}));
  EXPECT_EQ(comm_.GetChecksum(), 24);
  // Binary: from the window's start, or from the load address given.
  r.path = TempFile(Name("window.bin"), std::string("\x01\x02\x03\x04", 4));
  block = targetconn::PackDownloadRequest(r);
  ASSERT_EQ(Finish(comm_.SendCommand(code::kDownloadBinaryToMemory, block.data(), static_cast<int>(block.size()), 0)), 1);
  EXPECT_EQ(Read(comm_, code::kReadCode, 0x1000, 4), (Bytes{1, 2, 3, 4}));
  r.loadAddress = 0x1080;
  r.addressGiven = 1;
  block = targetconn::PackDownloadRequest(r);
  ASSERT_EQ(Finish(comm_.SendCommand(code::kDownloadBinaryToMemory, block.data(), static_cast<int>(block.size()), 0)), 1);
  EXPECT_EQ(Read(comm_, code::kReadCode, 0x1080, 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(comm_.GetByteCount(), 4u);
  // Bytes outside the window: refused whole.
  const Bytes edge = Read(comm_, code::kReadCode, 0x10FE, 2);
  r.loadAddress = 0x10FE;
  block = targetconn::PackDownloadRequest(r);
  EXPECT_EQ(Finish(comm_.SendCommand(code::kDownloadBinaryToMemory, block.data(), static_cast<int>(block.size()), 0)), 0);
  EXPECT_EQ(Read(comm_, code::kReadCode, 0x10FE, 2), edge);
  r.path = TempFile(Name("outside.hex"), HexRecord(0x1010, {1}) + HexRecord(0x2000, {1}) + kEndRecord);
  block = targetconn::PackDownloadRequest(r);
  EXPECT_EQ(Finish(comm_.SendCommand(code::kDownloadHexToMemory, block.data(), static_cast<int>(block.size()), 0)), 0);
  EXPECT_EQ(Read(comm_, code::kReadCode, 0x1010, 1), (Bytes{9}));
  // A block too short to be a request starts nothing.
  EXPECT_EQ(comm_.SendCommand(code::kDownloadHexToMemory, block.data(), 100, 0), 0);
}

TEST_P(DownloadTest, FillWritesTheValueOverTheRange) {
  targetconn::FILLMEM fill{0x2000, 0x2000 + 299, 0x1234, static_cast<uint32_t>(code::kWriteCode)};
  comm_.SetFillMemoryParams(&fill);
  ASSERT_EQ(Finish(comm_.SendCommand(code::kFillMemory)), 1);
  EXPECT_EQ(comm_.GetByteCount(), 300u);
  EXPECT_EQ(Read(comm_, code::kReadCode, 0x2000, 300), Bytes(300, 0x34));
  // A read code is no place to fill.
  fill.writeCode = code::kReadCode;
  comm_.SetFillMemoryParams(&fill);
  EXPECT_EQ(Finish(comm_.SendCommand(code::kFillMemory)), 0);
}

INSTANTIATE_TEST_SUITE_P(Simulators, DownloadTest, testing::ValuesIn(Sims()), SimName);

// A cancel stops a transfer between requests, for each family's link: the peer holds its answer to
// the first write, so the transfer is surely under way while the test looks at it, has a second
// operation refused and cancels; once the answer goes no request follows, the task fails after
// exactly that one write, and the link is sound for the next command.
class HeldDownloadTest : public testing::TestWithParam<Sim> {};

TEST_P(HeldDownloadTest, ACancelStopsBetweenRequests) {
  const Sim& sim = GetParam();
  std::string text;
  for (uint32_t at = 0; at < 0x6000; at += 16) text += HexRecord(static_cast<uint16_t>(at), Bytes(16, 0x77));
  const std::string file = TempFile(std::string(sim.name) + "_held.hex", text + kEndRecord);
  HeldLinkServer server;
  NrPandexComm comm;
  comm.Config().SetEmulatorType(sim.emulatorType);
  ASSERT_EQ(comm.AttachToServer(server.Port()), 1);
  comm.SetApplicationName(file);
  ASSERT_EQ(comm.SendCommand(code::kDownloadHex), 1);
  ASSERT_TRUE(server.WaitUntilHolding());
  EXPECT_TRUE(comm.IsBusy());
  // A second operation is refused while one runs.
  EXPECT_EQ(comm.SendCommand(code::kDownloadHex), 0);
  EXPECT_EQ(comm.SendCommand(code::kHello, kWait), 0);
  comm.SetExternalBreak(1);
  server.Release();
  ASSERT_TRUE(WaitWhileBusy(comm));
  const auto route = targetconn::FindMemoryRoute(*targetconn::FamilyOfEmulatorType(sim.emulatorType), code::kWriteCode);
  EXPECT_EQ(comm.GetByteCount(), targetconn::MaxRequestBytes(*route));
  EXPECT_EQ(server.Answered(), 1);
  EXPECT_EQ(comm.GetCommStatus(), 0);
  EXPECT_EQ(comm.SendCommand(code::kHello, kWait), 1);
  comm.StopComm();
}

INSTANTIATE_TEST_SUITE_P(Families, HeldDownloadTest, testing::ValuesIn(Sims()), SimName);

}  // namespace
}  // namespace conntest
