// The argument record that every build-tool library entry receives from its
// host, and the exit codes every tool front end returns. Plain C layout: the
// host and the tool may be built apart. One file, shared by the tools and
// their hosts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" {

struct MemoryRange {
    MemoryRange* next;
    std::uint32_t start;
    std::uint32_t size;
    const char* name;  // an address space of the target
};

struct DllEntryArgs {
    std::int32_t argc;
    char** argv;                         // element 0 names the tool; null-terminated
    std::int32_t (*cancel)();            // nonzero cancels the run
    void (*output)(const char* text);    // one finished text, CR LF line ends
    std::int32_t* errors;
    std::int32_t* warnings;
    std::int32_t* lines;                 // assembler: statements read; else null
    std::int32_t* pass;                  // assembler: pass 1 or 2; else null
    MemoryRange* ranges;                 // assembler only, from here on
    const char* exclude;
    const char* category;
};

// The tools read the record by position: the field order binds, and the
// offsets are the 64-bit C layout's.
static_assert(offsetof(DllEntryArgs, argc) == 0 && offsetof(DllEntryArgs, argv) == 8 &&
              offsetof(DllEntryArgs, cancel) == 16 && offsetof(DllEntryArgs, output) == 24 &&
              offsetof(DllEntryArgs, errors) == 32 && offsetof(DllEntryArgs, warnings) == 40 &&
              offsetof(DllEntryArgs, lines) == 48 && offsetof(DllEntryArgs, pass) == 56 &&
              offsetof(DllEntryArgs, ranges) == 64 && offsetof(DllEntryArgs, exclude) == 72 &&
              offsetof(DllEntryArgs, category) == 80 && sizeof(DllEntryArgs) == 88,
              "the entry record's layout");
static_assert(offsetof(MemoryRange, next) == 0 && offsetof(MemoryRange, start) == 8 &&
              offsetof(MemoryRange, size) == 12 && offsetof(MemoryRange, name) == 16,
              "the address-range node's layout");

// A tool library's entry: 0 when the run succeeded, else the exit code.
using DllEntry = std::int32_t (*)(DllEntryArgs* args);

}  // extern "C"

namespace toolhost {

// Exit codes of a tool run, the same for its console program and its library.
constexpr int kExitOk = 0;
constexpr int kExitErrors = 1;  // the run reported errors
constexpr int kExitUsage = 2;   // bad command line, or a record the entry cannot read
constexpr int kExitFatal = 15;  // a fatal report (or a cancel) ended the run

// The tool libraries and their entries.
constexpr const char* kAssemblerLibrary = "qasm32.so";
constexpr const char* kAssemblerEntry = "qasmdllentry";
constexpr const char* kLinkerLibrary = "qlink32.so";
constexpr const char* kLinkerEntry = "qlinkdllentry";
constexpr const char* kLibrarianLibrary = "qlib32.so";

// Each tool library and the console program beside it that takes the same
// command line: a line a host echoes names the program, so that it runs as shown.
struct ToolProgram {
    const char* library;
    const char* program;
};
constexpr ToolProgram kToolPrograms[] = {
    {kAssemblerLibrary, "qasm"},
    {kLinkerLibrary, "qlink"},
    {kLibrarianLibrary, "qlib"},
};
// The console program of a tool library's file name; null for a library of none.
constexpr const char* ConsoleProgramOf(std::string_view library) {
    for (const ToolProgram& t : kToolPrograms)
        if (library == t.library) return t.program;
    return nullptr;
}

}  // namespace toolhost
