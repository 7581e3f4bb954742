/*
 * Moves whole register sets between the debug target and a flat array of 32-bit units, guided by
 * table rows that list the exchanges to send and the fields that tie reply bytes to units. A read
 * runs the row's steps into a few byte replies and then spreads them over the units; a write
 * gathers records or single values from the units and sends them step by step. One Transfer object
 * lives for one such run and holds its state: the bank, the register pointer once read, and the
 * count answered. Bank selection wraps the steps, so it is set before the first exchange and put
 * back afterwards. The last functions use the same fields to convert records without any link.
 */
#include "ide/debug/commands/register_sets.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "ide/debug/commands/register_host.h"
#include "ide/debug/common_debugger.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/project/error.h"
#include "toolhost/xtensa_bridge.h"

namespace nwb {
namespace {

namespace code = targetconn::code;
using Units = std::span<uint32_t>;
using ConstUnits = std::span<const uint32_t>;

// ---- replies and fields ----

// The most replies a set's read gathers, and the most bytes of one: a memory block.
constexpr size_t kMostReplies = 3;
constexpr size_t kReplyBytes = 2 * static_cast<size_t>(targetconn::kMemUnits);

// Only the first `size` bytes mean anything, as the array itself is not initialised. A reply that
// no step filled has size 0, and ValueAt then gives 0 for every offset.
struct Reply {
    std::array<uint8_t, kReplyBytes> bytes;
    size_t size = 0;
};
using Replies = std::array<Reply, kMostReplies>;

// A register's value: `width` bytes at `offset` as the record holds them; 0 beyond the reply.
uint32_t ValueAt(const Reply& reply, size_t offset, int width) {
    // A value that is only partly inside counts as outside: with size 6, offset 4 and width 4 the
    // end is 8, so the result is 0 and not the two bytes that remain.
    if (offset + static_cast<size_t>(width) > reply.size) return 0;
    const uint8_t* at = reply.bytes.data() + offset;
    switch (width) {
        case 1: return *at;
        case 2: {
            // Copied, not cast, because a field's offset need not be aligned. The value takes the
            // byte order of the machine this runs on.
            uint16_t v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        // A field's width must be 1, 2 or 4: the check above counts `width` bytes, and this branch
        // copies four.
        default: {
            uint32_t v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
    }
}

// Counterpart of ValueAt: a value that doesn't fit entirely in the record is dropped without a
// sign to the caller. Narrowing first makes the low bits go out whatever the byte order:
// 0x12345678 is stored as 0x5678 for width 2 and as 0x78 for width 1.
void PutValueAt(uint8_t* record, size_t recordSize, size_t offset, int width, uint32_t value) {
    if (offset + static_cast<size_t>(width) > recordSize) return;
    const auto narrow = static_cast<uint16_t>(value);
    const auto byte = static_cast<uint8_t>(value);
    std::memcpy(record + offset,
                width == 1   ? static_cast<const void*>(&byte)
                : width == 2 ? static_cast<const void*>(&narrow)
                             : static_cast<const void*>(&value),
                static_cast<size_t>(width));
}

// Units beyond the reply's room are cut off, so `size` is always even and within the buffer.
// `units` must hold at least as many entries as are copied.
void SetUnits(Reply& reply, const uint16_t* units, size_t count) {
    reply.size = 2 * std::min(count, reply.bytes.size() / 2);
    std::memcpy(reply.bytes.data(), units, reply.size);
}

// The record's bytes are taken as they lie in memory, so a field's offset is an offset into T's
// layout. A record too large for a reply fails to compile.
template <class T>
void SetRecord(Reply& reply, const T& record) {
    static_assert(sizeof record <= kReplyBytes);
    std::memcpy(reply.bytes.data(), &record, sizeof record);
    reply.size = sizeof record;
}

// A run marked kAsked is as long as the caller's span; callers still stop at the span's end, since
// such a run may start past unit 0.
int RunCount(const RegisterField& field, size_t units) {
    return field.count == kAsked ? static_cast<int>(units) : field.count;
}

// Register i of a run: its byte in the reply.
size_t OffsetOf(const RegisterField& field, int i, bool& inside) {
    // For a descending field with offset 6 and width 2, registers 0 to 3 lie at 6, 4, 2 and 0.
    // Register 4 would need step 8, more than the offset, and the unsigned subtraction would wrap;
    // `inside` is then false and the returned offset must not be used.
    const size_t step = static_cast<size_t>(i) * field.width;
    inside = !(field.flags & field_flag::kDescending) || step <= field.offset;
    return field.flags & field_flag::kDescending ? field.offset - step : field.offset + step;
}

// The replies into the set's units by its fields; `registers` is the selected peripheral's table.
void FieldsToUnits(std::span<const RegisterField> fields, const Replies& replies, Units out,
                   const RegisterTable* registers = nullptr) {
    // Units that no field covers keep their value, so a caller who wants zeros there must clear
    // the span first. Where fields overlap, the later one in the table wins.
    for (const RegisterField& field : fields) {
        const Reply& reply = replies[field.reply];
        int count = RunCount(field, out.size());
        // The run follows the peripheral's table, not consecutive offsets, and can't be longer
        // than that table. Without a table the field is skipped.
        if (field.flags & field_flag::kPeripheralAddress) {
            if (!registers) continue;
            count = std::min(count, static_cast<int>(registers->size()));
        }
        for (int i = 0; i < count && field.unit + static_cast<size_t>(i) < out.size(); ++i) {
            uint32_t& unit = out[field.unit + static_cast<size_t>(i)];
            // Addresses count 16-bit units, hence the doubling: address 0x10 is byte 32 of the
            // reply. This takes the reply's first unit as address 0.
            if (field.flags & field_flag::kPeripheralAddress) {
                // A register address outside the block reads as 0.
                unit = ValueAt(reply, 2 * static_cast<size_t>((*registers)[static_cast<size_t>(i)].address), 2);
                continue;
            }
            bool inside = true;
            const size_t offset = OffsetOf(field, i, inside);
            unit = inside ? ValueAt(reply, offset, field.width) : 0;
        }
    }
}

// A record of `size` bytes from the units, by the fields of reply `which`; the rest zeros.
void UnitsToRecord(std::span<const RegisterField> fields, int which, ConstUnits units, uint8_t* record, size_t size) {
    std::memset(record, 0, size);
    for (const RegisterField& field : fields) {
        if (field.reply != which) continue;
        const int count = RunCount(field, units.size());
        // A span shorter than the run just ends it; the registers without a unit keep the zeros
        // set above.
        for (int i = 0; i < count && field.unit + static_cast<size_t>(i) < units.size(); ++i) {
            bool inside = true;
            const size_t offset = OffsetOf(field, i, inside);
            if (inside) PutValueAt(record, size, offset, field.width, units[field.unit + static_cast<size_t>(i)]);
        }
    }
}

// Built in a byte buffer and copied over, so T must be trivially copyable. Registers that no field
// of reply `which` names come out as zero.
template <class T>
T RecordFromUnits(std::span<const RegisterField> fields, int which, ConstUnits units) {
    uint8_t bytes[sizeof(T)];
    UnitsToRecord(fields, which, units, bytes, sizeof bytes);
    T record;
    std::memcpy(&record, bytes, sizeof record);
    return record;
}

// The units a set's fields fill.
size_t FieldUnits(std::span<const RegisterField> fields) {
    // The end of the furthest run of fixed length: runs of 8 at unit 0 and of 2 at unit 8 give 10.
    // Runs marked kAsked are left out because their length is known only from a caller's span.
    size_t units = 0;
    for (const RegisterField& field : fields)
        if (field.count != kAsked) units = std::max(units, field.unit + static_cast<size_t>(field.count));
    return units;
}

// The lookup's result is dereferenced unchecked, so use this only for sets that have a row under
// ExternalBank::None.
const RegisterSetRow& RowOfSet(RegisterSet set) { return *RegisterSetRowOf(set, ExternalBank::None); }

// ---- the connection's records, each moved as its bytes ----

struct RecordWay {
    // `get` and `set` only exchange the record with the connection object; the command that moves
    // it to or from the target is sent by the step, after `set` and before `get`.
    LinkRecord record;
    void (*get)(const targetconn::RegisterSetLink&, Reply&);
    void (*set)(targetconn::RegisterSetLink&, std::span<const RegisterField>, int, ConstUnits);
};

// The getter and setter are template arguments, so the lambdas capture nothing, convert to plain
// function pointers and let the table be constexpr.
template <class T, void (targetconn::RegisterSetLink::*Get)(T&) const,
          void (targetconn::RegisterSetLink::*Put)(const T*)>
constexpr RecordWay WayOf(LinkRecord record) {
    return {record,
            [](const targetconn::RegisterSetLink& link, Reply& reply) {
                T regs;
                (link.*Get)(regs);
                SetRecord(reply, regs);
            },
            [](targetconn::RegisterSetLink& link, std::span<const RegisterField> fields, int which, ConstUnits units) {
                // The setter is handed the address of a local, which is gone once this call
                // returns.
                const T regs = RecordFromUnits<T>(fields, which, units);
                (link.*Put)(&regs);
            }};
}

using L = targetconn::RegisterSetLink;
// A new LinkRecord needs its own row here: the lookup below has no failure result and answers an
// unlisted record with the first row.
constexpr RecordWay kRecordWays[] = {
    WayOf<targetconn::REGORVONCANON, &L::GetRegOrvoN, &L::SetRegOrvoN>(LinkRecord::OrvoN),
    WayOf<targetconn::tagOrvoBRegs, &L::GetRegOrvoB, &L::SetRegOrvoB>(LinkRecord::OrvoB),
    WayOf<targetconn::REGDALENACANON, &L::GetRegDalenADsp, &L::SetRegDalenADsp>(LinkRecord::DalenA),
};

const RecordWay& WayOfRecord(LinkRecord record) {
    for (const RecordWay& way : kRecordWays)
        if (way.record == record) return way;
    return kRecordWays[0];
}

// ---- one transfer ----

// The window's bank selection: its low bits name the bank.
constexpr int kBankSelectionMask = 0x0F;
constexpr uint32_t kRegisterPointer = kVelkRegisterPointer;

// Null both without a connection and with one that offers no register records, so a caller has a
// single pointer to test.
targetconn::RegisterSetLink* RecordsOf(RegisterHost& host) {
    targetconn::NrCommonComm* comm = host.Comm();
    return comm ? comm->RegisterSets() : nullptr;
}

targetconn::RegisterGroupLink* GroupsOf(RegisterHost& host) {
    targetconn::NrCommonComm* comm = host.Comm();
    return comm ? comm->RegisterGroups() : nullptr;
}

// The needs are bits tested one by one, and a row with none passes. Connection checks come first,
// so the host is not asked whether it is stopped when a needed connection is absent.
bool Holds(RegisterHost& host, uint16_t needs) {
    if ((needs & need::kComm) && !host.Comm()) return false;
    if ((needs & need::kConnected) && !host.IsConnected()) return false;
    if ((needs & need::kRecords) && !RecordsOf(host)) return false;
    if ((needs & need::kGroups) && !GroupsOf(host)) return false;
    if ((needs & need::kStopped) && !host.IsStoppedInDebugMode()) return false;
    if ((needs & need::kTarget) && !host.Target()) return false;
    return true;
}

// Turns an NrErrorHandling into a plain false; exceptions of other types still pass through.
template <class F>
bool Quietly(F&& exchanges) {
    try {
        return exchanges();
    } catch (const NrErrorHandling&) {
        return false;
    }
}

// Holds references to the host, the transfer and the row, so it must not outlive them. The cached
// pointer and the flags belong to one run, so make a new object for each transfer.
class Transfer {
public:
    // bank_ keeps the low four bits, so a selection of 0x13 gives bank 3. It serves the DSP bank,
    // external ranges and peripherals; register groups, target sets and the pointer selection use
    // the unmasked t_.bank.
    Transfer(RegisterHost& host, const RegisterTransfer& transfer, const RegisterSetRow& row)
        : host_(host), t_(transfer), row_(row), bank_(transfer.bank & kBankSelectionMask) {}

    // The read's exchanges, a reply each, within the row's bank selection.
    bool Read(Replies& replies, size_t asked) {
        return WithBank([&] {
            // Step i fills reply i, the number that the fields refer to. The first failed step
            // ends the read.
            for (size_t i = 0; i < row_.read.size() && i < replies.size(); ++i)
                if (!ReadStep(row_.read[i], replies[i], asked)) return false;
            return true;
        });
    }
    // The write's exchanges within the row's bank selection.
    bool Write(ConstUnits units) {
        return WithBank([&] {
            // Steps go in table order and the first failure stops the rest; what earlier steps
            // sent is not taken back.
            for (const LinkStep& step : row_.write)
                if (!WriteStep(step, units)) return false;
            return true;
        });
    }
    // The units the link answered, when its answer says how many (a register group); -1 otherwise.
    int Answered() const { return answered_; }
    // Indexed by the masked bank, 0 to 15. ReadRegisterSet calls this for sets of every kind, so
    // the host needs an entry for that bank even when no field uses it.
    const RegisterTable& PeripheralRegisters() { return host_.Peripherals()[static_cast<size_t>(bank_)].registers; }

private:
    int Send(int code, int timeoutMs, void* data = nullptr, int size = 0) {
        return host_.Send(code, data, size, timeoutMs);
    }

    // Asks `count` units at `address` with the code; the answer's units (at most those asked) are the reply.
    bool AskMemory(int code, uint32_t address, uint32_t count, int timeoutMs, Reply& reply) {
        // The order matters: the parameters are placed on the connection, the command is sent, and
        // only then is the answer fetched from the connection.
        targetconn::NrCommonComm* comm = host_.Comm();
        if (!comm) return false;
        targetconn::MEMSTR request;
        request.address = address;
        request.count = std::min<uint32_t>(count, targetconn::kMemUnits);
        comm->SetMemoryParams(&request);
        if (!Send(code, timeoutMs)) return false;
        targetconn::MEMSTR answer;
        comm->GetMemory(answer);
        // The shorter count wins: 16 units asked and 10 answered make a reply of 20 bytes, and
        // fields past that read as 0.
        SetUnits(reply, answer.data, std::min(request.count, answer.count));
        return true;
    }

    // Writes one unit: the value is placed on the connection first, and the command code then
    // decides how it is written.
    bool PutUnit(int code, uint32_t address, uint16_t value, int timeoutMs) {
        targetconn::NrCommonComm* comm = host_.Comm();
        if (!comm) return false;
        targetconn::MEMSTR unit;
        unit.address = address;
        unit.count = 1;
        unit.data[0] = value;
        comm->SetMemory(&unit);
        return Send(code, timeoutMs) != 0;
    }

    // The register pointer, read once a transfer.
    bool ReadPointer() {
        // Later calls reuse the first value, even after WithPointer has changed the pointer on the
        // target. Addresses taken from the pointer's group thus still follow the value found at
        // the start.
        if (pointer_) return true;
        Reply reply;
        if (!AskMemory(code::kReadRegisterFile, kRegisterPointer, 1, kCommandTimeoutMs, reply)) return false;
        pointer_ = static_cast<uint16_t>(ValueAt(reply, 0, 2));
        return true;
    }

    bool AddressOf(const LinkStep& step, uint32_t& address) {
        // Here the transfer's address is an index into the peripheral's table, not an address, and
        // the other address flags are not looked at.
        if (step.at & link_at::kPeripheral) {
            const RegisterTable& registers = PeripheralRegisters();
            if (t_.address >= registers.size()) return false;
            address = registers[t_.address].address;
            return true;
        }
        // The remaining flags add up. With step address 0, transfer address 2 and a pointer of
        // 0x35, whose group part is 0x30, the result is 0x32.
        address = step.address;
        if (step.at & link_at::kTransfer) address += t_.address;
        if (step.at & link_at::kPointerGroup) {
            if (!ReadPointer()) return false;
            address += *pointer_ & 0xF0u;
        }
        if (step.at & link_at::kBankStart) {
            uint32_t start = 0, size = 0;
            if (!host_.ExternalBankRange(bank_, start, size)) return false;
            address += start;
        }
        return true;
    }

    // The count may exceed one memory block; the memory ways cut it to kMemUnits themselves.
    bool CountOf(const LinkStep& step, size_t asked, uint32_t& count) {
        if (step.count == kAsked) {
            count = static_cast<uint32_t>(asked);
        } else if (step.count == kBankSize) {
            uint32_t start = 0;
            if (!host_.ExternalBankRange(bank_, start, count)) return false;
        } else {
            count = static_cast<uint32_t>(step.count);
        }
        return true;
    }

    bool ReadStep(const LinkStep& step, Reply& reply, size_t asked) {
        switch (step.way) {
            case LinkWay::Record: {
                targetconn::RegisterSetLink* records = RecordsOf(host_);
                // The command must succeed before the record is fetched, since the getter takes
                // what the connection then holds.
                if (!records || !Send(step.code, step.timeoutMs)) return false;
                WayOfRecord(step.record).get(*records, reply);
                return true;
            }
            case LinkWay::Memory: {
                uint32_t address = 0, count = 0;
                return AddressOf(step, address) && CountOf(step, asked, count) &&
                       AskMemory(step.code, address, count, step.timeoutMs, reply);
            }
            case LinkWay::SessionMemory: {
                uint32_t address = 0, count = 0;
                if (!AddressOf(step, address) || !CountOf(step, asked, count)) return false;
                std::array<uint16_t, targetconn::kMemUnits> units{};
                // Must stay ahead of the read, because the local array has room for only kMemUnits
                // units. ReadMemory reports just success or failure, so the whole count becomes
                // the reply.
                count = std::min<uint32_t>(count, targetconn::kMemUnits);
                if (!host_.ReadMemory(units.data(), address, count, step.code)) return false;
                SetUnits(reply, units.data(), count);
                return true;
            }
            case LinkWay::Pc: {
                const uint32_t pc = host_.ReadPc();
                if (pc == kNoPc) return false;
                // One PC byte per 16-bit unit, lowest first: 0x00123456 becomes 0x56, 0x34, 0x12,
                // 0x00 at reply offsets 0, 2, 4 and 6.
                const uint16_t bytes[] = {static_cast<uint16_t>(pc & 0xFF), static_cast<uint16_t>((pc >> 8) & 0xFF),
                                          static_cast<uint16_t>((pc >> 16) & 0xFF), static_cast<uint16_t>(pc >> 24)};
                SetUnits(reply, bytes, std::size(bytes));
                return true;
            }
            case LinkWay::Group: {
                targetconn::RegisterGroupLink* groups = GroupsOf(host_);
                if (!groups) return false;
                // The group has to be chosen before the command goes out.
                groups->SetRegisterGroupIndex(t_.bank);
                // The command's block has room for every register the debugger can list.
                auto block = std::make_unique<toolhost::XT_REGISTERS>();
                if (!Send(step.code, step.timeoutMs, block.get(), static_cast<int>(sizeof *block))) return false;
                // The values come from the connection, not from the block passed with the command.
                const std::vector<uint16_t>& data = groups->GetXtnsaRegData();
                const size_t n = std::min({data.size(), static_cast<size_t>(targetconn::kMemUnits), asked});
                SetUnits(reply, data.data(), n);
                // Kept so that ReadRegisterSet can report the real number of registers. An empty
                // answer counts as a failed read.
                answered_ = static_cast<int>(n);
                return n > 0;
            }
            case LinkWay::TargetSet: {
                BankedRegisterSets* sets = host_.Target() ? host_.Target()->BankedRegisters() : nullptr;
                tagOrvoDRegs regs;
                // Bank 0 means the plain register set, and the numbered banks start at 1: bank 3
                // is read as ReadRegisterBank(2).
                if (!sets || !(t_.bank == 0 ? sets->ReadRegisters(&regs) : sets->ReadRegisterBank(t_.bank - 1, &regs)))
                    return false;
                SetRecord(reply, regs);
                return true;
            }
            case LinkWay::TargetPc: {
                const uint32_t pc = host_.Target() ? host_.Target()->ReadPC() : kNoPc;
                if (pc == kNoPc) return false;
                // Stored as one four-byte value, unlike the Pc way above, which spreads the bytes
                // over four units.
                SetRecord(reply, pc);
                return true;
            }
            default: return false;
        }
    }

    // The mask goes to the records, when kept, once before the first put.
    void MarkMask() {
        // Called by PutRecord and PutUnit after their early checks, so steps skipped by their mask
        // never set the flag. A second put finds marked_ set and leaves the flag alone.
        if (!(row_.flags & set_flag::kMarkMask) || marked_) return;
        marked_ = true;
        if (targetconn::RegisterSetLink* records = RecordsOf(host_)) records->SetModifiedFlag(t_.mask);
    }

    // A write that lands on the family's own register pointer goes with the pointer's command.
    // Once this transfer has selected a bank, the step's code is used throughout.
    int UnitCode(const LinkStep& step, uint32_t address) {
        if (!(step.flags & step_flag::kPointerCode) || selected_) return step.code;
        const int pointer = FamilyRowOf(host_.EmulatorType()).registerPointer;
        // Tested first so that the marker for a family without a pointer is never compared as an
        // address.
        return pointer != kNoRegisterPointer && address == static_cast<uint32_t>(pointer) ? code::kWriteRegisterPointer
                                                                                          : step.code;
    }

    bool WriteStep(const LinkStep& step, ConstUnits units) {
        // A step whose registers were not changed counts as done, so the next steps still run:
        // whenMask 4 with a mask of 3 is skipped.
        if (step.whenMask != 0 && !(t_.mask & step.whenMask)) return true;
        size_t at = static_cast<size_t>(step.valueUnit);
        // In this case step.count is the limit for the address, not a length. With valueUnit 16
        // and address 3 the value comes from unit 19.
        if (step.flags & step_flag::kValueAtAddress) {
            if (t_.address >= static_cast<uint32_t>(step.count)) return false;
            at += t_.address;
        }
        // A unit missing from the caller's span is written as 0.
        const uint32_t value = (at < units.size() ? units[at] : 0) & step.valueMask;
        switch (step.way) {
            case LinkWay::PutRecord: {
                targetconn::RegisterSetLink* records = RecordsOf(host_);
                if (!records) return false;
                MarkMask();
                // The record goes out whole, so the units must hold every register's value and not
                // just the changed ones. It is placed on the connection before the command that
                // sends it.
                WayOfRecord(step.record).set(*records, row_.fields, step.reply, units);
                return Send(step.code, step.timeoutMs) != 0;
            }
            case LinkWay::PutUnit: {
                uint32_t address = 0;
                if (!AddressOf(step, address)) return false;
                MarkMask();
                return PutUnit(UnitCode(step, address), address, static_cast<uint16_t>(value), step.timeoutMs);
            }
            case LinkWay::PutPc: {
                targetconn::NrCommonComm* comm = host_.Comm();
                if (!comm) return false;
                // The PC is cut to 16 bits on this way: 0x12345 goes as 0x2345 if the mask lets
                // all bits through.
                comm->SetPCAddress(static_cast<uint16_t>(value) & step.valueMask);
                return Send(step.code, step.timeoutMs) != 0;
            }
            case LinkWay::PutGroupRegister: {
                targetconn::RegisterGroupLink* groups = GroupsOf(host_);
                if (!groups) return false;
                groups->SetRegisterGroupIndex(t_.bank);
                groups->SetRegisterIndex(static_cast<int>(t_.address));
                // The connection picks the register by group and row: the record's own name is a blank.
                toolhost::XT_SINGLE_REGISTER record{value, " "};
                return Send(step.code, step.timeoutMs, &record, static_cast<int>(sizeof record)) != 0;
            }
            case LinkWay::PutTargetSet: {
                BankedRegisterSets* sets = host_.Target() ? host_.Target()->BankedRegisters() : nullptr;
                if (!sets) return false;
                const auto regs = RecordFromUnits<tagOrvoDRegs>(row_.fields, step.reply, units);
                // Same numbering as in the read: 0 is the plain set and bank 3 is
                // WriteRegisterBank(2).
                return t_.bank == 0 ? sets->WriteRegisters(&regs) : sets->WriteRegisterBank(t_.bank - 1, &regs);
            }
            case LinkWay::PutTargetPc: return host_.Target() && host_.Target()->WritePC(value);
            case LinkWay::PutTargetStatus: return host_.Target() && host_.Target()->WriteStatusRegister(value);
            default: return false;
        }
    }

    // The register pointer set to `value` around the exchanges and put back after them.
    template <class F>
    bool WithPointer(uint16_t value, F&& exchanges) {
        if (!ReadPointer()) return false;
        // A copy of the value to restore. It is put back once the exchanges return, whether they
        // succeeded or not, and the result is theirs alone.
        const uint16_t kept = *pointer_;
        if (!PutUnit(code::kWriteRegisterPointer, kRegisterPointer, value, kCommandTimeoutMs)) return false;
        selected_ = true;
        const bool ok = exchanges();
        PutUnit(code::kWriteRegisterPointer, kRegisterPointer, kept, kCommandTimeoutMs);
        return ok;
    }

    // The emulator's DSP bank selection set to the window's bank around the exchanges and put
    // back whatever they did (nothing is sent once a lost link closed the connection).
    template <class F>
    bool WithDspBank(F&& exchanges) {
        targetconn::RegisterSetLink* records = RecordsOf(host_);
        if (!records) return false;
        int kept = 0;
        try {
            // The emulator's present bank is read first, so there is something to restore; if that
            // or the selection fails, the exchanges don't run.
            if (!Send(code::kReadDspBank, kCommandTimeoutMs)) return false;
            kept = records->GetDspExternalRegisterBank();
            records->SetDspExternalRegisterBank(bank_);
            if (!Send(code::kWriteDspBank, kCommandTimeoutMs)) return false;
        } catch (const NrErrorHandling&) {
            return false;
        }
        selected_ = true;
        // Errors are caught here so that control still reaches the restore below.
        const bool ok = Quietly(exchanges);
        try {
            records->SetDspExternalRegisterBank(kept);
            // Send stands left of `&&` so that the old bank goes back even when the exchanges
            // failed; success needs both.
            return Send(code::kWriteDspBank, kCommandTimeoutMs) != 0 && ok;
        } catch (const NrErrorHandling&) {
            return false;
        }
    }

    template <class F>
    bool WithBank(F&& exchanges) {
        switch (row_.select) {
            case BankSelect::None: break;
            case BankSelect::Pointer:
                // Bank 0 runs with the pointer as it stands, with no extra commands.
                if (t_.bank == 0) break;
                return WithPointer(static_cast<uint16_t>(t_.bank), exchanges);
            case BankSelect::PointerGroup:
                if (!ReadPointer()) return false;
                // Keeps the upper half and replaces the lower: pointer 0x35 with bank 7 gives
                // 0x37. The bank is not masked here, so it must lie in 0 to 15 to leave the upper
                // half alone.
                return WithPointer(static_cast<uint16_t>((*pointer_ & 0xF0u) | static_cast<uint32_t>(t_.bank)),
                                   exchanges);
            case BankSelect::DspBank: return WithDspBank(exchanges);
        }
        return exchanges();
    }

    RegisterHost& host_;
    const RegisterTransfer& t_;
    const RegisterSetRow& row_;
    const int bank_;
    // Empty until ReadPointer succeeds, then the value from before any selection made by this
    // transfer.
    std::optional<uint16_t> pointer_;
    // selected_ is set once a bank or pointer selection has gone out, and UnitCode reads it;
    // marked_ lets MarkMask act once.
    bool selected_ = false, marked_ = false;
    int answered_ = -1;
};

// The same set can have different rows depending on the emulator family's external bank. The
// result may be null, which both callers check.
const RegisterSetRow* RowFor(RegisterHost& host, RegisterSet set) {
    return RegisterSetRowOf(set, FamilyRowOf(host.EmulatorType()).externalBank);
}

}  // namespace

// Returns how many units are valid, or 0 on failure. The span is cleared first and filled only
// after all exchanges succeed, so a failed read leaves zeros.
int ReadRegisterSet(RegisterHost& host, const RegisterTransfer& transfer, std::span<uint32_t> out) {
    std::fill(out.begin(), out.end(), 0);
    const RegisterSetRow* row = RowFor(host, transfer.set);
    if (!row || row->read.empty() || out.empty() || !Holds(host, row->readNeeds)) return 0;
    const int all = static_cast<int>(out.size());
    // A target without external banks is not an error: the window gets all its units as zeros and
    // nothing is sent.
    if ((row->readNeeds & need::kWindowBanks) && host.ExternalBankCount() == 0) return all;
    Transfer run(host, transfer, *row);
    Replies replies;
    const auto exchanges = [&] { return run.Read(replies, out.size()); };
    // Rows marked quiet turn a link error into a failed read; for other rows the exception reaches
    // the caller.
    if (!(row->flags & set_flag::kReadQuiet ? Quietly(exchanges) : exchanges())) return 0;
    FieldsToUnits(row->fields, replies, out, &run.PeripheralRegisters());
    // If 40 units were asked and a group answered 24, the result is 24 and the rest stay zero.
    return run.Answered() >= 0 ? run.Answered() : all;
}

bool WriteRegisterSet(RegisterHost& host, const RegisterTransfer& transfer, std::span<const uint32_t> units) {
    const RegisterSetRow* row = RowFor(host, transfer.set);
    if (!row || row->write.empty()) return false;
    // With nothing changed, the row decides: Sent goes on, Done reports success, and otherwise the
    // write fails. This comes before the needs are checked, so Done succeeds even without a
    // connection.
    if (transfer.mask == 0 && row->emptyMask != EmptyMask::Sent) return row->emptyMask == EmptyMask::Done;
    if (units.empty() || !Holds(host, row->writeNeeds)) return false;
    // A row that takes one unit at the transfer's address: the others go as zeros.
    constexpr size_t kMostPlacedUnits = 64;
    std::array<uint32_t, kMostPlacedUnits> placed{};
    if (row->flags & set_flag::kUnitAtAddress) {
        // The caller's single unit moves to its register's place: with 8 field units, address 3
        // and value 0x5A, unit 3 of 8 holds 0x5A and the rest are 0.
        const size_t count = FieldUnits(row->fields);
        if (transfer.address >= count || count > placed.size()) return false;
        placed[transfer.address] = units[0];
        units = std::span<const uint32_t>(placed).first(count);
    }
    Transfer run(host, transfer, *row);
    const auto exchanges = [&] { return run.Write(units); };
    return row->flags & set_flag::kWriteQuiet ? Quietly(exchanges) : exchanges();
}

// ---- records as units, by their sets' fields ----

void OrvoBToUnits(const targetconn::tagOrvoBRegs& regs, std::span<uint32_t> units) {
    Replies replies;
    SetRecord(replies[0], regs);
    FieldsToUnits(RowOfSet(RegisterSet::OrvoBRecord).fields, replies, units);
}

// A span shorter than the set is accepted; registers without a unit become zero.
targetconn::tagOrvoBRegs OrvoBFromUnits(std::span<const uint32_t> units) {
    return RecordFromUnits<targetconn::tagOrvoBRegs>(RowOfSet(RegisterSet::OrvoBRecord).fields, 0, units);
}

void DalenAToUnits(const targetconn::REGDALENACANON& regs, const uint16_t* bank0, const uint16_t* bank1,
                   std::span<uint32_t> units) {
    Replies replies;
    // The order must match the reply numbers in the set's fields: the record, then bank 0, then
    // bank 1. Each bank pointer must lead to kDataBankWords words.
    SetRecord(replies[0], regs);
    SetUnits(replies[1], bank0, dalena_unit::kDataBankWords);
    SetUnits(replies[2], bank1, dalena_unit::kDataBankWords);
    FieldsToUnits(RowOfSet(RegisterSet::DalenARecord).fields, replies, units);
}

// Builds the complete record and, for the banks named in `mask`, a write of one data word. Both
// banks use the same word number.
DalenAWrite DalenAFromUnits(std::span<const uint32_t> units, uint32_t word, uint32_t mask) {
    namespace u = dalena_unit;
    DalenAWrite w;
    w.regs = RecordFromUnits<targetconn::REGDALENACANON>(RowOfSet(RegisterSet::DalenARecord).fields, 0, units);
    const auto dataWord = [&](targetconn::MEMSTR& bank, size_t first) {
        bank.address = word;
        bank.count = 1;
        // `first` is the bank's start among the units, so word 5 of bank 1 comes from unit kBank1
        // + 5, or is 0 if the span ends before it.
        bank.data[0] = static_cast<uint16_t>(first + word < units.size() ? units[first + word] : 0);
    };
    // A word number outside the data banks leaves both bank writes as they were constructed; only
    // the record is filled.
    if (word < u::kDataBankWords) {
        if (mask & targetconn::dalena_mask::kBank0Bit) dataWord(w.bank0, u::kBank0);
        if (mask & targetconn::dalena_mask::kBank1Bit) dataWord(w.bank1, u::kBank1);
    }
    return w;
}

}  // namespace nwb
