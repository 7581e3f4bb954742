// The console: the lettered main menu, its commands and the run loop.
#include "sim/velk/program/velk_simulator.h"

#include <cctype>
#include <initializer_list>
#include <vector>

#include "platform/interrupt.h"

namespace velk {

namespace {
// Instructions between two looks at the stop request during a run.
constexpr uint64_t kConsoleRunStretch = 1 << 16;
}  // namespace

// Members are built in the order the header declares them, not the order written here. core_ has
// to stay declared ahead of vcd_, time_ and profiler_, because each of them is constructed from
// it, and time_ ahead of profiler_ for the same reason.
VelkSimulator::VelkSimulator(ConsoleIo& io)
    : io_(io), vcd_(core_.Signals()), time_(core_.Time()), profiler_(core_, time_) {
    // From here on the core's output, value dumps and per-instruction callbacks arrive at this
    // object's CoreHost overrides.
    core_.SetHost(this);
}

// The host is detached before the dumps are finished, so the core no longer holds a pointer to an
// object being torn down. core_ itself is still alive in the body, since members are destroyed
// after it.
VelkSimulator::~VelkSimulator() {
    core_.SetHost(nullptr);
    FinishDumps();
}

// The core decides when values are due; this only adds the cycle count and the version text, which
// RunCli has set to the console's version.
void VelkSimulator::WriteValues(VelkCore& core) { vcd_.WriteValues(core.Cycles(), core.VersionText()); }

// A nonzero result means the file could not be written, which is how RunStep reads the same call.
int VelkSimulator::WriteTimeDump(VelkCore&) { return time_.Write(io_, profiler_.Identifier()); }

// A console session gets here twice, once at the end of MenuLoop and once from the destructor, so
// both calls have to accept being repeated.
void VelkSimulator::FinishDumps() {
    vcd_.Close();
    profiler_.FlushTrace(io_);
}

// Returns -1 when the core cannot be initialized, the batch's own result in batch mode, and 0
// after the menu. Any mode other than kModeBatch opens the menu.
int VelkSimulator::RunCli(int mode, const std::string& directory) {
    if (core_.Initialize() != 0) {
        io_.Print("\n Error allocating the Program code memory");
        return -1;
    }
    // The V command prints this text, and WriteValues passes it to the value-change dump.
    core_.VersionText() = kConsoleVersion;
    if (mode == kModeBatch) return RunBatch(directory);
    MenuLoop();
    return 0;
}

// Alternates between reading one command and running the program. A command that starts a run only
// sets runInProgress_; the inner loop then calls RunStep until something clears it, and the menu
// is printed again.
void VelkSimulator::MenuLoop() {
    // Ctrl+C stops a run instead of the program while the menu loop lives.
    const platform::InterruptScope interrupts(StopRequestHandler);
    // A request left over from earlier would end the first run before it executed anything.
    ClearStopRequest();
    runInProgress_ = false;
    try {
        for (;;) {
            if (!runInProgress_) {
                io_.Print("\n\n\t\t\t\t Velk/VelkPlus Simulator \n\n\n");
                io_.Print("\nEnter the Command(H/h for Help) :-");
                // The cast to unsigned char matters: toupper is undefined for a negative char
                // other than EOF, which a non-ASCII letter can give.
                const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(io_.Letter())));
                if (key == 'Q') {
                    io_.Print("\n\n\t Quit The Simulator......ok!\n\n");
                    break;
                }
                Command(key);
            }
            while (runInProgress_) RunStep();
        }
    } catch (const InputEnded&) {
        // End of input ends the program quietly.
    }
    // Both ways out, Q and the end of input, meet here. The console is flushed last so that
    // anything printed while the dumps are closed still appears.
    FinishDumps();
    io_.Flush();
}

// One RunStep can call this more than once, for instance when a breakpoint is reported and the
// core is also halted, so it must stay harmless to repeat.
void VelkSimulator::EndRun() {
    runInProgress_ = false;
    core_.StopTiming();
}

