// The build commands through the headless main frame, with the real tool
// libraries: Build, Rebuild All, Compile and Stop Build, the decisions of a
// build, the update rules, outputs, web pages and the close question.
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "build_rig.h"
#include "ide/res/commands.h"

namespace buildtest {
namespace {

using nwb::MsgAnswer;
namespace res = nwb::res;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A latch the scripted compiler waits on, so a build thread can be held.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false, open = false;
    void Enter() {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
    }
    void WaitEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [this] { return entered; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TEST(BuildCommands, BuildAssemblesAndLinksTheSampleThenFindsItUpToDateAndRebuildsAll) {
    Rig rig;
    rig.NewProject();
    rig.AddSample("counter.s");
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    EXPECT_TRUE(rig.Exists("counter.o"));
    EXPECT_TRUE(rig.Exists("demo.ld"));
    EXPECT_TRUE(rig.Exists("demo.hex"));
    EXPECT_FALSE(rig.Exists("demo.cmd"));
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.BoxTexts()[0];
    EXPECT_EQ(rig.BuildPane(),
              "Building...\ncounter.s\n0 error(s), 0 warning(s)\nLinking...\n\ndemo.ld - 0 error(s), 0 warning(s)\n");

    // Up to date: one summary line and no thread.
    rig.Command(res::ID_BUILD_BUILD);
    EXPECT_FALSE(rig.frame->IsBuildRunning());
    EXPECT_EQ(rig.BuildPane(), "demo.ld - 0 error(s), 0 warning(s)\n");

    rig.Command(res::ID_BUILD_REBUILD_ALL);
    rig.Pump();
    EXPECT_EQ(rig.BuildPane(), "Deleting output files for project\nBuilding...\ncounter.s\n0 error(s), 0 warning(s)\n"
                               "Linking...\n\ndemo.ld - 0 error(s), 0 warning(s)\n");
    EXPECT_TRUE(rig.Exists("demo.hex"));
    EXPECT_TRUE(rig.Exists("counter.o"));
}

}  // namespace
}  // namespace buildtest
