// The assign pre-pass, the second command pass and the allocation phase.
#pragma once
#include <string>
#include <vector>

#include "qlink/link.h"

namespace qlink {

void lnkAssign();  // the current token follows the keyword
void lnkAllocate();
void lnkCommandPass2();
void lnkCommand();
void lnkMakeGroupSpaces();

// Placement and the frame analysis (placement.cpp, frames.cpp).
void lnkFrameOverlays();
// After the second command pass: a frame the commands place leaves its
// overlay group.
void lnkSettleOverlays();
// Sizes the block each overlay master of the space shares with its frames:
// on their largest alignment, as long as the longest of them, so that a
// frame aligned within the block stays inside it.
void lnkOverlayBlocks(AddressSpace* space);
void lnkPlaceGroups();
void lnkPlaceSpace(AddressSpace* space);
// After every space is placed: a copied section whose copy covers, between
// its own pieces, a section the commands put there is said.
void lnkCheckCopyHoles();
void lnkFinishSymbols();
// "00000002-00000003, 00000008": stretches of units in address order, touching
// ones joined; past a few, how many more there are.
std::string lnkStretchText(std::vector<RangeEntry> spans);

}  // namespace qlink
