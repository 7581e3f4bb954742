// The OrvoBT timers driven through the interface: register access, flag
// acknowledge and the count down from the cycle count (prescale 20).
#include <gtest/gtest.h>

#include <vector>

#include "plugin_host.h"

namespace {

using namespace plugintest;

// Each word register is named by its low byte's port, and the high byte sits one port above, so
// kData0 covers 0Ch and 0Dh. Control is a single byte that serves both timers.
constexpr uint16_t kData0 = 0x0C, kReload0 = 0x0E, kControl = 0x10, kData1 = 0x14, kReload1 = 0x16;

class OrvoBTTimers : public ::testing::Test {
protected:
    // Also called from inside tests to start over with a fresh plug-in. The host object stays the
    // same across those calls, so the requests recorded for the previous plug-in must be dropped
    // first.
    void SetUp() override {
        host.requests.clear();
        p = createPeripheral(NV_ORVOBT_TIMERS_PATH);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->vtbl->Init(p, &host.iface), 0);
    }
    // The expected 0 means the test must have given back every reference it took. The pointer is
    // not cleared here, so a test that calls this itself must call SetUp next, or the framework's
    // own TearDown would release a destroyed object.
    void TearDown() override {
        if (p != nullptr) {
            EXPECT_EQ(p->vtbl->Release(p), 0u);
        }
    }
    void setWord(uint16_t low, uint16_t value) {
        ASSERT_EQ(write(p, low, static_cast<uint8_t>(value)), 0);
        ASSERT_EQ(write(p, low + 1, static_cast<uint8_t>(value >> 8)), 0);
    }
    // A fresh plug-in whose two timers, both at 1 with their interrupts on, have ended in one
    // period: control F3h, bits 6 and 7 set, the data rows reloaded from FFFFh.
    void EndBothAfresh() {
        TearDown();
        SetUp();
        setWord(kData0, 1);
        setWord(kData1, 1);
        // The tick at 0 only fixes where the period starts. The tick at 20 completes one period,
        // taking both counts from 1 to 0, so control becomes 33h with C0h added, F3h.
        run(p, {W(kControl, 0x33), T(0), T(20)});
    }
    // Read data before control: reading control first would arm the acknowledge.
    int word(uint16_t low) { return read(p, low) + 256 * read(p, low + 1); }

    // Must outlive the plug-in, which holds a reference to it from Init until its release in
    // TearDown.
    FakeHost host;
    IPeripheral* p = nullptr;
};

TEST_F(OrvoBTTimers, InitialValuesAndRegisterAccess) {
    const struct {
        uint16_t port;
        int value;
    } initial[] = {{0x0C, 0xFF}, {0x0D, 0xFF}, {0x0E, 0xFF}, {0x0F, 0xFF}, {0x10, 0x00},
                   {0x14, 0xFF}, {0x15, 0xFF}, {0x16, 0xFF}, {0x17, 0xFF},
                   // Gaps and both ends: not the plug-in's ports.
                   {0x0B, -1},   {0x11, -1},   {0x13, -1},   {0x18, -1},   {0x00, -1},   {0xFFFF, -1}};
    for (const auto& c : initial) {
        EXPECT_EQ(read(p, c.port), c.value) << std::hex << c.port;
    }

    const struct {
        uint16_t port;
        uint8_t written;
        int32_t result;
        // What the caller's byte holds after the call: the plug-in stores the masked value back
        // through the pointer, so FFh written to control comes back as 3Fh.
        uint8_t callerAfter;
        int readBack;
    } writes[] = {
        {kControl, 0xFF, 0, 0x3F, 0x3F},  // end-of-count flags cannot be written
        {kControl, 0x0C, 0, 0x0C, 0x0C},  // bits 2 and 3 are kept uninterpreted
        {kData0, 0x12, 0, 0x12, 0x12},
        {kReload1 + 1, 0x00, 0, 0x00, 0x00},
        {0x11, 0x55, -1, 0x55, -1},
    };
    for (const auto& c : writes) {
        uint8_t byte = c.written;
        // Goes through access rather than write, because write passes the address of its own copy
        // and a changed byte would be lost.
        EXPECT_EQ(access(p, PERIPHERAL_ACCESS_WRITE, c.port, &byte), c.result) << std::hex << c.port;
        EXPECT_EQ(byte, c.callerAfter) << std::hex << c.port;
        EXPECT_EQ(read(p, c.port), c.readBack) << std::hex << c.port;
    }

    // Any other kind of access changes nothing.
    uint8_t byte = 0x77;
    EXPECT_EQ(access(p, 3, kData0, &byte), 0);
    EXPECT_EQ(byte, 0x77);
    // 12h was left by the kData0 row of the table above, so this check depends on those writes
    // having run.
    EXPECT_EQ(read(p, kData0), 0x12);
}

