// State of one assembler run that the driver, the lexer, the pass loop and
// the reporters share. All of it is reset at the start of every run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "qasm/core/interface/module_interface.h"
#include "toolhost/dllentryargs.h"


constexpr int kLibraryErrorLimit = 100;
constexpr int kLibraryWarningLimit = 100;
constexpr int kConsoleErrorLimit = 500;
constexpr int kConsoleWarningLimit = 500;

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
    // The file's bytes read ahead (heap, owned while `file` is open; see
    // srcCloseFile): `buffered` bytes, of which the first `consumed` are read.
    char* buffer = nullptr;
    std::size_t buffered = 0;
    std::size_t consumed = 0;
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
