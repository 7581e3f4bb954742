// The address-space model: predefined spaces per processor, default ranges,
// addressing units, and the lookups that commands and expressions use.
#pragma once
#include <cstdint>
#include <vector>

#include "coff/spaces.h"
#include "qlink/link.h"

namespace qlink {

using PredefinedSpace = coff::PredefinedSpace;

// The processor's space names (assign and bankarea search them).
const PredefinedSpace* lnkPredefinedSpace(const char* name);

using DefaultRange = coff::DefaultRange;
DefaultRange lnkDefaultRange(std::uint8_t spaceClass, std::uint16_t processor);

// Bytes per address of a fragment of a class on the run's processor.
std::uint8_t lnkAddressingUnit(std::uint8_t spaceClass, std::uint16_t processor);
// Addresses of a copy for one of the copied fragment's: a copy in a space of
// narrower units holds each of its units in several.
std::uint32_t lnkCopyScale(const LinkSection* copy, const SectionFragment* f);
// A fragment's bytes as a copy `scale` times narrower holds them: each unit
// split into the copy's units most significant first, the order the load
// files write a unit's bytes in, each copy unit's own bytes held as a unit's
// are (least significant first).
std::vector<std::uint8_t> lnkCopyData(const SectionFragment* f, std::uint32_t scale);

// The bank vector and bank size a processor starts with (OrvoB, OrvoBS and
// DalenA have banks).
void lnkBankDefaults(std::uint16_t processor);

// The link's chip as its objects say: the processor, and OrvoN apart from
// OrvoB, whose id its objects carry.
const char* lnkChipName();
// Whether -v may rewrite calls into banked sections: OrvoB and OrvoBS only.
bool lnkChipHasBankCalls();

void lnkPredefineSpaces();

// Case-insensitive lookups in space order and placement order.
AddressSpace* lnkFindSpace(const char* name);
LinkSection* lnkFindSectionNoCase(const char* name);
// The section of a name in a space (with case), created when missing.
LinkSection* lnkSectionInSpace(AddressSpace* space, const char* name);
// A new section at the end of the space's placement order, in its name order.
LinkSection* lnkNewSection(AddressSpace* space, const char* name);
GroupDef* lnkFindGroup(const char* name);
// The first fragment of a name (with case) in input order.
SectionFragment* lnkFindFragment(const char* name);

// Sum of a section's fragment sizes.
std::uint32_t lnkSectionSize(const LinkSection* section);

}  // namespace qlink
