// The start-up probe: when NV_STARTUP_PROBE_FD names an open descriptor, the
// program writes one line "shown" to it the first time the watched window is
// exposed (mapped and drawable), then asks for the window's first menu (File)
// as a user who clicks it at once would, and writes "menu" once that menu has
// painted itself open. The start-up benchmark starts a fresh process and
// times from its exec to each line; nothing happens without the variable.
#pragma once

class QMainWindow;

namespace nwb {

inline constexpr const char* kStartupProbeVariable = "NV_STARTUP_PROBE_FD";
inline constexpr const char* kProbeShownLine = "shown\n";
inline constexpr const char* kProbeMenuLine = "menu\n";

// Call after the window is shown (showing makes its native window).
void ProbeFirstExpose(QMainWindow& window);

}  // namespace nwb
