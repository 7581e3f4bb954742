/*
 * Converts register sets, memory records and download chains between the debug targets' types and
 * the connection's. A register read fills a local record of the connection, then copies it field
 * by field or as an array. A download chain has to outlive its call, so it is rebuilt in the
 * adapter's own vectors. The host's memory transfers use the connection directly, in chunks, and
 * set the record before the command that uses it.
 */
#include "ide/debug/connection/debug_comm_adapter.h"

#include <algorithm>

namespace targetconn {

MEMSTR ToConnection(const nwb::MEMSTR& in) {
    MEMSTR out;
    out.address = in.address;
    // A count above kMemUnits is cut to it, so a longer transfer has to be split by the caller.
    out.count = std::min<uint32_t>(in.count, kMemUnits);
    std::copy(in.data, in.data + out.count, out.data);
    return out;
}

void FromConnection(const MEMSTR& in, nwb::MEMSTR& out) {
    out.address = in.address;
    out.count = std::min<uint32_t>(in.count, nwb::kMemUnits);
    std::copy(in.data, in.data + out.count, out.data);
}

void DebugCommAdapter::GetRegOrvoN(nwb::REGORVONCANON& out) {
    REGORVONCANON r;
    comm_.GetRegOrvoN(r);
    static_assert(kOrvoNRegisters == nwb::kOrvoNRegisterCount);
    std::copy(r.reg, r.reg + kOrvoNRegisters, out.regs);
    out.mb = r.mb;
}

void DebugCommAdapter::GetRegOrvoB(nwb::tagOrvoBRegs& out) {
    tagOrvoBRegs r;
    comm_.GetRegOrvoB(r);
    out.pc = r.pc;
    out.sp = r.sp;
    out.ix = r.ix;
    out.iy = r.iy;
    // The order here fixes the indexes in out.bytes: a is at 0, a2 at 8, i at 16 and r at 17. The
    // assertion below checks the size only, not the order.
    const uint8_t bytes[] = {r.a,  r.f,  r.b,  r.c,  r.d,  r.e,  r.h,  r.l, r.a2,
                             r.f2, r.b2, r.c2, r.d2, r.e2, r.h2, r.l2, r.i, r.r};
    static_assert(sizeof bytes == sizeof out.bytes);
    std::copy(bytes, bytes + sizeof bytes, out.bytes);
}

void DebugCommAdapter::GetOrvoBRegStruture(nwb::OrvoBRegStructure& out) {
    OrvoBRegStructure r;
    comm_.GetOrvoBRegStruture(r);
    out.sp = r.sp;
    out.ix = r.ix;
    out.iy = r.iy;
    const uint8_t bytes[] = {r.a, r.f, r.b, r.c, r.d, r.e, r.h, r.l, r.a2, r.f2, r.b2, r.c2, r.d2, r.e2, r.h2, r.l2};
    static_assert(sizeof bytes == sizeof out.bytes);
    std::copy(bytes, bytes + sizeof bytes, out.bytes);
}

void DebugCommAdapter::GetOrvoDRegStruture(nwb::tagOrvoDRegs& out) {
    tagOrvoDRegs r;
    comm_.GetOrvoDRegStruture(r);
    static_assert(kOrvoDRegisters == nwb::kOrvoDFields);
    std::copy(r.reg, r.reg + kOrvoDRegisters, out.fields);
}

void DebugCommAdapter::SetOrvoDRegStruture(const nwb::tagOrvoDRegs& in) {
    tagOrvoDRegs r;
    // Relies on the equal register counts asserted in GetOrvoDRegStruture.
    std::copy(in.fields, in.fields + kOrvoDRegisters, r.reg);
    comm_.SetOrvoDRegStruture(&r);
}

void DebugCommAdapter::GetRegDalenADsp(nwb::REGDALENACANON& out) {
    REGDALENACANON r;
    comm_.GetRegDalenADsp(r);
    // Everything but the top stack entry is cleared, as no other register is carried over.
    out = {};
    out.stack = r.stack[0];
}

void DebugCommAdapter::GetOrvoBIORegisters(nwb::REGIOORVOB& out) {
    REGIOORVOB mmu;
    comm_.GetOrvoBIORegisters(mmu);
    out.cbar = mmu.cbar;
    out.cbr = mmu.cbr;
    out.bbr = mmu.bbr;
}

uint32_t DebugCommAdapter::TranslateLogicalToPhysical(uint16_t logical, const nwb::REGIOORVOB& mmu) {
    REGIOORVOB m;
    m.cbar = mmu.cbar;
    m.cbr = mmu.cbr;
    m.bbr = mmu.bbr;
    // The qualified name reaches the free function; unqualified, the lookup would stop at this
    // member, which takes the other record type.
    return targetconn::TranslateLogicalToPhysical(logical, m);
}

void DebugCommAdapter::SetDownloadCoff(const nwb::NrCoffDownloadStructure* chain) {
    // A download under way reads its own copy, taken as it started: this one may be remade now.
    pieces_.clear();
    bytes_.clear();
    for (const nwb::NrCoffDownloadStructure* p = chain; p; p = p->next) {
        NrCoffDownloadStructure piece;
        piece.address = p->address;
        piece.length = p->length;
        piece.spaceClass = p->spaceClass;
        piece.pad = p->pad;
        // One byte a unit on every family a simulator runs, as the connection reads the piece.
        if (p->data != nullptr)
            bytes_.emplace_back(p->data, p->data + p->length);
        else
            bytes_.emplace_back();
        pieces_.push_back(piece);
    }
    // Links are set only once both vectors are complete, since push_back may move the pieces and
    // leave earlier next pointers dangling. A piece without bytes gets null data.
    for (size_t i = 0; i < pieces_.size(); ++i) {
        pieces_[i].data = bytes_[i].empty() ? nullptr : bytes_[i].data();
        pieces_[i].next = i + 1 < pieces_.size() ? &pieces_[i + 1] : nullptr;
    }
    comm_.SetDownloadCoff(pieces_.empty() ? nullptr : pieces_.data());
}

bool ConnectionDebugHost::ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int space) {
    // A count of kMemUnits + 5 takes two commands, the second for 5 units; a count of zero
    // succeeds without a command. After a failure the chunks already read stay in out.
    for (uint32_t done = 0; done < count;) {
        MEMSTR m;
        m.address = address + done;
        m.count = std::min<uint32_t>(count - done, kMemUnits);
        comm_.SetMemoryParams(&m);
        if (comm_.SendCommand(space, nwb::kCommandTimeoutMs) == 0) return false;
        MEMSTR answer;
        comm_.GetMemory(answer);
        std::copy(answer.data, answer.data + m.count, out + done);
        done += m.count;
    }
    return true;
}

bool ConnectionDebugHost::WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int space) {
    for (uint32_t done = 0; done < count;) {
        MEMSTR m;
        m.address = address + done;
        m.count = std::min<uint32_t>(count - done, kMemUnits);
        std::copy(in + done, in + done + m.count, m.data);
        // The data goes in first because the command itself carries only a code and a timeout. A
        // failure part way does not undo the chunks sent before it.
        comm_.SetMemory(&m);
        if (comm_.SendCommand(space, nwb::kCommandTimeoutMs) == 0) return false;
        done += m.count;
    }
    return true;
}

}  // namespace targetconn
