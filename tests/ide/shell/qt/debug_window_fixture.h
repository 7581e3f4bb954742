// The debug commands' window tests' shared fixture over the rig: the Debug pane read back, the
// target's stop awaited at a source line, a program opened as a project of a chip on its simulator
// with its source in front, the caret placed, and the session ended.
#pragma once
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QTreeWidget>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ide/res/commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "platform/named_event.h"
#include "window_rig.h"

namespace windowtest {

// `text` with every `key` replaced by `value`.
inline std::string Filled(std::string text, const std::string& key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

class DebugWindowTest : public WindowTest {
protected:
    // How a source line is picked by its text: the first holding it anywhere, or the first ending
    // with it (marks in comments where one mark starts another, "to:rec" and "to:recdeep").
    enum class LineMatch { Holding, Ending };
    // What follows the session's end: the project stays open, or is closed and the boxes forgotten.
    enum class AfterSession { KeepProject, CloseProject };

    explicit DebugWindowTest(const char* name, LineMatch match = LineMatch::Holding)
        : WindowTest(name), lineMatch_(match) {}

    std::string DebugPane() { return Window().Output().Pane(nwb::PaneKind::Debug)->toPlainText().toStdString(); }
    // How often `text` stands in the Debug pane.
    int Count(const std::string& text) {
        const std::string pane = DebugPane();
        int n = 0;
        for (size_t at = pane.find(text); at != std::string::npos; at = pane.find(text, at + 1)) ++n;
        return n;
    }
    // The target stands, no step under way, and its stop's report is finished.
    bool Halted() { return Reported() && !Group().Session().IsStepInProgress(); }
    // A run of the user's under way, no command waiting on the target.
    bool Running() {
        return Group().Session().State() == nwb::TargetState::kRunning && !Group().Session().IsCommandUnderWay() &&
               !Group().Session().IsLinkWaiting();
    }
    // The target stands and its stop's report is finished.
    bool Reported() {
        return Group().Session().IsHalted() && !Group().Session().IsCommandUnderWay() &&
               !platform::NamedEvent::Open(nwb::kDebugInBreakEvent)->IsSet();
    }
    // The marks of the front source's 1-based `line`.
    uint8_t LineState(int line) { return Docs().ActiveFrame()->Doc().LineStates()[static_cast<size_t>(line - 1)]; }
    uint32_t AddressOfLine(int line, const std::string& path) {
        uint32_t address = 0;
        EXPECT_TRUE(Group().AddressFromLine(path, line, &address)) << path << " " << line;
        return address;
    }
    // The 1-based line of the program's source that `text` picks.
    int LineOf(const std::string& text) { return LineIn(sourceText, text); }
    // The 1-based line of `source` that `text` picks.
    int LineIn(const std::string& source, const std::string& text) {
        std::istringstream in(source);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const bool picked =
                lineMatch_ == LineMatch::Holding
                    ? line.find(text) != std::string::npos
                    : line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
            if (picked) return n;
        }
        ADD_FAILURE() << text;
        return 0;
    }
    // The target stands at `line` of `path` (the program's source where not named), its stop shown
    // there in the front source and told.
    bool StoppedAt(int line, int seconds = 60) { return StoppedAt(line, source, seconds); }
    bool StoppedAt(int line, const std::string& path, int seconds = 60) {
        return PumpUntil(
            [&] {
                return Reported() && View() &&
                       std::filesystem::path(Docs().ActiveFrame()->Doc().GetPathName()) == std::filesystem::path(path) &&
                       (LineState(line) & nwb::kLineCurrentStatement) && Group().ReadPC() == AddressOfLine(line, path);
            },
            seconds);
    }
    // `text` as `file` in `folder`, a project of `chip` on `emulator` there, built for debugging
    // without errors, the source open in front. An OrvoN project's address mode is set to `adl`
    // (0 or 1) after the build; -1 leaves it.
    void OpenAndBuildProgram(const std::string& folder, const std::string& file, const std::string& text,
                             const char* chip, const char* emulator, int adl = -1) {
        std::filesystem::create_directories(folder);
        source = folder + file;
        sourceText = text;
        std::ofstream(source) << sourceText;
        ASSERT_NO_FATAL_FAILURE(rig.OpenAndBuild("demo", source, chip, emulator, folder));
        if (adl >= 0) Window().Frame().GetFrameServices().SetOrvoNMemorySettings(0, 0, static_cast<uint8_t>(adl));
        ASSERT_TRUE(Docs().Open(source));
        ASSERT_NE(View(), nullptr);
    }
    // A project of `chip` on `emulator` in `folder` holding `files` in that order, built for
    // debugging without errors, linked with `libraries` (separated by commas) where given.
    void OpenAndBuildFiles(const std::string& folder, const std::vector<std::string>& files, const char* chip,
                           const char* emulator, const std::string& libraries = {}) {
        const std::string workspace = shelltest::WriteTestWorkspace(
            rig.ui, rig.program, folder, "demo", {}, nwb::kProjectApp, chip, emulator, [&](nwb::NrProject& p) {
                for (std::string file : files) p.AddFile(file);
            });
        ASSERT_TRUE(Window().Frame().OpenProject(workspace));
        ASSERT_NO_FATAL_FAILURE(rig.BuildForDebugging(libraries));
        ASSERT_EQ(Window().Frame().Build().GetAssemblerErrorCount(), 0);
        ASSERT_EQ(Window().Frame().Build().GetLinkerErrorCount(), 0);
    }
    // The caret on 1-based `line` of the front source, the commands' states brought up to date.
    void CaretTo(int line) {
        View()->setFocus();
        View()->GoToLine0(line - 1);
        Window().Commands().UpdateAll();
    }
    // Stop Debugging, then Disconnect where the link stays.
    void EndSession(AfterSession after = AfterSession::KeepProject) {
        rig.Trigger(nwb::res::ID_DEBUG_STOP_DEBUGGING);
        ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsDebugSession(); })) << DebugPane();
        if (Window().Frame().IsConnected()) {
            rig.Trigger(nwb::res::ID_TOGGLE_CONNECTION);
            ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
        }
        if (after == AfterSession::CloseProject) {
            ASSERT_TRUE(Window().Frame().ProjectCommands().CloseProject());
            rig.ui.boxes.clear();
        }
    }

    // The main window's dock of a kind; null where it has none.
    template <class Dock>
    Dock* DockOf() {
        for (QDockWidget* dock : Window().findChildren<QDockWidget*>())
            if (auto* d = dynamic_cast<Dock*>(dock)) return d;
        return nullptr;
    }
    // The rows a list shows from the top, as the user reads them: the first column of each
    // top-level row (a watch window's names or expressions).
    static std::vector<std::string> ShownRows(const QTreeWidget& list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i) rows.push_back(list.topLevelItem(i)->text(0).toStdString());
        return rows;
    }

    // The program's source and its text.
    std::string source, sourceText;

private:
    LineMatch lineMatch_;
};

}  // namespace windowtest
