// A target for the register windows' tests: holds every family's registers,
// answers the reads from them and records each write as a line of text.
#pragma once
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "ide/views/register_access.h"
#include "ide/debug/commands/register_sets.h"

namespace regtest {

// Stands in for a target in memory: Read copies register units out of the fields a test has
// filled, and Write passes a value to Take, which stores it, logs it or does both. Reads of the
// banked sets, internal I/O and the Xtensa groups are logged, as is each write, so a test can
// compare the exact order of transfers. Failures are set up through shared fields: ok makes reads
// fail, writesTaken limits writes and duringWrite runs code in the middle of one. SetBank keeps
// the selected bank between calls, and Log backs the other methods.
class FakeAccess : public nwb::RegisterAccess {
public:
    bool IsSimulatorTarget() override { return simulator; }
    int EmulatorType() override { return emulatorType; }

    // Returns how many units were read, 0 for a failure. The size of out decides how many are
    // asked for. A logged transfer enters the log even when ok is false, because ok is looked at
    // after the log line.
    int Read(const nwb::RegisterTransfer& t, std::span<uint32_t> out) override {
        using nwb::RegisterSet;
        const int n = static_cast<int>(out.size());
        // Calls at(i) for each unit of out. Where at looks into a map, a register no test has set
        // is created there and reads as zero.
        auto from = [&](auto at) {
            for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = at(i);
        };
        switch (t.set) {
        case RegisterSet::OrvoNRecord: from([&](int i) { return orvoN.reg[i]; }); break;
        case RegisterSet::OrvoNInternalIo:
            // The bank is selected before the read is logged, so bank 3 gives "bank 3" and then
            // "io read 80 512".
            SetBank(t.bank);
            Log("io read %x %d", t.address, n);
            from([&](int i) { return io[t.address + static_cast<uint32_t>(i)]; });
            break;
        case RegisterSet::OrvoBRecord: nwb::OrvoBToUnits(orvoB, out); break;
        case RegisterSet::VelkStandard: from([&](int i) { return velkStandard[i]; }); break;
        // The high half of register 253 picks the group of sixteen: with 0x20 there, unit 3 comes
        // from file[0x23].
        case RegisterSet::VelkWorking: from([&](int i) { return file[(file[253] & 0xF0) + static_cast<unsigned>(i)]; }); break;
        case RegisterSet::RegisterFile: from([&](int i) { return file[t.address + static_cast<uint32_t>(i)]; }); break;
        case RegisterSet::ExpandedBank:
            Log("expanded read bank %d", t.bank);
            from([&](int i) { return expanded[t.bank * 16 + i]; });
            break;
        case RegisterSet::ExternalBank:
            SetBank(t.bank);
            Log("ext read %d", n);
            // Uses the bank SetBank has just stored: bank 5, register 3 is key 5 * 512 + 3 = 2563.
            from([&](int i) { return external[externalBank * 512 + i]; });
            break;
        case RegisterSet::DalenARecord: nwb::DalenAToUnits(dalenA, data0, data1, out); break;
        case RegisterSet::OrvoDSet: from([&](int i) { return orvoD[t.bank].reg[i]; }); break;
        case RegisterSet::ProgramCounter: out[0] = orvoDPc; break;
        case RegisterSet::XtensaGroup: {
            Log("xt read %d", t.bank);
            if (!ok) return 0;
            const std::vector<uint16_t>& held = xtensa[t.bank];
            // A group holding fewer units than asked for gives a short count, and one never filled
            // gives 0.
            const int read = std::min(n, static_cast<int>(held.size()));
            std::copy(held.begin(), held.begin() + read, out.begin());
            return read;
        }
        case RegisterSet::VelkPc:
        case RegisterSet::StatusRegister: return 0;
        }
        // A failed read leaves its output zeroed, as the face promises.
        if (ok) return n;
        std::fill(out.begin(), out.end(), 0);
        return 0;
    }
    // A write as a target answers it: what happens while it waits (the user's input taken by the
    // wait), then refused once the writes the target takes are spent.
    bool Write(const nwb::RegisterTransfer& t, std::span<const uint32_t> units) override {
        if (duringWrite) {
            // Moved out and cleared before the call, so a write made from inside the callback does
            // not run it again.
            const std::function<void()> during = std::move(duringWrite);
            duringWrite = nullptr;
            during();
        }
        // Log returns true, so its negation records the refusal and reports failure in one step.
        if (writesTaken == 0) return !Log("refused");
        // A negative count is never lowered, so -1 stays unlimited. With 1, the first write passes
        // and leaves 0, and the next is refused.
        if (writesTaken > 0) --writesTaken;
        return Take(t, units);
    }
    // Only internal I/O, the register file, the working registers, the OrvoD sets and the Xtensa
    // groups change what a later Read returns. OrvoN, OrvoB and DalenA writes go to the separate
    // Written fields, and the rest are just logged.
    bool Take(const nwb::RegisterTransfer& t, std::span<const uint32_t> units) {
        using nwb::RegisterSet;
        const uint32_t value = units.empty() ? 0 : units[0];
        switch (t.set) {
        case RegisterSet::OrvoNRecord:
            // Copies the whole record whatever the mask says, so a test can also check the fields
            // that were not edited; units must hold kOrvoNRegisters values.
            std::copy_n(units.begin(), targetconn::kOrvoNRegisters, orvoNWritten.reg);
            return Log("orvon mask=%x", t.mask);
        case RegisterSet::OrvoNInternalIo:
            io[t.address] = static_cast<uint16_t>(value);
            return Log("io write %x=%x mask=%x", t.address, value, t.mask);
        case RegisterSet::OrvoBRecord:
            orvoBWritten = nwb::OrvoBFromUnits(units);
            return Log("orvob mask=%x", t.mask);
        case RegisterSet::VelkStandard: return Log("velk %x=%x", t.address, value);
        case RegisterSet::VelkPc: return Log("velk pc=%x", value);
        case RegisterSet::VelkWorking:
            // Matches the sum in Read as long as the address is below 16: 0x30 in register 253 and
            // address 3 give file[0x33].
            file[(file[253] & 0xF0) | t.address] = static_cast<uint16_t>(value);
            return Log("working %d=%x", static_cast<int>(t.address), value);
        case RegisterSet::RegisterFile:
            file[t.address] = static_cast<uint16_t>(value);
            return Log("file %x=%x bank %d", t.address, value, t.bank);
        case RegisterSet::ExpandedBank: return Log("expanded write bank %d r%d=%x", t.bank, static_cast<int>(t.address), value);
        case RegisterSet::ExternalBank:
            SetBank(t.bank);
            return Log("ext write %d=%x mask=%x", static_cast<int>(t.address), value, t.mask);
        case RegisterSet::DalenARecord: {
            const nwb::DalenAWrite w = nwb::DalenAFromUnits(units, t.address, t.mask);
            dalenAWritten = w.regs;
            bank0Written = w.bank0;
            bank1Written = w.bank1;
            return Log("dalena mask=%x", t.mask);
        }
        case RegisterSet::OrvoDSet:
            std::copy_n(units.begin(), targetconn::kOrvoDRegisters, orvoD[t.bank].reg);
            return Log("orvod write %d", t.bank);
        case RegisterSet::ProgramCounter: return Log("pc=%x", value);
        case RegisterSet::StatusRegister: return Log("sr=%x", value);
        case RegisterSet::XtensaGroup: {
            // Held as the group reads it: two units a row, the high half first.
            std::vector<uint16_t>& held = xtensa[t.bank];
            // Row 3 takes units 6 and 7, so a shorter group grows to 8, zero-filled; 0x12345678 is
            // then held as 0x1234, 0x5678.
            const size_t at = 2 * static_cast<size_t>(t.address);
            if (held.size() < at + 2) held.resize(at + 2);
            held[at] = static_cast<uint16_t>(value >> 16);
            held[at + 1] = static_cast<uint16_t>(value);
            return Log("xt write %d %d=%x", t.bank, static_cast<int>(t.address), value);
        }
        }
        return false;
    }
    // Logs even when the bank is already selected, which lets a test see that the selection comes
    // before each access.
    void SetBank(int bank) {
        externalBank = bank;
        Log("bank %d", bank);
    }

