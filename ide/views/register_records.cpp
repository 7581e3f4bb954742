/*
 * Copies the OrvoB and DalenA register records to and from flat arrays of 32-bit units, one
 * register or data word per unit. For OrvoB, two tables of member pointers fix the unit order and
 * drive both directions, so these stay in step. DalenA uses the offsets of dalena_unit; its read
 * fills both data banks, while its write carries back at most one data word per bank. The spans
 * are indexed without a size check, so a caller must pass a whole record of units.
 */
#include "ide/views/register_records.h"

#include <algorithm>

namespace nwb {
namespace {

using B = targetconn::tagOrvoBRegs;
// The OrvoB record's registers in unit order.
constexpr uint8_t B::* kOrvoBBytes[] = {&B::a,  &B::f,  &B::b,  &B::c,  &B::d,  &B::e,  &B::h,  &B::l, &B::a2,
                                        &B::f2, &B::b2, &B::c2, &B::d2, &B::e2, &B::h2, &B::l2, &B::i, &B::r};
// The words follow the 18 bytes, so ix is unit 18 and pc unit 21. A register added here without
// raising the record's unit count fails the assertion below.
constexpr uint16_t B::* kOrvoBWords[] = {&B::ix, &B::iy, &B::sp, &B::pc};
static_assert(std::size(kOrvoBBytes) + std::size(kOrvoBWords) == kOrvoBRecordUnits);

template <size_t N>
void Copy(const uint16_t (&from)[N], std::span<uint32_t> to) {
    // N comes from the record's array, so the copy ends there although the target span runs on to
    // the last unit.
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
    // Each bank pointer must reach 16 readable words.
    std::copy(bank0, bank0 + u::kDataBankWords, units.begin() + u::kBank0);
    std::copy(bank1, bank1 + u::kDataBankWords, units.begin() + u::kBank1);
}

DalenAWrite DalenAFromUnits(std::span<const uint32_t> units, uint32_t word, uint32_t mask) {
    namespace u = dalena_unit;
    DalenAWrite w;
    w.regs.pc = static_cast<uint16_t>(units[u::kPc]);
    w.regs.sr = static_cast<uint16_t>(units[u::kSr]);
    // P and A take the whole unit; the other registers keep only its low 16 bits.
    w.regs.p = units[u::kP];
    w.regs.a = units[u::kA];
    w.regs.x = static_cast<uint16_t>(units[u::kX]);
    w.regs.y = static_cast<uint16_t>(units[u::kY]);
    Copy(units.subspan(u::kPointer), w.regs.pointer);
    Copy(units.subspan(u::kExt), w.regs.ext);
    Copy(units.subspan(u::kSecond), w.regs.secondBuffer);
    Copy(units.subspan(u::kStack), w.regs.stack);
    // `word` counts within a bank: word 3 with only bank 1's bit set sends unit kBank1 + 3 and
    // leaves w.bank0 as constructed. A word of 16 or more sends no data word.
    if (word < u::kDataBankWords) {
        if (mask & targetconn::dalena_mask::kBank0Bit) DataWord(w.bank0, word, units[u::kBank0 + word]);
        if (mask & targetconn::dalena_mask::kBank1Bit) DataWord(w.bank1, word, units[u::kBank1 + word]);
    }
    return w;
}

}  // namespace nwb
