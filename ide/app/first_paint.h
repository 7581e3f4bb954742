// The main window is filled at its first expose, before it paints what it
// uncovers: its first paint is the filled window, once, at its final size.
// Shown maximised, the window is laid out and painted at its first size
// before the window system's maximised size (and then the expose) arrive,
// only to be laid out and painted again; and a window painted empty and then
// filled is painted twice. Holding the paint until the expose, and filling
// the window right before that paint, makes it one paint.
#pragma once
#include <functional>

class QWidget;

namespace nwb {

// Should no expose come (a window started minimised), the fill and the rest run after this time all the same.
inline constexpr int kAfterExposeFallbackMs = 500;

// Call right after the window is shown (showing makes its native window).
// `fill` runs once at the first expose, before the window's own handling of
// it; `then` runs once from the event loop after that handling (and the
// paint it asks for). Both run at once (`then` queued) when the window is
// already exposed.
void FillAtFirstExpose(QWidget& window, std::function<void()> fill, std::function<void()> then);

}  // namespace nwb
