#include "ide/debug/commands/register_sets.h"

#include <algorithm>
#include <vector>

#include "ide/debug/commands/debug_commands.h"

namespace nwb {
namespace {

using B = targetconn::tagOrvoBRegs;
// The OrvoB record's registers in unit order.
constexpr uint8_t B::* kOrvoBBytes[] = {&B::a,  &B::f,  &B::b,  &B::c,  &B::d,  &B::e,  &B::h,  &B::l, &B::a2,
                                        &B::f2, &B::b2, &B::c2, &B::d2, &B::e2, &B::h2, &B::l2, &B::i, &B::r};
constexpr uint16_t B::* kOrvoBWords[] = {&B::ix, &B::iy, &B::sp, &B::pc};
static_assert(std::size(kOrvoBBytes) + std::size(kOrvoBWords) == kOrvoBRecordUnits);

template <size_t N>
void Copy(const uint16_t (&from)[N], std::span<uint32_t> to) {
    std::copy(std::begin(from), std::end(from), to.begin());
}

template <size_t N>
void Copy(std::span<const uint32_t> from, uint16_t (&to)[N]) {
    for (size_t i = 0; i < N; ++i) to[i] = static_cast<uint16_t>(from[i]);
}

void DataWord(targetconn::MEMSTR& bank, uint32_t word, uint32_t value) {
    bank.address = word;
    bank.count = 1;
    bank.data[0] = static_cast<uint16_t>(value);
}

}  // namespace

void OrvoBToUnits(const B& regs, std::span<uint32_t> units) {
    size_t u = 0;
    for (auto byte : kOrvoBBytes) units[u++] = regs.*byte;
    for (auto word : kOrvoBWords) units[u++] = regs.*word;
}

B OrvoBFromUnits(std::span<const uint32_t> units) {
    B regs;
    size_t u = 0;
    for (auto byte : kOrvoBBytes) regs.*byte = static_cast<uint8_t>(units[u++]);
    for (auto word : kOrvoBWords) regs.*word = static_cast<uint16_t>(units[u++]);
    return regs;
}

void DalenAToUnits(const targetconn::REGDALENACANON& regs, const uint16_t* bank0, const uint16_t* bank1,
                   std::span<uint32_t> units) {
    namespace u = dalena_unit;
    units[u::kPc] = regs.pc;
    units[u::kSr] = regs.sr;
    units[u::kP] = regs.p;
    units[u::kA] = regs.a;
    units[u::kX] = regs.x;
    units[u::kY] = regs.y;
    Copy(regs.pointer, units.subspan(u::kPointer));
    Copy(regs.ext, units.subspan(u::kExt));
    Copy(regs.secondBuffer, units.subspan(u::kSecond));
    Copy(regs.stack, units.subspan(u::kStack));
    std::copy(bank0, bank0 + u::kDataBankWords, units.begin() + u::kBank0);
    std::copy(bank1, bank1 + u::kDataBankWords, units.begin() + u::kBank1);
}

DalenAWrite DalenAFromUnits(std::span<const uint32_t> units, uint32_t word, uint32_t mask) {
    namespace u = dalena_unit;
    DalenAWrite w;
    w.regs.pc = static_cast<uint16_t>(units[u::kPc]);
    w.regs.sr = static_cast<uint16_t>(units[u::kSr]);
    w.regs.p = units[u::kP];
    w.regs.a = units[u::kA];
    w.regs.x = static_cast<uint16_t>(units[u::kX]);
    w.regs.y = static_cast<uint16_t>(units[u::kY]);
    Copy(units.subspan(u::kPointer), w.regs.pointer);
    Copy(units.subspan(u::kExt), w.regs.ext);
    Copy(units.subspan(u::kSecond), w.regs.secondBuffer);
    Copy(units.subspan(u::kStack), w.regs.stack);
    if (word < u::kDataBankWords) {
        if (mask & targetconn::dalena_mask::kBank0Bit) DataWord(w.bank0, word, units[u::kBank0 + word]);
        if (mask & targetconn::dalena_mask::kBank1Bit) DataWord(w.bank1, word, units[u::kBank1 + word]);
    }
    return w;
}

// ---- the sets' transfers through the command group ----

namespace {

using Units = std::span<uint32_t>;
using ConstUnits = std::span<const uint32_t>;
using Transfer = RegisterTransfer;

// The group's accessors move 16-bit units: read into a buffer of the span's size, widened on success.
template <class F>
bool ReadShort(Units out, F&& read) {
    std::vector<uint16_t> units(out.size());
    if (!read(units.data(), static_cast<int>(units.size()))) return false;
    std::copy(units.begin(), units.end(), out.begin());
    return true;
}

uint16_t Unit(ConstUnits units, uint32_t at = 0) { return static_cast<uint16_t>(at < units.size() ? units[at] : 0); }

// The register sets of the session's debug target, when it moves any whole (OrvoD).
BankedRegisterSets* BankedSets(NrDebugCommands& group) {
    NrCommonDebugger* target = group.GetDebugger();
    return target ? target->BankedRegisters() : nullptr;
}

}  // namespace

// The sets' routes, a friend of the command group: the accessors only they use are its own.
struct RegisterSetRoutes {
    // ---- the reads: true when the units were read ----

