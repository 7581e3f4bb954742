// The program `nwb` from start to end: the application's start-up, the main
// window shown maximised (first its frame, then filled from the event loop
// right after its first expose), the event loop, shut-down. `onFrameShown`
// runs once the frame is shown, before it is filled; `onShown` once it is
// filled and the command line's document is open (tests drive the window
// from these).
#pragma once
#include <functional>

namespace nwb::qt {
class MainWindow;
}

namespace nwb {

int RunNwb(int argc, char** argv, const std::function<void(qt::MainWindow&)>& onShown = {},
           const std::function<void(qt::MainWindow&)>& onFrameShown = {});

}  // namespace nwb
