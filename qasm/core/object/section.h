// The assembler's object model: sections with their location counters, the
// fragments that origin, alignment and reservation cut them into, the
// relocation and line-number lists, and the emitters that store units. Pass 1
// counts, the preparation between the passes lays the sections out, pass 2
// stores into the section images, and the writers only read the result.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"

struct SymbolRecord;
struct SectionTemplateRow;
struct BranchSite;
struct ExprNode;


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

struct Fragment {
    Fragment* next;
    std::uint32_t start;   // location
    std::uint32_t length;  // units
    std::uint32_t alignment;  // 0 for none
    std::int32_t shift;       // branch optimisation
    std::uint32_t flags;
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
};

// The leading part (name, kind, location, unit width) is what a module may read.
struct SectionRecord : SectionView {
    SectionRecord* next;
    bool hasSymbols;
    std::uint32_t attribute;  // the address-space class, copied to labels
    SymbolRecord* symbols;      // ordered by value
    SymbolRecord* symbolsTail;  // last of `symbols`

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
    Fragment* currentFragment;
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
};

struct FragmentSpan {
    std::uint32_t start;
    std::uint32_t dataBefore;
};

extern SectionRecord* g_currentSection;
// Every section, in list order (layout order from pass 2 on).
SectionRecord* omfSections();

// ---- Pass start and the preparation between the passes.

// Pass 1: forgets every section, fragment, list and branch site, then makes
// a plain ".text" (unit 1, class 8) current unless `predefined` creates the
// target's sections. Pass 2: omfPreparePass2 when it has not run yet.
void sectPassStart(int pass);
// Whether pass 1 creates the selected target's predefined sections
// (omfCreateTargetSections) instead of the plain ".text".
extern bool g_omfUseTargetSections;
// Called by omfPreparePass2 between closing and merging the fragments: the
// branch-size optimisation. Null: none.
extern void (*g_omfOptimiseBranches)();
// The work between pass 1 and pass 2, in order: drop unused sections and
// close the open fragments, branch optimisation (the branch sites are
// forgotten after it), merge fragments, lay out, allocate images (pool 0).
// Releasing pool 1 is left to the pass start.
void omfPreparePass2();
void omfDropUnusedAndClose();
void omfMergeFragments();
void omfLayout();
void omfAllocateImages();

// ---- Sections.
extern "C" {
SectionRecord* omfCreateSection(std::uint8_t spaceClass, std::uint8_t kind, SymbolRecord* symbol,
                                std::uint32_t origin, std::int32_t alignExponent);
void omfCreateTargetSections();
SectionRecord* omfFindSection(const char* name, std::int32_t mark);
}
// The section list changed other than by omfCreateSection (sections dropped,
// reordered, renamed): the name index is made again at the next search.
void omfSectionListChanged();
// One predefined section from a row of a target's set; it becomes current.
SectionRecord* omfCreateSectionFromTemplate(const SectionTemplateRow& row);
// The section the layout makes current: that of the last predefined row.
SectionRecord* omfLastPredefined();

// ---- Fragments and locations.
extern "C" {
void omfSetLocation(std::uint32_t location, std::uint32_t alignment);
void omfReserve(std::uint32_t units);
void omfOrigin(std::uint32_t location);
void omfAlign(std::uint32_t alignment);
}
// The location that maps to image offset 0 for data at `location` (pass 2
// and the writers). Once the sections are prepared it is a binary search over
// the section's fragment spans, so origin directives in any order stay cheap.
std::uint32_t omfImageBase(SectionRecord* section, std::uint32_t location);
// The fragment a location belongs to: the last one starting at or before it.
Fragment* omfFragmentAt(const SectionRecord* section, std::uint32_t location);

// ---- Emitters and statement accumulation (module interface slots 22-30).
extern "C" {
void omfAccumBegin();
void omfAccumEnd();
void omfEmitByte(std::int32_t value);
void omfEmitBytes(std::int32_t count, const std::uint8_t* bytes);
void omfEmitWord(std::int32_t value);
void omfEmitWords(std::int32_t count, const std::uint16_t* words);
void omfEmitLong(std::int32_t value);
void omfEmitLongs(std::int32_t count, const std::uint32_t* longs);
}

struct OmfAccumulation {
    bool accumulating;
    std::uint32_t start;  // location where the statement started
    std::uint32_t count;  // units emitted since omfAccumBegin
    // The statement whose units ran past the last location was reported (once).
    std::int32_t rangeReportedAt = -1;
};
extern OmfAccumulation g_omfAccum;
// "$": where the current statement started.
std::uint32_t omfStatementStart();

// The listing takes the object of each line through these; either may be null.
struct OmfListingHooks {
    void (*objectUnit)(std::uint32_t location, std::uint32_t unitWidth, std::uint32_t value);
    void (*objectRange)(std::uint32_t location, std::uint32_t unitWidth, std::int32_t count, const std::uint8_t* units);
    void (*locationOnly)();  // a reservation: the line shows its location
};
extern OmfListingHooks g_omfListing;

// ---- Relocations, line numbers, cross references.
extern "C" {
// Queued in pass 2 only. `symbol` is ignored for operation 5, which carries `value`.
void omfQueueRelocation(std::int32_t operation, std::int32_t widthBits, SymbolRecord* symbol, std::uint32_t value);
void omfAdjustRLDList(std::int32_t units);
void omfAddLineNo(std::uint32_t address);
void omfAddFunctionLine(SymbolRecord* function);
void omfRecordXRef(SymbolRecord* symbol);
BranchSite* omfMarkBranch(ExprNode* target);
}
// A line-number entry for `line` at `address` (a location in the current
// section), made as omfAddLineNo makes the entry of the current source line.
void omfAddLineNumber(std::uint32_t line, std::uint32_t address);
// Forgets the statement's last two relocations; before each machine statement.
void omfClearLastRelocations();

// A recorded external declaration: the writer stores the pair of indexes.
struct XRefPair {
    XRefPair* next;
    SymbolRecord* sectionSymbol;
    SymbolRecord* symbol;
};
XRefPair* omfXRefPairs();

// ---- Branch sites.
BranchSite* omfBranchSites();
void omfRemoveBranchSite(BranchSite* site);
// Applies a site's growth (negative: shrink) to its section's fragments,
// labels and later sites.
void omfShiftAfterBranch(BranchSite* site, std::int32_t growth);

// ---- The object file header's time stamp (seconds since 1970 at pass 1).
void omfSetTimeStamp(std::uint32_t seconds);
std::uint32_t omfTimeStamp();