// One pass of a run: either it honours a stop request, or it executes a stretch and decides
// whether the run goes on. With a stretch of 65536 instructions, a Ctrl+C takes effect when the
// current stretch is over.
void VelkSimulator::RunStep() {
    if (StopRequested()) {
        core_.StopTiming();
        core_.SetCounting(0);
        runInProgress_ = false;
        // Without this the next Go would be stopped at its first pass.
        ClearStopRequest();
        // A run interrupted midway has its end event added here, at the current cycle count and
        // before the file is written, so that the event is part of the dump. A core that is
        // already halted or stopped skips both steps.
        if (!core_.Halted() && !core_.Stopped()) {
            core_.Time().Add(kEventEnd, core_.Cycles(), 0);
            if (time_.Write(io_, profiler_.Identifier()) != 0) io_.Print("\n Time Spent File creation error");
        }
        // Reset stays last: it drops the profiler settings, so the final dump and the trace have
        // to be written first. After an interrupted run the profiler must be set up again.
        profiler_.DumpAtEnd(io_);
        profiler_.FlushTrace(io_);
        profiler_.Reset();
        return;
    }
    // A stretch, then the stop request is looked at again.
    const RunOutcome out = core_.Run(kConsoleRunStretch);
    // A failed run reports Failed even if its last step landed on a breakpoint, so this value is
    // worked out again below for that case. IsBreakpointHit answers 0 for a hit.
    bool atBreakpoint = out.stop == RunStop::Breakpoint;
    if (out.stop == RunStop::Failed) {
        io_.Print("Error. Invalid operand or invalid instruction. Check the Settings");
        profiler_.FlushTrace(io_);  // what the run traced so far reaches the file
        EndRun();
        // The run did not test the breakpoints after the failed step.
        atBreakpoint = core_.IsBreakpointHit() == 0;
    }
    // After a failure on a breakpoint both messages appear, the error first and then the
    // breakpoint.
    if (atBreakpoint) {
        profiler_.AtBreakpoint(io_);
        io_.Print("\nBreakpoint Hit at address : %X\n", core_.Pc());
        EndRun();
    }
    // If none of the endings applied, runInProgress_ stays set and MenuLoop calls RunStep for the
    // next stretch. A program that halts or stops by itself returns to the menu without a message
    // from here.
    if (core_.Halted() || core_.Stopped()) EndRun();
}

// Expects the key in upper case, as MenuLoop passes it; Q is handled there and does not reach this
// switch. Only G leaves a run in progress. If input ends inside a command, the exception passes
// through here and ends the menu loop.
void VelkSimulator::Command(char key) {
    switch (key) {
    case 'A': AlterRegister(); break;
    case 'B': SetBreakpointCommand(); break;
    case 'C': ClearBreakpointCommand(); break;
    case 'D': DisplayMemory(); break;
    case 'E': io_.Write(core_.ListBreakpoints()); break;
    case 'F': FillMemory(); break;
    case 'G': Go(); break;
    case 'H': Help(); break;
    case 'I': SelectChipFamily(); break;
    case 'J': InstrumentationMenu(); break;
    case 'K': ClearAllBreakpointsCommand(); break;
    case 'L': LoadCommand(); break;
    case 'M': AlterMemory(); break;
    case 'P': NewPc(); break;
    case 'R': ShowRegisters(); break;
    case 'S': SingleStep(); break;
    case 'U': DisassembleCommand(); break;
    case 'V': io_.Print("\n\n\t\t %s", core_.VersionText().c_str()); break;
    case 'W': ShowChipSettings(); break;
    case 'X': ResetCommand(); break;
    default: io_.Print("\n\n\tInvalid Option Entered\n"); break;
    }
}

