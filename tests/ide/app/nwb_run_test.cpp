#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <cstdlib>

#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/app/nwb_run.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/main_window.h"
#include "platform/profile_store.h"

namespace {

// Counts the paints of a window's widgets before and after the window's first expose.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& window) : window_(window) {
        qApp->installEventFilter(this);
        window.windowHandle()->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int before = 0;
    int after = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_.windowHandle() && event->type() == QEvent::Expose && window_.windowHandle()->isExposed())
            exposed_ = true;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && (widget == &window_ || window_.isAncestorOf(widget)))
            ++(exposed_ ? after : before);
        return false;
    }

private:
    QWidget& window_;
    bool exposed_ = false;
};

// The program's own start-up: shown maximised, painted only once it is exposed
// (what is painted before is thrown away), File > Exit ends it with status 0,
// and the editor defaults are in the user's profile afterwards.
TEST(Nwb, StartsMaximisedAndExitsOnFileExit) {
    ScratchFolder scratch("nwb-run-");
    ::setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char name[] = "nwb";
    char* argv[] = {name, nullptr};
    bool maximised = false;
    std::unique_ptr<PaintCounter> paints;
    int paintsBefore = -1, paintsAfter = -1;
    int status = nwb::RunNwb(1, argv, [&](nwb::qt::MainWindow& w) {
        maximised = w.windowState().testFlag(Qt::WindowMaximized);
        paints = std::make_unique<PaintCounter>(w);
        // The maximised size arrives from the window system after the show.
        QTimer::singleShot(300, &w, [window = &w, &paints, &paintsBefore, &paintsAfter] {
            SaveScreenshot(window, "nwb_started");
            paintsBefore = paints->before;
            paintsAfter = paints->after;
            paints.reset();
            window->Commands().Action(nwb::res::ID_FILE_EXIT)->trigger();
        });
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(maximised);
    EXPECT_EQ(paintsBefore, 0);
    EXPECT_GT(paintsAfter, 0);
    platform::ProfileStore profile(platform::ProfileStore::DefaultPath("nwb"));
    EXPECT_EQ(profile.GetString("Editor\\C Files", "Keywords", ""), "c.ini");
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
