// The communication log: one line per control byte or frame that passes the link, "Tx>" for what
// the connection sends and "Rx>" for what it receives, the bytes in hex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace targetconn {

class CommLog {
public:
    ~CommLog() { Stop(); }
    // False when the file cannot be opened for writing.
    bool Start(const std::string& path);
    void Stop();
    bool Active() const { return file_ != nullptr; }
    void Write(bool sent, const uint8_t* data, size_t n);

private:
    std::mutex mutex_;
    FILE* file_ = nullptr;
};

}  // namespace targetconn
