// State of one assembler run that the driver, the lexer, the pass loop and
// the reporters share. All of it is reset at the start of every run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "qasm/core/state/dllentryargs.h"

// OptionFlags: command-line option bits.
constexpr std::uint32_t kOptOutput = 0x00008;      // -o
constexpr std::uint32_t kOptAbsolute = 0x00010;    // -a
constexpr std::uint32_t kOptDebugSym = 0x00020;    // -g
constexpr std::uint32_t kOptDebugLines = 0x00040;  // -g
constexpr std::uint32_t kOptNoWarnings = 0x00080;  // -w
constexpr std::uint32_t kOptQuiet = 0x00100;       // -q
constexpr std::uint32_t kOptWarnError = 0x00200;   // -W
constexpr std::uint32_t kOptProcessor = 0x00400;   // -p
constexpr std::uint32_t kOptAltSyntax = 0x00800;   // -P
constexpr std::uint32_t kOptRelax = 0x01000;       // -J
constexpr std::uint32_t kOptMmregs = 0x02000;      // .mmregs
constexpr std::uint32_t kOptListing = 0x04000;     // -l
constexpr std::uint32_t kOptSymTable = 0x08000;    // -t
constexpr std::uint32_t kOptXref = 0x10000;        // -x
constexpr std::uint32_t kOptRefCounts = 0x20000;   // -r
// Directive and pass-loop state bits.
constexpr std::uint32_t kOptListCountMask = 0x7;
constexpr std::uint32_t kOptGlobals = 0x40000;
constexpr std::uint32_t kOptListSwitches = 0x7F80000;
constexpr std::uint32_t kOptCondFirst = 0x8000000;
constexpr std::uint32_t kOptMacroLine = 0x10000000;
constexpr std::uint32_t kOptFalseBranch = 0x20000000;
constexpr std::uint32_t kOptGenerated = 0x40000000;
constexpr std::uint32_t kOptSkipMode = 0x80000000u;
// What survives a pass start: the option bits without .mmregs.
constexpr std::uint32_t kOptPassKeep = 0x3DFF8;

constexpr int kLibraryErrorLimit = 100;
constexpr int kLibraryWarningLimit = 100;
constexpr int kConsoleErrorLimit = 500;
constexpr int kConsoleWarningLimit = 500;
constexpr std::size_t kFileNameMax = 255;  // -o and -l names

// How a front end (the tool library, the console program, a test) takes the
// run's texts and polls for cancellation.
struct AsmFrontEnd {
    void (*emit)(const char* text);  // one finished text with "\n" line ends
    void (*poll)();                  // after every statement; may be null
    int errorLimit;
    int warningLimit;
};

// A -d definition.
struct SymbolDefinition {
    const char* name;
    SymbolDefinition* next;
    union {
        std::int32_t i;
        double d;
        const char* s;
    } value;
    std::uint8_t type;  // 1 integer, 9 floating point, 10 string
};

struct IncludePath {
    IncludePath* next;
    const char* path;
};

// One open source: the main file or an include file.
struct SourceRecord {
    SourceRecord* prev;
    std::FILE* file;
    const char* path;      // as given
    const char* baseName;  // name with extension
    char nesting;          // 'A' for the main file
    char marker;           // ' ', or '*' for lines of structured assembly
    std::int32_t line;
    // The macro expansion this record reads (a copy of the calling file's
    // record whose lines come from the macro file), or null for a file.
    void* expansion = nullptr;
};

// The pass number and the option word, adjacent as the module interface
// exposes them.
struct AsmPassWords {
    std::int32_t pass;
    std::uint32_t optionFlags;
};

struct AsmState : AsmPassWords {
    std::int32_t errors;
    std::int32_t warnings;
    std::int32_t statements;  // statements read in the current pass
    int errorLimit;
    int warningLimit;
    std::string objectName;
    std::string listingName;
    SymbolDefinition* definitions;
    IncludePath* includePaths;
    std::FILE* tokenFile;
    std::FILE* macroFile;
    std::string tokenFileName;
    std::string macroFileName;
    SourceRecord* source;  // innermost open source
    const DllEntryArgs* host;  // null outside the tool library
    const char* toolPath;      // argv[0]
};

extern AsmState g_asm;
extern const AsmFrontEnd* g_frontEnd;

inline bool asmOpt(std::uint32_t bit) { return (g_asm.optionFlags & bit) != 0; }