TEST_F(OrvoBTTimers, EndOfCountFlagIsAcknowledgedByControlThenDataRead) {
    struct Case {
        const char* what;
        // Ports read in order after both timers have ended. With control, data 1, data 0, the
        // control read arms one acknowledge, the data 1 read spends it clearing bit 7 (F3h to
        // 73h), and the data 0 read finds nothing armed, so bit 6 stays.
        std::vector<uint16_t> reads;
        int control;  // read last
    };
    const Case cases[] = {
        {"data read alone keeps the flags", {kData0, kData1}, 0xF3},
        {"control then timer 0 data clears bit 6", {kControl, kData0 + 1}, 0xB3},
        {"control then timer 1 data clears bit 7", {kControl, kData1}, 0x73},
        {"a reload read between does not disarm", {kControl, kReload0, kData1 + 1}, 0x73},
        {"one control read acknowledges one timer", {kControl, kData1, kData0}, 0x73},
        {"two acknowledges need two control reads", {kControl, kData1, kControl, kData0}, 0x33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fatal assertion inside a helper returns only from that helper, so the wrapper is what
        // ends the test here.
        ASSERT_NO_FATAL_FAILURE(EndBothAfresh());
        for (uint16_t port : c.reads) {
            read(p, port);
        }
        EXPECT_EQ(read(p, kControl), c.control);
    }
}

// A debugger's looks, in the order that acknowledges a flag and between the program's own reads,
// neither acknowledge it nor arm or disarm the acknowledge: the program's reads give what they
// give without them.
TEST_F(OrvoBTTimers, LooksLeaveTheFlagsAndTheAcknowledgeAlone) {
    struct Case {
        const char* what;
        std::vector<int> steps;  // a port read by the program, or a port's complement looked at
        int control;             // read last
    };
    // Complements mark looks because a port is never negative as an int while its complement
    // always is: ~10h is -17, and complementing again restores 10h. Even port 0 would stay
    // distinct, which a plain minus sign would not give.
    const int lookControl = ~kControl, lookData0 = ~kData0, lookData1 = ~kData1;
    const Case cases[] = {
        {"control then data looked at", {lookControl, lookData1, lookControl, ~(kData0 + 1)}, 0xF3},
        {"a look at data after the program's control read", {kControl, lookData1, lookData0}, 0xF3},
        {"the program's acknowledge after a look at control", {lookControl, kControl, lookControl, kData1}, 0x73},
        {"a look at control does not arm it", {kData1, lookControl, kData1}, 0xF3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(EndBothAfresh());
        // Holds a reference to the plug-in, so it has to be destroyed at the end of each pass,
        // before the next EndBothAfresh releases the plug-in and expects a count of 0.
        const Look look(p);
        ASSERT_NE(look.face, nullptr);
        for (int step : c.steps) {
            if (step >= 0) {
                read(p, static_cast<uint16_t>(step));
            } else {
                // Both flags up until the last step.
                EXPECT_EQ(look.at(static_cast<uint16_t>(~step)), ~step == kControl ? 0xF3 : 0xFF) << std::hex << ~step;
            }
        }
        // Looking first shows that the look and the program's read agree, and the read comes last
        // because it arms the acknowledge.
        EXPECT_EQ(look.at(kControl), c.control);
        EXPECT_EQ(read(p, kControl), c.control);
    }
}

TEST_F(OrvoBTTimers, CountsDownAndReloads) {
    struct Case {
        const char* what;
        uint16_t data0, reload0, data1, reload1;
        std::vector<Step> script;
        int data0After, data1After, control;
        // Values the host received, in order: 32 for timer 0 and 64 for timer 1, and empty when
        // the timer's interrupt bit is off.
        std::vector<uint32_t> requests;
    };
    // The first tick after enabling sets the starting cycle count. For the left-over case, 100 to
    // 145 is 45 cycles, two periods with 5 cycles kept; 15 more by 160 make a third, so 5 becomes
    // 2. For the wrap case, FFFFFFF6h to 30 is 40 cycles in unsigned arithmetic, two periods, so 5
    // becomes 3. In the last case the count ends at 20, runs 3, 2, 1 and ends again at 80, hence
    // two requests.
    const Case cases[] = {
        {"one period ends a count of 1 and reloads", 1, 0x1234, 0xFFFF, 0xFFFF,
         {W(kControl, 0x11), T(100), T(120)}, 0x1234, 0xFFFF, 0x51, {32}},
        {"19 cycles are not a period", 1, 0x1234, 0xFFFF, 0xFFFF,
         {W(kControl, 0x11), T(100), T(119)}, 1, 0xFFFF, 0x11, {}},
        {"the part of a period left over counts on", 5, 0, 0xFFFF, 0xFFFF,
         {W(kControl, 0x01), T(100), T(145), T(160)}, 2, 0xFFFF, 0x01, {}},
        {"FFFFh is a count of 65535, not below zero", 0xFFFF, 7, 0xFFFF, 0xFFFF,
         {W(kControl, 0x11), T(0), T(20)}, 0xFFFE, 0xFFFF, 0x11, {}},
        {"periods beyond zero are not carried into the reload", 3, 0x10, 0xFFFF, 0xFFFF,
         {W(kControl, 0x11), T(0), T(200)}, 0x10, 0xFFFF, 0x51, {32}},
        {"a count of 0 ends at the first step", 0, 7, 0xFFFF, 0xFFFF,
         {W(kControl, 0x11), T(5)}, 7, 0xFFFF, 0x51, {32}},
        {"no interrupt without its enable", 1, 9, 0xFFFF, 0xFFFF,
         {W(kControl, 0x21), T(0), T(20)}, 9, 0xFFFF, 0x61, {}},
        {"timer 1 has its own bits and request", 0xFFFF, 0xFFFF, 1, 0x0102,
         {W(kControl, 0x22), T(0), T(20)}, 0xFFFF, 0x0102, 0xA2, {64}},
        {"a disabled timer does not count", 1, 2, 1, 2,
         {T(0), T(100)}, 1, 1, 0x00, {}},
        {"disabling restarts the period", 5, 0, 0xFFFF, 0xFFFF,
         {W(kControl, 0x01), T(0), T(19), W(kControl, 0x00), T(30), W(kControl, 0x01), T(40), T(59)},
         5, 0xFFFF, 0x01, {}},
        {"the start count wraps with the cycle counter", 5, 0, 0xFFFF, 0xFFFF,
         {W(kControl, 0x01), T(0xFFFFFFF6u), T(30)}, 3, 0xFFFF, 0x01, {}},
        {"a reloaded timer counts on from the reload", 1, 3, 0xFFFF, 0xFFFF,
         {W(kControl, 0x11), T(0), T(20), T(40), T(60), T(80)}, 3, 0xFFFF, 0x51, {32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // The registers are loaded while control is still 0, so neither timer counts until the
        // script enables it.
        setWord(kData0, c.data0);
        setWord(kReload0, c.reload0);
        setWord(kData1, c.data1);
        setWord(kReload1, c.reload1);
        run(p, c.script);
        EXPECT_EQ(word(kData0), c.data0After);
        EXPECT_EQ(word(kData1), c.data1After);
        EXPECT_EQ(read(p, kControl), c.control);
        // Compares the whole list, so a repeated or extra request fails too: ten periods on a
        // count of 3 must still give a single 32.
        EXPECT_EQ(host.requests, c.requests);
    }
}

}  // namespace
