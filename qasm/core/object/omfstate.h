// State of the object model that its parts share within the core.
#pragma once
#include <cstdint>

#include "qasm/core/object/section.h"

struct OmfState {
    SectionRecord* sections;
    SectionRecord* lastPredefined;
    BranchSite* sites;  // newest first
    XRefPair* xrefs;
    XRefPair** xrefTail;
    RelocationEntry* lastRelocations[2];  // the statement's last two
    bool prepared;  // omfPreparePass2 has run
    std::uint32_t sectionCount;  // pass 1: sections made
    std::uint32_t timeStamp;
};
extern OmfState g_omf;

// Units of a section in the object file: the emitted units in pass 1.
inline bool omfIsClassNumber(std::uint32_t c) { return c == 1 || c == 2 || c == 4 || c == 8 || c == 16 || c == 32 || c == 64; }
