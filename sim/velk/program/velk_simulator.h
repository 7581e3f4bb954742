// The program around the Velk model: the console's menus and commands, the
// hex loader, the dump writers and the disassembly listing. Console text goes
// through a ConsoleIo so that scripts and tests can drive it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/velk/program/console_io.h"
#include "sim/velk/program/coverage_profiler.h"
#include "sim/velk/program/disasm_library.h"
#include "sim/velk/program/time_dump.h"
#include "sim/velk/program/vcd_dumper.h"
#include "sim/velk/program/velk_link.h"
#include "sim/velk/velk_core.h"

namespace velk {

constexpr const char* kConsoleVersion = "Velk/VelkPlus Simulator 1.5Ad";

enum CliMode { kModeBatch = 1, kModeConsole = 2 };

// The batch's result when a test failed, failed its checksum or was not run:
// a script running the suite sees the failure in the exit status.
constexpr int kBatchTestsFailed = 2;

class VelkSimulator : public CoreHost {
public:
    explicit VelkSimulator(ConsoleIo& io);
    ~VelkSimulator() override;

    VelkCore& Core() { return core_; }
    ConsoleIo& Io() { return io_; }
    VcdDumper& Vcd() { return vcd_; }
    TimeDump& Time() { return time_; }
    CoverageProfiler& Profiler() { return profiler_; }
    DisassemblerLibrary& Disassembler() { return disasm_; }

    int SelectChip(uint8_t chip) { return core_.SelectChip(chip); }
    // Console (mode 2) or batch (mode 1, over the directory).
    int RunCli(int mode, const std::string& directory);
    void MenuLoop();
    // The IDE link on the port (link mode); the link's result.
    int RunLink(uint16_t port) { return link_.Run(port); }

    // 0 when the file was read to its end or end record, -1 on a failure.
    int LoadHexFile(const std::string& name);
    void ListDisassembly(unsigned start, unsigned count);
    // Batch runs: the folders holding ".hex" files below the start folder
    // into "dirpath.txt" (1 when the start folder cannot be listed), then
    // every test of every folder: 0 when all passed, kBatchTestsFailed when
    // one did not.
    int CollectTestDirectories(const std::string& directory);
    int RunBatch(const std::string& directory);
    uint32_t MeasureInstructions(uint16_t target, uint32_t& count, uint16_t& start);

    // CoreHost
    void Print(std::string_view text) override { io_.Write(std::string(text)); }
    void WriteValues(VelkCore& core) override;
    void AfterInstruction(VelkCore&) override { profiler_.AfterInstruction(io_); }
    bool FollowsInstructions() const override { return profiler_.Enabled(); }
    int WriteTimeDump(VelkCore& core) override;

private:
    void Command(char key);
    void RunStep();
    void EndRun();
    void AlterRegister();
    void SetBreakpointCommand();
    void ClearBreakpointCommand();
    void DisplayMemory();
    void FillMemory();
    void Go();
    void Help();
    void SelectChipFamily();
    void ClearAllBreakpointsCommand();
    void LoadCommand();
    void AlterMemory();
    void NewPc();
    void ShowRegisters();
    void SingleStep();
    void DisassembleCommand();
    void ShowChipSettings();
    void ResetCommand();
    void InstrumentationMenu();
    void StatusMenu();
    void FinishDumps();

    ConsoleIo& io_;
    VelkCore core_;
    VcdDumper vcd_;
    TimeDump time_;
    CoverageProfiler profiler_;
    DisassemblerLibrary disasm_;
    VelkLink link_{core_, io_};
    bool runInProgress_ = false;
    std::vector<std::string> writtenResults_;  // result files this run made
};

// The console interrupt handler sets the stop request; the run loop polls it
// between instructions.
void StopRequestHandler();
bool StopRequested();
void ClearStopRequest();

}  // namespace velk
