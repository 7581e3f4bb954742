// Archive libraries: their member directory and the search that pulls in
// the members defining names the link still needs.
#pragma once
#include "qlink/link.h"

namespace qlink {

void lnkOpenLibrary(LinkInput* library);
// True when a member defines the name (it is loaded when it was not yet).
bool lnkLibrarySearch(const char* name);
LinkInput* lnkLoadMember(LinkInput* library, LibraryMember* member);

}  // namespace qlink
