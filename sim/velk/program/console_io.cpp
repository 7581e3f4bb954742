#include "sim/velk/program/console_io.h"

#include <cstdio>
#include <vector>

namespace velk {

void ConsoleIo::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        out_.write(buf.data(), n);
    }
    va_end(args);
}

std::string ConsoleIo::Line() {
    out_.flush();
    std::string line;
    if (!std::getline(in_, line)) throw InputEnded{};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

char ConsoleIo::Letter() {
    const std::string line = Line();
    return line.empty() ? '\0' : line[0];
}

void ConsoleIo::WaitKey() {
    if (terminal_) Line();
}

bool ScanHex(const std::string& text, unsigned& value) {
    return std::sscanf(text.c_str(), "%X", &value) == 1;
}

bool AskHex(ConsoleIo& io, const char* prompt, unsigned limit, const char* badRead, const char* tooBig,
            unsigned& value) {
    io.Print("%s", prompt);
    if (!ScanHex(io.Line(), value)) {
        io.Print("%s", badRead);
        return false;
    }
    if (value > limit) {
        io.Print("%s", tooBig);
        return false;
    }
    return true;
}

bool ScanInt(const std::string& text, int& value) {
    return std::sscanf(text.c_str(), "%d", &value) == 1;
}

}  // namespace velk
