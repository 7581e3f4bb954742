/*
 * Copies a target's linked address ranges into the page's rows and writes edited bounds back.
 */
#include "ide/settings/linker_pages.h"

namespace nwb {

void LnkMemoryPage::LoadMemoryMap(const TARGETINFO& target) {
    rows.clear();
    for (const ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get()) rows.push_back({r->name, r->start, r->length});
}

void LnkMemoryPage::StoreMemoryMap(TARGETINFO& target) const {
    std::size_t i = 0;
    // Rows and ranges are paired by position up to the shorter of the two; names are not written.
    for (ADDRRANGE* r = target.addressRanges.get(); r && i < rows.size(); r = r->next.get(), ++i) {
        r->start = rows[i].start;
        r->length = rows[i].length;
    }
}

}  // namespace nwb
