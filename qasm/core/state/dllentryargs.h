// The argument record that every build-tool library entry receives from its
// host. Plain C layout: the host and the tool may be built apart.
#pragma once
#include <cstdint>

extern "C" {

struct MemoryRange {
    MemoryRange* next;
    std::uint32_t start;
    std::uint32_t size;
    const char* name;  // an address space of the target
};

struct DllEntryArgs {
    std::int32_t argc;
    char** argv;
    std::int32_t (*cancel)();           // nonzero cancels the run
    void (*output)(const char* text);    // one finished text, CR LF line ends
    std::int32_t* errors;
    std::int32_t* warnings;
    std::int32_t* lines;
    std::int32_t* pass;
    MemoryRange* ranges;
    const char* exclude;
    const char* category;
};

}  // extern "C"
