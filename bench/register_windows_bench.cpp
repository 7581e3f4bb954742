// The register windows' refresh at a stop against the real simulators: connected and in debug
// mode, each window's model reads the target through the group's register sets and rebuilds its
// grid. OrvoNSim: the standard register window and a 16-register internal I/O bank; OrvoBSim:
// the standard registers; VelkSim: the standard and working registers. Prints the medians of
// fifty rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "commands_fixture.h"
#include "ide/views/group_register_access.h"
#include "ide/views/register_windows.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes its samples by value, so the sort leaves the caller's order alone. With an even count it
// picks the upper of the two middle values instead of averaging them: for 50 samples that is
// v[25], the 26th smallest. It needs at least one sample.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kRounds = 50;
constexpr int kBankRegisters = 16;

class RegistersBench : public cmdtest::CommandsTest {
public:
    // GoogleTest leaves this pure virtual; the empty body lets main create the fixture as a plain
    // object, outside the test runner.
    void TestBody() override {}

    // Opens the project, connects, then enters debug mode, each step relying on the one before.
    // True means the session ended up halted, the state in which the windows are timed.
    bool Connect(const std::string& chip, const std::string& family, const std::string& emulator, int processor) {
        OpenProject(chip, family, emulator, processor);
        // A fatal assertion only returns from the function it is in, so a failure inside
        // OpenProject has to be asked for here.
        if (HasFatalFailure()) return false;
        if (!group_.OnConnect()) {
            for (const std::string& text : ui_.Texts()) std::fprintf(stderr, "%s\n", text.c_str());
            return false;
        }
        group_.EnterDebugMode();
        return group_.Session().IsHalted();
    }
    void Disconnect() { group_.OnDisconnect(); }

    // The median of a window's refresh, reading and rebuilding.
    double Time(nwb::RegisterWindowModel& window) {
        nwb::GroupRegisterAccess access(group_);
        // The window is set up once, before the clock runs, so the samples hold only the cost of
        // Refresh.
        window.SetOffline(false);
        window.SetCharsPerRow(80);
        window.SetValuesValid(true);
        std::vector<double> ms;
        for (int i = 0; i < kRounds; ++i) {
            const auto start = Clock::now();
            window.Refresh(access);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        return Median(ms);
    }
};

// A bank of sixteen byte registers at the I/O addresses of the OrvoN timers.
nwb::RegisterWindowConfig SixteenRegisterBank() {
    nwb::RegisterWindowConfig c;
    c.peripheralMask = 1;
    c.peripherals[0].name = "Timers";
    // One bit per register: (1 << 16) - 1 is 0xFFFF, matching the sixteen entries filled in below
    // at 0x80 to 0x8F.
    c.peripherals[0].registerMask = (1u << kBankRegisters) - 1;
    for (int i = 0; i < kBankRegisters; ++i) {
        nwb::REGISTERDESC& d = c.peripherals[0].registers[static_cast<size_t>(i)];
        d.name = "tmr" + std::to_string(i);
        d.address = 0x80 + static_cast<uint32_t>(i);
        d.size = 1;
    }
    return c;
}

}  // namespace

int main() {
    {
        // The block ends this fixture's life before the next family's is built, so one simulator
        // session is finished before another starts.
        RegistersBench bench;
        if (!bench.Connect("OrvoNB", "OrvoN", "OrvoN Simulator", 11)) {
            std::fprintf(stderr, "OrvoN set-up failed\n");
            return 1;
        }
        nwb::RegisterWindowModel standard(nwb::RegisterWindowKind::OrvoNStandard);
        nwb::RegisterWindowModel io(nwb::RegisterWindowKind::OrvoNInternalIo);
        io.Configure(SixteenRegisterBank());
        const double s = bench.Time(standard), b = bench.Time(io);
        std::printf("OrvoNSim: standard registers median %.2f ms, 16-register internal I/O bank median %.2f ms, both "
                    "%.2f ms\n",
                    s, b, s + b);
        bench.Disconnect();
    }
    {
        RegistersBench bench;
        if (!bench.Connect("OrvoBTL", "OrvoB", "OrvoB Simulator", 8)) {
            std::fprintf(stderr, "OrvoB set-up failed\n");
            return 1;
        }
        nwb::RegisterWindowModel standard(nwb::RegisterWindowKind::OrvoBStandard);
        std::printf("OrvoBSim: standard registers median %.2f ms\n", bench.Time(standard));
        bench.Disconnect();
    }
    {
        RegistersBench bench;
        if (!bench.Connect("Velk", "Velk", "Velk Simulator", 1)) {
            std::fprintf(stderr, "Velk set-up failed\n");
            return 1;
        }
        nwb::RegisterWindowModel standard(nwb::RegisterWindowKind::VelkStandard);
        nwb::RegisterWindowConfig tables;
        // Bits 0 to 20, the union of the masks given to the 22 entries below; there is one bit
        // fewer than entries because the first two share bit 0.
        tables.registerMask = 0x1FFFFF;
        for (int i = 0; i < 22; ++i) {
            nwb::REGISTERDESC& d = tables.system[static_cast<size_t>(i)];
            d.name = i == 0 ? "pc" : "r" + std::to_string(i);
            d.index = i;
            d.size = i == 0 ? 2 : 1;
            // Addresses run downwards in two stretches: entries 2 to 17 get 255 to 240, and
            // entries 18 to 21 get 3 to 0. Entries 0 and 1 are both given 0.
            d.address = i < 2 ? 0 : (i < 18 ? static_cast<uint32_t>(257 - i) : static_cast<uint32_t>(21 - i));
            // From entry 2 on, the bit is one below the index, so entry 2 has bit 1 and entry 21
            // has bit 20.
            d.mask = i < 2 ? 1u : 1u << (i - 1);
        }
        standard.Configure(tables);
        nwb::RegisterWindowModel working(nwb::RegisterWindowKind::VelkWorking);
        std::printf("VelkSim: standard registers median %.2f ms, working registers median %.2f ms\n",
                    bench.Time(standard), bench.Time(working));
        bench.Disconnect();
    }
    return 0;
}
