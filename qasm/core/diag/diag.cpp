/*
 * Turns a message number and its arguments into one line of text, sends it to the output and keeps
 * the error and warning counts in g_asm. The reporters pick a text from a table, and report joins
 * the location and number prefix to the filled text in a stack buffer. asmErrorV and asmWarningV
 * stay silent before pass 2 and past their limits, while asmFatalV and asmErrorEndV report in
 * either pass, clean up and leave by throwing AsmExit. The extern "C" functions hand their
 * arguments on to these reporters.
 */
#include "qasm/core/diag/diag.h"

#include <cstdio>
#include <cstring>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/state/runservices.h"

// Null while no listing takes messages. The line lives in report's stack buffer, so a sink that
// keeps the text must copy it.
void (*g_listingMessageSink)(const char* line) = nullptr;

namespace {

// Texts stay well inside the line buffer of the output routine. Reports are
// built in fixed buffers: the out-of-memory report must not allocate.
constexpr std::size_t kLineBuffer = 668;
constexpr std::size_t kReportMax = 666;
// A 300-character path with its line number and an error prefix takes 331 characters, which leaves
// 335 of the 666 for the message.
constexpr std::size_t kArgTextMax = 300;

// A bounded text builder over a caller's buffer.
struct Text {
    char* out;
    std::size_t cap;  // including the terminating zero
    std::size_t n = 0;
    void add(const char* t, std::size_t max = static_cast<std::size_t>(-1)) {
        for (std::size_t i = 0; t[i] && i < max && n + 1 < cap; ++i) out[n++] = t[i];
        out[n] = 0;
    }
    void add(char c) {
        if (n + 1 < cap) out[n++] = c;
        out[n] = 0;
    }
};

// The conversion letter sets the output form, and the argument's kind decides which field is read.
// With no argument left, %s gives nothing, %c a space and the number forms zero.
void appendArg(Text& out, const char* conv, const DiagArg* arg) {
    char buf[64];
    DiagArg none;
    if (!arg) arg = &none;
    switch (*conv) {
    case 's':
        out.add(arg->kind == DiagArg::Text && arg->text ? arg->text : "", kArgTextMax);
        return;
    case 'c':
        out.add(static_cast<char>(arg->kind == DiagArg::None ? ' ' : arg->integer));
        return;
    case 'd':
        std::snprintf(buf, sizeof buf, "%lld", arg->kind == DiagArg::Real ? static_cast<long long>(arg->real) : arg->integer);
        out.add(buf);
        return;
    case 'f':
        std::snprintf(buf, sizeof buf, "%f", arg->kind == DiagArg::Real ? arg->real : static_cast<double>(arg->integer));
        out.add(buf);
        return;
    case 'X':
        std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(arg->integer) & 0xFFFFFFFFull);
        out.add(buf);
        return;
    }
}

void formatInto(Text& out, const char* text, std::initializer_list<DiagArg> args) {
    const DiagArg* next = args.begin();
    for (const char* p = text; *p; ++p) {
        if (*p != '%') {
            out.add(*p);
            continue;
        }
        // Digits and 'l' are skipped without effect: %d ignores a width, and %X has eight digits
        // whatever the text asks for.
        const char* q = p + 1;
        if (*q == '%') {
            out.add('%');
            p = q;
            continue;
        }
        while (*q && (*q == '0' || (*q >= '1' && *q <= '9') || *q == 'l')) ++q;
        if (!*q) break;
        appendArg(out, q, next != args.end() ? next : nullptr);
        if (next != args.end()) ++next;
        p = q;
    }
}

void prefix(Text& out, char kind, int number) {
    char buf[64];
    const char* word = kind == 'F' ? "Fatal" : kind == 'E' ? "Error" : "Warning";
    const SourceRecord* src = g_asm.source;
    std::snprintf(buf, sizeof buf, "%s-%c%04d %s: ", kToolName, kind, number, word);
    if (src && src->path && *src->path) {
        char line[32];
        std::snprintf(line, sizeof line, ": line %04d: ", src->line);
        out.add(src->path, kArgTextMax);
        out.add(line);
    }
    out.add(buf);
}