void VelkSimulator::AlterRegister() {
    io_.Print("\n\n\tAlter Register Contents\n");
    unsigned address = 0;
    int64_t value = 0;
    if (!AskHex(io_, "\n\tLogical Register Address ( in hex 0x00 - 0xff ) : ", 0xFF, "\nERROR : Invalid Address ",
                "\nERROR : Invalid register address", address))
        return;
    io_.Print("\n\tValue to be stored ( in hex ( 0x00 - 0xff )\t) :");
    if (!ScanHex(io_.Line(), value) || value < 0 || value > 0xFF) {
        io_.Print("\nERROR : Invalid Data");
        return;
    }
    // The core reports a refused write only through its error code. Clearing it first keeps an
    // older error from being taken for a failure of this write; the memory commands do the same.
    core_.SetErrorCode(0);
    core_.WriteRegister(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
    if (core_.ErrorCode() > 0) io_.Print("\nERROR : Sorry. The register is not accessible. Check the Chip Settings");
}

// Nothing is set until both answers are accepted, so a bad skip count leaves the breakpoint list
// as it was.
void VelkSimulator::SetBreakpointCommand() {
    io_.Print("\n\n\tSet Break Points \n");
    unsigned address = 0, skip = 0;
    if (!AskHex(io_, "\n\n\tBreak Point Address ( in hex 0x0000 - 0xffff): ", 0xFFFF, "\nERROR : Invalid Address ",
                "\nERROR : breakpoint address out of range", address))
        return;
    if (!AskHex(io_, "\n\n\tEnter the Number of times to skip before Stop (in hex  0x0000 - 0xffff)\t:", 0xFFFF,
                "\nERROR : Invalid count value ", "\nERROR : Count value is out of range", skip))
        return;
    core_.SetBreakpoint(static_cast<uint16_t>(address), skip);
}

void VelkSimulator::ClearBreakpointCommand() {
    io_.Print("\n\n\tClear Break Points \n");
    unsigned address = 0;
    if (!AskHex(io_, "\n\n\tBreak Point Address ( in hex 0x0000 - 0xffff) :", 0xFFFF, "\nERROR : Invalid Address ",
                "\nERROR : Address is out of range", address))
        return;
    if (core_.ClearBreakpoint(static_cast<uint16_t>(address)) != 0)
        io_.Print("\n\nERROR : Sorry. Could not find the breakpoint");
}

void VelkSimulator::DisplayMemory() {
    unsigned address = 0;
    int64_t count = 0;
    if (!AskHex(io_, "\n\n\tStarting Memory Address ( in hex 0x0000 - 0xFFFF) : ", 0xFFFF, "\nERROR : Invalid Address ",
                "\nERROR : Invalid Address. Address is out of range", address))
        return;
    io_.Print("\n\n\tNumber of Bytes (in hex 0x0000 - 0xFFFF)\t:");
    if (!ScanHex(io_.Line(), count) || count < 0 || count > 0xFFFF) {
        io_.Print("\nERROR : Invalid Data");
        return;
    }
    // count is 64 bits wide, so the sum cannot wrap before the test. From FFF0h a count of 0Fh
    // gives FFFFh and passes; 10h gives 10000h and is refused.
    if (address + count > 0xFFFF) {
        io_.Print("\nERROR : Invalid memory address. address is out of range.");
        return;
    }
    const uint8_t* mem = core_.ProgramMemory();
    // Output comes in whole lines of four bytes: a count of 5 prints two lines, 8 bytes, and a
    // count of 0 prints nothing.
    for (unsigned offset = 0; offset < static_cast<unsigned>(count); offset += 4) {
        // The last line wraps past FFFFh to 0000h.
        const unsigned a = address + offset;
        io_.Print("\n\t%04X : ", a & 0xFFFF);
        io_.Print(" %02X  %02X  %02X  %02X", mem[a & 0xFFFF], mem[(a + 1) & 0xFFFF], mem[(a + 2) & 0xFFFF],
                  mem[(a + 3) & 0xFFFF]);
        // Pauses after every 16 lines. The test looks only at the offset, so a count of exactly
        // 40h also waits for a key after its last line.
        if ((offset + 4) % 64 == 0) {
            io_.Print("\n\tPress Any Key to view more...");
            io_.WaitKey();
        }
    }
}

void VelkSimulator::FillMemory() {
    io_.Print("\n\t\tFill Memory\n");
    unsigned address = 0, value = 0;
    int64_t count = 0;
    if (!AskHex(io_, "\n\tMemory Address ( in hex 0x0000 - 0xffff)\t: ", 0xFFFF, "\nERROR : Invalid Address ",
                "\nERROR : Invalid Address. Address is out of range.", address))
        return;
    io_.Print("\n\n\tNumber of Bytes (in hex 0x0000 - 0xffff)\t: ");
    if (!ScanHex(io_.Line(), count)) {
        io_.Print("\nERROR : Invalid data");
        return;
    }
    // Together with the earlier limit on the address this keeps address + i within 16 bits, so the
    // cast in the loop below cannot wrap around to 0000h.
    if (count < 0 || address + count > 0xFFFF) {
        io_.Print("\nERROR : Invalid Address. Address is out of range.");
        return;
    }
    if (!AskHex(io_, "\n\n\tValue to Fill (in hex 0x00 - 0xff )\t: ", 0xFF, "\nERROR : Invalid Data",
                "\nERROR : Value is out of range", value))
        return;
    for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
        // Cleared for each byte, so the loop stops at the first one the core refuses. Bytes
        // written before it keep the new value.
        core_.SetErrorCode(0);
        core_.WriteProgramByte(static_cast<uint16_t>(address + i), static_cast<uint8_t>(value));
        if (core_.ErrorCode() != 0) {
            io_.Print("\nERROR : Sorry!. Cannot fill the memory");
            break;
        }
    }
}

