// The assembler's object model: sections with their location counters, the
// fragments that origin, alignment and reservation cut them into, the
// relocation and line-number lists, and the emitters that store units. Pass 1
// counts, the preparation between the passes lays the sections out, pass 2
// stores into the section images, and the writers only read the result.
#pragma once
#include <cstdint>
#include <vector>

#include "qasm/core/interface/module_interface.h"
#include "qasm/core/state/sections.h"

struct SymbolRecord;
struct SectionTemplateRow;
struct BranchSite;
struct ExprNode;


// Every section, in list order (layout order from pass 2 on).
SectionRecord* omfSections();

// ---- What the relocatable object file can hold. Section numbers are signed
// 16-bit in symbol entries (-1 and -2 are taken); a section's relocation,
// line-number and fragment counts are 16-bit fields.
constexpr std::uint32_t kOmfMaxSections = 0x7FFF;
constexpr std::uint32_t kOmfMaxPerSection = 0xFFFF;
struct OmfLimits {
    std::uint32_t sections = kOmfMaxSections;
    std::uint32_t perSection = kOmfMaxPerSection;  // relocations, line numbers, fragments
};
// The limits in force (tests lower them to meet them with small sources).
extern OmfLimits g_omfLimits;
// Whether the run writes an object (or the load files made from one), so
// that its limits hold: the statement that goes past one is reported as it
// is met. The writer checks them again over what it is given.
bool omfObjectLimitsApply();
// Pass 1: the fragments that the section's list keeps at the least when it
// is merged between the passes, however far the open fragment still grows
// (closed empty ones, which a new fragment may take over, are not counted).
std::uint32_t omfMergedFragmentCount(const SectionRecord* section);

// ---- Pass start and the preparation between the passes.

// Pass 1: forgets every section, fragment, list and branch site, then makes
// a plain ".text" (unit 1, class 8) current unless `predefined` creates the
// target's sections. Both passes: forgets the statement accumulation and the
// last relocations. The preparation for pass 2 is the caller's (below).
void sectPassStart(int pass);
// Whether pass 1 creates the selected target's predefined sections
// (omfCreateTargetSections) instead of the plain ".text".
extern bool g_omfUseTargetSections;
// The work between pass 1 and pass 2, in order: omfDropUnusedAndClose drops
// unused sections and closes the open fragments; then the branch-size
// optimisation, which the module layer runs (miPreparePass2); then
// omfLayOutForPass2 forgets the branch sites, merges fragments, lays out and
// allocates images (pool 0). omfPreparePass2 is both steps for a caller that
// runs no branch optimisation. Releasing pool 1 is left to the pass start.
void omfPreparePass2();
void omfDropUnusedAndClose();
void omfLayOutForPass2();
bool omfPass2Prepared();
void omfMergeFragments();
void omfLayout();
// Where a class's relocatable sections start: the layout gives them
// consecutive addresses from there.
std::uint32_t omfClassStart(std::uint8_t spaceClass);
// With absolute output, after the layout: each relocatable section of a
// class takes the first stretch from where a link with no commands starts
// the class's space (the linker's default range) that no absolute
// section of that class fills and that holds it at its alignment, in list
// order, as the linker places sections; the virtual addresses change.
void omfPlaceAroundAbsolute();
// The address a listing shows for `location` of `section`: with absolute
// output a relocatable section's locations stand at its virtual address.
std::uint32_t omfListedAddress(const SectionRecord* section, std::uint32_t location);
void omfAllocateImages();

