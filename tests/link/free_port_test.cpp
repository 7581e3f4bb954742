// The tests' port reservation (common/free_port.h): programs running side by
// side are never given one port, and a server can listen on the port given.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "common/free_port.h"
#include "platform/tcp_link.h"

namespace {

using simtest::FreePort;

constexpr int kPorts = 300;

// The ports another process reserves, read back through a pipe; that process
// then waits for a byte before it ends (so its reservations stay held).
class OtherProgram {
public:
  OtherProgram() {
    EXPECT_EQ(pipe(toParent_), 0);
    EXPECT_EQ(pipe(toChild_), 0);
    pid_ = fork();
    if (pid_ == 0) {
      for (int i = 0; i < kPorts; ++i) {
        const uint16_t port = FreePort();
        if (write(toParent_[1], &port, sizeof port) != sizeof port) _exit(1);
      }
      char go = 0;
      _exit(read(toChild_[0], &go, 1) == 1 ? 0 : 2);
    }
  }
  std::vector<uint16_t> Ports() {
    std::vector<uint16_t> ports(kPorts);
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(ports.data());
    while (got < ports.size() * sizeof(uint16_t)) {
      const ssize_t n = read(toParent_[0], bytes + got, ports.size() * sizeof(uint16_t) - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    EXPECT_EQ(got, ports.size() * sizeof(uint16_t));
    return ports;
  }
  int End() {
    const char go = 1;
    EXPECT_EQ(write(toChild_[1], &go, 1), 1);
    int status = 0;
    waitpid(pid_, &status, 0);
    for (int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]}) close(fd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  int toParent_[2] = {-1, -1};
  int toChild_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST(TestPorts, TwoProgramsAskingAtOnceAreNeverGivenOnePort) {
  OtherProgram other;
  std::vector<uint16_t> mine;
  for (int i = 0; i < kPorts; ++i) mine.push_back(FreePort());
  const std::vector<uint16_t> theirs = other.Ports();
  // What the other program holds cannot be reserved here while it runs.
  EXPECT_FALSE(simtest::portdetail::Reserve(theirs.front()));
  EXPECT_EQ(other.End(), 0);

  std::set<uint16_t> all(mine.begin(), mine.end());
  EXPECT_EQ(all.size(), mine.size()) << "a port given twice in one program";
  for (uint16_t p : theirs) EXPECT_EQ(all.count(p), 0u) << p;
  all.insert(theirs.begin(), theirs.end());
  // All of them fit the database's signed 16-bit port column.
  EXPECT_GE(*all.begin(), simtest::portdetail::kFirstTestPort);
  EXPECT_LT(*all.rbegin(), simtest::portdetail::kDatabasePortLimit);
}

TEST(TestPorts, AServerListensOnThePortGivenAndAClientReachesIt) {
  const uint16_t port = FreePort();
  platform::TcpListener listener;
  ASSERT_EQ(listener.Listen(port), 0);
  platform::TcpConnection client;
  ASSERT_EQ(platform::TcpListener::Connect(port, client), 0);
  platform::TcpConnection served;
  ASSERT_EQ(listener.Accept(served), 0);
  const uint8_t byte = 0x5A;
  ASSERT_TRUE(client.Send(&byte, 1));
  uint8_t got = 0;
  EXPECT_EQ(served.ReceiveByte(got, 5000), platform::ReceiveResult::Byte);
  EXPECT_EQ(got, byte);
}

}  // namespace
