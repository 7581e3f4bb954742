// The main window's first paint waits for its first expose. Shown maximised,
// the window is laid out and painted at its first size before the window
// system's maximised size (and then the expose) arrive, only to be laid out
// and painted again: what is painted before the window can be seen is thrown
// away. Holding the paint makes it one paint, at the final size.
#pragma once

class QWidget;

namespace nwb {

// Call right after the window is shown (showing makes its native window).
// Nothing is held when the window is already exposed.
void PaintFromFirstExpose(QWidget& window);

}  // namespace nwb
