// Listing speed of the disassembler decoders: 1 MB of generated code through
// each module with text, as the disassembly view lists it (address plus
// length; a unit that does not decode is stepped over).
#include "disasm/dalena/dalenadecoder.h"
#include "disasm/orvob/orvobdecoder.h"
#include "disasm/orvod/orvoddecoder.h"
#include "disasm/orvon/orvondecoder.h"
#include "disasm/pavok/pavokdecoder.h"
#include "disasm/velk/velkdecoder.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr std::size_t kImageBytes = 1u << 20;

// Random code: whole words for the word processors, bytes otherwise. Byte
// images lean towards the prefix and page bytes so that the long forms are
// listed too.
std::vector<disasm::Unit> generate(bool words) {
    std::mt19937 rng(2024);
    std::vector<disasm::Unit> image(words ? kImageBytes / 2 : kImageBytes);
    static const disasm::Unit pages[] = {0xCB, 0xDD, 0xED, 0xFD, 0x5B};
    for (disasm::Unit& u : image) {
        u = static_cast<disasm::Unit>(words ? rng() : rng() & 0xFF);
        if (!words && rng() % 8 == 0) {
            u = pages[rng() % std::size(pages)];
        }
    }
    image.resize(image.size() + disasm::kMaxLength, 0);  // the last call's window
    return image;
}

void listImage(benchmark::State& state, disasm::EntryFunction entry, bool words, std::uint32_t flagsIn) {
    const std::vector<disasm::Unit> image = generate(words);
    const std::size_t units = image.size() - disasm::kMaxLength;
    char text[disasm::kTextSize];
    std::size_t instructions = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < units;) {
            std::uint32_t flags = flagsIn;
            const std::uint32_t length = entry(&flags, static_cast<std::uint32_t>(at), &image[at], text);
            benchmark::DoNotOptimize(text);
            at += length != 0 ? length : 1;
            ++instructions;
        }
    }
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kImageBytes));
}

BENCHMARK_CAPTURE(listImage, DalenA, disasm::dalena::Disassemble, true, 0u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listImage, PavoK, disasm::pavok::Disassemble, true, 0u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listImage, Velk, disasm::velk::Disassemble, false, 0u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listImage, OrvoB, disasm::orvob::Disassemble, false, 0u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listImage, OrvoN, disasm::orvon::Disassemble, false, 0u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listImage, OrvoNLongMode, disasm::orvon::Disassemble, false, disasm::kLongAddressMode)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(listImage, OrvoD, disasm::orvod::Disassemble, false, 0u)->Unit(benchmark::kMillisecond);

}  // namespace
