#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/app/nwb_run.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/options_sheet.h"
#include "ide/shell/settings_write_failures.h"
#include "ide/shell/qt/output_panes.h"
#include "platform/ui/command_binder.h"
#include "platform/profile_store.h"

namespace {

// Counts the paints of a window's widgets before and after the window's first
// expose, and those after it of each widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& window) : window_(window) {
        qApp->installEventFilter(this);
        window.windowHandle()->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int before = 0;
    int after = 0;
    std::map<QWidget*, int> afterOf;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_.windowHandle() && event->type() == QEvent::Expose && window_.windowHandle()->isExposed())
            exposed_ = true;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && (widget == &window_ || window_.isAncestorOf(widget))) {
            ++(exposed_ ? after : before);
            if (exposed_) ++afterOf[widget];
        }
        return false;
    }

private:
    QWidget& window_;
    bool exposed_ = false;
};

// A fresh start of the program without arguments, drawn offscreen, with its
// own settings folder (named while the object lives).
class FreshStart {
public:
    explicit FreshStart(const char* prefix) : scratch_(prefix) {
        ::setenv("XDG_CONFIG_HOME", scratch_.path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ~FreshStart() { ::unsetenv("XDG_CONFIG_HOME"); }
    int Run(const std::function<void(nwb::qt::MainWindow&)>& onShown,
            const std::function<void(nwb::qt::MainWindow&)>& onFrameShown) {
        char name[] = "nwb";
        char* argv[] = {name, nullptr};
        return nwb::RunNwb(1, argv, onShown, onFrameShown);
    }

private:
    ScratchFolder scratch_;
};

// The program's own start-up: shown maximised, painted only once it is exposed
// (what is painted before is thrown away), File > Exit ends it with status 0,
// and the editor defaults are in the user's profile afterwards.
TEST(Nwb, StartsMaximisedAndExitsOnFileExit) {
    FreshStart start("nwb-run-");
    bool maximised = false;
    std::unique_ptr<PaintCounter> paints;
    int paintsBefore = -1, paintsAfter = -1;
    int status = start.Run(
        [&](nwb::qt::MainWindow& w) {
            // The maximised size arrives from the window system after the show.
            QTimer::singleShot(300, &w, [window = &w, &paints, &paintsBefore, &paintsAfter] {
                SaveScreenshot(window, "nwb_started");
                paintsBefore = paints->before;
                paintsAfter = paints->after;
                paints.reset();
                window->Commands().Action(nwb::res::ID_FILE_EXIT)->trigger();
            });
        },
        [&](nwb::qt::MainWindow& w) {
            maximised = w.windowState().testFlag(Qt::WindowMaximized);
            paints = std::make_unique<PaintCounter>(w);
        });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(maximised);
    EXPECT_EQ(paintsBefore, 0);
    EXPECT_GT(paintsAfter, 0);
    platform::ProfileStore profile(platform::ProfileStore::DefaultPath("nwb"));
    EXPECT_EQ(profile.GetString("Editor\\C Files", "Keywords", ""), "c.ini");
}

// The window filled at its first expose paints its filled parts once: once
// the events the start-up left behind are delivered, every tool bar and
// shown button has painted exactly once (a widget shown on a visible window asks
// for its paint from the event loop; asked after the expose's paint, the
// whole window painted a second time).
TEST(Nwb, TheFilledWindowPaintsItsBarsOnceAtItsFirstExpose) {
    FreshStart start("nwb-paint-");
    std::unique_ptr<PaintCounter> paints;
    int bars = 0, barsWithButtons = 0;
    QStringList notOnce;
    int status = start.Run(
        [&](nwb::qt::MainWindow& w) {
            // What the start-up posted, and what that posts in turn; no timer runs here.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            for (const auto& bar : nwb::res::DefaultToolbars()) {
                QToolBar* toolbar = w.Commands().Toolbar(bar.id);
                if (!toolbar) continue;
                ++bars;
                QList<QWidget*> painted{toolbar};
                // A button the screen leaves no room for waits hidden behind the bar's extension.
                for (QAction* a : toolbar->actions())
                    if (QWidget* button = toolbar->widgetForAction(a); button && !a->isSeparator() && button->isVisible())
                        painted << button;
                if (painted.size() > 1) ++barsWithButtons;
                for (QWidget* widget : painted)
                    if (const int count = paints->afterOf[widget]; count != 1)
                        notOnce << QString("%1 %2: %3").arg(toolbar->objectName(), widget->metaObject()->className()).arg(count);
            }
            paints.reset();
            w.Commands().Action(nwb::res::ID_FILE_EXIT)->trigger();
        },
        [&](nwb::qt::MainWindow& w) { paints = std::make_unique<PaintCounter>(w); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bars, static_cast<int>(nwb::res::DefaultToolbars().size()));
    EXPECT_EQ(barsWithButtons, bars);
    EXPECT_TRUE(notOnce.isEmpty()) << notOnce.join(", ").toStdString();
}

// What a window's widgets of one kind are called, in the window's order.
template <class W>
QStringList Names(QWidget& window) {
    QStringList names;
    for (W* w : window.findChildren<W*>()) names << w->objectName();
    return names;
}

// The window shows as a frame (title, maximised, the commands' accelerators
// heard), is filled right after its first expose from the event loop alone,
// and a command given before that runs then: every command row has its
// action in its menu, every toolbar its buttons, each action the state its
// rule gives, the status bar its panes and the docks their panes.
TEST(Nwb, TheFrameShowsFirstAndIsFilledRightAfterItsFirstExpose) {
    FreshStart start("nwb-fill-");
    bool filledAtShow = true, heardAtShow = false;
    QStringList menusAtShow, barsAtShow, docksAtShow;
    QString title;
    int status = start.Run(
        [&](nwb::qt::MainWindow& w) {
            EXPECT_TRUE(w.IsFilled());
            platform::ui::CommandBinder& commands = w.Commands();
            // The command given before the fill has run: its pane is there.
            EXPECT_TRUE(QTest::qWaitFor([&w] { return w.Output().Pane(nwb::PaneKind::Tool) != nullptr; }, 5000));
            for (const auto& row : nwb::res::CommandTable()) {
                SCOPED_TRACE(row.id);
                QAction* a = commands.Action(row.id);
                ASSERT_NE(a, nullptr);
                // Build > Build holds F7, the key of the source windows' Build popup's item, while the
                // main menu's Build menu stands; that item is held by the popup alone.
                EXPECT_EQ(a->shortcut(),
                          platform::ui::KeySequenceOf(row.id == nwb::res::ID_BUILD_BUILD ? "F7" : row.accel));
                // In its menu, or held by the window when it has none; the
                // View menu's Debug Windows popup is filled by the debug session.
                if (std::string(row.menu) == "&View|&Debug Windows") continue;
                QMenu* menu = *row.menu ? commands.Menu(row.menu) : nullptr;
                // The Debug Windows popup holds the session's View resource's window commands only.
                if (*row.menu && std::string(row.menu).rfind(nwb::res::kDebugWindowsMenuPath, 0) == 0) {
                    ASSERT_NE(menu, nullptr) << row.menu;
                } else if (*row.menu) {
                    ASSERT_NE(menu, nullptr) << row.menu;
                    EXPECT_TRUE(menu->actions().contains(a)) << row.menu;
                    EXPECT_FALSE(w.actions().contains(a));
                } else {
                    EXPECT_EQ(w.actions().contains(a), row.id != nwb::res::ID_BUILD_MENU_BUILD);
                }
            }
            for (const auto& bar : nwb::res::DefaultToolbars()) {
                SCOPED_TRACE(bar.title);
                QToolBar* toolbar = commands.Toolbar(bar.id);
                ASSERT_NE(toolbar, nullptr);
                EXPECT_TRUE(toolbar->isVisible());
                QList<unsigned> ids;
                for (QAction* a : toolbar->actions()) ids << (a->isSeparator() ? 0u : a->data().toUInt());
                EXPECT_EQ(ids, QList<unsigned>(bar.buttons.begin(), bar.buttons.end()));
            }
            // Each state was asked once the frame was made: asking again changes none.
            std::map<unsigned, std::pair<bool, bool>> states;
            for (const auto& row : nwb::res::CommandTable())
                states[row.id] = {commands.Action(row.id)->isEnabled(), commands.Action(row.id)->isChecked()};
            commands.UpdateAll();
            for (const auto& [id, state] : states) {
                EXPECT_EQ(commands.Action(id)->isEnabled(), state.first) << id;
                EXPECT_EQ(commands.Action(id)->isChecked(), state.second) << id;
            }
            EXPECT_FALSE(commands.Action(nwb::res::ID_FILE_SAVE)->isEnabled());
            EXPECT_TRUE(commands.Action(nwb::res::ID_FILE_NEW)->isEnabled());
            for (unsigned pane : {nwb::res::ID_INDICATOR_CARET, nwb::res::ID_INDICATOR_CAPS, nwb::res::ID_INDICATOR_OVR,
                                  nwb::res::ID_INDICATOR_READ, nwb::res::ID_INDICATOR_CONNECTION})
                EXPECT_NE(w.statusBar()->findChild<QLabel*>(QString::number(pane)), nullptr) << pane;
            EXPECT_NE(w.findChild<QTreeWidget*>("59394"), nullptr);
            QTimer::singleShot(300, &w, [&w] {
                SaveScreenshot(&w, "nwb_filled");
                w.Commands().Action(nwb::res::ID_FILE_EXIT)->trigger();
            });
        },
        [&](nwb::qt::MainWindow& w) {
            filledAtShow = w.IsFilled();
            title = w.windowTitle();
            menusAtShow = Names<QMenu>(w);
            barsAtShow = Names<QToolBar>(w);
            docksAtShow = Names<QDockWidget>(w);
            // The accelerator is heard before the fill; the command waits for it.
            QApplication::setActiveWindow(&w);
            QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
            heardAtShow = w.Commands().Action(nwb::res::ID_SHOW_TOOL_PANE)->isEnabled();
        });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(filledAtShow);
    EXPECT_EQ(title, "Norvane Workbench");
    EXPECT_TRUE(menusAtShow.isEmpty()) << menusAtShow.join(' ').toStdString();
    EXPECT_TRUE(barsAtShow.isEmpty()) << barsAtShow.join(' ').toStdString();
    EXPECT_TRUE(docksAtShow.isEmpty()) << docksAtShow.join(' ').toStdString();
    EXPECT_TRUE(heardAtShow);
}

}  // namespace

namespace {

// Tools > Options > Tab Size 4 -> 7, OK, File > Exit with a profile that can
// be read but not written: the OK says so once, naming the file and the
// cause; the exit, whose own values fail for the same cause, says nothing
// more and ends with status 0; the profile keeps its old text. The first row
// stops the superuser too (a folder takes the lock file's place); the file
// modes bind only an ordinary user: run as root, those rows skip with a
// message (the program's window is not run in a forked child).
TEST(Nwb, AnOptionChangeTheProfileCannotTakeIsSaidOnce) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        void (*spoil)(const std::string& folder);
        const char* reason;  // "@" stands for the profile's folder
        bool modes;
    };
    const Case cases[] = {
        {"a folder in the lock file's place", [](const std::string& f) { fs::create_directories(f + "/nwb.ini.lock"); },
         "@/nwb.ini.lock: Is a directory", false},
        {"a read-only profile", [](const std::string& f) { fs::permissions(f + "/nwb.ini", fs::perms::owner_read); },
         "Permission denied", true},
        {"an unwritable profile folder",
         [](const std::string& f) { fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec); },
         "cannot create a file in @: Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.modes && ::geteuid() == 0) {
            std::cout << "skipped as root, file modes do not bind it: " << c.what << "\n";
            continue;
        }
        FreshStart start("nwb-run-");
        const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/norvane";
        fs::create_directories(folder);
        const std::string path = folder + "/nwb.ini";
        const std::string old = "[Editor\\ASM Files]\nTab Size=4\n";
        { std::ofstream(path) << old; }
        c.spoil(folder);
        std::vector<std::string> boxes;
        bool optionsDone = false;
        const int status = start.Run(
            [&](nwb::qt::MainWindow& w) {
                // Answers every modal as the user does: the sheet gets Tab Size 7 and OK, a box is read and closed.
                auto* user = new QTimer(&w);
                QObject::connect(user, &QTimer::timeout, [&boxes, &optionsDone] {
                    QWidget* modal = QApplication::activeModalWidget();
                    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                        // Read once; Escape until it is gone (a box not yet ready may miss a key).
                        if (!box->property("read").toBool()) {
                            boxes.push_back(box->text().toStdString());
                            SaveScreenshot(box, "nwb_settings_not_saved");
                        }
                        box->setProperty("read", true);
                        QTest::keyClick(box, Qt::Key_Escape);
                    } else if (auto* sheet = dynamic_cast<nwb::qt::NrOptionsSheet*>(modal); sheet && !optionsDone) {
                        optionsDone = true;
                        sheet->findChild<QLineEdit*>("1002")->setText("7");
                        sheet->OkButton()->click();
                    }
                });
                user->start(20);
                QTimer::singleShot(0, &w, [window = &w] {
                    window->Commands().Action(nwb::res::ID_TOOLS_OPTIONS)->trigger();
                    window->Commands().Action(nwb::res::ID_FILE_EXIT)->trigger();
                });
            },
            {});
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(optionsDone);
        std::string reason = c.reason;
        if (const size_t at = reason.find('@'); at != std::string::npos) reason.replace(at, 1, folder);
        EXPECT_EQ(boxes, std::vector<std::string>{std::string(nwb::kSettingsNotSavedText) + "\n" + path + ": " + reason});
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    }
}

}  // namespace
