// The names the assembler knows, shared by the tables that try them as a
// source's own names: every chip's predefined sections and address-space
// keywords, the assembler's bookkeeping sections, the -p names with the chip
// of the data-field tables each lays out like, and the letter cases a name is
// tried in.
#pragma once
#include <set>
#include <string>
#include <vector>

namespace chipnames {

// The names of every chip's predefined sections and address-space keywords,
// and the sections the assembler writes for itself; each chip is given all.
inline const char* const kSectionAndSpaceNames[] = {
    "data", "text", "code", "prog", "rom", "intio", "extio", "INTIO", "EXTIO", "bank0", "bank1", "ram0", "ram1",
    "dsprom", "rdata", "rfile", "xdata", "velkrom", "bank0_data", "bank1_data", "bank0_bss", "bank1_bss",
    ".text", ".data", ".bss", ".mmregs", ".vector", "$Pad", "$Entry", "$XRef", "$VectorC", "$VectorR", "$VectorA",
    "$Vector80", "$Vector87",
};

// The letter cases a name is tried in: as written, in capitals, in small
// letters, capitalised.
constexpr int kCases = 4;
inline const char* caseName(int mode) {
    static const char* const names[] = {"as written", "capitals", "small letters", "capitalised"};
    return names[mode];
}
inline std::string cased(const std::string& s, int mode) {
    std::string out = s;
    bool first = true;
    for (char& c : out) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter) continue;
        const bool upper = mode == 0 ? (c >= 'A' && c <= 'Z') : mode == 1 ? true : mode == 2 ? false : first;
        c = static_cast<char>(upper ? (c & ~0x20) : (c | 0x20));
        first = false;
    }
    return out;
}

// Each of `names` in every letter case, each spelling once.
template <typename Names>
std::vector<std::string> spellings(const Names& names) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& k : names)
        for (int mode = 0; mode < kCases; ++mode) {
            const std::string s = cased(k, mode);
            if (seen.insert(s).second) out.push_back(s);
        }
    return out;
}

// Every -p name, with the chip of the data-field tables it lays out like.
struct Processor {
    const char* name;
    const char* like;
    const char* code;  // its code section's statement, where the chip's own is not open to it
};
inline const Processor kProcessors[] = {
    {"OrvoN", "OrvoN", nullptr},    {"OrvoI", "OrvoN", nullptr},       {"OrvoB", "OrvoB", nullptr},
    {"OrvoBL", "OrvoB", nullptr},   {"OrvoBS", "OrvoBS", nullptr},     {"OrvoBSL", "OrvoBS", nullptr},
    {"OrvoD", "OrvoD", nullptr},    {"OrvoDL", "OrvoD", nullptr},      {"OrvoDS", "OrvoD", nullptr},
    {"OrvoDSL", "OrvoD", nullptr},  {"Velk", "Velk", nullptr},         {"VelkRa", "Velk", nullptr},
    {"VelkRe", "Velk", ".sect .text"}, {"DalenF", "DalenF", nullptr},  {"Mirrix", "Mirrix", nullptr},
    {"DalenA", "DalenA", nullptr},  {"PavoJ", "PavoJ", nullptr},       {"DalenB", "DalenB", nullptr},
    {"DalenC", "DalenC", nullptr},  {"DalenD", "DalenD", nullptr},     {"Velk+", "Velk+", nullptr},
    {"VelkMini", "VelkMini", nullptr}, {"Tolq", "Tolq", nullptr},
};

}  // namespace chipnames
