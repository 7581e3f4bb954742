// Numbered diagnostics of the assembler: errors, warnings and fatal errors,
// their report form, and the error and warning limits.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "qasm/core/interface/messages.h"

extern const char* const kFatalTexts[kFatalCount];
extern const char* const kWarningTexts[kWarningCount];
extern const char* const kErrorTexts[kErrorCount];

constexpr const char* kToolName = "QASM";

// What is wrong with the derivative file beside the tool, said after the file's
// name (and the line) when a -p name sent there is refused.
enum DerivativeFileMessage : int {
    kDerivFileCannotOpen = 0,
    kDerivFileReadFailed = 1,
    kDerivFileUnknownLine = 2,
    kDerivFileBadSectionName = 3,
    kDerivFileKeyOutsideSection = 4,
    kDerivFileUnknownCategory = 5,
    kDerivFileNoCategory = 6,
    kDerivFileBadRange = 7,
    kDerivFileLineCut = 8,
    kDerivFileMessageCount = 9,
};
extern const char* const kDerivativeFileTexts[kDerivFileMessageCount];

// One argument of a report. Reports are formatted by the assembler itself so
// that a table text never reads an argument that was not passed.
struct DiagArg {
    enum Kind { None, Text, Int, Char, Real } kind = None;
    const char* text = nullptr;
    long long integer = 0;
    double real = 0;
    DiagArg() = default;
    DiagArg(const char* t) : kind(Text), text(t) {}
    DiagArg(const std::string& t) : kind(Text), text(t.c_str()) {}
    DiagArg(int v) : kind(Int), integer(v) {}
    DiagArg(unsigned v) : kind(Int), integer(v) {}
    DiagArg(long v) : kind(Int), integer(v) {}
    DiagArg(unsigned long v) : kind(Int), integer(static_cast<long long>(v)) {}
    DiagArg(char c) : kind(Char), integer(static_cast<unsigned char>(c)) {}
    DiagArg(double v) : kind(Real), real(v) {}
};

// Fills a table text's conversions (%s %c %d %lf %08lX %%) from the arguments.
std::string diagFormat(const char* text, std::initializer_list<DiagArg> args);

// Thrown to leave a run for its recovery point with an exit code.
struct AsmExit {
    int code;  // the run's exit code (toolhost::kExit...)
};

[[noreturn]] void asmFatalV(int number, std::initializer_list<DiagArg> args);
void asmErrorV(int number, std::initializer_list<DiagArg> args);
// An error that ends the run at the statement that meets it, in either pass:
// reported at once, exit code 1 as after any error, work files removed.
[[noreturn]] void asmErrorEndV(int number, std::initializer_list<DiagArg> args);
void asmWarningV(int number, std::initializer_list<DiagArg> args);

template <typename... A>
[[noreturn]] void asmFatal(int number, A... args) { asmFatalV(number, {DiagArg(args)...}); }
template <typename... A>
void asmError(int number, A... args) { asmErrorV(number, {DiagArg(args)...}); }
template <typename... A>
[[noreturn]] void asmErrorEnd(int number, A... args) { asmErrorEndV(number, {DiagArg(args)...}); }
template <typename... A>
void asmWarning(int number, A... args) { asmWarningV(number, {DiagArg(args)...}); }

// The listing takes every error and warning line while it is being written.
extern void (*g_listingMessageSink)(const char* line);

// Reporters the processor modules reach through the module interface.
extern "C" {
[[noreturn]] void yyfatal1(int number);
[[noreturn]] void yyfatali(int number, const char* text, int value);
void yyerror1(int number);
void yyerrors(int number, const char* text);
void yyerrorr(int number, std::uint32_t first, std::uint32_t second);
void yywarning1(int number);
void yywarningc(int number, int character);
}
