// Relocation of every module's fragments, line numbers and the entry point.
#pragma once
#include <cstdint>

#include "qlink/link.h"

namespace qlink {

void lnkRelocateSections();
void lnkRelocateModule(LinkInput* module);
void lnkEntryPoint();

}  // namespace qlink