    // Always returns true, so a case in Take can log and report success in one statement. The
    // arguments go to snprintf unconverted and must match the format; text beyond 127 characters
    // is cut.
    template <class... A>
    bool Log(const char* format, A... args) {
        char text[128];
        std::snprintf(text, sizeof text, format, args...);
        log.emplace_back(text);
        return true;
    }

    // Affects reads only; writes are refused through writesTaken.
    bool ok = true;
    int writesTaken = -1;  // the writes taken before every other is refused; -1 every one
    std::function<void()> duringWrite;  // runs once, inside the next write
    // Changes which byte of reg[0] is f: over 0x1234, typing 56 there writes 0x1256 when true and
    // 0x5634 when false.
    bool simulator = true;
    int emulatorType = 9;
    targetconn::REGORVONCANON orvoN, orvoNWritten;
    targetconn::tagOrvoBRegs orvoB, orvoBWritten;
    targetconn::REGDALENACANON dalenA, dalenAWritten;
    targetconn::MEMSTR bank0Written, bank1Written;
    // The DalenA mask shows four of these at a time, chosen by the pointer bank in sr: bank 1
    // shows words 4 to 7.
    uint16_t data0[16] = {}, data1[16] = {};
    // Indexed directly by the transfer's bank, which must be 0 to 8.
    targetconn::tagOrvoDRegs orvoD[9];
    uint32_t orvoDPc = 0;
    uint16_t velkStandard[22] = {};
    std::map<uint32_t, uint16_t> file, io;
    // Flat keys: bank * 16 + register for expanded, bank * 512 + register for external.
    std::map<int, uint16_t> expanded, external;
    int externalBank = 0;
    // By group: the units a group read hands back (two a named row, the high half first).
    std::map<int, std::vector<uint16_t>> xtensa;
    // Grows over reads and writes alike, so tests clear it before the step they check.
    std::vector<std::string> log;
};

}  // namespace regtest
