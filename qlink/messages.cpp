// Numbered reports: forms, tables, counting, -w and -W, the unwind of fatal
// and usage reports, and the echo of errors and warnings into the map.
#include "qlink/messages.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "qlink/cleanup.h"
#include "qlink/link.h"
#include "qlink/mapfile.h"

namespace qlink {
namespace {

// Turns numbered reports into text and sends them through one output routine. An error, warning or
// fatal call picks a format from its table by number, fills it from the variable arguments and
// puts a prefix with a letter and four digits in front. Errors and warnings also go into the map
// when one is open and add to the counts in g_lnk, while fatal and usage reports end in a thrown
// LinkUnwind. The sink and the cancel poll are file-wide pointers that a host can replace. A row's
// position is its message number, so rows can be appended but not moved.
const char* const kErrors[] = {
    "Internal linker error detected",
    "Warning treated as an error: no output file generated",
    "Syntax error",
    "Symbol '%s' is already defined",
    "Symbol '%s' is undefined",
    "Not enough space in '%s' for '%s'",
    "Not enough space for '%s' from module '%s'",
    "Address range error in '%s' at %08lX using '%s'",
    "Radix suffix conflicts with preceeding digits",
    "Address ranges overlap in '%s'",
    "End address is less that start address",
    "Cannot evaluate entry point expression",
    "Expression stack overflow",
    "Expression type mismatch",
    "Division by zero",
    "Shift count is out of range",
    "Exponentiation requires a positive power",
    "Modulus requires integral operands",
    "Floating-point constant overflow",
    "Integral constant overflow",
    "Expected an address expression",
    "Expected an absolute integer expression",
    "Expected a right parenthesis",
    "Expected a control section name",
    "Expected an address space or control section name",
    "Expected a symbol name",
    "Expected an assignment operator (=)",
    "'%s' is not an address space name",
    "'%s' is not a control section name",
    "'%s' is neither an address space nor a control section name",
    "'%s' is not a copied control section",
    "'%s' has not been assigned to an address space",
    "'%s' cannot be assigned to multiple address spaces",
    "Ordered sections must be in the same address space",
    "Section '%s' has both absolute and relocatable fragments",
    "'%s' is not a bank area name",
    "Even address error in '%s' at %08lX using '%s'",
    "'%s' frame definition not found",
    "frame '%s' called recursively by frame '%s'",
    "Locate illegal with absolute section '%s'",
    "Symbol '%s' is forward referenced",
    "Invalid bank vector address",
    "Invalid bank address alignment",
    "Invalid section grouping for '%s'",
    "Internal linker error detected",
    "Address range of '%s' at %08lX runs past the end of the address space",
    "Field in '%s' at %08lX using '%s' takes a high or low part wider fields no longer use: assemble the module again",
    "'%s' has %u-byte units and cannot go into '%s' of %u-byte units",
    "'%s' in '%s' puts bytes on the addresses %s of load file '%s', which its reader loads into '%s': set the range "
    "of '%s' at %Xh or above",
};
constexpr int kErrorCount = sizeof(kErrors) / sizeof(kErrors[0]);

// Rows match WarningNo by position: kWarnByteRange is 11 and finds the text about the low byte.
// Row 10 has no name in the enum but has to stay, or the numbers above it would shift.
const char* const kWarnings[] = {
    "Internal linker error detected",
    "Extra characters on command line",
    "Entry point from file '%s' ignored",
    "Absolute section '%s' overlaps allocation in '%s' at %s",
    "Absolute section '%s' outside range of '%s' at %s",
    "Allocation for '%s' is outside range of '%s'",
    "Range specification for '%s' overrides ordering",
    "Ordering of '%s' overrides range specification",
    "Duplicate specification of '%s' ignored",
    "Frame '%s' is unreferenced",
    "Internal linker error detected",
    "Byte value out of range in '%s' at %08lX using '%s': its low byte is kept",
    "Call in '%s' at %08lX into banked section '%s' cannot go through the bank vector: it stays a plain call",
    "Copy of '%s' spans '%s' at %s: copying it to where it runs writes over that section",
    "Option -v ignored: %s has no bank calls",
    "'%s' in '%s' and '%s' in '%s' %s the same addresses %s of %s%s",
};
constexpr int kWarningCount = sizeof(kWarnings) / sizeof(kWarnings[0]);

// Row 2 is a bare %s for callers that build the whole text themselves, as lnkCommandFileError
// does. Each call has to pass the types its row names, in that order, as the variable arguments
// carry no types.
const char* const kFatals[] = {
    "Internal linker error detected",
    "Link cancelled by user",
    "%s",
    "Internal linker error detected (%s,%d)",
    "Out of memory (%s)",
    "File '%s': unknown type",
    "File '%s': incompatible type",
    "%s: byte %02Xh %s",
    "File '%s' already specified",
    "Error opening file '%s'",
    "Error reading from file '%s'",
    "Error positioning file '%s'",
    "Error opening map file '%s'",
    "Error writing to map file",
    "Error opening output file '%s'",
    "Error writing to object file",
    "Error opening temporary file '%s'",
    "Error reading from temporary file '%s'",
    "Error writing to temporary file '%s'",
    "Error opening library file '%s'",
    "Error reading from library file '%s'",
    "Error positioning library file '%s'",
    "Library file '%s' is corrupt",
    "File '%s' is a linked program, not an object module",
};
constexpr int kFatalCount = sizeof(kFatals) / sizeof(kFatals[0]);

// Never null: lnkSetOutput puts the standard output writer back when given null, so the reports
// call it without a test. The cancel poll may be null and is tested before its call.
OutputSink g_sink = lnkWriteStdout;
CancelPoll g_cancel = nullptr;

std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char small[512];
    // The first pass works on the copy, since formatting uses up a va_list and a long text needs
    // the arguments again. The count n leaves out the closing zero byte, so 511 characters fit the
    // small buffer and 512 go to a vector of 513.
    const int n = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof(small)) return std::string(small, static_cast<std::size_t>(n));
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<std::size_t>(n));
}

