// The run's two work files, the token file ("qasmIXXXX") and the macro file
// ("qasmMXXXX"), in the current folder and registered for clean-up.
#pragma once

// Opens both; a failure is fatal 6 with the name.
void asmCreateWorkFiles();
// Closes and removes whichever of them is open.
void asmRemoveWorkFiles();
