// The assign pre-pass, the second command pass and the allocation phase.
#pragma once
#include "qlink/link.h"

namespace qlink {

void lnkAssign();  // the current token follows the keyword
void lnkAllocate();
void lnkCommandPass2();
void lnkCommand();
void lnkMakeGroupSpaces();

// Placement and the frame analysis (placement.cpp, frames.cpp).
void lnkFrameOverlays();
void lnkPlaceGroups();
void lnkPlaceSpace(AddressSpace* space);
// After every space is placed: a copied section whose copy covers, between
// its own pieces, a section the commands put there is said.
void lnkCheckCopyHoles();
void lnkFinishSymbols();

}  // namespace qlink