// The message tables take ints, longs and texts; the formats were written
// for the arguments the callers pass, so they are formatted as given.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string tableText(const char* format, va_list args) { return vformat(format, args); }
#pragma GCC diagnostic pop

void echoToMap(const std::string& line) {
    // The line goes in as an argument and not as the format, because names in it may hold percent
    // signs.
    if (mapIsOpen()) mapPrint("%s", line.c_str());
}

}  // namespace

void lnkSetOutput(OutputSink sink) { g_sink = sink ? sink : lnkWriteStdout; }
void lnkSetCancelPoll(CancelPoll poll) { g_cancel = poll; }

void lnkWriteStdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string lnkFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    return s;
}

void lnkOutput(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    g_sink(s);
}

// A number outside the table gets row 0, which has no conversions, so the arguments that came with
// it are not read. The prefix of the report still shows the number as passed.
const char* lnkErrorText(int index) { return kErrors[(index < 0 || index >= kErrorCount) ? 0 : index]; }
const char* lnkWarningText(int index) { return kWarnings[(index < 0 || index >= kWarningCount) ? 0 : index]; }
const char* lnkFatalText(int index) { return kFatals[(index < 0 || index >= kFatalCount) ? 0 : index]; }

void lnkError(int index, ...) {
    // With -1 nothing is printed or counted.
    if (index == -1) return;
    va_list args;
    va_start(args, index);
    // Number 4 with the name main gives "QLINK-E0004 Error: Symbol 'main' is undefined". The line
    // is built once, so the sink and the map get the same text.
    std::string line = lnkFormat("%s-E%04d Error: ", kToolName, index) + tableText(lnkErrorText(index), args) + "\n";
    va_end(args);
    g_sink(line);
    echoToMap(line);
    ++g_lnk->errors;
}

