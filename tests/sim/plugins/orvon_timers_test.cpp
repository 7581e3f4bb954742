// The six OrvoN timers driven through the interface: ports, the live count
// behind the data registers, prescales, one-shot and continuous ends.
#include <gtest/gtest.h>

#include <vector>

#include "plugin_host.h"

namespace {

using namespace plugintest;

constexpr uint16_t control(int k) { return static_cast<uint16_t>(0x80 + 3 * k); }
constexpr uint16_t dataLow(int k) { return static_cast<uint16_t>(0x81 + 3 * k); }
constexpr uint16_t dataHigh(int k) { return static_cast<uint16_t>(0x82 + 3 * k); }

class OrvoNTimers : public ::testing::Test {
protected:
    void SetUp() override {
        host.requests.clear();
        p = createPeripheral(NV_ORVON_TIMERS_PATH);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->vtbl->Init(p, &host.iface), 0);
    }
    void TearDown() override {
        if (p != nullptr) {
            EXPECT_EQ(p->vtbl->Release(p), 0u);
        }
    }
    int count(int k) { return read(p, dataLow(k)) + 256 * read(p, dataHigh(k)); }

    FakeHost host;
    IPeripheral* p = nullptr;
};

TEST_F(OrvoNTimers, PortsAndRegisterAccess) {
    for (uint16_t port = 0x80; port <= 0x91; ++port) {
        EXPECT_EQ(read(p, port), 0) << std::hex << port;
    }
    for (uint16_t port : {0x00, 0x7F, 0x92, 0x93, 0xFFFF}) {
        EXPECT_EQ(read(p, port), -1) << std::hex << port;
        EXPECT_EQ(write(p, port, 1), -1) << std::hex << port;
    }

    // Timer 4's data registers sit inside the table, found by the search.
    EXPECT_EQ(write(p, 0x8D, 0x34), 0);
    EXPECT_EQ(write(p, 0x8E, 0x12), 0);
    EXPECT_EQ(count(4), 0x1234);

    // The end-of-count flag cannot be written, in the register nor in the caller's byte.
    uint8_t byte = 0xFF;
    EXPECT_EQ(access(p, PERIPHERAL_ACCESS_WRITE, control(2), &byte), 0);
    EXPECT_EQ(byte, 0x7F);
    EXPECT_EQ(read(p, control(2)), 0x7F);

    byte = 0x99;
    EXPECT_EQ(access(p, 0, control(2), &byte), 0);
    EXPECT_EQ(byte, 0x99);
    EXPECT_EQ(read(p, control(2)), 0x7F);
}

TEST_F(OrvoNTimers, DataWriteReplacesThatByteOfTheLiveCount) {
    // 0x1234 counted down by 0x10 at prescale 2.
    run(p, {W(dataLow(0), 0x34), W(dataHigh(0), 0x12), W(control(0), 0x01), T(0), T(32)});
    EXPECT_EQ(count(0), 0x1224);
    ASSERT_EQ(write(p, dataLow(0), 0x56), 0);
    EXPECT_EQ(count(0), 0x1256);
    ASSERT_EQ(write(p, dataHigh(0), 0x40), 0);
    EXPECT_EQ(count(0), 0x4056);
    // The written bytes are also the reload: run it out with reload on.
    run(p, {W(control(0), 0x03), T(33), T(33 + 2 * 0x4056)});
    EXPECT_EQ(count(0), 0x4056);
    EXPECT_EQ(read(p, control(0)), 0x82);
}

TEST_F(OrvoNTimers, ControlReadAcknowledgesTheEndOnce) {
    run(p, {W(dataLow(3), 1), W(control(3), 0x11), T(0), T(2)});
    EXPECT_EQ(read(p, control(3)), 0x91);
    EXPECT_EQ(read(p, control(3)), 0x11);
}