// Only prepares the run: it sets the PC, marks the run and starts timing, and MenuLoop then drives
// RunStep. The missing-breakpoint warning does not prevent the start, while a refused address
// leaves everything unchanged.
void VelkSimulator::Go() {
    if (core_.Breakpoints().Empty()) io_.Print("\n\nWarning : No BreakPoints Set. ");
    unsigned address = 0;
    if (!AskHex(io_, "\n\tGo From ( in hex )\t: ", 0xFFFF, "\nERROR : Invalid Address ",
                "\nERROR : Address is out of range", address))
        return;
    core_.SetPc(static_cast<uint16_t>(address));
    runInProgress_ = true;
    // Paired with the StopTiming in EndRun and in RunStep's stop branch; a new way of ending a run
    // has to stop the timing too.
    core_.StartTiming();
}

void VelkSimulator::Help() {
    io_.Print("\n\t\tMenu Display\n\n");
    static const char* const kLines[] = {
        "\tA\t Alters Register contents\n", "\tB\t Sets Break Point\n", "\tC\t Clears Break Point\n",
        "\tD\t Displays Memory Contents\n", "\tE\t Lists All Break Points currently set\n",
        "\tF\t Fills Memory with specific value\n", "\tG\t Executes the instructions from memory ( Run )\n",
        "\tH\t Displays Help menu\n", "\tI\t Chip Family Selection, ( Velk / VELKPLUS ) \n",
        "\tJ\t Instrumentation Menu ( VCD and Coverage Dumping )\n", "\tK\t Deletes All BreakPoints currently set\n",
        "\tL\t Loads File into the program memory\n", "\tM\t Alters Memory contents\n",
        "\tP\t Alters contents of PC\n", "\tQ\t Quit from the Simulator\n",
        "\tR\t Displays Register Values of Current Page and Status registers\n", "\tS\t Single Step\n",
        "\tU\t Disassembles Instructions\n", "\tV\t Displays the Simulator Version \n",
        "\tW\t Displays current Chip Settings\n", "\tX\t Resets the Simulator\n"};
    for (const char* line : kLines) io_.Write(line);
}

void VelkSimulator::SelectChipFamily() {
    io_.Print("\n\tChip Family Selection\n");
    for (;;) {
        io_.Print("\nA. Velk\nB. Velk Plus\nC. Exit");
        io_.Print("\n\nEnter Your Choice :");
        const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(io_.Letter())));
        switch (key) {
        case 'A':
            core_.SetChipType(kChipVelk);
            // The reset address is where PrepareProgramStart puts the PC, so the choice shows at
            // the next L command.
            core_.Settings().resetAddress = 0x0C;
            core_.Settings().ramTop = 0xFFFF;
            return;
        case 'B':
            core_.SetChipType(kChipVelkPlus);
            // Unlike choice A, this one does not set ramTop here.
            core_.Settings().resetAddress = 0x20;
            return;
        case 'C': return;
        default: io_.Print("\nInvalid Option.\n\n"); break;
        }
    }
}