void lnkWarning(int index, ...) {
    // Suppressed warnings leave before the count and before the -W step, so with both flags set no
    // warning turns into an error.
    if (g_lnk->flags & kFlagNoWarnings) return;
    va_list args;
    va_start(args, index);
    std::string line = lnkFormat("%s-W%04d Warning: ", kToolName, index) + tableText(lnkWarningText(index), args) + "\n";
    va_end(args);
    g_sink(line);
    echoToMap(line);
    ++g_lnk->warnings;
    if (g_lnk->flags & kFlagWarnError) {
        // The bit is cleared before the error is raised, so one warning brings error 1 and later
        // ones only add to the warning count, unless the flag is set again.
        g_lnk->flags &= ~kFlagWarnError;
        lnkError(kErrWarningAsError);
    }
}

// Formats, reports, closes, counts and throws, in that order: the arguments are used up before
// lnkCloseAll runs, and the closing is done before the stack unwinds. Unlike an error, the line is
// not echoed into the map.
void lnkFatal(int index, ...) {
    va_list args;
    va_start(args, index);
    std::string line = lnkFormat("%s-F%04d Fatal: ", kToolName, index) + tableText(lnkFatalText(index), args) + "\n";
    va_end(args);
    g_sink(line);
    lnkCloseAll();
    // A fatal report can come while there is no link state; errors and warnings need one.
    if (g_lnk) ++g_lnk->errors;
    throw LinkUnwind{kExitFatal};
}

void lnkInternal(const char* module, int line) {
    lnkFatal(kFatalInternal, (std::string("qlink/console32/") + module).c_str(), line);
}

void lnkCommandFileError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    const LinkInput* in = g_lnk->current;
    std::string prefix = lnkFormat("file %s: line %04u: ", in ? in->displayName.c_str() : "", in ? in->lineCounter : 0u);
    lnkFatal(kFatalText, (prefix + text).c_str());
}

void lnkBanner() {
    if (g_lnk->flags & kFlagQuiet) return;
    lnkOutput("%s Version %s.\n", kProductName, kVersion);
    lnkOutput("Links object modules and libraries into an absolute program.\n");
    lnkOutput("Part of the Norvane Workbench tool chain.\n");
}

void lnkUsage(const char* format, ...) {
    // Quiet has to be lifted first, as lnkBanner would otherwise print nothing.
    g_lnk->flags &= ~kFlagQuiet;
    lnkBanner();
    if (format) {
        va_list args;
        va_start(args, format);
        std::string text = vformat(format, args);
        va_end(args);
        g_sink(text + "\n");
    }
    lnkOutput("Usage: %s [-?] [-A] [-a] [-e <entrypoint>] [-g] [-m <mapfile>] [-o <objectfile>] [-q] [-r] [-v] [-w] [-W] "
              "<filename1> ... <filenamen>\n",
              kToolName);
    throw LinkUnwind{kExitUsage};
}

// Gives null for an id not listed, which a caller has to handle before it prints the name;
// lnkChipName hands the null on.
const char* lnkProcessorName(std::uint16_t id) {
    switch (id) {
    case coff::kProcVelk: return "Velk";
    case coff::kProcVelkRe: return "Velk/DSP";
    case coff::kProcDalenD: return "Velk/DalenA";
    case coff::kProcVelkPlus: return "Velk+Plus";
    case coff::kProcOrvoB: return "OrvoB";
    case coff::kProcOrvoBS: return "OrvoBS";
    case coff::kProcOrvoD: return "OrvoD";
    case coff::kProcDalenF: return "DalenF";
    case coff::kProcDalenA: return "DalenA";
    case coff::kProcDalenB: return "DalenB";
    case coff::kProcDalenC: return "DalenC";
    case coff::kProcTolq: return "Tolq";
    default: return nullptr;
    }
}

void lnkPollCancel() {
    if (g_cancel) g_cancel();
}

}  // namespace qlink
