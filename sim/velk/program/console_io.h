// Console text in and out for the simulator's menus. Every answer is read
// from its own input line; the end of input ends the program quietly.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace velk {

// Thrown when no further input line can be read; the menu loop ends on it.
struct InputEnded {};

class ConsoleIo {
public:
    ConsoleIo(std::istream& in, std::ostream& out, bool terminal) : in_(in), out_(out), terminal_(terminal) {}
    // printf-formatted output.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Write(const std::string& text) { out_ << text; }
    void Flush() { out_.flush(); }
    // The next input line without its line end; throws InputEnded at the end.
    std::string Line();
    // First character of the next line ('\0' for an empty line).
    char Letter();
    // "Press a key" waits happen only on a terminal.
    void WaitKey();
    bool Terminal() const { return terminal_; }
    std::ostream& Out() { return out_; }

private:
    std::istream& in_;
    std::ostream& out_;
    bool terminal_;
};

// Prints the prompt and reads a hexadecimal number from the next line: false,
// after printing `badRead` or `tooBig`, when nothing converts or the number
// typed lies outside 0..`limit`.
bool AskHex(ConsoleIo& io, const char* prompt, unsigned limit, const char* badRead, const char* tooBig,
            unsigned& value);

// Reads one number from the text as the C conversions "%X" ("%x") and "%d"
// read it: blanks first, a sign, for hexadecimal an optional "0x", then
// digits up to the first other character; false when nothing converts. The
// number is the one typed, never wrapped to 32 bits: a magnitude beyond
// kTypedNumberCap reads as the cap, which every range check refuses.
constexpr int64_t kTypedNumberCap = int64_t{1} << 40;
bool ScanHex(const std::string& text, int64_t& value);
bool ScanInt(const std::string& text, int64_t& value);

}  // namespace velk
