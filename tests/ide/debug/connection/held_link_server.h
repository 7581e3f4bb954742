// A link peer in the test's own process that answers every request with success and holds its
// answer to the first memory write until the test lets it go: a transfer is then surely under way
// (its worker waits for that answer) while the test looks at it and cancels it, however fast or
// slow the machine. The answer is held after the request was acknowledged, within the
// exchange's time-out, so nothing is sent twice.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "common/free_port.h"
#include "link/frame.h"
#include "link/protocol.h"
#include "platform/tcp_link.h"

namespace conntest {

class HeldLinkServer {
public:
    HeldLinkServer() {
        for (int tries = 0; tries < 20; ++tries) {
            port_ = simtest::FreePort();
            if (listener_.Listen(port_) == 0) break;
        }
        thread_ = std::thread([this] { Serve(); });
    }
    // The client must have closed its end first (the peer then stops at its next read).
    ~HeldLinkServer() {
        Release();
        thread_.join();
    }
    HeldLinkServer(const HeldLinkServer&) = delete;
    HeldLinkServer& operator=(const HeldLinkServer&) = delete;

    uint16_t Port() const { return port_; }
    // Waits until the peer holds the answer to a memory write; false when none came in `ms`.
    bool WaitUntilHolding(int ms = 60000) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return holding_; });
    }
    // The held answer goes; later writes are answered at once.
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Requests answered so far, the held one included once its answer went.
    int Answered() const { return answered_; }

private:
    static constexpr int kWaitMs = 60000;

    bool Next(platform::TcpConnection& c, uint8_t expected) {
        uint8_t b = 0;
        return c.ReceiveByte(b, kWaitMs) == platform::ReceiveResult::Byte && b == expected;
    }

    void Serve() {
        platform::TcpConnection c;
        if (listener_.Accept(c) != 0) return;
        // The greeting: anything up to CR, answered with the handshake answer and CR.
        for (uint8_t b = 0; b != simlink::kCr;)
            if (c.ReceiveByte(b, kWaitMs) != platform::ReceiveResult::Byte) return;
        c.SendByte(simlink::kHandshakeAnswer);
        c.SendByte(simlink::kCr);
        bool held = false;
        while (true) {
            // ENQ, ACK, the request frame, ACK.
            if (!Next(c, simlink::kEnq)) return;
            c.SendByte(simlink::kAck);
            simlink::Bytes body;
            if (simlink::ReadFrame(c, kWaitMs, simlink::kMaxBodyLength, body) != simlink::FrameRead::Valid) return;
            c.SendByte(simlink::kAck);
            if (!held && !body.empty() && body[0] == simlink::kClassWriteMemory) {
                held = true;
                std::unique_lock lock(mutex_);
                holding_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
            }
            // DC1, ENQ, the client's ACK, the success reply, the client's answer byte.
            if (!Next(c, simlink::kDc1)) return;
            c.SendByte(simlink::kEnq);
            if (!Next(c, simlink::kAck)) return;
            const simlink::Bytes reply = simlink::EncodeFrame({simlink::kStatusOk, 0});
            // Counted before it goes: the client that has it finds it counted.
            ++answered_;
            c.Send(reply.data(), reply.size());
            uint8_t answer = 0;
            if (c.ReceiveByte(answer, kWaitMs) != platform::ReceiveResult::Byte) return;
        }
    }

    platform::TcpListener listener_;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool released_ = false;
    std::atomic<int> answered_{0};
};

}  // namespace conntest
