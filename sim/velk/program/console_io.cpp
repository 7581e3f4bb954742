/*
 * Formats console output and turns typed lines into range-checked numbers. Line is the one way in:
 * Letter, WaitKey and AskHex all read through it, so an answer uses up a whole line and the end of
 * input throws InputEnded out through them. ScanHex and ScanInt share one scanner and differ only
 * in the base.
 */
#include "sim/velk/program/console_io.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace velk {

void ConsoleIo::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring the length uses up an argument list, so the first pass works on a copy and leaves
    // args fresh for the second.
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

namespace {
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // 99 is above both bases, so one comparison ends the scan at a non-digit and at a digit too
    // large for the base.
    return 99;
}

bool ScanNumber(const std::string& text, int base, int64_t& value) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool any = false;
    if (base == 16 && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        any = true;  // "0x" alone reads as 0, as the C conversion has it
        i += 2;
    }
    int64_t magnitude = 0;
    for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
        any = true;
        // Capping after each digit keeps the product at no more than 2^40 * 16 + 15, so a number
        // of any length cannot overflow 64 bits.
        magnitude = std::min(magnitude * base + DigitValue(text[i]), kTypedNumberCap);
    }
    if (!any) return false;
    value = negative ? -magnitude : magnitude;
    return true;
}
}  // namespace

bool ScanHex(const std::string& text, int64_t& value) { return ScanNumber(text, 16, value); }

bool ScanInt(const std::string& text, int64_t& value) { return ScanNumber(text, 10, value); }

bool AskHex(ConsoleIo& io, const char* prompt, unsigned limit, const char* badRead, const char* tooBig,
            unsigned& value) {
    io.Print("%s", prompt);
    int64_t typed = 0;
    if (!ScanHex(io.Line(), typed)) {
        io.Print("%s", badRead);
        return false;
    }
    if (typed < 0 || typed > limit) {
        io.Print("%s", tooBig);
        return false;
    }
    // Reached only after both checks pass; on a failed read the caller's value stays as it was.
    value = static_cast<unsigned>(typed);
    return true;
}

}  // namespace velk
