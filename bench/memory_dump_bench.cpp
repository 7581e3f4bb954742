// The memory windows' speed: Page Down through 64 KB of code memory of the OrvoN simulator in a
// hex dump of 32 rows of 16 word cells (target reads per page and the median redisplay of one
// Page Down), and PutString of values over an 8,000-character mask. Prints medians. The
// disassembly view's listing has its own benchmark (disassembly_view_bench.cpp).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "commands_fixture.h"
#include "group_listing_services.h"
#include "ide/views/mem_mask.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr uint32_t kCodeSpace = 0x10000;
constexpr int kRows = 32;
constexpr int kColumns = 7 + 16 * 5 + 1;

// The dump's control: a text area of 32 rows, the first visible line kept as a text control does.
class Host final : public nwb::MaskHost, public nwb::MemMaskHost {
public:
    void Beep() override {}
    void TextReplaced() override {}
    void CharReplaced(int) override {}
    int RowsPerPage() override { return kRows; }
    bool SetClipboardText(const std::string&) override { return false; }
    std::optional<std::string> ClipboardText() override { return std::nullopt; }
    nwb::DumpMetrics Metrics() override { return {kColumns * 8, kRows * 16, 8, 16}; }
    int FirstVisibleLine() override { return first; }
    void SetFirstVisibleLine(int line) override {
        first = std::clamp(line, 0, std::max(mask->LoadedRows() - kRows, 0));
    }
    void SetScrollBar(uint32_t, uint32_t, uint32_t) override {}
    void ShowAddressInBar(uint32_t) override {}
    void SetValuesValid(bool) override {}
    void SetReadOnly(bool) override {}
    void Restyle() override {}
    void TargetWritten() override {}
    nwb::NrMemMask* mask = nullptr;
    int first = 0;
};

class DumpBench : public cmdtest::CommandsTest, public cmdtest::GroupMemory {
public:
    DumpBench() : GroupMemory(group_) {}
    void TestBody() override {}
    // A session stopped at the reset address with the fixture's program in code memory.
    bool Prepare() {
        OpenProject();
        BuildProgram();
        if (HasFatalFailure()) return false;
        group_.Run(nwb::res::ID_DEBUG_RESET);
        return !HasFatalFailure() && group_.Session().IsSessionOpen();
    }
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int code) override {
        ++reads;
        const bool ok = GroupMemory::ReadTargetMemory(out, address, count, code);
        failed += ok ? 0 : 1;
        return ok;
    }
    // What the session told the user on the way.
    std::vector<std::string> Texts() { return ui_.Texts(); }
    int reads = 0;
    int failed = 0;
};

}  // namespace

int main() {
    DumpBench bench;
    if (!bench.Prepare()) {
        std::fprintf(stderr, "no debug session on the simulator\n");
        for (const std::string& text : bench.Texts()) std::fprintf(stderr, "%s\n", text.c_str());
        return 1;
    }
    Host host;
    nwb::MaskModel model(host);
    nwb::NrMemMask dump(model, host, bench);
    host.mask = &dump;
    dump.SetRangeSize(kCodeSpace);
    dump.SetReadCode(65);
    dump.SetWriteCode(71);
    dump.SetOffline(false);
    constexpr int kRounds = 5;
    std::vector<double> pageTimes;
    int pages = 0;
    int reads = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Each round from the range start: a refresh keeps the loaded window where the last one left it.
        dump.InvalidateCache();
        dump.SetWindowStart(0);
        dump.Refresh();
        bench.reads = 0;
        // Page Down until the last page is on top.
        while (dump.ScrollPosition() + kRows * dump.UnitsPerRow() < kCodeSpace) {
            const uint32_t before = dump.ScrollPosition();
            const auto start = Clock::now();
            dump.HandleKeyDown(nwb::MaskKey::kPageDown, false);
            pageTimes.push_back(Ms(start));
            if (dump.ScrollPosition() == before) break;
            ++pages;
        }
        reads += bench.reads;
    }
    std::printf(
        "Page Down through 64 KB of code memory (%d rows of %d word cells), %d rounds, cache dropped each round\n",
        kRows, dump.UnitsPerRow(), kRounds);
    std::printf("  pages per round: %d; target reads per page: %.2f (failed reads: %d)\n", pages / kRounds,
                static_cast<double>(reads) / pages, bench.failed);
    std::printf("  redisplay per Page Down: median %.3f ms (min %.3f, max %.3f)\n", Median(pageTimes),
                *std::min_element(pageTimes.begin(), pageTimes.end()),
                *std::max_element(pageTimes.begin(), pageTimes.end()));

    // PutString of a full value text over an 8,000-character mask.
    std::string mask;
    std::string values;
    while (mask.size() < nwb::MaskModel::kCapacity) {
        mask += "000000  HHHH HHHH HHHH HHHH HHHH HHHH HHHH HHHH R";
        values += "0123abcd4567ef8901234567cdef89ab\n";
    }
    model.SetMask(mask);
    std::vector<double> putTimes;
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        model.PutString(values, 0, false);
        putTimes.push_back(Ms(start));
    }
    std::printf("PutString over a %zu-character mask: median %.3f ms (min %.3f)\n", mask.size(), Median(putTimes),
                *std::min_element(putTimes.begin(), putTimes.end()));
    return 0;
}
