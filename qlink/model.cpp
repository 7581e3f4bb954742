// Address spaces and their predefined names and ranges per processor family.
#include "qlink/model.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "coff/spaces.h"
#include "names/nametable.h"
#include "qlink/messages.h"

namespace qlink {

using namespace coff;

// Finds and creates the address spaces and sections of the link in g_lnk, and answers processor
// questions from the coff tables. lnkPredefineSpaces empties the space list and settles the
// processor id, so it has to run before lnkSpaceForClass, which takes a new space's name and range
// from that id. New spaces and sections live in stores while the lists hold pointers to them, so a
// store must not move its elements when it grows. The find functions return the first match in
// list order, or null.
const PredefinedSpace* lnkPredefinedSpace(const char* name) {
    for (const PredefinedSpace& p : predefinedSpaces(g_lnk->outHeader.magic)) {
        if (strcasecmp(p.name, name) == 0) return &p;
    }
    return nullptr;
}

DefaultRange lnkDefaultRange(std::uint8_t c, std::uint16_t id) { return coff::defaultRange(c, id); }

// The coff function takes the processor first, the reverse of the order here; both are integers,
// so a swap would still compile.
std::uint8_t lnkAddressingUnit(std::uint8_t c, std::uint16_t id) { return coff::spaceUnit(id, c); }

std::uint32_t lnkCopyScale(const LinkSection* copy, const SectionFragment* f) {
    // The copy's first fragment sets its unit width, and an empty copy takes the width of f, which
    // gives 1. A 4-byte unit copied into 2-byte units gives 2; equal or wider target units give 1,
    // as does a width of 0, which must not be divided by.
    const unsigned into = copy->fragments.empty() ? f->unit : copy->fragments.front()->unit;
    return into && f->unit > into ? f->unit / into : 1;
}

// Reverses the order of the parts in each unit but not the bytes inside a part. With a 4-byte unit
// and scale 2, bytes 0 1 2 3 come out as 2 3 0 1. A scale of 1, or one that does not divide the
// unit evenly, returns the data unchanged.
std::vector<std::uint8_t> lnkCopyData(const SectionFragment* f, std::uint32_t scale) {
    if (scale <= 1 || f->unit % scale) return f->data;
    const std::size_t unit = f->unit, part = unit / scale;
    std::vector<std::uint8_t> out(f->data.size());
    for (std::size_t e = 0; e + unit <= f->data.size(); e += unit)
        for (std::size_t k = 0; k < scale; ++k)
            for (std::size_t j = 0; j < part; ++j) out[e + k * part + j] = f->data[e + (scale - 1 - k) * part + j];
    return out;
}

void lnkBankDefaults(std::uint16_t processor) {
    if (processor == kProcOrvoB) {
        g_lnk->bankVector = 56;
        g_lnk->bankSize = 4096;
    } else if (processor == kProcOrvoBS) {
        g_lnk->bankVector = 56;
        g_lnk->bankSize = 1024;
    } else if (processor == kProcDalenA) {
        g_lnk->bankSize = 0x4000;
    }
}

void lnkPredefineSpaces() {
    g_lnk->spaces.clear();
    g_lnk->assigns.clear();
    g_lnk->bankAreas.clear();
    // Without an object the run is DalenA's, with its spaces and its banks.
    if (g_lnk->outHeader.magic == 0) {
        g_lnk->outHeader.magic = kProcDalenA;
        lnkBankDefaults(kProcDalenA);
    }
    g_lnk->timeStamp = static_cast<std::uint32_t>(std::time(nullptr));
    g_lnk->outHeader.timeStamp = g_lnk->timeStamp;
    // A size other than 0 marks a linked program: lnkRefuseUnlinkable turns away an input whose
    // header has one.
    g_lnk->outHeader.optionalHeaderSize = 28;
}

AddressSpace* lnkSpaceForClass(std::uint8_t spaceClass) {
    for (AddressSpace* s : g_lnk->spaces) {
        // Group spaces are passed over, so a class shared with a group still gets its own ordinary
        // space.
        if (!s->group && s->spaceClass == spaceClass) return s;
    }
    AddressSpace& space = g_lnk->spaceStore.emplace_back();
    const DefaultRange r = lnkDefaultRange(spaceClass, g_lnk->outHeader.magic);
    space.name = nameIntern(r.name);
    space.spaceClass = spaceClass;
    if (r.length) space.freeRanges.push_back({r.start, r.length});
    space.low = r.start;
    // The upper bound is inclusive: start 1000h with length 1000h gives 1FFFh.
    space.high = r.start + r.length - 1;
    // Ordinary spaces by ascending class, before the special and group spaces.
    auto at = std::find_if(g_lnk->spaces.begin(), g_lnk->spaces.end(),
                           [&](AddressSpace* s) { return s->group || s->spaceClass > spaceClass; });
    g_lnk->spaces.insert(at, &space);
    return &space;
}

AddressSpace* lnkFindSpace(const char* name) {
    for (AddressSpace* s : g_lnk->spaces) {
        if (strcasecmp(s->name, name) == 0) return s;
    }
    return nullptr;
}

LinkSection* lnkFindSectionNoCase(const char* name) {
    for (AddressSpace* s : g_lnk->spaces) {
        for (LinkSection* sec : s->order) {
            if (strcasecmp(sec->name, name) == 0) return sec;
        }
    }
    return nullptr;
}

LinkSection* lnkSectionInSpace(AddressSpace* space, const char* name) {
    for (LinkSection* sec : space->order) {
        // Compares pointers, not text, so the name has to come from the shared name table; another
        // copy of the same text would create a second section.
        if (sec->name == name) return sec;
    }
    return lnkNewSection(space, name);
}

LinkSection* lnkNewSection(AddressSpace* space, const char* name) {
    LinkSection& sec = g_lnk->sectionStore.emplace_back();
    sec.name = name;
    sec.space = space;
    space->order.push_back(&sec);
    // The name is set before this search because the comparison reads it from the new section.
    // Sections with equal names stay in the order of their creation.
    auto at = std::upper_bound(space->byName.begin(), space->byName.end(), &sec,
                               [](const LinkSection* a, const LinkSection* b) { return std::strcmp(a->name, b->name) < 0; });
    space->byName.insert(at, &sec);
    return &sec;
}

GroupDef* lnkFindGroup(const char* name) {
    for (GroupDef& g : g_lnk->groups) {
        if (strcasecmp(g.name, name) == 0) return &g;
    }
    return nullptr;
}

SectionFragment* lnkFindFragment(const char* name) {
    for (LinkInput* in : g_lnk->inputs) {
        for (SectionFragment* f : in->fragments) {
            // Slots in an input's fragment list can be null.
            if (f && std::strcmp(f->name, name) == 0) return f;
        }
    }
    return nullptr;
}

const char* lnkChipName() {
    if (g_lnk->outHeader.magic == kProcOrvoB && g_lnk->orvoNCode) return "OrvoN";
    return lnkProcessorName(g_lnk->outHeader.magic);
}

bool lnkChipHasBankCalls() {
    const std::uint16_t id = g_lnk->outHeader.magic;
    return (id == kProcOrvoB && !g_lnk->orvoNCode) || id == kProcOrvoBS;
}

std::uint32_t lnkSectionSize(const LinkSection* section) {
    std::uint32_t sum = 0;
    for (const SectionFragment* f : section->fragments) sum += f->size;
    return sum;
}

}  // namespace qlink
