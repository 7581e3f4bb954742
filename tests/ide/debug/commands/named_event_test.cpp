// The in-process named manual-reset event.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/named_event.h"

namespace {

// Handles opened under one name compare equal, and a set or reset through one shows through the
// other.
TEST(NamedEvent, OneEventPerNameThatStaysSetUntilReset) {
    auto a = platform::NamedEvent::Open("test-event-a");
    auto again = platform::NamedEvent::Open("test-event-a");
    auto other = platform::NamedEvent::Open("test-event-b");
    EXPECT_EQ(a, again);
    EXPECT_NE(a, other);
    EXPECT_FALSE(a->IsSet());
    EXPECT_FALSE(a->Wait(10));
    std::thread setter([&] {
        // The 30 ms delay lets the wait below begin before the event is set, so it has to be
        // woken.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        again->Set();
    });
    EXPECT_TRUE(a->Wait(5000));
    setter.join();
    EXPECT_TRUE(a->Wait(0)) << "manual reset: still set";
    EXPECT_FALSE(other->IsSet());
    a->Reset();
    EXPECT_FALSE(again->IsSet());
}

}  // namespace
