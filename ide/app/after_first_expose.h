// The main window is shown as an empty frame and made whole right after: a
// task runs once the window's first expose has been handled (and painted),
// from the event loop, so that the window appears before the slower part of
// the start-up is done rather than after it.
#pragma once
#include <functional>

class QWidget;

namespace nwb {

// Should no expose come (a window started minimised), the task runs after this time all the same.
inline constexpr int kAfterExposeFallbackMs = 500;

// Call right after the window is shown. The task runs once, from the event
// loop; at once (queued) when the window is already exposed.
void AfterFirstExpose(QWidget& window, std::function<void()> task);

}  // namespace nwb