void VelkSimulator::ClearAllBreakpointsCommand() {
    if (core_.ClearAllBreakpoints() == 0) io_.Print("\n\tAll BreakPoints are Deleted");
    else io_.Print("\n\tNo BreakPoints are set");
}

void VelkSimulator::LoadCommand() {
    io_.Print("\n\n\tLoad Hex File  ( without extension ) : ");
    // The extension is always added: "test" opens test.hex, and "test.hex" would look for
    // test.hex.hex.
    const std::string name = io_.Line();
    // After a failed load the PC is not moved to the reset address and the profiler keeps its
    // settings.
    if (LoadHexFile(name + ".hex") != 0) return;
    PrepareProgramStart(core_);
    if (profiler_.Enabled()) {
        io_.Print("\nPrevious Profiler settings are lost. Choose again the profiler settings");
        profiler_.Reset();
    }
}

void VelkSimulator::AlterMemory() {
    io_.Print("\n\t\t Alter Memory ");
    unsigned address = 0, value = 0;
    if (!AskHex(io_, "\n\n\tMemory Address to be altered ( in hex 0x0000 - 0xffff)\t: ", 0xFFFF, "\nERROR : Invalid Data",
                "\nERROR : Invalid Address. Address is out of range", address))
        return;
    if (!AskHex(io_, "\n\tNew Value ( in hex 0x00 - 0xff ) : ", 0xFF, "\nERROR : Invalid Data",
                "\nERROR : Invalid Data. Data is out of range", value))
        return;
    core_.SetErrorCode(0);
    core_.WriteProgramByte(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
    if (core_.ErrorCode() != 0) io_.Print("\nERROR :  Error writing to memory. check the Chip settings");
}

// Moves the PC without starting a run; a following S steps from the new address, whereas G asks
// for its own.
void VelkSimulator::NewPc() {
    unsigned address = 0;
    if (!AskHex(io_, "\n\t\tNew PC ( in hex 0x0000 - 0xffff ) : ", 0xFFFF, "\nERROR : Invalid Address ",
                "\nERROR : Address is out of range", address))
        return;
    core_.SetPc(static_cast<uint16_t>(address));
}

// Also serves as the display after a single step. It shows the instruction at the PC, which is the
// next one to execute, then the status registers and all 256 registers in rows of 16.
void VelkSimulator::ShowRegisters() {
    ListDisassembly(core_.Pc(), 1);
    const uint16_t pc = core_.Pc();
    const uint8_t opcode = core_.FetchProgramByte(pc);
    io_.Print("\nPC = %04x:%02X", pc, opcode);
    io_.Print("  RP = %02X", core_.Rp());
    io_.Print("  SP = %04X", core_.ReadStackPointer(kSpStackPointer));
    io_.Print("  IM1 = %02X", core_.ReadSpecialRegister(kSpIm1));
    io_.Print("  IR1 = %02X", core_.ReadSpecialRegister(kSpIr1));
    io_.Print("  IM2 = %02X", core_.ReadSpecialRegister(kSpIm2));
    io_.Print("  IR2 = %02X", core_.ReadSpecialRegister(kSpIr2));
    io_.Print("  CLK:%02X", core_.Cycles());
    io_.Print("\nFLAG = %02X", core_.ReadSpecialRegister(kSpFlags));
    const Flags& f = core_.FlagBytes();
    io_.Print("\tC=%X  Z=%X  S=%X  O=%X  DA=%X  HC=%X WDT=%X  SMR=%X", f.c, f.z, f.s, f.v, f.d, f.h, f.wdt, f.smr);
    io_.Print("\n\nRegisters\n");
    for (unsigned r = 0; r < 0x100; ++r) {
        if (r % 16 == 0) io_.Print("\n %02X :  ", r);
        io_.Print("%02X ", core_.PeekRegister(static_cast<uint16_t>(r)));
    }
}

// Steps the core directly instead of going through RunStep, so no run is marked and neither the
// stop request nor the breakpoint report is involved. The trace is flushed at once, since no run
// end follows to do it.
void VelkSimulator::SingleStep() {
    io_.Print("\n\n\tSingle Step Mode\n");
    core_.Step(1);
    profiler_.FlushTrace(io_);
    ShowRegisters();
}

void VelkSimulator::DisassembleCommand() {
    io_.Print("\n\n\t\t Disassembly");
    io_.Print("\n\nDisassembly start Address ( in hex ) : ");
    int64_t address = 0, count = 0;
    // The address is taken modulo 10000h, but only a number of 32 bits is an address.
    if (!ScanHex(io_.Line(), address) || address < 0 || address > UINT32_MAX) {
        io_.Print("\nERROR : Invalid Address ");
        return;
    }
    io_.Print("\n\nNo of Instr to disassembled : ");
    if (!ScanInt(io_.Line(), count)) {
        io_.Print("\nERROR : Invalid value ");
        return;
    }
    // Checked while count is still 64 bits wide; the cast below would turn a negative number into
    // a huge one.
    if (count < 0 || count > 0xFFFF) {
        io_.Print("\nERROR : value is out of range");
        return;
    }
    // For example, 12345h starts the listing at 2345h.
    ListDisassembly(static_cast<unsigned>(address % 0x10000), static_cast<unsigned>(count));
}

// The lines labelled as sizes print the top values of each area, so after choice A in
// SelectChipFamily the Ram Size line shows FFFF. Any chip type other than kChipVelk is shown as
// Velk Plus.
void VelkSimulator::ShowChipSettings() {
    const ChipSettings& s = core_.Settings();
    io_.Print("\n\tReset Address  : %04X", s.resetAddress);
    io_.Print("\n\tRom Size       : %04X", s.romTop);
    io_.Print("\n\tRom Start      : %04X", s.romStart);
    io_.Print("\n\tRam Size       : %04X", s.ramTop);
    io_.Print("\n\tRam Start      : %04X", s.ramStart);
    io_.Print("\n\tReg file size  : %04X", s.regTop);
    io_.Print("\n\tReg file start : %04X", s.regStart);
    io_.Print("\n\tChip ID        : %s", core_.Chip() == kChipVelk ? "Velk" : "Velk Plus");
}

// Only the core is reset from here; the dump writers and the profiler are not touched by this
// command.
void VelkSimulator::ResetCommand() {
    core_.Reset();
    io_.Print("\n\tThe Simulator is Reset");
}

namespace {
// Prints a menu's lines, each followed by a line end, and the prompt; the
// answer is the first letter of the next line, in upper case.
char MenuChoice(ConsoleIo& io, std::initializer_list<const char*> lines) {
    for (const char* line : lines) io.Print("%s\n", line);
    io.Print("\n\t\t Enter Instrumentation Command : ");
    return static_cast<char>(std::toupper(static_cast<unsigned char>(io.Letter())));
}
}  // namespace

// Each submenu returns here and the menu is printed again, because break leaves only the switch. Q
// is the one choice that returns to the main prompt.
void VelkSimulator::InstrumentationMenu() {
    for (;;) {
        switch (MenuChoice(io_, {"\n\t Instrumentation Menu \n\n", "\t V VCD Dump", "\t P Profiler Dump",
                                 "\t T Profiler Dump(For Module Time ticks)", "\t S Status of Dumping",
                                 "\t Q Return to Simulator prompt"})) {
        case 'V': vcd_.Menu(io_); break;
        case 'P': profiler_.Menu(io_); break;
        case 'T': time_.Menu(io_); break;
        case 'S': StatusMenu(); break;
        case 'Q': return;
        default: io_.Print(" \n Bad Command ...\n"); break;
        }
    }
}

void VelkSimulator::StatusMenu() {
    for (;;) {
        switch (MenuChoice(io_, {"\n\t Status Menu", "\t T Time Status", "\t V VCD Status", "\t P Profiler Status",
                                 "\t Q Return to Instrumentation menu"})) {
        case 'T': time_.ShowStatus(io_); io_.Print("\n"); break;
        case 'V': vcd_.ShowStatus(io_); break;
        case 'P': profiler_.ShowStatus(io_); break;
        // Opens another status menu inside this one, so a Q there comes back to this loop first.
        case 'S': StatusMenu(); break;
        case 'Q': return;
        default: io_.Print(" \n Bad Command ...\n"); break;
        }
    }
}

}  // namespace velk
