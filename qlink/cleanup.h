// End of a run: temporary files closed and removed on every path.
#pragma once

namespace qlink {

void lnkCleanup();
void lnkCloseAll();

}  // namespace qlink