void report(char kind, int number, const char* text, std::initializer_list<DiagArg> args) {
    char buffer[kLineBuffer];
    Text line{buffer, kReportMax + 1};
    prefix(line, kind, number);
    formatInto(line, text, args);
    // The text was held to 666 characters and a zero; the one byte added here lets even a cut line
    // end in its newline.
    line.cap = sizeof buffer;
    line.add('\n');
    asmOutputText(buffer);
    if (kind != 'F' && g_listingMessageSink) g_listingMessageSink(buffer);
}

}  // namespace

std::string diagFormat(const char* text, std::initializer_list<DiagArg> args) {
    char buffer[kLineBuffer];
    Text out{buffer, sizeof buffer};
    formatInto(out, text, args);
    return buffer;
}

[[noreturn]] void asmFatalV(int number, std::initializer_list<DiagArg> args) {
    if (number < 0 || number > 15) number = 0;
    report('F', number, kFatalTexts[number], args);
    ++g_asm.errors;
    asmCleanup();
    throw AsmExit{toolhost::kExitFatal};
}

void asmErrorV(int number, std::initializer_list<DiagArg> args) {
    // -1 reports nothing; fractionDirective notes it after reporting its own error. With a limit
    // of 100, the 100th error brings the count to the limit, the nested call reports "too many" as
    // number 101, and later errors fail this test.
    if (g_asm.pass >= 2 && number != -1 && g_asm.errors <= g_asm.errorLimit) {
        if (number < 0 || number > 134) number = 0;
        report('E', number, kErrorTexts[number], args);
        ++g_asm.errors;
    }
    if (g_asm.errors == g_asm.errorLimit) asmErrorV(kErrTooManyAssemblyErrors, {});
}

[[noreturn]] void asmErrorEndV(int number, std::initializer_list<DiagArg> args) {
    if (number < 0 || number >= kErrorCount) number = 0;
    report('E', number, kErrorTexts[number], args);
    ++g_asm.errors;
    asmCleanup();
    throw AsmExit{toolhost::kExitErrors};
}

void asmWarningV(int number, std::initializer_list<DiagArg> args) {
    if (g_asm.pass < 2 || asmOpt(kOptNoWarnings) || g_asm.warnings >= g_asm.warningLimit) return;
    if (number < 0 || number > 18) number = 0;
    report('W', number, kWarningTexts[number], args);
    ++g_asm.warnings;
    // With a limit of 10, the ninth warning brings the count to 9, and the suppression notice
    // becomes the tenth and last.
    if (g_asm.warnings == g_asm.warningLimit - 1) asmWarningV(kWarnTooManyWarningsFurtherWarningsShall, {});
    if (asmOpt(kOptWarnError)) {
        // Cleared so that only the first warning raises the extra error.
        g_asm.optionFlags &= ~kOptWarnError;
        asmErrorV(kErrWarningTreatedAsErrorNoObject, {});
    }
}

extern "C" {
void yyfatal1(int number) { asmFatal(number); }
void yyfatali(int number, const char* text, int value) { asmFatal(number, text, value); }
void yyerror1(int number) { asmError(number); }
void yyerrors(int number, const char* text) { asmError(number, text); }
void yyerrorr(int number, std::uint32_t first, std::uint32_t second) {
    // A text that shows a floating-point value gets it as its two 32-bit
    // halves, low half first.
    if (number >= 0 && number <= 134 && std::strstr(kErrorTexts[number], "%lf")) {
        // Halves 0 and 0x3FF80000 join to 0x3FF8000000000000, which is 1.5.
        const std::uint64_t bits = (static_cast<std::uint64_t>(second) << 32) | first;
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        asmError(number, value);
        return;
    }
    asmError(number, first, second);
}
void yywarning1(int number) { asmWarning(number); }
void yywarningc(int number, int character) { asmWarning(number, static_cast<char>(character)); }
}
