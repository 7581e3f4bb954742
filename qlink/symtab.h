// The global symbol table and the referenced-name table.
#pragma once
#include "qlink/link.h"

namespace qlink {

LinkSymbol* lnkLookupSymbol(const char* name);  // null when absent
LinkSymbol* lnkGlobalSymbol(const char* name);  // created when absent
LinkSymbol* lnkDefineSymbol(LinkInput* module, const char* name, SectionFragment* fragment, std::int32_t value);
LinkSymbol* lnkReferSymbol(LinkInput* module, const char* name);
// Enters a name in the referenced-name table; true when it was new.
bool lnkRegisterReference(const char* name, bool commandDefined);
// Whether a define command registered the name.
bool lnkCommandRegistered(const char* name);
// All global symbols sorted for the map: mode 0 by name, 1 by address.
std::vector<LinkSymbol*> lnkSortSymbols(int mode);

}  // namespace qlink
