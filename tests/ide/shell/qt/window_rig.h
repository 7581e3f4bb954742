// The main-window tests' rig: a program folder of links to the built programs
// and a copy of the shipped database whose simulators listen on ports of the
// test's own; scripted message boxes beside the program's own save and
// progress dialogs.
#pragma once
#include <gtest/gtest.h>


#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../fakes.h"
#include "../project_frame.h"
#include "common/gui_events.h"
#include "common/scratch_folder.h"
#include "ide/build/linker_driver.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/qt_ui_services.h"
#include "ide/shell/qt/source_documents.h"
#include "own_program_folder.h"

namespace windowtest {

namespace fs = std::filesystem;

// The boxes stay scripted; the save dialog and the progress dialogs are the
// program's own Qt ones. `onProgress` runs once, at the first position a
// progress dialog shows.
class WindowUi : public shelltest::ScriptedUi {
public:
    std::optional<std::string> SaveFileDialog(const nwb::SaveFileRequest& request) override {
        return qt.SaveFileDialog(request);
    }
    std::unique_ptr<nwb::ProgressDialog> CreateProgressDialog(const std::string& caption) override {
        ++progressDialogs;
        return std::make_unique<Watched>(qt.CreateProgressDialog(caption), *this);
    }
    // The status bar's first pane, which a transfer names before it starts: heard, and shown
    // in the window's own status bar.
    void SetStatusText(const std::string& text) override {
        qt.SetStatusText(text);
        if (onStatusText) onStatusText(text);
    }

    nwb::qt::QtUiServices qt;
    std::function<void()> onProgress;
    std::function<void(const std::string&)> onStatusText;
    int progressDialogs = 0;

private:
    class Watched final : public nwb::ProgressDialog {
    public:
        Watched(std::unique_ptr<nwb::ProgressDialog> shown, WindowUi& ui) : shown_(std::move(shown)), ui_(ui) {}
        void SetRange(int lower, int upper) override { shown_->SetRange(lower, upper); }
        void SetStatus(const std::string& text) override { shown_->SetStatus(text); }
        void SetStep(int step) override { shown_->SetStep(step); }
        int SetPos(int pos) override {
            const int previous = shown_->SetPos(pos);
            Stepped();
            return previous;
        }
        int OffsetPos(int delta) override {
            const int previous = shown_->OffsetPos(delta);
            Stepped();
            return previous;
        }
        int StepIt() override {
            const int previous = shown_->StepIt();
            Stepped();
            return previous;
        }
        bool CheckCancelButton() override { return shown_->CheckCancelButton(); }
        void EnableCancel(bool on) override { shown_->EnableCancel(on); }

    private:
        // The first move of the bar runs the test's check once.
        void Stepped() {
            if (auto once = std::exchange(ui_.onProgress, nullptr)) once();
        }
        std::unique_ptr<nwb::ProgressDialog> shown_;
        WindowUi& ui_;
    };
};

// Runs the event loop until `done` (then a few more rounds, for what it posted), or false after
// the seconds.
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 60) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return true;
}

// A program folder of the test's own (own_program_folder.h); a main window over it.
class WindowRig {
public:
    explicit WindowRig(const char* name) : scratch(name) {
        // Simulator ports of this rig's own, not the program's: a simulator of
        // the test before may still be letting go of its port.
        program = shelltest::OwnProgramFolder(scratch.path() / "program", simtest::FreshSimulatorPorts());
        portSet = !::testing::Test::HasFailure();
        folder = (scratch.path() / "proj").string() + "/";
        std::filesystem::create_directories(folder);
        profile = std::make_unique<platform::ProfileStore>((scratch.path() / "nwb.ini").string());
        window = std::make_unique<nwb::qt::MainWindow>(ui, *profile, program);
    }
    ~WindowRig() { window.reset(); }

