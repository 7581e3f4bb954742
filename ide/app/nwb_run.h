// The program `nwb` from start to end: the application's start-up, the main
// window shown maximised, the event loop, shut-down. `onShown` runs once the
// window is shown (tests and the start-up benchmark drive the window from it).
#pragma once
#include <functional>

namespace nwb::qt {
class MainWindow;
}

namespace nwb {

int RunNwb(int argc, char** argv, const std::function<void(qt::MainWindow&)>& onShown = {});

}  // namespace nwb
