// Every register set's read and write through the windows' face, against a connection that
// records each call the link sees with its arguments (commands and time-outs, memory requests
// and blocks, records and masks, bank selections, register-group indexes, the OrvoD debug
// target's commands) and answers from a fixed pattern: the exchanges of each set and family as a
// table, with the units each read hands the window. A change in how a set travels shows here as
// a changed line.
#include <cstring>
#include <sstream>

#include "../fakes.h"
#include "commands_fixture.h"
#include "ide/debug/processor_debuggers.h"
#include "ide/views/group_register_access.h"

namespace cmdtest {
namespace {

using nwb::RegisterSet;

// Prints without prefix or padding, so 0x0a gives "a" and zero gives "0". The uint32_t parameter
// matters to callers that pass an unsigned char, which a stream would otherwise print as a
// character.
std::string Hex(uint32_t v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

// Lists the record's bytes in memory order, each followed by a dot, so the expected texts rest on
// the host's byte order and on the record's padding: a 16-bit 0x122 comes out as "22.1." on a
// little-endian host. The raw copy needs a trivially copyable Record.
template <class Record>
std::string Bytes(const Record& r) {
    unsigned char b[sizeof r];
    std::memcpy(b, &r, sizeof r);
    std::string out;
    for (unsigned char c : b) out += Hex(c) + ".";
    return out;
}

// Each record answers bytes 1, 2, 3 ... so that every field shows where it came from.
template <class Record>
void Pattern(Record& r, unsigned char first) {
    unsigned char b[sizeof r];
    // With first = 1 the byte at offset k holds k + 1, so a 32-bit field at offset 0 reads
    // 0x04030201 on a little-endian host and one at offset 4 reads 0x08070605. Values past 255
    // wrap to a byte.
    for (size_t i = 0; i < sizeof r; ++i) b[i] = static_cast<unsigned char>(first + i);
    std::memcpy(&r, b, sizeof r);
}

// A memory answer: unit i of a request from `address` is 0x100 * (code & 0xF) + address + i; the
// register pointer (253) answers 0x35: group 3, bank 5.
class RecordingComm : public ScriptedComm, public targetconn::RegisterSetLink, public targetconn::RegisterGroupLink {
public:
    RecordingComm() {
        // Sixteen units, fewer than the twenty the Xtensa row asks for, so that row also pins a
        // short read: its text shows "#16" and zeros in the last four places.
        for (uint16_t i = 0; i < 16; ++i) groupData.push_back(static_cast<uint16_t>(0xA000 + i));
    }
    // The line is logged before the command is passed on, so a failing command still leaves its
    // trace. Answer runs after the base call so that its pattern is what the caller finds in
    // memory and pc, and it runs whatever the result is.
    int SendCommand(int code, int timeoutMs) override {
        log.push_back("send " + std::to_string(code) + " t" + std::to_string(timeoutMs));
        const int result = ScriptedComm::SendCommand(code, timeoutMs);
        Answer(code);
        return result;
    }
    // Commands that carry a buffer log its size as well, so a change in the size of an Xtensa
    // structure shows in the table. No pattern is laid down here: memory and pc keep their last
    // values.
    int SendCommand(int code, void* data, int size, int timeoutMs) override {
        std::string line =
            "send " + std::to_string(code) + " t" + std::to_string(timeoutMs) + " size " + std::to_string(size);
        // Only this command's buffer is known to be one XT_SINGLE_REGISTER, so the cast must stay
        // behind this test. The parameter does not hide the scope of the same name, because lookup
        // before :: ignores variables.
        if (code == code::kWriteXtensaRegister && data) {
            const auto* record = static_cast<const toolhost::XT_SINGLE_REGISTER*>(data);
            line += " value " + Hex(record->value) + " name '" + record->name + "'";
        }
        log.push_back(line);
        return ScriptedComm::SendCommand(code, data, size, timeoutMs);
    }
    using ScriptedComm::SendCommand;
    // An "ask" line gives only the place and length of a request; the command that fetches it
    // follows as its own "send" line.
    void SetMemoryParams(const targetconn::MEMSTR* m) override {
        log.push_back("ask " + Hex(m->address) + " n" + std::to_string(m->count));
        ScriptedComm::SetMemoryParams(m);
    }
    void SetMemory(const targetconn::MEMSTR* m) override {
        std::string line = "put " + Hex(m->address) + " n" + std::to_string(m->count);
        // The full count is always logged but at most four units are listed, which keeps the lines
        // short; the writes in the table put one unit each.
        for (uint32_t i = 0; i < m->count && i < 4; ++i) line += " " + Hex(m->data[i]);
        log.push_back(line);
        ScriptedComm::SetMemory(m);
    }
    void SetPCAddress(uint32_t value) override {
        // The value is logged uncut. The Velk program counter row writes 0x12345 and expects "pc
        // 2345", so the reduction to 16 bits has to happen before this call.
        log.push_back("pc " + Hex(value));
        ScriptedComm::SetPCAddress(value);
    }
    // The object serves as its own register-set and register-group link, so those calls land in
    // the same log as the commands and their relative order can be checked.
    targetconn::RegisterSetLink* RegisterSets() override { return this; }
    targetconn::RegisterGroupLink* RegisterGroups() override { return this; }

    // The record getters leave no line in the log; the units handed to the window show what was
    // taken from the record.
    void GetRegOrvoB(targetconn::tagOrvoBRegs& r) const override { Pattern(r, 1); }
    void SetRegOrvoB(const targetconn::tagOrvoBRegs* r) override { log.push_back("orvoB " + Bytes(*r)); }
    void GetRegOrvoN(targetconn::REGORVONCANON& r) const override { Pattern(r, 1); }
    void SetRegOrvoN(const targetconn::REGORVONCANON* r) override { log.push_back("orvoN " + Bytes(*r)); }
    void SetModifiedFlag(uint32_t mask) override { log.push_back("mask " + Hex(mask)); }
    void GetRegDalenADsp(targetconn::REGDALENACANON& r) const override { Pattern(r, 1); }
    void SetRegDalenADsp(const targetconn::REGDALENACANON* r) override { log.push_back("dalenA " + Bytes(*r)); }
    // Stays at 6 whatever bank is set, and no row asks for bank 6. The closing "dsp bank 6" in the
    // DalenA external bank row therefore proves that the access puts the earlier bank back.
    int GetDspExternalRegisterBank() const override { return 6; }
    void SetDspExternalRegisterBank(int bank) override { log.push_back("dsp bank " + std::to_string(bank)); }
    void SetRegisterGroupIndex(int group) override { log.push_back("group " + std::to_string(group)); }
    void SetRegisterIndex(int row) override { log.push_back("row " + std::to_string(row)); }
    const std::vector<uint16_t>& GetXtnsaRegData() const override { return groupData; }

    std::vector<std::string> log;
    std::vector<uint16_t> groupData;

private:
    // Builds the answer to the last request. The command's low four bits go into the third hex
    // digit, so the units tell which command fetched them: 106 is 0x6a, so a request from 0x80
    // answers 0xa80, 0xa81 and so on, while 66 and 67 give 0x200 and 0x300 for the two DalenA
    // banks.
    void Answer(int c) {
        // Clearing first keeps units beyond the new count at zero, so nothing of an earlier answer
        // can pass for this one.
        memory = {};
        memory.address = asked.address;
        memory.count = asked.count;
        // The second bound keeps a request longer than the block from writing past its end.
        for (uint32_t i = 0; i < asked.count && i < targetconn::kMemUnits; ++i)
            memory.data[i] = static_cast<uint16_t>(0x100 * (c & 0xF) + asked.address + i);
        // Only a request for this single unit gets the special value; the 16-unit block from 0xf0
        // keeps the plain pattern, 0xfd at this place. From 0x35 the working registers are
        // expected at 0x30, and selecting expanded bank 7 writes 0x37 and afterwards restores
        // 0x35.
        if (asked.address == static_cast<uint32_t>(nwb::kVelkRegisterPointer) && asked.count == 1)
            memory.data[0] = 0x35;
        // Two different bytes, so that the Velk standard read shows their order: it hands back 34
        // first, then 12.
        pc = 0x1234;
    }
};

// One transfer tried in both directions. The texts are compared whole, so every line end, space
// and count in them matters.
struct Row {
    const char* name;
    int emulatorType;
    nwb::RegisterTransfer transfer;
    size_t readUnits;  // 0: the set is never read
    const char* read;  // the exchanges, then "=" and the units read (the count when not all)
    std::vector<uint32_t> written;
    const char* write;  // the exchanges, then "=" and the answer
};

class RegisterSetExchanges : public CommandsTest {
protected:
    // Undoes SetUp in reverse while comm_ and orvoD_ still exist. They are destroyed right after
    // this body, before the base fixture, so group_ must hold no pointer to either by then.
    ~RegisterSetExchanges() override {
        group_.SetDebugger(nullptr);
        group_.CloseConnection();
        group_.SetConnection(nullptr);
    }
    void SetUp() override {
        OpenProject();
        // The connection has to be in place before OnConnect, and the debugger is attached only
        // once the group is in debug mode.
        group_.SetConnection(&comm_);
        ASSERT_TRUE(group_.OnConnect());
        group_.EnterDebugMode();
        auto owned = std::make_unique<debugtest::FakeComm>();
        // The plain pointer is taken before the move. orvoD_ owns the fake from then on, and the
        // tests look into it through target_ as long as orvoD_ lives.
        target_ = owned.get();
        orvoD_ = std::make_unique<nwb::NrNorvaneOrvoDDebugger>(group_, std::move(owned));
        group_.SetDebugger(orvoD_.get());
        // Each field gets its own value, d0 upwards, so a swapped or shifted field shows in the
        // text.
        for (size_t i = 0; i < std::size(target_->orvoD.fields); ++i)
            target_->orvoD.fields[i] = 0xD0 + static_cast<uint32_t>(i);
        // The row that asks for bank 2 reaches the target as bank 1, so the marker sits at index
        // 1; reading b1 proves that the banked set was fetched and not the one in use.
        target_->orvoDBanks[1].fields[0] = 0xB1;
        target_->pc = 0x4000;
        views_.bankCount = 4;
        // Five units from 0x40: the OrvoB expanded row reads "ask 40 n5", and its write to
        // register 3 goes to 0x43.
        views_.bankRanges[2] = {0x40, 5};
        nwb::PeripheralTable& peripherals = group_.Peripherals();
        // The addresses are out of order on purpose of the check: the read must pick each unit by
        // its address, giving a10 and then a03, and the write to register 1 must go to address 3.
        peripherals[2].registers[0].address = 0x10;
        peripherals[2].registers[1].address = 0x03;
        peripherals[2].registers[2].address = 0x200;  // beyond the block: reads 0
    }
    // The link's exchanges and the debug target's commands since the last call, one a line.
    std::string Taken() {
        // The text is grouped by source (link, debug target, boxes), so order in time holds only
        // within a group. Each target line prints the bank as it stands now, not as it was when
        // that command ran.
        std::string out;
        for (const std::string& line : comm_.log) out += line + "\n";
        for (int c : target_->commands)
            out += "target " + std::to_string(c) + " bank " + std::to_string(target_->bank) + "\n";
        // What the debug target last holds: a written set, a written PC or status register.
        if (!target_->commands.empty()) {
            out += "target holds";
            for (uint32_t f : target_->orvoD.fields) out += " " + Hex(f);
            out += " pc " + Hex(target_->pc) + " sr " + Hex(target_->status) + "\n";
        }
        for (const auto& box : ui_.boxes) out += "box " + box.text + "\n";
        // Only the traces are emptied. The target's registers stay, so later exchanges see what
        // earlier ones wrote.
        comm_.log.clear();
        target_->commands.clear();
        ui_.boxes.clear();
        return out;
    }
    // Runs one direction of a row and returns its trace followed by the result. The emulator type
    // is set before the access object is made, and the first Taken call drops whatever was logged
    // before the exchange.
    std::string Exchange(const Row& row, bool write) {
        comm_.Config().SetEmulatorType(row.emulatorType);
        nwb::GroupRegisterAccess access(group_);
        Taken();
        std::string out;
        if (!write) {
            // The filler makes a unit the read never touched show as eeee. Rows with a short read
            // expect 0 there, so the read has to clear the units it cannot supply.
            std::vector<uint32_t> units(row.readUnits, 0xEEEE);
            const int read = access.Read(row.transfer, units);
            out = Taken() + "=";
            // The count appears only when it differs from the number of units asked for, as in
            // "#16" or "#0".
            if (read != static_cast<int>(units.size())) out += " #" + std::to_string(read);
            for (uint32_t u : units) out += " " + Hex(u);
        } else {
            const bool ok = access.Write(row.transfer, row.written);
            out = Taken() + "= " + (ok ? "ok" : "failed");
        }
        return out;
    }

    RecordingComm comm_;
    // Not owned: it points into orvoD_ and is valid only while that lives.
    debugtest::FakeComm* target_ = nullptr;
    std::unique_ptr<nwb::NrNorvaneOrvoDDebugger> orvoD_;
};

// The table: for each set (and each family's way of an external bank), the read and the write.
namespace mask = targetconn::dalena_mask;
// Mostly unit i holds i + 1; the odd values test widths. In the OrvoB write 0x140 is cut to the
// byte 40, while 0x122 keeps both bytes as "22.1.". It must stand above kRows, which copies it
// while the globals are built in order of definition.
const std::vector<uint32_t> kCount22 = {1,  2,  3,  4,  5,  6,    7,     8,  9,  10, 11,
                                        12, 13, 14, 15, 16, 0x3f, 0x140, 19, 20, 21, 0x122};
// The value names its own index, which shows which unit a write picked. For bank-0 word 9 the
// DalenA row expects 1026: 29 record units come first, and 29 + 9 is 0x26. Bank-1 word 15 lies 16
// further on, at 29 + 16 + 15 = 0x3c, hence 103c.
std::vector<uint32_t> Counted(size_t n) {
    std::vector<uint32_t> units(n);
    for (size_t i = 0; i < n; ++i) units[i] = 0x1000 + static_cast<uint32_t>(i);
    return units;
}
// Both tests walk the rows in order on one fixture, and the debug target keeps what earlier rows
// wrote: the program counter row shows 1000 to 1007 from the banked OrvoD write, and the status
// register row shows pc 200 from the row before it. Moving, adding or dropping a row can change
// later texts, and the second test's list needs one pair per row in the same order.
const Row kRows[] = {
    {"OrvoN record",
     nwb::emu::kOrvoN,
     {RegisterSet::OrvoNRecord, 0, 0, 1u << 3},
     nwb::kOrvoNRecordUnits,
     "send 9 t20000\n= 4030201 8070605 c0b0a09 100f0e0d 14131211 18171615 1c1b1a19 201f1e1d 24232221 28272625 2c2b2a29 "
     "302f2e2d 34333231 38373635 3c3b3a39 403f3e3d",
     Counted(nwb::kOrvoNRecordUnits),
     "mask 8\norvoN "
     "0.10.0.0.1.10.0.0.2.10.0.0.3.10.0.0.4.10.0.0.5.10.0.0.6.10.0.0.7.10.0.0.8.10.0.0.9.10.0.0.a.10.0.0.b.10.0.0.c.10."
     // MB behind the sixteen rides along unwritten: the write's mask never names it.
     "0.0.d.10.0.0.e.10.0.0.f.10.0.0.0.0.0.0.\nsend 68 t20000\n= ok"},
    {"OrvoN record, no register named", nwb::emu::kOrvoN, {RegisterSet::OrvoNRecord, 0, 0, 0}, 0, "", {1}, "= failed"},
    {"OrvoN internal I/O",
     nwb::emu::kOrvoN,
     {RegisterSet::OrvoNInternalIo, 0x80, 2, 1u << 1},
     4,
     "ask 80 n4\nsend 106 t20000\n= a80 a81 a82 a83",
     {0x13c},
     "mask 2\nput 80 n1 13c\nsend 107 t20000\n= ok"},
    {"OrvoB record",
     nwb::emu::kOrvoB,
     {RegisterSet::OrvoBRecord, 0, 0, targetconn::orvob_mask::kPc},
     nwb::kOrvoBRecordUnits,
     "send 9 t20000\n= 9 a b c d e f 10 11 12 13 14 15 16 17 18 19 1a 605 807 403 201",
     kCount22,
     "mask 200000\norvoB 22.1.15.0.13.0.14.0.1.2.3.4.5.6.7.8.9.a.b.c.d.e.f.10.3f.40.\nsend 68 t20000\n= ok"},
    {"OrvoB record, no register named", nwb::emu::kOrvoB, {RegisterSet::OrvoBRecord, 0, 0, 0}, 0, "", kCount22, "= ok"},
    {"Velk standard",
     nwb::emu::kVelk,
     {RegisterSet::VelkStandard, 250},
     nwb::kVelkStandardUnits,
     "send 56 t20000\nask f0 n16\nsend 80 t20000\nask 0 n4\nsend 80 t20000\n= 34 12 ff fe fd fc fb fa f9 f8 f7 f6 f5 "
     "f4 f3 f2 f1 f0 3 2 1 0",
     {0x17f},
     "put fa n1 17f\nsend 81 t20000\n= ok"},
    {"Velk standard, the register pointer",
     nwb::emu::kVelk,
     {RegisterSet::VelkStandard, 253},
     0,
     "",
     {0x20},
     "put fd n1 20\nsend 85 t20000\n= ok"},
    {"Velk program counter",
     nwb::emu::kVelk,
     {RegisterSet::VelkPc, 0},
     0,
     "",
     {0x12345},
     "pc 2345\nsend 82 t20000\n= ok"},
    {"Velk working",
     nwb::emu::kVelk,
     {RegisterSet::VelkWorking, 5},
     nwb::kVelkWorkingUnits,
     "ask fd n1\nsend 80 t20000\nask 30 n16\nsend 80 t20000\n= 30 31 32 33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f",
     {0x44},
     "ask fd n1\nsend 80 t20000\nput 35 n1 44\nsend 81 t20000\n= ok"},
    {"register file",
     nwb::emu::kVelk,
     {RegisterSet::RegisterFile, 0x20, 0},
     2,
     "ask 20 n2\nsend 80 t20000\n= 20 21",
     {0x55},
     "put 20 n1 55\nsend 81 t20000\n= ok"},
    {"register file, a bank",
     nwb::emu::kVelk,
     {RegisterSet::RegisterFile, 0x20, 3},
     2,
     "ask fd n1\nsend 80 t20000\nput fd n1 3\nsend 85 t20000\nask 20 n2\nsend 80 t20000\nput fd n1 35\nsend 85 "
     "t20000\n= 20 21",
     {0x56},
     "ask fd n1\nsend 80 t20000\nput fd n1 3\nsend 85 t20000\nput 20 n1 56\nsend 81 t20000\nput fd n1 35\nsend 85 "
     "t20000\n= ok"},
    {"register file, the register pointer",
     nwb::emu::kVelk,
     {RegisterSet::RegisterFile, 253, 0},
     0,
     "",
     {0x31},
     "put fd n1 31\nsend 85 t20000\n= ok"},
    {"register file, no register pointer",
     nwb::emu::kVelkPlus,
     {RegisterSet::RegisterFile, 253, 0},
     0,
     "",
     {0x31},
     "put fd n1 31\nsend 81 t20000\n= ok"},
    {"expanded bank",
     nwb::emu::kVelkPlus,
     {RegisterSet::ExpandedBank, 4, 7},
     16,
     "ask fd n1\nsend 80 t20000\nput fd n1 37\nsend 85 t20000\nask 0 n16\nsend 80 t20000\nput fd n1 35\nsend 85 "
     "t20000\n= 0 1 2 3 4 5 6 7 8 9 a b c d e f",
     {0x66},
     "ask fd n1\nsend 80 t20000\nput fd n1 37\nsend 85 t20000\nput 4 n1 66\nsend 81 t20000\nput fd n1 35\nsend 85 "
     "t20000\n= ok"},
    {"DalenA external bank",
     nwb::emu::kDalenA,
     {RegisterSet::ExternalBank, 5, 2, 1u << 17},
     8,
     "send 23 t20000\ndsp bank 2\nsend 24 t20000\nsend 9 t20000\ndsp bank 6\nsend 24 t20000\n= 1e1d 201f 2221 2423 "
     "2625 2827 2a29 2c2b",
     {0xBEEF},
     "send 23 t20000\ndsp bank 2\nsend 24 t20000\nmask 20000\ndalenA "
     "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.ef.be.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0."
     "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.\nsend 68 t20000\ndsp bank 6\nsend 24 t20000\n= ok"},
    {"DalenA external bank, beyond ext7",
     nwb::emu::kDalenA,
     {RegisterSet::ExternalBank, 8, 2, 1u << 17},
     0,
     "",
     {1},
     "= failed"},
    {"OrvoB expanded range",
     nwb::emu::kOrvoB,
     {RegisterSet::ExternalBank, 3, 2, 1u << 3},
     5,
     "ask 40 n5\nsend 106 t20000\n= a40 a41 a42 a43 a44",
     {0x99},
     "mask 8\nput 43 n1 99\nsend 107 t20000\n= ok"},
    {"peripheral block",
     nwb::emu::kPeripheral,
     {RegisterSet::ExternalBank, 1, 2, 1u << 2},
     3,
     "ask 0 n255\nsend 106 t20000\n= a10 a03 0",
     {0x5a},
     "mask 4\nput 3 n1 5a\nsend 107 t20000\n= ok"},
    {"external bank of a family without one",
     nwb::emu::kVelk,
     {RegisterSet::ExternalBank, 1, 2, 1},
     3,
     "= #0 0 0 0",
     {1},
     "= failed"},
    {"DalenA record and a bank-0 word",
     nwb::emu::kDalenA,
     {RegisterSet::DalenARecord, 9, 0, mask::kBank0Bit},
     nwb::kDalenARecordUnits,
     "send 9 t20000\nask 0 n16\nsend 66 t20000\nask 0 n16\nsend 67 t20000\n= 201 403 8070605 c0b0a09 e0d 100f 1211 "
     "1413 1615 1817 1a19 1c1b 1e1d 201f 2221 2423 2625 2827 2a29 2c2b 3837 3a39 3c3b 3e3d 403f 4241 4443 4645 4847 "
     "200 201 202 203 204 205 206 207 208 209 20a 20b 20c 20d 20e 20f 300 301 302 303 304 305 306 307 308 309 30a 30b "
     "30c 30d 30e 30f",
     Counted(nwb::kDalenARecordUnits),
     "mask 400000\nput 9 n1 1026\nsend 72 t20000\n= ok"},
    {"DalenA record, a record register",
     nwb::emu::kDalenA,
     {RegisterSet::DalenARecord, 0, 0, 1u << 10},
     0,
     "",
     Counted(nwb::kDalenARecordUnits),
     "mask 400\ndalenA "
     "0.10.1.10.2.10.0.0.3.10.0.0.4.10.5.10.6.10.7.10.8.10.9.10.a.10.b.10.c.10.d.10.e.10.f.10.10.10.11.10.12.10.13.10."
     "0.0.0.0.0.0.0.0.0.0.14.10.15.10.16.10.17.10.18.10.19.10.1a.10.1b.10.1c.10.\nsend 68 t20000\n= ok"},
    {"DalenA record, a bank-1 word",
     nwb::emu::kDalenA,
     {RegisterSet::DalenARecord, 15, 0, mask::kBank1Bit},
     0,
     "",
     Counted(nwb::kDalenARecordUnits),
     "mask 800000\nput f n1 103c\nsend 73 t20000\n= ok"},
    {"OrvoD set in use",
     nwb::emu::kPeripheral,
     {RegisterSet::OrvoDSet, 0, 0},
     nwb::kOrvoDRecordUnits,
     "target 119 bank -1\ntarget holds d0 d1 d2 d3 d4 d5 d6 d7 pc 4000 sr 0\n= d0 d1 d2 d3 d4 d5 d6 d7",
     Counted(nwb::kOrvoDRecordUnits),
     "target 120 bank -1\ntarget holds 1000 1001 1002 1003 1004 1005 1006 1007 pc 4000 sr 0\n= ok"},
    {"OrvoD banked set",
     nwb::emu::kPeripheral,
     {RegisterSet::OrvoDSet, 0, 2},
     nwb::kOrvoDRecordUnits,
     "target 121 bank 1\ntarget holds b1 0 0 0 0 0 0 0 pc 4000 sr 0\n= b1 0 0 0 0 0 0 0",
     Counted(nwb::kOrvoDRecordUnits),
     "target 128 bank 1\ntarget holds 1000 1001 1002 1003 1004 1005 1006 1007 pc 4000 sr 0\n= ok"},
    {"program counter",
     nwb::emu::kPeripheral,
     {RegisterSet::ProgramCounter},
     1,
     "target 56 bank 1\ntarget holds 1000 1001 1002 1003 1004 1005 1006 1007 pc 4000 sr 0\n= 4000",
     {0x200},
     "target 82 bank 1\ntarget holds 1000 1001 1002 1003 1004 1005 1006 1007 pc 200 sr 0\n= ok"},
    {"status register",
     nwb::emu::kPeripheral,
     {RegisterSet::StatusRegister},
     0,
     "",
     {0x80},
     "target 130 bank 1\ntarget holds 1000 1001 1002 1003 1004 1005 1006 1007 pc 200 sr 80\n= ok"},
    {"Xtensa group",
     nwb::emu::kXtensa,
     {RegisterSet::XtensaGroup, 3, 1},
     20,
     "group 1\nsend 40 t40000 size 15604\n= #16 a000 a001 a002 a003 a004 a005 a006 a007 a008 a009 a00a a00b a00c a00d "
     "a00e a00f 0 0 0 0",
     {0x12345678},
     "group 1\nrow 3\nsend 48 t40000 size 104 value 12345678 name ' '\n= ok"},
    // Writes that name nothing to write are refused before any exchange: a data word beyond the
    // bank's sixteen, no unit at all.
    {"DalenA record, a word beyond the bank",
     nwb::emu::kDalenA,
     {RegisterSet::DalenARecord, 16, 0, mask::kBank0Bit},
     0,
     "",
     Counted(nwb::kDalenARecordUnits),
     "= failed"},
    {"Velk standard, no unit", nwb::emu::kVelk, {RegisterSet::VelkStandard, 250}, 0, "", {}, "= failed"},
};

// A C string of the text, for a row of the table.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // Only line ends are escaped; the expected texts hold no double quotes or backslashes. A
    // failure thus prints the new text in a form that fits the table.
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

// The read goes first, so the OrvoD rows see the values from SetUp before their own write replaces
// them. The checks do not stop the loop, so one run reports every row that changed.
TEST_F(RegisterSetExchanges, EachSetReadsAndWritesAsRecorded) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        if (row.readUnits > 0) {
            const std::string read = Exchange(row, false);
            EXPECT_EQ(read, row.read) << Quoted(read);
        }
        const std::string write = Exchange(row, true);
        EXPECT_EQ(write, row.write) << Quoted(write);
    }
}

// A failed command: the command layer's box always; a second box when the failure reaches the
// window (the read or write let it through), none when the set gives up quietly. For each row of
// the table: the boxes of a read and of a write whose every command fails.
TEST_F(RegisterSetExchanges, AFailedCommandIsShownOnceOrAlsoByTheWindow) {
    // One pair per row of kRows: boxes of the read, then of the write. A set that needs several
    // commands, such as Velk standard, still shows one box for its read, because it gives up at
    // the first failure. Rows refused before any exchange, and those served by the debug target,
    // show none.
    const std::vector<std::pair<int, int>> boxes = {
        {1, 2}, {0, 0}, {1, 1}, {1, 2}, {0, 0}, {1, 1}, {0, 1}, {0, 1}, {1, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {1, 1},
        {1, 1}, {0, 0}, {1, 1}, {1, 1}, {0, 0}, {1, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 2}, {0, 0}, {0, 0}};
    std::vector<std::pair<int, int>> seen;
    for (const Row& row : kRows) {
        // Covers every command code in the table, the highest being 130. The debug target gets the
        // same set below, so neither path can succeed.
        for (int c = 0; c < 256; ++c) comm_.failOn.insert(c);
        comm_.Config().SetEmulatorType(row.emulatorType);
        target_->failing = comm_.failOn;
        nwb::GroupRegisterAccess access(group_);
        Taken();
        std::vector<uint32_t> units(row.readUnits);
        if (row.readUnits > 0) {
            // With every command failing, a read must report no units at all, even for sets that
            // would fetch several blocks.
            EXPECT_EQ(access.Read(row.transfer, units), 0) << row.name;
        }
        // Counted before Taken, which empties the boxes; otherwise the read's boxes would be lost
        // or added to the write's.
        const int read = static_cast<int>(ui_.boxes.size());
        Taken();
        // The answer is left unchecked because only the boxes matter here; a write that sends
        // nothing, such as the OrvoB record with no register named, can still answer ok.
        access.Write(row.transfer, row.written);
        seen.push_back({read, static_cast<int>(ui_.boxes.size())});
        Taken();
    }
    // Writes the counts in the form of the list above, so a failure shows the whole new list at
    // once.
    std::string text;
    for (auto [r, w] : seen) text += "{" + std::to_string(r) + ", " + std::to_string(w) + "}, ";
    EXPECT_EQ(seen, boxes) << text;
}

}  // namespace
}  // namespace cmdtest