    static bool ReadOrvoNRecord(NrDebugCommands& g, const Transfer&, Units out) {
        targetconn::REGORVONCANON regs;
        if (!g.ReadOrvoNRegisters(&regs)) return false;
        std::copy_n(regs.reg, std::min<size_t>(out.size(), kOrvoNRecordUnits), out.begin());
        return true;
    }

    static bool ReadOrvoNInternalIo(NrDebugCommands& g, const Transfer& t, Units out) {
        // The bank is stored for the window's I/O reads as for the external banks.
        g.SetExternalRegisterBank(t.bank);
        targetconn::MEMSTR read;
        if (out.empty() || !g.ReadExpandedBank(&read, t.address, static_cast<uint32_t>(out.size()))) return false;
        std::copy(read.data, read.data + std::min<size_t>(read.count, out.size()), out.begin());
        return true;
    }

    static bool ReadOrvoBRecord(NrDebugCommands& g, const Transfer&, Units out) {
        targetconn::tagOrvoBRegs regs;
        if (!g.ReadOrvoBRegisters(&regs)) return false;
        OrvoBToUnits(regs, out);
        return true;
    }

    static bool ReadVelkStandard(NrDebugCommands& g, const Transfer&, Units out) {
        return ReadShort(out.first(kVelkStandardUnits), [&](uint16_t* u, int) { return g.ReadVelkStandardRegisters(u); });
    }

    static bool ReadVelkWorking(NrDebugCommands& g, const Transfer&, Units out) {
        return ReadShort(out.first(kVelkWorkingUnits), [&](uint16_t* u, int) { return g.ReadVelkWorkingRegisters(u); });
    }

    static bool ReadRegisterFile(NrDebugCommands& g, const Transfer& t, Units out) {
        return ReadShort(out, [&](uint16_t* u, int n) { return g.ReadRegisterFile(u, n, t.address, t.bank); });
    }

    static bool ReadExpandedBank(NrDebugCommands& g, const Transfer& t, Units out) {
        return ReadShort(out, [&](uint16_t* u, int n) { return g.ReadExpandedRegisters(u, n, t.bank); });
    }

    static bool ReadExternalBank(NrDebugCommands& g, const Transfer& t, Units out) {
        g.SetExternalRegisterBank(t.bank);
        return ReadShort(out, [&](uint16_t* u, int n) { return g.ReadExternalRegisters(u, n); });
    }

    static bool ReadDalenARecord(NrDebugCommands& g, const Transfer&, Units out) {
        targetconn::REGDALENACANON regs;
        uint16_t bank0[dalena_unit::kDataBankWords] = {}, bank1[dalena_unit::kDataBankWords] = {};
        if (!g.ReadDalenARegisters(&regs, bank0, bank1, dalena_unit::kDataBankWords)) return false;
        DalenAToUnits(regs, bank0, bank1, out);
        return true;
    }

    static bool ReadOrvoDSet(NrDebugCommands& g, const Transfer& t, Units out) {
        BankedRegisterSets* target = BankedSets(g);
        if (!target) return false;
        tagOrvoDRegs regs;
        if (!(t.bank == 0 ? target->ReadRegisters(&regs) : target->ReadRegisterBank(t.bank - 1, &regs))) return false;
        std::copy_n(std::begin(regs.fields), std::min(out.size(), std::size(regs.fields)), out.begin());
        return true;
    }

    static bool ReadProgramCounter(NrDebugCommands& g, const Transfer&, Units out) {
        NrCommonDebugger* target = g.GetDebugger();
        const uint32_t pc = target ? target->ReadPC() : kNoPc;
        if (pc == kNoPc || out.empty()) return false;
        out[0] = pc;
        return true;
    }

    static bool ReadXtensaGroup(NrDebugCommands& g, const Transfer& t, Units out, int& read) {
        std::vector<uint16_t> units(out.size());
        read = g.ReadXtensaRegisterGroup(units.data(), static_cast<int>(units.size()), t.bank);
        std::copy_n(units.begin(), std::max(read, 0), out.begin());
        return read > 0;
    }

    // ---- the writes ----

    static bool WriteOrvoNRecord(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        // An empty mask names no register: nothing is sent.
        if (t.mask == 0) return false;
        targetconn::REGORVONCANON regs;
        std::copy_n(units.begin(), std::min<size_t>(units.size(), kOrvoNRecordUnits), regs.reg);
        return g.WriteOrvoNRegisters(regs, t.mask);
    }

    static bool WriteOrvoNInternalIo(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        return g.WriteExpandedBankRegister(Unit(units), t.mask, t.address, 0);
    }

    static bool WriteOrvoBRecord(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        return g.WriteOrvoBRegisters(OrvoBFromUnits(units), t.mask);
    }

    static bool WriteVelkStandard(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        return g.WriteVelkStandardRegister(Unit(units), static_cast<int>(t.address), true);
    }

