#include "common/link_client.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace simtest {

namespace {

uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace

Bytes Frame(const Bytes& body) {
  Bytes frame = {0x02, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
  uint8_t sum = 0;
  for (uint8_t b : body) {
    frame.push_back(b);
    sum = static_cast<uint8_t>(sum + b);
  }
  frame.push_back(static_cast<uint8_t>(-sum));
  frame.push_back(0x03);
  return frame;
}

uint8_t LinkClient::Request(uint8_t cls, uint8_t command, const Bytes& data) {
  Bytes body;
  body.reserve(data.size() + 2);
  body.push_back(cls);
  body.push_back(command);
  for (uint8_t b : data) body.push_back(b);
  return SendRequest(Frame(body));
}

bool LinkClient::Start(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& outputFile) {
  const uint16_t port = FreePort();
  const std::string portText = std::to_string(port);
  pid_ = fork();
  if (pid_ == 0) {
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    dup2(out, 1);
    dup2(in, 0);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(portText.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (platform::TcpListener::Connect(port, connection_) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

LinkClient::~LinkClient() {
  connection_ = platform::TcpConnection();
  if (pid_ > 0) WaitExit(2000);
}

int LinkClient::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? static_cast<int8_t>(WEXITSTATUS(status)) : -1000;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1000;
}

Bytes LinkClient::Handshake() {
  const std::string greeting = "HELLO SIMULATOR\r";
  connection_.Send(reinterpret_cast<const uint8_t*>(greeting.data()), greeting.size());
  Bytes answer(2);
  if (!ReadByte(answer[0]) || !ReadByte(answer[1])) return {};
  return answer;
}

uint8_t LinkClient::SendRequest(const Bytes& frame, size_t pieceSize, int answerTimeoutMs) {
  uint8_t b = 0;
  if (!SendByte(0x05) || !ReadByte(b) || b != 0x06) return 0xEE;
  if (pieceSize == 0) pieceSize = frame.size();
  for (size_t i = 0; i < frame.size(); i += pieceSize) {
    connection_.Send(frame.data() + i, std::min(pieceSize, frame.size() - i));
    if (pieceSize < frame.size()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ReadByte(b, answerTimeoutMs) ? b : 0xEE;
}

Bytes LinkClient::ReadReplyFrame() {
  uint8_t b = 0;
  if (!SendByte(0x06)) return {0xEE};
  Bytes frame;
  for (int i = 0; i < 3; ++i) {
    if (!ReadByte(b)) return {0xEE};
    frame.push_back(b);
  }
  const size_t n = (static_cast<size_t>(frame[1]) << 8) | frame[2];
  for (size_t i = 0; i < n + 2; ++i) {
    if (!ReadByte(b)) return {0xEE};
    frame.push_back(b);
  }
  SendByte(0x06);
  if (frame != Frame(Bytes(frame.begin() + 3, frame.begin() + 3 + static_cast<long>(n)))) return {0xEF};
  return Bytes(frame.begin() + 3, frame.begin() + 3 + static_cast<long>(n));
}

Bytes LinkClient::Execute() {
  uint8_t b = 0;
  if (!SendByte(0x11) || !ReadByte(b) || b != 0x05) return {0xEE};
  return ReadReplyFrame();
}

Bytes LinkClient::Poll() {
  uint8_t b = 0;
  if (!SendByte(0x16) || !ReadByte(b)) return {0xEE};
  if (b == 0x16) return {};
  if (b != 0x05) return {0xEE};
  return ReadReplyFrame();
}

Bytes LinkClient::Cancel() {
  uint8_t b = 0;
  if (!SendByte(0x18) || !ReadByte(b) || b != 0x05) return {0xEE};
  return ReadReplyFrame();
}

}  // namespace simtest