// A debugger's look shows the end-of-count flag as often as asked and the live count behind the
// data registers; the program's own control read still acknowledges it, once.
TEST_F(OrvoNTimers, LooksShowTheEndWithoutAcknowledgingIt) {
    // Timer 2 counts 10h down by 4; timer 3 ends and goes on (continuous).
    run(p, {W(dataLow(2), 0x10), W(control(2), 0x01), W(dataLow(3), 1), W(control(3), 0x11), T(0), T(8)});
    const Look look(p);
    ASSERT_NE(look.face, nullptr);
    EXPECT_EQ(look.at(dataLow(2)), 0x0C);
    EXPECT_EQ(look.at(dataHigh(2)), 0x00);
    EXPECT_EQ(look.at(control(3)), 0x91);
    EXPECT_EQ(look.at(control(3)), 0x91);
    EXPECT_EQ(read(p, control(3)), 0x91);
    EXPECT_EQ(look.at(control(3)), 0x11);
    EXPECT_EQ(read(p, control(3)), 0x11);
}

TEST_F(OrvoNTimers, CountsDownEndsAndReloads) {
    struct Case {
        const char* what;
        std::vector<Step> script;
        int timer;
        int count;
        int control;
        std::vector<uint32_t> requests;
    };
    const Case cases[] = {
        {"counting at prescale 2", {W(dataLow(0), 5), W(control(0), 0x43), T(0), T(8)}, 0, 1, 0x43, {}},
        {"one-shot end with reload and interrupt",
         {W(dataLow(0), 5), W(control(0), 0x43), T(0), T(8), T(10)}, 0, 5, 0xC2, {0x10}},
        {"prescale 4", {W(dataLow(1), 10), W(control(1), 0x05), T(0), T(11)}, 1, 8, 0x05, {}},
        {"prescale 8", {W(dataLow(1), 10), W(control(1), 0x09), T(0), T(24)}, 1, 7, 0x09, {}},
        {"prescale 16 keeps the part of a period left over",
         {W(dataLow(1), 10), W(control(1), 0x0D), T(0), T(47), T(48)}, 1, 7, 0x0D, {}},
        {"passing zero ends the count", {W(dataLow(0), 3), W(control(0), 0x01), T(0), T(20)}, 0, 0, 0x80, {}},
        {"continuous with reload stays enabled", {W(dataLow(0), 4), W(control(0), 0x13), T(0), T(8)}, 0, 4,
         0x93, {}},
        {"at 0, continuous without reload ends on every step", {W(control(0), 0x51), T(0), T(1)}, 0, 0, 0xD1,
         {0x10, 0x10}},
        {"timer 5 requests 96", {W(dataLow(5), 1), W(control(5), 0x41), T(0), T(2)}, 5, 0, 0xC0, {96}},
        {"two timers ending together request each its own value",
         {W(dataLow(0), 1), W(control(0), 0x41), W(dataLow(2), 1), W(control(2), 0x41), T(0), T(2)}, 2, 0, 0xC0,
         {16, 48}},
        {"a disabled timer keeps its count", {W(dataLow(0), 3), T(0), T(100)}, 0, 3, 0x00, {}},
        {"a one-shot timer stops after its end",
         {W(dataLow(0), 1), W(control(0), 0x03), T(0), T(2), T(100)}, 0, 1, 0x82, {}},
        {"the start count wraps with the cycle counter",
         {W(dataLow(0), 9), W(control(0), 0x01), T(0xFFFFFFFEu), T(4)}, 0, 6, 0x01, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        run(p, c.script);
        EXPECT_EQ(count(c.timer), c.count);
        EXPECT_EQ(read(p, control(c.timer)), c.control);
        EXPECT_EQ(host.requests, c.requests);
    }
}

// Timer k's end of count requests 16 times (k + 1): 16, 32, 48, 64, 80 and 96, in the order the
// timers step.
TEST_F(OrvoNTimers, EachTimerRequestsSixteenTimesItsNumberPlusOne) {
    std::vector<Step> script;
    for (int k = 0; k < 6; ++k) {
        script.push_back(W(dataLow(k), 1));
        script.push_back(W(control(k), 0x41));
    }
    script.push_back(T(0));
    script.push_back(T(2));
    run(p, script);
    EXPECT_EQ(host.requests, (std::vector<uint32_t>{16, 32, 48, 64, 80, 96}));
}

}  // namespace
