#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <cstdlib>

#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/app/nwb_run.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/main_window.h"
#include "platform/profile_store.h"

namespace {

// The program's own start-up: shown maximised, File > Exit ends it with status 0,
// and the editor defaults are in the user's profile afterwards.
TEST(Nwb, StartsMaximisedAndExitsOnFileExit) {
    ScratchFolder scratch("nwb-run-");
    ::setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char name[] = "nwb";
    char* argv[] = {name, nullptr};
    bool maximised = false;
    int status = nwb::RunNwb(1, argv, [&](nwb::qt::MainWindow& w) {
        maximised = w.windowState().testFlag(Qt::WindowMaximized);
        // The maximised size arrives from the window system after the show.
        QTimer::singleShot(300, &w, [&w] {
            SaveScreenshot(&w, "nwb_started");
            w.Commands().Action(nwb::res::ID_FILE_EXIT)->trigger();
        });
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(maximised);
    platform::ProfileStore profile(platform::ProfileStore::DefaultPath("nwb"));
    EXPECT_EQ(profile.GetString("Editor\\C Files", "Keywords", ""), "c.ini");
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
