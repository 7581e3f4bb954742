// The disassembly view's speed: a listing of 60 visible rows (120 lines
// decoded from 1,200 code units) through the qdisorvon module over the code
// memory of the OrvoN simulator, which holds the start of the OrvoN sample
// over and over. Measured with the window's cache kept (a redisplay) and
// dropped (a refresh after a stop, reading the simulator again). Google
// Benchmark reports the median of its repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "commands_fixture.h"
#include "group_listing_services.h"
#include "ide/debug/commands/disassembly.h"
#include "ide/views/code_mem_mask.h"

namespace {

constexpr uint32_t kCodeSpace = 0x10000;
constexpr int kRows = 60;
// The sample's first instructions, one byte a unit.
constexpr uint16_t kSample[] = {0x31, 0x61, 0x00, 0x21, 0x3B, 0x00, 0x06, 0x04, 0x11, 0x00, 0x00, 0x7E, 0xC5, 0xE5,
                                0x4F, 0xAF, 0xCD, 0x33, 0x00, 0x3C, 0xB9, 0x20, 0xF9, 0xE1, 0xC1, 0x23, 0x10, 0xEF,
                                0xED, 0x53, 0x3F, 0x00, 0xDD, 0x21, 0x3F, 0x00, 0xDD, 0x7E, 0x01};

// The listing's control: a text area of 60 rows of the full line width.
class Host final : public nwb::MaskHost, public nwb::CodeMemMaskHost {
public:
    void Beep() override {}
    void TextReplaced() override {}
    void CharReplaced(int) override {}
    int RowsPerPage() override { return kRows; }
    bool SetClipboardText(const std::string&) override { return false; }
    std::optional<std::string> ClipboardText() override { return std::nullopt; }
    nwb::DumpMetrics Metrics() override { return {120 * 8, kRows * 16, 8, 16}; }
    int FirstVisibleLine() override { return first; }
    void SetFirstVisibleLine(int line) override {
        first = std::clamp(line, 0, std::max(static_cast<int>(listing->Lines().size()) - kRows, 0));
    }
    void SetScrollBar(uint32_t, uint32_t, uint32_t) override {}
    void ShowAddressInBar(uint32_t) override {}
    void SetValuesValid(bool) override {}
    void SetReadOnly(bool) override {}
    void Restyle() override {}
    void TargetWritten() override {}
    void SetMarkerText(const std::string&) override {}
    void SetPcOutsideText(const std::string&) override {}
    nwb::NrCodeMemMask* listing = nullptr;
    int first = 0;
};

// The session's memory through the debug command group, as the frame's listing reads it.
class ListingBench : public cmdtest::CommandsTest, public cmdtest::GroupServices {
public:
    ListingBench() : GroupServices(group_) {}
    void TestBody() override {}
    bool Prepare() {
        OpenProject();
        if (HasFatalFailure()) return false;
        // The sample as the project's program, so that Reset opens a session on it.
        std::string source = dir_ + "counter.s";
        std::ifstream in(std::string(SAMPLES_DIR) + "/counter.s");
        std::stringstream text;
        text << in.rdbuf();
        std::ofstream(source) << text.str();
        if (Run("cd " + dir_ + " && " + QASM_PATH + " -pOrvoN -g -o counter.s") != 0 ||
            Run("cd " + dir_ + " && " + QLINK_PATH + " -g -o prog counter.o") != 0)
            return false;
        project_.AddSourceFile(source);
        group_.Run(nwb::res::ID_DEBUG_RESET);
        if (!group_.Session().IsSessionOpen()) {
            for (const std::string& text : ui_.Texts()) std::fprintf(stderr, "%s\n", text.c_str());
            std::fprintf(stderr, "%s", views_.log.c_str());
            return false;
        }
        std::vector<uint16_t> code;
        while (code.size() < 0x1000) code.insert(code.end(), std::begin(kSample), std::end(kSample));
        for (uint32_t at = 0; at < 0x1000; at += 64) {
            if (!group_.WriteTargetMemory(code.data() + at, at, 64, 71)) {
                std::fprintf(stderr, "the code could not be written at %04X\n", at);
                return false;
            }
        }
        return true;
    }
    // No bank register: the program's addresses are the memory's.
    nwb::TargetMemory& ProgramCode() override { return *this; }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ListingBench rig;
    if (!rig.Prepare()) {
        std::fprintf(stderr, "no debug session on the simulator\n");
        return 1;
    }
    nwb::NrDisassembly binding;
    binding.SetProgramFolder(cmdtest::ProgramFolder());
    binding.SetLibraryName("qdisorvon");
    if (binding.Load() != 1) {
        std::fprintf(stderr, "qdisorvon did not load\n");
        return 1;
    }
    Host host;
    nwb::MaskModel model(host);
    nwb::NrCodeMemMask listing(model, host, rig, rig);
    host.listing = &listing;
    listing.SetRangeSize(kCodeSpace);
    listing.SetDisassembly(&binding);
    listing.SetOffline(false);
    listing.RefreshListing();
    if (listing.Lines().size() != 2 * kRows) {
        std::fprintf(stderr, "expected %d lines, got %zu\n", 2 * kRows, listing.Lines().size());
        return 1;
    }
    // A redisplay: read through the kept cache, decode, lay the lines out.
    benchmark::RegisterBenchmark("Listing60Rows/CacheKept", [&](benchmark::State& state) {
        for (auto _ : state) {
            listing.RefreshListing();
            benchmark::DoNotOptimize(model.Text().data());
        }
    })->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
    // A refresh after a stop: the cache dropped, the simulator read again.
    benchmark::RegisterBenchmark("Listing60Rows/CacheDropped", [&](benchmark::State& state) {
        for (auto _ : state) {
            listing.InvalidateCache();
            listing.RefreshListing();
            benchmark::DoNotOptimize(model.Text().data());
        }
    })->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
