// The start-up probe: when NV_STARTUP_PROBE_FD names an open descriptor, the
// first time the watched window is exposed (mapped and drawable) the program
// writes one line "shown" to it. The start-up benchmark starts a fresh
// process and times from its exec to that line; nothing happens without the
// variable.
#pragma once

class QWidget;

namespace nwb {

inline constexpr const char* kStartupProbeVariable = "NV_STARTUP_PROBE_FD";

// Call after the window is shown (showing makes its native window).
void ProbeFirstExpose(QWidget& window);

}  // namespace nwb