// ---- Sections.
extern "C" {
SectionRecord* omfCreateSection(std::uint8_t spaceClass, std::uint8_t kind, SymbolRecord* symbol,
                                std::uint32_t origin, std::int32_t alignExponent);
void omfCreateTargetSections();
SectionRecord* omfFindSection(const char* name, std::int32_t mark);
}
// Pass 2: the predefined sections' names are defined in this pass too, as a
// section directive defines its name in each pass.
void omfDefineTargetSectionNames();
// The section list changed other than by omfCreateSection (sections dropped,
// reordered, renamed): the name index is made again at the next search.
void omfSectionListChanged();
// ---- Names a section directive may not take, and sections qasm -a cannot place.
// The class of a section made by naming it (`.sect`, `.usect`, `.asect`,
// `.sblock`) without a `.define`: its address space is the one the linker's
// command file assigns it.
constexpr std::uint8_t kClassUnassigned = 64;
// Whether `name` is, in any letter case, a bookkeeping section the object
// writer makes for itself ("$Pad", "$Entry", "$XRef"); such a name is
// reported at the statement, which then takes no section.
bool omfRefuseBookkeepingName(const char* name);
// The name of a section, or of one of the target's predefined sections
// (which pass 2 no longer holds when unused), that differs from `name` only
// in letter case; null when there is none.
const char* omfSectionInOtherCase(const char* name);
// Pass 2, absolute output: a section of kClassUnassigned named for the first
// time in the pass is reported at that statement, since no command file can
// give it a space. True when reported.
bool omfRefuseUnplaceable(const SectionRecord* section);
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
// An origin; `relative`: given from locations of the section ("$ + 4", a
// label), so that its fragment moves with the growths of the branches before
// it, as pass 2 will find it.
void omfOriginAt(std::uint32_t location, bool relative);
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
// Emits the `units` units just emitted again, `times` times over, in one
// step: a block of millions of equal values costs one copy. Copies that would
// run past the last location are dropped and reported as by the emitters.
void omfRepeatUnits(std::uint32_t units, std::uint32_t times);
// Pass 2: fills a held machine statement that emitted fewer units than its
// limit with zero units, up to the limit (g_omfAccum.machine).
void omfFillMachineUnits();


// The listing takes the object of each line through these; either may be null.
struct OmfListingHooks {
    void (*objectUnit)(std::uint32_t location, std::uint32_t unitWidth, std::uint32_t value);
    void (*objectRange)(std::uint32_t location, std::uint32_t unitWidth, std::int32_t count, const std::uint8_t* units);
    void (*locationOnly)();  // a reservation: the line shows its location
};
extern OmfListingHooks g_omfListing;

// ---- Places filled twice (pass 2): a statement that stores units where an
// earlier one stored is warned about once, naming the vector or section and
// the address; the last value stays.
// Forgets what was filled: at every pass start.
void omfForgetFilled();
// The vector the current statement fills (its table name), null when done.
void omfNameFiller(const char* vector);
// `count` units stored at `location` of `section` in pass 2. With absolute
// output, places are compared across the sections of one address space too.
void omfNoteFilled(const SectionRecord* section, std::uint32_t location, std::uint32_t count);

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
// section), made as omfAddLineNo makes the entry of the current source line;
// `file` is the include file the line belongs to (null: the main source).
void omfAddLineNumber(std::uint32_t line, std::uint32_t address, const char* file = nullptr);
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
// The link that holds the list's first site: a walk through the links may
// unlink sites (the settled ones) as it goes.
BranchSite** omfBranchSiteLink();
// A site's change of size (negative: it shrinks) found in one round.
struct BranchGrowth {
    BranchSite* site;
    std::int32_t growth;
};
// Pass 2: whether the current statement recorded a site in pass 1; if so
// *growth is the sum of the growths the optimisation gave it.
std::int32_t omfSettledBranch(std::int32_t* growth);
// Forgets every site's settled growth: at the start of a run.
void omfForgetBranchSites();
// Operand-less ALIGN pads to a block of this many units.
constexpr std::uint32_t kAlignBlockUnits = 128;
// Pass 1: the padding of an operand-less ALIGN at the current location, in
// a section where an earlier branch may still change size. It is
// recorded as a site of the core's own, which no module sizes: each sweep of
// the branch growths resizes it to end on a block boundary again, in order of
// location, so that later padding sees the size of earlier padding.
void omfMarkAlignPad();
// Whether a site is such padding.
bool omfIsAlignPad(const BranchSite* site);
// Applies one round's growths, each found against the layout before any of
// them, to their sections' fragments, labels, sites and location counters in
// one sweep per section: the same as applying them one at a time, highest
// location first.
void omfApplyBranchGrowths(const std::vector<BranchGrowth>& growths);

// ---- The object file header's time stamp (seconds since 1970 at pass 1).
void omfSetTimeStamp(std::uint32_t seconds);
std::uint32_t omfTimeStamp();
