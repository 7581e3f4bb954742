// Fuzz target: the six disassembler decoders on random units and flags.
//
// Input: byte 0 picks the module (modulo 6), bytes 1-4 the flags word, bytes
// 5-8 the address, the rest the units (two bytes each, little-endian). The
// units sit in a heap block of exactly the module's readable count and the text
// in one of exactly 56 characters, so that the address sanitizer catches any
// read or write beyond them. Each input is decoded with and without text and
// must agree with the entry's contract, else the run aborts.
#include "disasm/dalena/dalenadecoder.h"
#include "disasm/orvob/orvobdecoder.h"
#include "disasm/orvod/orvoddecoder.h"
#include "disasm/orvon/orvondecoder.h"
#include "disasm/pavok/pavokdecoder.h"
#include "disasm/velk/velkdecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Module {
    disasm::EntryFunction entry;
    std::size_t units;  // what a caller supplies
};

const Module kModules[] = {
    {disasm::dalena::Disassemble, 2}, {disasm::pavok::Disassemble, 2}, {disasm::velk::Disassemble, 3},
    {disasm::orvob::Disassemble, 4},  {disasm::orvon::Disassemble, 15}, {disasm::orvod::Disassemble, 15},
};

std::uint32_t read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) {
        return 0;
    }
    const Module& module = kModules[data[0] % std::size(kModules)];
    const std::uint32_t flagsIn = read32(data + 1);
    const std::uint32_t address = read32(data + 5);
    auto units = std::make_unique<disasm::Unit[]>(module.units);
    for (std::size_t i = 0; i < module.units; ++i) {
        const std::size_t at = 9 + 2 * i;
        units[i] = static_cast<disasm::Unit>((at < size ? data[at] : 0) | (at + 1 < size ? data[at + 1] << 8 : 0));
    }
    auto text = std::make_unique<char[]>(disasm::kTextSize);

    std::uint32_t flags = flagsIn;
    const std::uint32_t result = module.entry(&flags, address, units.get(), text.get());
    check(result <= module.units);
    check((flags & ~disasm::kAnswerBits) == (flagsIn & ~disasm::kAnswerBits));
    check(disasm::lengthOf(flags) == result);
    check(std::memchr(text.get(), '\0', disasm::kTextSize) != nullptr);

    std::uint32_t queried = flagsIn ^ disasm::kAnswerBits;
    check(module.entry(&queried, address, units.get(), nullptr) == result);
    check(queried == flags);
    return 0;
}
