// A source file's breakpoints as the debug target resolves them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace nwb {

inline constexpr int kBreakpointSet = 0;      // set in the target
inline constexpr int kBreakpointNew = 1;      // still to be set
inline constexpr int kBreakpointDeleted = 2;  // still to be cleared

struct SBREAKPOINTLIST {
    int line = 0;
    int state = kBreakpointNew;
    int setInTarget = 0;
    uint32_t address = 0;
};

struct BREAKPOINTFILE {
    BREAKPOINTFILE* next = nullptr;
    std::string file;  // "" for breakpoints given by address alone
    std::vector<SBREAKPOINTLIST> breakpoints;
    int changed = 0;
};

}  // namespace nwb
