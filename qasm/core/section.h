// Sections of the object being assembled. Labels are defined at the current
// location of the current section.
#pragma once
#include <cstdint>

struct SymbolRecord;

constexpr std::uint8_t kSectionAbsolute = 5;

struct SectionRecord {
    const char* name;
    SectionRecord* next;
    std::uint8_t kind;          // 1 ordinary, 5 absolute, 7 bookkeeping
    bool hasSymbols;
    std::uint32_t attribute;
    std::uint32_t location;     // location counter, in units
    SymbolRecord* symbols;      // ordered by value
    SymbolRecord* symbolsTail;  // last of `symbols`
};

extern SectionRecord* g_currentSection;

// Creates the sections a pass starts with and makes the last one current.
void sectPassStart(int pass);
