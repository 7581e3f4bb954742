// Numbered reports of the linker and the texts every run prints: banner,
// usage, errors, warnings and fatal reports. All text goes through one output
// routine, which the console program and the tool library set differently.
#pragma once
#include <cstdint>
#include <string>

namespace qlink {

// Message numbers that the code names.
enum ErrorNo {
    kErrWarningAsError = 1, kErrSyntax = 2, kErrDuplicate = 3, kErrUndefined = 4, kErrNoSpaceIn = 5,
    kErrNoSpaceFor = 6, kErrRange = 7, kErrRadix = 8, kErrOverlap = 9, kErrEndBelowStart = 10,
    kErrEntry = 11, kErrStack = 12, kErrTypeMismatch = 13, kErrDivZero = 14, kErrShift = 15,
    kErrModulus = 17, kErrFloatOverflow = 18, kErrIntOverflow = 19, kErrAddressExpr = 20,
    kErrAbsoluteExpr = 21, kErrRightParen = 22, kErrSectionName = 23, kErrSpaceOrSection = 24,
    kErrSymbolName = 25, kErrAssignOp = 26, kErrNotSpace = 27, kErrNotSection = 28, kErrNeither = 29,
    kErrNotCopied = 30, kErrNotAssigned = 31, kErrMultiAssign = 32, kErrOrderSpace = 33, kErrMixed = 34,
    kErrNotBankArea = 35, kErrEvenAddress = 36, kErrNoFrame = 37, kErrRecursive = 38, kErrLocateAbsolute = 39,
    kErrForward = 40, kErrBankVector = 41, kErrBankAlign = 42, kErrGrouping = 43, kErrPastSpaceEnd = 45,
    kErrStalePart = 46, kErrUnitWidth = 47, kErrLoadFileMemory = 48,
};
enum WarningNo {
    kWarnExtra = 1, kWarnEntryIgnored = 2, kWarnAbsOverlap = 3, kWarnAbsOutside = 4, kWarnAllocOutside = 5,
    kWarnRangeOverridesOrder = 6, kWarnOrderOverridesRange = 7, kWarnDuplicateEntry = 8, kWarnUnreferencedFrame = 9,
    kWarnByteRange = 11, kWarnBankCall = 12, kWarnCopyOverSection = 13, kWarnNoBankCalls = 14,
    kWarnSharedAddresses = 15,
};
enum FatalNo {
    kFatalUnexpected = 0, kFatalCancelled = 1, kFatalText = 2, kFatalInternal = 3, kFatalMemory = 4, kFatalIncompatible = 6,
    kFatalJunkByte = 7, kFatalAlreadySpecified = 8, kFatalOpen = 9, kFatalRead = 10, kFatalSeek = 11,
    kFatalMapOpen = 12, kFatalMapWrite = 13, kFatalOutputOpen = 14, kFatalOutputWrite = 15, kFatalTempOpen = 16,
    kFatalTempRead = 17, kFatalTempWrite = 18, kFatalLibOpen = 19, kFatalLibRead = 20, kFatalLibSeek = 21,
    kFatalLibCorrupt = 22, kFatalLinkedProgram = 23,
};

constexpr const char* kToolName = "QLINK";
constexpr const char* kProductName = "Norvane Linkage Editor";
constexpr const char* kVersion = "C2.12";

// Where the texts go: the console writes them to standard output, the tool
// library hands them to its host.
using OutputSink = void (*)(const std::string& text);
void lnkSetOutput(OutputSink sink);
void lnkWriteStdout(const std::string& text);

// A report that ends the run unwinds to lnkRun with its exit code.
struct LinkUnwind {
    int code;
};

std::string lnkFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void lnkOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
void lnkError(int index, ...);
void lnkWarning(int index, ...);
[[noreturn]] void lnkFatal(int index, ...);
[[noreturn]] void lnkUsage(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void lnkCommandFileError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void lnkInternal(const char* module, int line);
void lnkBanner();
const char* lnkProcessorName(std::uint16_t id);
// Polls the host for a cancel (the console build's poll does nothing).
void lnkPollCancel();
using CancelPoll = void (*)();
void lnkSetCancelPoll(CancelPoll poll);

// The message tables, for the map and the tests.
const char* lnkErrorText(int index);
const char* lnkWarningText(int index);
const char* lnkFatalText(int index);

}  // namespace qlink