    static bool WriteVelkPc(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        return g.WriteVelkStandardRegister(Unit(units), static_cast<int>(t.address), false);
    }

    static bool WriteVelkWorking(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        return g.WriteVelkWorkingRegister(Unit(units), static_cast<int>(t.address));
    }

    static bool WriteRegisterFile(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        return g.WriteRegisterFile(Unit(units), t.address, t.bank);
    }

    static bool WriteExpandedBank(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        return g.WriteExpandedRegister(Unit(units), static_cast<int>(t.address), t.bank);
    }

    static bool WriteExternalBank(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        g.SetExternalRegisterBank(t.bank);
        return g.WriteExternalRegister(Unit(units), t.mask, static_cast<int>(t.address));
    }

    static bool WriteDalenARecord(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        const DalenAWrite w = DalenAFromUnits(units, t.address, t.mask);
        return g.WriteDalenARegisters(w.regs, w.bank0, w.bank1, t.mask);
    }

    static bool WriteOrvoDSet(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        BankedRegisterSets* target = BankedSets(g);
        if (!target) return false;
        tagOrvoDRegs regs;
        std::copy_n(units.begin(), std::min(units.size(), std::size(regs.fields)), std::begin(regs.fields));
        return t.bank == 0 ? target->WriteRegisters(&regs) : target->WriteRegisterBank(t.bank - 1, &regs);
    }

    static bool WriteProgramCounter(NrDebugCommands& g, const Transfer&, ConstUnits units) {
        NrCommonDebugger* target = g.GetDebugger();
        return target && !units.empty() && target->WritePC(units[0]);
    }

    static bool WriteStatusRegister(NrDebugCommands& g, const Transfer&, ConstUnits units) {
        NrCommonDebugger* target = g.GetDebugger();
        return target && !units.empty() && target->WriteStatusRegister(units[0]);
    }

    static bool WriteXtensaGroup(NrDebugCommands& g, const Transfer& t, ConstUnits units) {
        return !units.empty() && g.WriteXtensaRegister(units[0], t.bank, static_cast<int>(t.address)) != 0;
    }
};

namespace {

using R = RegisterSetRoutes;

// How each register set is read and written; the Xtensa group, whose read answers its own count,
// and the status register, which is never read, have no plain read.
struct SetRoute {
    RegisterSet set;
    bool (*read)(NrDebugCommands&, const Transfer&, Units);
    bool (*write)(NrDebugCommands&, const Transfer&, ConstUnits);
};

constexpr SetRoute kRoutes[] = {
    {RegisterSet::OrvoNRecord, R::ReadOrvoNRecord, R::WriteOrvoNRecord},
    {RegisterSet::OrvoNInternalIo, R::ReadOrvoNInternalIo, R::WriteOrvoNInternalIo},
    {RegisterSet::OrvoBRecord, R::ReadOrvoBRecord, R::WriteOrvoBRecord},
    {RegisterSet::VelkStandard, R::ReadVelkStandard, R::WriteVelkStandard},
    {RegisterSet::VelkPc, nullptr, R::WriteVelkPc},
    {RegisterSet::VelkWorking, R::ReadVelkWorking, R::WriteVelkWorking},
    {RegisterSet::RegisterFile, R::ReadRegisterFile, R::WriteRegisterFile},
    {RegisterSet::ExpandedBank, R::ReadExpandedBank, R::WriteExpandedBank},
    {RegisterSet::ExternalBank, R::ReadExternalBank, R::WriteExternalBank},
    {RegisterSet::DalenARecord, R::ReadDalenARecord, R::WriteDalenARecord},
    {RegisterSet::OrvoDSet, R::ReadOrvoDSet, R::WriteOrvoDSet},
    {RegisterSet::ProgramCounter, R::ReadProgramCounter, R::WriteProgramCounter},
    {RegisterSet::StatusRegister, nullptr, R::WriteStatusRegister},
    {RegisterSet::XtensaGroup, nullptr, R::WriteXtensaGroup},
};

const SetRoute* RouteOf(RegisterSet set) {
    for (const SetRoute& r : kRoutes)
        if (r.set == set) return &r;
    return nullptr;
}

}  // namespace

int NrDebugCommands::ReadRegisterSet(const RegisterTransfer& transfer, std::span<uint32_t> out) {
    std::fill(out.begin(), out.end(), 0);
    int read = static_cast<int>(out.size());
    bool ok = false;
    if (transfer.set == RegisterSet::XtensaGroup) {
        ok = RegisterSetRoutes::ReadXtensaGroup(*this, transfer, out, read);
    } else if (const SetRoute* route = RouteOf(transfer.set); route && route->read) {
        ok = route->read(*this, transfer, out);
    }
    if (ok) return read;
    std::fill(out.begin(), out.end(), 0);
    return 0;
}

bool NrDebugCommands::WriteRegisterSet(const RegisterTransfer& transfer, std::span<const uint32_t> units) {
    const SetRoute* route = RouteOf(transfer.set);
    return route && route->write && route->write(*this, transfer, units);
}

}  // namespace nwb
