// The records of the object model that the symbol table and the expression
// evaluator read: a section with its fragments, relocations and line numbers,
// the current section, and the statement's accumulation ("$"). The object
// layer (object/section.h) makes and changes them.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"

struct SymbolRecord;

// SectionRecord::flags
constexpr std::uint32_t kSectPredefined = 1;
constexpr std::uint32_t kSectUsed = 2;
constexpr std::uint32_t kSectAligned = 4;
constexpr std::uint32_t kSectFrame = 8;

// Fragment::flags
constexpr std::uint32_t kFragClosed = 1;
constexpr std::uint32_t kFragReserve = 2;  // space without data
constexpr std::uint32_t kFragFixed = 4;    // placed by an origin directive
constexpr std::uint32_t kFragMarked = 8;   // branch optimisation
// An alignment met where the location was aligned already, kept for the
// branch optimisation only: where it still takes no space afterwards, the
// fragments are laid out as if it had not been kept.
constexpr std::uint32_t kFragAlignedAlready = 16;
// The first fragment of a section that had none until such an alignment.
constexpr std::uint32_t kFragFirstForAlignment = 32;
// Placed by an origin given from locations ("$ + 4", a label): it moves
// with the growths of the branches before it instead of stopping them.
constexpr std::uint32_t kFragRelative = 64;

struct Fragment {
    Fragment* next;
    std::uint32_t start;   // location
    std::uint32_t length;  // units
    std::uint32_t alignment;  // 0 for none
    std::int32_t shift;       // branch optimisation
    std::uint32_t flags;
    // Pass 1: the order fragments were made in, which is the order of the
    // statements; the list is ordered by start, which an origin that goes
    // back over code already there makes differ.
    std::uint32_t made;
};

struct RelocationEntry {
    RelocationEntry* next;
    std::uint8_t operation;
    std::uint8_t widthMinus1;
    SymbolRecord* symbol;  // null for operation 5
    std::uint32_t value;   // operation 5: the carried value
    std::uint32_t address;
};

struct LineNumberEntry {
    LineNumberEntry* next;
    std::uint32_t line;     // 0: start of a function (or the leading zero entry)
    std::uint32_t address;  // a section location
    SymbolRecord* function;  // the function of a start entry, else null
    std::uint32_t fileOffset;  // set by the object writer
    // The include file whose line this is (its path as opened), or null for
    // a line of the main source and for the lines `.line` gives. On a start
    // entry the object writer makes (line 0, no function): the file whose
    // lines follow.
    const char* file;
    bool fileStart;  // made by the object writer: the lines of `file` follow
};

// The leading part (name, location, unit width, kind, open fragment, last symbol) is what a module may read.
struct SectionRecord : SectionView {
    SectionRecord* next;
    bool hasSymbols;
    std::uint32_t attribute;  // the address-space class, copied to labels
    SymbolRecord* symbols;      // ordered by value

    SymbolRecord* symbol;  // the symbol that names the section
    std::uint8_t spaceClass;  // 0, 1, 2, 4 ... 128
    std::uint32_t highWater;
    std::uint32_t origin;
    std::uint32_t size;       // pass 1: units of the open fragment; after layout: the total
    std::uint32_t imageBase;  // pass 2: the location at image offset 0 of the fragment being filled
    std::uint32_t relocationCount;
    std::uint32_t lineCount;
    std::uint32_t physicalAddress;
    std::uint32_t virtualAddress;
    LineNumberEntry* lines;
    LineNumberEntry* linesTail;
    RelocationEntry* relocations;
    RelocationEntry* relocationsTail;
    Fragment* fragments;  // ordered by start
    std::uint32_t flags;  // kSect*
    std::int32_t moduleType;
    std::int8_t alignExponent;
    std::uint8_t* image;  // pass 2: size * unitWidth bytes
    std::int32_t number;  // 1-based after layout
    bool baseStale;       // pass 2: the image base must be found again
    // Pass 1: closed fragments that a new one may take over (empty, not
    // aligned, not fixed), so that the search for one is skipped when none is.
    std::uint32_t reusableFragments;
    // After the preparation between the passes, when the fragments no longer
    // change: each fragment's start and the data units before it, in list
    // order, so the image base of any location is a binary search.
    struct FragmentSpan* spans;
    std::uint32_t spanCount;
    // Pass 1: fragments in the list, and the count at which the object
    // file's limit is checked next (the check merges them in thought).
    std::uint32_t fragmentCount;
    std::uint32_t fragmentCheckAt;
    // Pass 2: the relocation or line-number limit was reported (once).
    bool relocationsOver;
    bool linesOver;
    // Pass 1: a branch site lies in the section, so an alignment met later
    // must be kept even where it takes no space yet (a growth may need it).
    bool hasBranchSites;
    // The statement whose origin directive made the section absolute in pass
    // 1 (0 when it was made absolute). "$" in the statements before it was
    // relocatable in pass 1, and stays so in pass 2, where the section is
    // absolute from the start: a statement's operands keep their kind, and
    // with it the statement its size.
    std::int32_t absoluteFrom;
};

struct FragmentSpan {
    std::uint32_t start;
    std::uint32_t dataBefore;
};

extern SectionRecord* g_currentSection;

// The units of the machine statement being assembled. Pass 2 holds it to
// what pass 1 gave it (with its branch's settled growth): a unit beyond is
// dropped, a missing one is filled, so that a statement that fails in pass 2
// only (a symbol still undefined) moves nothing after it.
struct MachineUnits {
    bool open;
    bool held;             // pass 2: `limit` applies
    std::uint32_t limit;
    std::uint32_t emitted;
    std::uint64_t asked;   // emitted plus dropped
};

struct OmfAccumulation {
    bool accumulating;
    std::uint32_t start;  // location where the statement started
    std::uint32_t count;  // units emitted since omfAccumBegin
    // The statement whose units ran past the last location was reported (once).
    std::int32_t rangeReportedAt = -1;
    MachineUnits machine;
};
extern OmfAccumulation g_omfAccum;
// "$": where the current statement started.
inline std::uint32_t omfStatementStart() {
    const SectionRecord* s = g_currentSection;
    if (!s) return 0;
    return g_omfAccum.accumulating ? s->location - g_omfAccum.count : s->location;
}
