/*
 * Runs a simulator as a child process and turns each link exchange with it into bytes a test can
 * compare. Start comes first, as it sets both the connection and pid_; a request is then sent, and
 * Execute, Poll or Cancel fetches a reply. pid_ is above zero while a child is still to be reaped
 * and -1 afterwards, which keeps a reaped process from being waited for or killed again.
 */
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

#include "common/free_port.h"

namespace simtest {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

}  // namespace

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
    // The pointers borrow from the strings, which live until execv replaces the process.
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(portText.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached when execv fails; _exit skips the exit handlers and buffered output copied from the
    // parent.
    _exit(127);
  }
  // The port is this program's alone, so whatever listens there is the simulator: try until it
  // does, as long as it runs (a busy machine may take seconds to start a sanitized program).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    if (client_.Connect(kLoopback, port) == simlink::LinkError::None) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // pid_ stays set here, so the destructor still ends the child.
  return false;
}

// Closing first lets the simulator see the link end and exit by itself before the two seconds run
// out.
LinkClient::~LinkClient() {
  client_.Close();
  if (pid_ > 0) WaitExit(2000);
}

int LinkClient::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // The status holds 0 to 255, so the cast brings negative codes back: 255 becomes -1.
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
  // The two bytes that came, whatever they are, so a test sees a wrong answer.
  Bytes answer;
  client_.Handshake("HELLO SIMULATOR", &answer);
  return answer;
}

uint8_t LinkClient::SendRequest(const Bytes& frame, size_t pieceSize, int answerTimeoutMs) {
  if (client_.Announce() != simlink::LinkError::None) return kNoAnswer;
  // A 10-byte frame with pieceSize 4 goes out as 4, 4 and 2 bytes, with a pause after each.
  if (pieceSize == 0) pieceSize = frame.size();
  for (size_t i = 0; i < frame.size(); i += pieceSize) {
    client_.SendBytes(frame.data() + i, std::min(pieceSize, frame.size() - i));
    if (pieceSize < frame.size()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  switch (client_.ReadFrameAnswer(answerTimeoutMs)) {
    case simlink::LinkError::None: return simlink::kAck;
    case simlink::LinkError::Refused: return simlink::kNak;
    // Neither ACK nor NAK came, so the test gets the byte itself.
    case simlink::LinkError::Unexpected: return client_.LastByte();
    default: return kNoAnswer;
  }
}

uint8_t LinkClient::Request(uint8_t cls, uint8_t command, const Bytes& data) {
  Bytes body = {cls, command};
  body.insert(body.end(), data.begin(), data.end());
  return SendRequest(Frame(body));
}

Bytes LinkClient::Body(simlink::LinkError error, const Bytes& body) const {
  if (error == simlink::LinkError::None) return body;
  return {error == simlink::LinkError::BadFrame ? kBadFrame : kNoAnswer};
}

Bytes LinkClient::Execute() {
  Bytes body;
  const simlink::LinkError e = client_.Execute(body);
  return Body(e, body);
}

Bytes LinkClient::Poll() {
  Bytes body;
  bool reported = false;
  const simlink::LinkError e = client_.Poll(body, reported);
  // Empty means no report yet; an error gives one byte instead, which also ends the loop in
  // AwaitReport.
  if (e == simlink::LinkError::None && !reported) return {};
  return Body(e, body);
}

Bytes LinkClient::AwaitReport() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  Bytes report;
  while (report.empty() && std::chrono::steady_clock::now() < end) report = Poll();
  return report;
}

Bytes LinkClient::Cancel() {
  Bytes body;
  const simlink::LinkError e = client_.Cancel(body);
  return Body(e, body);
}

}  // namespace simtest
