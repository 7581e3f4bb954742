/*
 * Turns a register-file length into two option items the linker parses: length 128 with start 4
 * gives .worksec %70 : %7f and RFILE %4 : %7f.
 */
#include "ide/build/processor_linkers.h"

#include <cstdio>

namespace nwb {

void AddRegisterFileDefaults(NrLinker& linker, uint32_t n, uint32_t start, TARGETINFO& target) {
    if (n >= kLargestRegisterFile || n < kWorkRegisterCount) return;
    linker.Settings().ranges.Clear();
    char item[64];
    std::snprintf(item, sizeof item, "-R .worksec %%%x : %%%x", n - kWorkRegisterCount, n - 1);
    linker.ParseItem(item, target);
    std::snprintf(item, sizeof item, "-r RFILE %%%x : %%%x", start, n - 1);
    linker.ParseItem(item, target);
}

}  // namespace nwb