    // Creates the window and shows it, active, with the message boxes' Qt side attached to it.
    void ShowWindow(int width = 1100, int height = 720) {
        ASSERT_EQ(window->Create(), nwb::CMainFrame::kCreateOk);
        ui.qt.AttachWindow(window.get(), window.get());
        window->resize(width, height);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The dock given `size` pixels across or down, whatever the machine's fonts: down, the docks
    // stacked with it share the rest of their column; when the window's other parts cannot give
    // up enough (larger fonts take more room), the window grows by the shortfall.
    void GiveDock(QDockWidget* dock, int size, Qt::Orientation orientation) {
        const auto extent = [orientation](const QWidget* w) { return orientation == Qt::Horizontal ? w->width() : w->height(); };
        for (int attempt = 0; attempt < 2; ++attempt) {
            QList<QDockWidget*> docks{dock};
            QList<int> sizes{size};
            if (orientation == Qt::Vertical) {
                QList<QDockWidget*> column;
                int total = dock->height();
                for (QDockWidget* d : window->findChildren<QDockWidget*>())
                    if (d != dock && d->isVisible() && !d->isFloating() &&
                        window->dockWidgetArea(d) == window->dockWidgetArea(dock) && d->x() == dock->x()) {
                        column << d;
                        total += d->height();
                    }
                // Sizes that add up to the column's, which the toolkit takes as they are.
                for (QDockWidget* d : column) {
                    docks << d;
                    sizes << std::max(total - size, 0) / static_cast<int>(column.size());
                }
            }
            window->resizeDocks(docks, sizes, orientation);
            Settle();
            const int shortfall = size - extent(dock);
            if (shortfall <= 0) return;
            if (orientation == Qt::Horizontal) window->resize(window->width() + shortfall, window->height());
            else window->resize(window->width(), window->height() + shortfall);
            Settle();
        }
    }
    // A command through its action, as the menu runs it: its update rule must enable it.
    void Trigger(unsigned command) {
        window->Commands().UpdateAll();
        QAction* a = window->Commands().Action(command);
        ASSERT_NE(a, nullptr) << command;
        ASSERT_TRUE(a->isEnabled()) << command;
        a->trigger();
    }
    // The open project built for debugging: the assembler's and linker's debug settings, then
    // Build > Build, waited for until the build has ended.
    void BuildForDebugging(const std::string& libraries = {}) {
        nwb::NrBuildTools& tools = window->Frame().Build().Tools();
        ASSERT_NE(tools.GetAssembler(), nullptr);
        ASSERT_NE(tools.GetLinker(), nullptr);
        tools.GetAssembler()->SetDebugDefaults();
        tools.GetLinker()->SetDebugDefaults();
        if (!libraries.empty()) {
            auto* linker = dynamic_cast<nwb::NrLinker*>(tools.GetLinker());
            ASSERT_NE(linker, nullptr);
            linker->Settings().libraries = libraries;
        }
        Trigger(nwb::res::ID_BUILD_BUILD);
        ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning(); }));
    }

    // A project `name` of OrvoNB on its simulator whose one source is `source`, opened and built
    // for debugging without errors.
    void OpenAndBuildOrvoN(const std::string& name, const std::string& source) {
        OpenAndBuild(name, source, "OrvoNB", "OrvoN Simulator", folder);
    }
    // A project `name` of `chip` on `emulator` in `where` whose one source is `source`, opened and
    // built for debugging without errors.
    void OpenAndBuild(const std::string& name, const std::string& source, const char* chip, const char* emulator,
                      const std::string& where) {
        const std::string workspace = shelltest::WriteTestWorkspace(
            ui, program, where, name, {}, nwb::kProjectApp, chip, emulator, [&](nwb::NrProject& p) {
                std::string file = source;
                p.AddFile(file);
            });
        ASSERT_TRUE(window->Frame().OpenProject(workspace));
        ASSERT_NO_FATAL_FAILURE(BuildForDebugging());
        ASSERT_EQ(window->Frame().Build().GetAssemblerErrorCount(), 0);
        ASSERT_EQ(window->Frame().Build().GetLinkerErrorCount(), 0);
    }

    ScratchFolder scratch;
    std::string program, folder;
    bool portSet = false;
    WindowUi ui;
    std::unique_ptr<platform::ProfileStore> profile;
    std::unique_ptr<nwb::qt::MainWindow> window;
};

// A test on the main window shown at its start: the rig (its scratch folder named from `name`)
// and the parts a debug command's test reaches for.
class WindowTest : public ::testing::Test {
protected:
    explicit WindowTest(const char* name) : rig(name) {}
    void SetUp() override {
        ASSERT_TRUE(rig.portSet);
        ASSERT_NO_FATAL_FAILURE(rig.ShowWindow());
    }
    nwb::qt::MainWindow& Window() { return *rig.window; }
    nwb::qt::SourceDocuments& Docs() { return Window().Documents(); }
    nwb::qt::CNrREditView* View() { return Docs().ActiveView(); }
    nwb::NrDebugCommands& Group() { return Window().Frame().DebugCommands(); }

    WindowRig rig;
};

}  // namespace windowtest
