// The older family's timer: its counter lives in the host's registers 10
// (control) and 11 (counter), moved on by the cycles between ticks.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "plugin_host.h"

namespace {

using namespace plugintest;

// Both index LegacyHost::regs, where a test seeds the timer's state before a tick and reads it
// back afterwards.
constexpr uint32_t kControlReg = 10, kCounter = 11;

// A host that answers with preset results and records what it is asked. iface has to stay the
// first member: hostOf casts the interface pointer straight back to the whole struct, which works
// only while both share one address.
struct LegacyHost {
    ILegacyPeripheralHost iface;
    std::atomic<uint32_t> refs{0};
    // Zero or above lets QueryInterface hand out the host and is returned unchanged; a negative
    // value refuses with that same code.
    int32_t answer = 0;
    int32_t registerResult = 0;
    // No control or counter value in the tick table equals 0x5A, so a tick that returns it has
    // passed on the result of a host register write.
    int32_t writeResult = 0x5A;
    // The third slot doubles as a sign that registration happened: Init passes 1 there, so 0 means
    // the call never came.
    uint32_t registered[3] = {0, 0, 0};
    std::array<uint32_t, 16> regs{};

    LegacyHost();
};

LegacyHost* hostOf(ILegacyPeripheralHost* h) { return reinterpret_cast<LegacyHost*>(h); }

// The entries are matched to the table's members by position, so their order is part of the
// interface. The lambdas capture nothing, as they must to become plain function pointers, and
// reach their state through h.
const ILegacyPeripheralHostVtbl kLegacyHostVtbl = {
    [](ILegacyPeripheralHost* h, const PeripheralGuid* iid, void** out) -> int32_t {
        if (hostOf(h)->answer >= 0 && PeripheralGuidEqual(iid, &PERIPHERAL_IID_LEGACY_PERIPHERAL_HOST)) {
            *out = h;
            // The pointer handed out carries its own reference, which the receiver gives back
            // through Release.
            ++hostOf(h)->refs;
            return hostOf(h)->answer;
        }
        *out = nullptr;
        // A refusal code wins over the identifier check: with answer -7 the result is -7 for any
        // identifier, while answer 1 with an unknown identifier gives PERIPHERAL_E_NOINTERFACE.
        return hostOf(h)->answer < 0 ? hostOf(h)->answer : PERIPHERAL_E_NOINTERFACE;
    },
    [](ILegacyPeripheralHost* h) -> uint32_t { return ++hostOf(h)->refs; },
    [](ILegacyPeripheralHost* h) -> uint32_t { return --hostOf(h)->refs; },
    [](ILegacyPeripheralHost* h, uint32_t a, uint32_t b, uint32_t flag) -> int32_t {
        hostOf(h)->registered[0] = a;
        hostOf(h)->registered[1] = b;
        hostOf(h)->registered[2] = flag;
        return hostOf(h)->registerResult;
    },
    [](ILegacyPeripheralHost*) -> int32_t { return 0; },
    [](ILegacyPeripheralHost*) -> int32_t { return 0; },
    [](ILegacyPeripheralHost* h, uint32_t index, uint32_t value) -> int32_t {
        // at() throws for an index above 15, so a wrong register number cannot write past the
        // array.
        hostOf(h)->regs.at(index) = value;
        return hostOf(h)->writeResult;
    },
    [](ILegacyPeripheralHost* h, uint32_t index) -> int32_t {
        return static_cast<int32_t>(hostOf(h)->regs.at(index));
    },
};

LegacyHost::LegacyHost() { iface.vtbl = &kLegacyHostVtbl; }

// Gives null when the plugin or its factory cannot be loaded, so callers check before use. The
// object arrives with one reference, which the caller must release.
ILegacyPeripheral* createLegacy() {
    auto create = loadCreateInstance<LegacyPeripheralCreateInstanceFn>(NV_PTIMER_PATH);
    return create == nullptr ? nullptr : create();
}

TEST(Ptimer, CountsReferencesAndAnswersTheOlderIdentifier) {
    ILegacyPeripheral* p = createLegacy();
    ASSERT_NE(p, nullptr);
    void* out = nullptr;
    EXPECT_EQ(p->vtbl->QueryInterface(p, &PERIPHERAL_IID_LEGACY_PERIPHERAL, &out), 0);
    EXPECT_EQ(out, p);
    EXPECT_EQ(p->vtbl->QueryInterface(p, &PERIPHERAL_IID_UNKNOWN, &out), 0);
    EXPECT_EQ(out, p);
    for (const PeripheralGuid* other : {&PERIPHERAL_IID_PERIPHERAL, &PERIPHERAL_IID_LEGACY_PERIPHERAL_HOST,
                                        &PERIPHERAL_IID_LEGACY_UNUSED}) {
        // Set to a non-null value before each query, so the null check below proves that the
        // refusal cleared it.
        out = p;
        EXPECT_EQ(p->vtbl->QueryInterface(p, other, &out), PERIPHERAL_E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    // One reference from creation and two from the successful queries make 3, and this one makes
    // 4. The three refused queries added none.
    EXPECT_EQ(p->vtbl->AddRef(p), 4u);
    EXPECT_EQ(p->vtbl->Release(p), 3u);
    EXPECT_EQ(p->vtbl->Release(p), 2u);
    EXPECT_EQ(p->vtbl->Release(p), 1u);
    EXPECT_EQ(p->vtbl->Release(p), 0u);
}

TEST(Ptimer, InitPassesItsArgumentsToTheHostRegistration) {
    const struct {
        const char* what;
        int32_t answer;
        int32_t registerResult;
        int32_t expected;
        bool registers;
    } cases[] = {
        {"registration result is returned", 0, 17, 17, true},
        {"a positive answer still registers", 1, 0, 0, true},
        {"a refusal is returned as it is", PERIPHERAL_E_NOINTERFACE, 0, PERIPHERAL_E_NOINTERFACE, false},
        {"any negative answer is returned", -7, 0, -7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ILegacyPeripheral* p = createLegacy();
        ASSERT_NE(p, nullptr);
        // A new host for each case, so registered starts at zeros and cannot show an earlier
        // case's call.
        LegacyHost host;
        host.answer = c.answer;
        host.registerResult = c.registerResult;
        EXPECT_EQ(p->vtbl->Init(p, &host.iface, 0x1234, 0xABCD), c.expected);
        if (c.registers) {
            EXPECT_EQ(host.registered[0], 0x1234u);
            EXPECT_EQ(host.registered[1], 0xABCDu);
            EXPECT_EQ(host.registered[2], 1u);
        } else {
            EXPECT_EQ(host.registered[2], 0u);
            // Without a host the timer does nothing, whatever a tick asks.
            EXPECT_LT(p->vtbl->Tick(p, 100, 0), 0);
        }
        // The count is back to 0 while host still exists, because host is destroyed only at the
        // end of the loop body.
        EXPECT_EQ(p->vtbl->Release(p), 0u);
    }
}

TEST(Ptimer, TickMovesTheHostCounter) {
    struct Case {
        const char* what;
        uint32_t control, counter, elapsed;
        uint32_t controlAfter, counterAfter;
        int32_t result;
    };
    // The counter is eight bits wide and runs down while control bit 0x01 is set; passing below
    // zero raises bit 0x08. So 2 less 3 is -1, stored as 255, and control goes from 0x01 to 0x09.
    // 5 less 261 is -256, whose low byte is 0, flagged as well.
    const Case cases[] = {
        {"5 less 3", 0x01, 5, 3, 0x01, 2, 0x5A},
        {"2 less 3 wraps and flags", 0x01, 2, 3, 0x09, 255, 0x5A},
        {"reaching 0 is no underflow", 0x01, 3, 3, 0x01, 0, 0x5A},
        {"no time passed", 0x01, 7, 0, 0x01, 7, 0x5A},
        // Wrapping all the way round still passed below zero.
        {"256 elapsed lands on the same value", 0x01, 5, 256, 0x09, 5, 0x5A},
        {"261 elapsed lands above zero", 0x01, 5, 261, 0x09, 0, 0x5A},
        {"other control bits are kept", 0xF1, 0, 1, 0xF9, 255, 0x5A},
        {"disabled: nothing moves, control returned", 0x06, 5, 3, 0x06, 5, 0x06},
    };
    ILegacyPeripheral* p = createLegacy();
    ASSERT_NE(p, nullptr);
    LegacyHost host;
    ASSERT_EQ(p->vtbl->Init(p, &host.iface, 0, 0), 0);
    // Never set back between cases: the timer sees only differences, so time has to run on from
    // one case to the next.
    uint32_t now = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A disabled tick sets the time base, which is the library's, not the object's.
        host.regs[kControlReg] = 0;
        p->vtbl->Tick(p, now, 0);
        // Seeded after the disabled tick and before now moves on, so the next tick sees exactly
        // c.elapsed cycles with these values.
        host.regs[kControlReg] = c.control;
        host.regs[kCounter] = c.counter;
        now += c.elapsed;
        EXPECT_EQ(p->vtbl->Tick(p, now, 0), c.result);
        EXPECT_EQ(host.regs[kControlReg], c.controlAfter);
        EXPECT_EQ(host.regs[kCounter], c.counterAfter);
    }
    // The cycles of a disabled stretch are used up: enabling counts only what follows.
    host.regs[kControlReg] = 0x01;
    host.regs[kCounter] = 5;
    // The last case ticked at now while disabled, so just one cycle counts here: 5 less 1 is 4.
    EXPECT_EQ(p->vtbl->Tick(p, now + 1, 0), 0x5A);
    EXPECT_EQ(host.regs[kCounter], 4u);
    EXPECT_EQ(p->vtbl->Release(p), 0u);
}

}  // namespace
