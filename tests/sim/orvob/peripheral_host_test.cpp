// The peripheral host with the test plug-in: loading and its messages, the start-up handshake,
// port routing, ticks and their errors, and what the plug-in reaches through its host.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/required.h"
#include "common/scratch_folder.h"
#include "sim/orvob/orvob_target.h"
#include "test_plugin.h"

namespace {

namespace fs = std::filesystem;

// Exercises the peripheral host with a real shared library and checks both ends: what the target
// and its processor report, and what the plug-in recorded. Tests of a working plug-in begin with
// LoadWorking, which opens the library to reach its control block and then has the target load the
// same file. A test then sets fields of that block, causes a tick or a port access, and reads back
// what the plug-in noted. The block is shared state, so the order of setting fields and making
// calls matters. Tests of failed loads use Install and Load directly.
class HostTest : public ::testing::Test {
 protected:
  // Puts the plug-in form ("" for none) into a folder of its own in the scratch folder (a library
  // stays loaded, so each form needs its own path); that folder with its trailing '/'.
  std::string Install(const std::string& form) {
    const fs::path lib = folder_.path() / ("lib-" + form);
    fs::create_directories(lib);
    if (!form.empty()) fs::copy_file(std::string(TEST_PLUGIN_FOLDER) + form + "/OrvoBTTimers.so", lib / "OrvoBTTimers.so");
    return lib.string() + "/";
  }
  // Loads from the folder; the output of the load.
  std::string Load(const std::string& folder, int expected) {
    testing::internal::CaptureStdout();
    const int result = target_->LoadPeripherals(folder);
    std::fflush(stdout);
    // A non-fatal check, so a wrong result still goes on to GetCapturedStdout. Leaving earlier
    // would keep the capture open, and the next CaptureStdout would abort the program.
    EXPECT_EQ(result, expected);
    return testing::internal::GetCapturedStdout();
  }
  // Installs the working form, sets up its control block and loads it.
  testplugin::Control& LoadWorking(uint16_t statusWord = PERIPHERAL_STATUS_TICKED) {
    const std::string lib = Install("working");
    // Opening a path that is already loaded yields the same library instance, so the block reached
    // through this handle is the one the plug-in uses after the target's load. The handle is never
    // closed, which keeps the returned reference valid for the whole test.
    void* library = dlopen((lib + "OrvoBTTimers.so").c_str(), RTLD_NOW);
    if (library == nullptr) throw testreq::Missing(lib + "OrvoBTTimers.so");
    auto control = reinterpret_cast<testplugin::ControlFn>(dlsym(library, testplugin::kControlSymbol));
    if (control == nullptr) throw testreq::Missing(std::string("the plug-in's ") + testplugin::kControlSymbol);
    // Set before the load, so that the start-up handshake already finds this value.
    control()->statusWord = statusWord;
    EXPECT_EQ(Load(lib, 0), "");
    return *control();
  }
  // Captures of stdout cannot nest, so the action must not call Load or Captured itself.
  // Expectations inside it are fine.
  std::string Captured(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  // Declared before the target, and so destroyed after it: the folder outlives the simulator that
  // loaded a library from it.
  ScratchFolder folder_{"orvobsim-host"};
  std::unique_ptr<orvob::OrvoBTarget> target_ = std::make_unique<orvob::OrvoBTarget>();
};

TEST_F(HostTest, FailedLoadsReportAndLeaveTheSimulatorWithoutPlugins) {
  struct Case {
    const char* form;
    const char* output;
  };
  // The cases fail one stage later each time: no file, no exported function, no instance. Every
  // stage ends with the same last message, and the one for the missing export has no line break,
  // so the two run together.
  const Case cases[] = {
      {"",
       "\nComponent does not exist.\nCheck whether the file OrvoBTTimers.so exists in the path.\n"
       "Error in creating the instance\n"},
      {"noexport", "Error in getting the address of the CreateInstance functionError in creating the instance\n"},
      {"noinstance", "Error in creating the instance\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // A fresh target for each form, so the single slot counted below comes from this load alone.
    target_ = std::make_unique<orvob::OrvoBTarget>();
    EXPECT_EQ(Load(Install(c.form), -1), c.output);
    orvob::PeripheralHost& host = target_->host();
    // A failed load still leaves a named slot behind. Its zero status word and lack of ports are
    // what make it inert, so the slot count does not tell whether a plug-in is present.
    ASSERT_EQ(host.SlotCount(), 1);
    EXPECT_STREQ(host.Slot(0).name, "OrvoBTTimers.so");
    EXPECT_EQ(host.Slot(0).statusWord, 0);
    EXPECT_EQ(host.FindPeripheralPort(0x10), -1);
    // Preset to a value other than 0, to show that the refused read stores 0 and does not merely
    // leave the variable alone.
    uint8_t value = 0xEE;
    EXPECT_EQ(Captured([&] { EXPECT_FALSE(target_->cpu().ReadInternalPort(0x10, value)); }),
              "\nOn Chip Peripheral at Addr 10 Not Simulated");
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Captured([&] { host.TickPeripherals(5, 0); }), "");
  }
}

TEST_F(HostTest, OnlyTheGivenFolderIsSearched) {
  // A working library in the current folder is not taken when the program's folder is unknown.
  fs::copy_file(std::string(TEST_PLUGIN_FOLDER) + "working/OrvoBTTimers.so", "OrvoBTTimers.so");
  EXPECT_EQ(Load("", -1),
            "\nComponent does not exist.\nCheck whether the file OrvoBTTimers.so exists in the path.\n"
            "Error in creating the instance\n");
}

TEST_F(HostTest, HandshakeRegistersThePluginAndReleasesTheFactory) {
  testplugin::Control& control = LoadWorking();
  const orvob::PeripheralSlot& slot = target_->host().Slot(0);
  EXPECT_EQ(control.hostQuery, 0);
  EXPECT_EQ(control.host, target_->host().Interface());
  EXPECT_EQ(target_->host().ReferenceCount(), 1u);  // the plug-in's own
  EXPECT_EQ(control.refs, 1u);                      // the slot's, after the factory's went
  // These are the ports the plug-in is seen to answer in the other tests: 0Ch, 10h, 14h and 40h.
  EXPECT_EQ(slot.portCount, 4);
  EXPECT_NE(slot.ports, nullptr);
  EXPECT_EQ(slot.statusWord, 1);
  EXPECT_EQ(slot.status, 1);
  EXPECT_NE(slot.peripheral, nullptr);
  EXPECT_NE(slot.module, nullptr);
}

TEST_F(HostTest, PortsGoToThePluginAfterTheBuiltinRegisters) {
  testplugin::Control& control = LoadWorking();
  orvob::PeripheralHost& host = target_->host();
  struct Find {
    uint16_t port;
    int slot;
  };
  // The misses 0Bh, 11h and 41h lie right beside ports that are found, so a search by range would
  // fail here. A hit gives the index of the slot, which is why all three give 0.
  for (const Find& f : {Find{0x0C, 0}, Find{0x10, 0}, Find{0x40, 0}, Find{0x0B, -1}, Find{0x11, -1}, Find{0x41, -1},
                        Find{0xFF, -1}}) {
    EXPECT_EQ(host.FindPeripheralPort(f.port), f.slot) << f.port;
  }
  orvob::Cpu& cpu = target_->cpu();
  uint8_t value = 0;
  EXPECT_TRUE(cpu.ReadInternalPort(0x10, value));
  EXPECT_EQ(value, testplugin::kInitialValue);
  EXPECT_EQ(control.lastAccessKind, PERIPHERAL_ACCESS_READ);
  EXPECT_EQ(control.lastAccessPort, 0x10);
  EXPECT_TRUE(cpu.WriteInternalPort(0x14, 0x5A));
  EXPECT_EQ(control.lastAccessKind, PERIPHERAL_ACCESS_WRITE);
  EXPECT_TRUE(cpu.ReadInternalPort(0x14, value));
  EXPECT_EQ(value, 0x5A);
  // A built-in register answers without the plug-in.
  control.lastAccessPort = 0;
  EXPECT_TRUE(cpu.WriteInternalPort(0x3F, 0x81));
  EXPECT_TRUE(cpu.ReadInternalPort(0x3F, value));
  EXPECT_EQ(value, 0x81);
  // Still the 0 set above, so neither access was passed on; a routed one would have left 3Fh here.
  EXPECT_EQ(control.lastAccessPort, 0);
  EXPECT_EQ(Captured([&] { EXPECT_FALSE(cpu.WriteInternalPort(0x41, 1)); }),
            "\nOn Chip Peripheral at Addr 41 Not Simulated");
}

// A debugger's look at a port answers as a read does, but a plug-in that cannot look without its
// read's effects (this one) is not asked: its table's row is shown.
TEST_F(HostTest, ALookAtAPortNeverReachesAPluginsAccess) {
  testplugin::Control& control = LoadWorking();
  orvob::Cpu& cpu = target_->cpu();
  ASSERT_TRUE(cpu.WriteInternalPort(0x14, 0x5A));
  ASSERT_TRUE(cpu.WriteInternalPort(0x3F, 0x81));
  // Cleared only after the set-up writes, because the one to 14h goes through the plug-in and
  // records a write.
  control.lastAccessKind = 0;
  struct Look {
    uint16_t port;
    bool answered;
    uint8_t value;
    const char* output;
  };
  // The two refusals differ: 41h is a valid port without an owner and stores 0, while 100h is out
  // of range and leaves the caller's EEh untouched.
  for (const Look& l : {Look{0x14, true, 0x5A, ""}, Look{0x10, true, testplugin::kInitialValue, ""},
                        Look{0x3F, true, 0x81, ""}, Look{0x41, false, 0, "\nOn Chip Peripheral at Addr 41 Not Simulated"},
                        Look{0x100, false, 0xEE, "\nInternal Memory Address out of Range\n"}}) {
    SCOPED_TRACE(l.port);
    uint8_t value = 0xEE;
    EXPECT_EQ(Captured([&] { EXPECT_EQ(cpu.PeekInternalPort(l.port, value), l.answered); }), l.output);
    EXPECT_EQ(value, l.value);
  }
  EXPECT_EQ(control.lastAccessKind, 0);
}

TEST_F(HostTest, TicksCarryTheCycleCountAndReportErrors) {
  testplugin::Control& control = LoadWorking();
  orvob::PeripheralHost& host = target_->host();
  host.TickPeripherals(7, 0);
  control.tickResult = 3;
  EXPECT_EQ(Captured([&] { host.TickPeripherals(12, 0); }), "\n ERROR : in Peripheral OrvoBTTimers.so\n");
  // An error does not take the slot out of service: the tick at 20 still arrives, as the third one
  // counted below, and prints nothing.
  EXPECT_EQ(Captured([&] { host.TickPeripherals(20, 0); }), "");
  ASSERT_EQ(control.tickCount, 3);
  EXPECT_EQ(control.ticks[0], 7u);
  EXPECT_EQ(control.ticks[1], 12u);
  EXPECT_EQ(control.ticks[2], 20u);
}

TEST_F(HostTest, EveryExecutedInstructionTicksWithTheTotalCycles) {
  testplugin::Control& control = LoadWorking();
  orvob::Cpu& cpu = target_->cpu();
  // NOP (1 cycle), LD A,12H (2), INC BC (2), then ED FF, which executes nothing.
  const uint8_t code[] = {0x00, 0x3E, 0x12, 0x03, 0xED, 0xFF};
  for (uint32_t i = 0; i < sizeof code; ++i) cpu.WritePhysical(i, code[i]);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(target_->Step());
  EXPECT_FALSE(target_->Step());
  // The totals accumulate: 1, then 1 + 2 = 3, then 3 + 2 = 5. The fourth step fails without a tick
  // and leaves PC on the ED byte, at 1 + 2 + 1 = 4.
  ASSERT_EQ(control.tickCount, 3);
  EXPECT_EQ(control.ticks[0], 1u);
  EXPECT_EQ(control.ticks[1], 3u);
  EXPECT_EQ(control.ticks[2], 5u);
  EXPECT_EQ(cpu.GetPC(), 4);
}

TEST_F(HostTest, StatusWordOtherThanOneIsNeverTickedButItsPortsAnswer) {
  testplugin::Control& control = LoadWorking(0);
  // A failed load has a zero status word too, but here the ports are registered; the word governs
  // ticking alone.
  target_->host().TickPeripherals(9, 0);
  EXPECT_EQ(control.tickCount, 0);
  uint8_t value = 0;
  EXPECT_TRUE(target_->cpu().ReadInternalPort(0x0C, value));
  EXPECT_EQ(value, testplugin::kInitialValue);
}

TEST_F(HostTest, PluginReachesMemoryInterruptsAndResetThroughItsHost) {
  testplugin::Control& control = LoadWorking();
  orvob::Cpu& cpu = target_->cpu();
  orvob::PeripheralHost& host = target_->host();

  // The plug-in acts on the control block only during a tick, so each part below sets its fields
  // first and then ticks.
  control.requestBits = orvob::kInterruptRequestHigh;
  host.TickPeripherals(1, 0);
  EXPECT_EQ(control.requestAnswer, static_cast<int32_t>(orvob::kInterruptRequestHigh));
  control.requestBits = orvob::kInterruptRequestLow;
  host.TickPeripherals(2, 0);
  // The second request is added to the first. No instruction runs in between, so neither is taken.
  EXPECT_EQ(cpu.PendingInterrupts(), orvob::kInterruptRequestHigh | orvob::kInterruptRequestLow);

  control.writeMemory = true;
  // The last byte of physical memory; 100000h, used further down, is the first address beyond it.
  control.memoryAddress = 0xFFFFF;
  control.memoryValue = 0x77;
  host.TickPeripherals(3, 0);
  uint8_t byte = 0;
  EXPECT_TRUE(cpu.ReadPhysical(0xFFFFF, byte));
  EXPECT_EQ(byte, 0x77);
  cpu.WritePhysical(0x1234, 0x42);
  control.readMemory = true;
  control.memoryAddress = 0x1234;
  host.TickPeripherals(4, 0);
  EXPECT_EQ(control.memoryRead, 0x42);
  // Beyond physical memory: reported, nothing written, reads 0.
  control.writeMemory = true;
  control.memoryAddress = 0x100000;
  // Only the write is reported, although readMemory was raised before the previous tick: a request
  // lasts for one tick and must be raised again.
  EXPECT_EQ(Captured([&] { host.TickPeripherals(5, 0); }), "\nByte Write at 100000 Address Out of Range\n");
  control.readMemory = true;
  EXPECT_EQ(Captured([&] { host.TickPeripherals(6, 0); }), "\nByte Read at 100000 Address Out of Range\n");
  // The earlier read left 42h here, so the 0 comes from the failed read.
  EXPECT_EQ(control.memoryRead, 0);

  // PC, CBAR and the interrupt enables are moved away from their reset values, so that the reset
  // shows in each of them.
  cpu.SetPC(0x1234);
  cpu.SetRegister(orvob::kCBAR, 0x11);
  cpu.SetRegister(orvob::kSR, orvob::kSrIff1 | orvob::kSrIff2);
  control.resetProcessor = true;
  host.TickPeripherals(7, 0);
  uint16_t value = 0;
  EXPECT_EQ(cpu.GetPC(), 0);
  EXPECT_TRUE(cpu.GetRegister(orvob::kCBAR, value));
  EXPECT_EQ(value, 0xF0);
  EXPECT_FALSE(cpu.Iff1());
}

TEST_F(HostTest, HostObjectAnswersItsIdentifiersAndEndsWithItsLastReference) {
  // A failed load leaves the host object in place with no plug-in holding it, so every reference
  // counted below is the test's own.
  Load(Install(""), -1);
  IPeripheralHost* host = target_->host().Interface();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(target_->host().ReferenceCount(), 0u);
  void* out = nullptr;
  EXPECT_EQ(host->vtbl->QueryInterface(host, &PERIPHERAL_IID_UNKNOWN, &out), 0);
  EXPECT_EQ(out, host);
  EXPECT_EQ(host->vtbl->QueryInterface(host, &PERIPHERAL_IID_PERIPHERAL_HOST, &out), 0);
  EXPECT_EQ(target_->host().ReferenceCount(), 2u);
  // Preset to a valid pointer, to show that a refused query overwrites it with null. It adds no
  // reference either: the next Release goes from 2 to 1.
  out = host;
  EXPECT_EQ(host->vtbl->QueryInterface(host, &PERIPHERAL_IID_PERIPHERAL, &out), PERIPHERAL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(host->vtbl->Release(host), 1u);
  EXPECT_EQ(Captured([&] { EXPECT_EQ(host->vtbl->Release(host), 0u); }), "Embedded COM destructor\n");
  // The object ends when a Release brings the count to 0, not merely by having a count of 0, as it
  // did at the start. The local pointer must not be used from here on.
  EXPECT_EQ(target_->host().Interface(), nullptr);
}

}  // namespace
