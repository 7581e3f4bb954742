// Relocation of every module's fragments, line numbers and the entry point.
#pragma once
#include <cstdint>

#include "qlink/link.h"

namespace qlink {

// Whether a relocation's field lies inside its fragment's data (a module
// whose fields do not is refused when it is read).
bool lnkFieldInData(const SectionFragment* fragment, const coff::CoffRelocation& relocation);

void lnkRelocateSections();
void lnkRelocateModule(LinkInput* module);
void lnkEntryPoint();

}  // namespace qlink
