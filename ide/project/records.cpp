/*
 * Frees linked address lists without deep recursion and resets a target record for reuse.
 */
#include "ide/project/records.h"

namespace nwb {

ADDRSPACENAME::~ADDRSPACENAME() {
    // Each node is detached from its successor before it is deleted; default destruction would
    // recurse once per node and could exhaust the stack on a long list.
    std::unique_ptr<ADDRSPACENAME> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

ADDRRANGE::~ADDRRANGE() {
    std::unique_ptr<ADDRRANGE> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

void TARGETINFO::Clear() {
    chipId.clear();
    familyName.clear();
    spareName.clear();
    groupId = 0;
    outputFormat = 0;
    addressSpaceCount = 0;
    exclude = 0;
    romless = 0;
    alwaysCallC = 0;
    excludeText.clear();
    description.clear();
    compilerLibrary.clear();
    addressRanges.reset();
    addressSpaceNames.reset();
}

}  // namespace nwb
