/*
 * Writes link traffic to a text file as hex lines; one mutex covers opening, closing and writing,
 * so lines from several threads stay whole.
 */
#include "ide/debug/connection/comm_log.h"

namespace targetconn {

bool CommLog::Start(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ != nullptr) std::fclose(file_);
    // Mode "w" empties an existing file.
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void CommLog::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

void CommLog::Write(bool sent, const uint8_t* data, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) return;
    std::fputs(sent ? "Tx>" : "Rx>", file_);
    for (size_t i = 0; i < n; ++i) std::fprintf(file_, " %02X", data[i]);
    std::fputc('\n', file_);
    // Flushing each line keeps it if the process crashes later.
    std::fflush(file_);
}

}  // namespace targetconn
