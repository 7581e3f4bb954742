// The window layout file through the real main window with "Save Workspace"
// on: a layout the user made comes back at the next open; a damaged, cut,
// foreign, hostile or older file beside the project is refused with one line in
// the Debug pane, and the project opens with the default layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <fstream>

#include "../project_frame.h"
#include "common/layout_damage.h"
#include "ide/shell/project_commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/views/layout_file.h"
#include "window_rig.h"

namespace {

std::string Bytes(const QByteArray& a) { return std::string(a.constData(), static_cast<size_t>(a.size())); }

using layouttest::kFirstAreaWidth;
using layouttest::WithInt;

class LayoutFileWindow : public testing::Test {
protected:
    LayoutFileWindow() : rig("nwb-layoutwin-") {}
    void SetUp() override {
        ASSERT_TRUE(rig.portSet);
        ASSERT_NO_FATAL_FAILURE(rig.ShowWindow());
        rig.profile->WriteInt(nwb::kWorkspaceProfileSection, nwb::kSaveWorkspaceProfileKey, 1);
        const std::string source = rig.folder + "main.s";
        std::ofstream(source) << "        nop\n";
        workspace = shelltest::WriteTestWorkspace(rig.ui, rig.program, rig.folder, "demo", {}, nwb::kProjectApp,
                                                  "OrvoNB", "OrvoN Simulator", [&](nwb::NrProject& p) {
                                                      std::string file = source;
                                                      p.AddFile(file);
                                                  });
        layout = rig.folder + "demo.wsp";
    }
    nwb::qt::MainWindow& Window() { return *rig.window; }
    void Open() {
        Window().Frame().ClearDebugOutput();
        ASSERT_TRUE(Window().Frame().OpenProject(workspace));
        QApplication::processEvents();
    }
    void Close() {
        ASSERT_TRUE(Window().Frame().ProjectCommands().CloseProject());
        QApplication::processEvents();
    }
    // What a user sees of the layout: each dock's area, whether it floats and whether it is open.
    std::string Shown() {
        QApplication::processEvents();
        std::string out;
        for (QDockWidget* d : Window().findChildren<QDockWidget*>())
            out += d->objectName().toStdString() + ":" + std::to_string(Window().dockWidgetArea(d)) +
                   (d->isFloating() ? "f" : "") + (d->isVisible() ? "v " : "h ");
        return out;
    }
    std::vector<std::string> DebugLines() {
        Window().Frame().GetOutputBar().Drain();
        auto* pane = Window().Output().Pane(nwb::PaneKind::Debug);
        std::vector<std::string> lines;
        for (int i = 0; i < pane->LineCount(); ++i)
            if (!pane->Line(i).isEmpty()) lines.push_back(pane->Line(i).toStdString());
        return lines;
    }

    windowtest::WindowRig rig;
    std::string workspace, layout;
};

TEST_F(LayoutFileWindow, ADamagedLayoutIsRefusedAndTheProjectOpensWithTheDefault) {
    ASSERT_FALSE(std::filesystem::exists(layout));
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string defaults = Shown();
    const std::string state = Bytes(Window().saveState());
    EXPECT_TRUE(DebugLines().empty());
    // A layout the user made is written at the close, framed, and comes back at the next open.
    QDockWidget* moved = nullptr;
    for (QDockWidget* d : Window().findChildren<QDockWidget*>())
        if (d->isVisible() && !moved) moved = d;
    ASSERT_NE(moved, nullptr);
    moved->hide();
    const std::string changed = Shown();
    ASSERT_NE(changed, defaults);
    ASSERT_NO_FATAL_FAILURE(Close());
    std::ifstream in(layout, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written.rfind(nwb::kLayoutTag, 0), 0u);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Shown(), changed);
    EXPECT_TRUE(DebugLines().empty());
    moved->show();
    ASSERT_NO_FATAL_FAILURE(Close());

    const std::string framed = nwb::FrameLayoutState(state);
    // The first dock's name in the state, changed by one letter: a dock this window does not have.
    std::string foreign = state;
    const size_t marker = foreign.find('\xFB');
    ASSERT_NE(marker, std::string::npos);
    const size_t name = marker + 1 + 4 + 1;
    ASSERT_LT(name, foreign.size());
    foreign[name] = 'Z';
    struct Row {
        std::string name, bytes;
    };
    std::vector<Row> rows = {
        {"cut short", framed.substr(0, framed.size() / 2)},
        {"old file without a frame", state},
        {"unknown dock, right checksum", nwb::FrameLayoutState(foreign)},
        {"huge size, right checksum", nwb::FrameLayoutState(WithInt(state, kFirstAreaWidth, 0x7FFFFFFF))},
        {"dock area 6, right checksum", nwb::FrameLayoutState(WithInt(state, kFirstAreaWidth - 4, 6))},
    };
    int round = 0;
    for (const std::string& f : layouttest::TwoBytesChanged(state, 205415, 3))
        rows.push_back({"two bytes changed, round " + std::to_string(round++), f});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(layout, std::ios::binary | std::ios::trunc) << row.bytes;
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(Shown(), defaults);
        const std::vector<std::string> lines = DebugLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(layout + ": window layout not used (", 0), 0u) << lines[0];
        ASSERT_NO_FATAL_FAILURE(Close());
    }
}

// A layout that cannot be written at the close is said once, with the file and the system's reason.
TEST_F(LayoutFileWindow, ALayoutThatCannotBeWrittenIsSaidAtTheClose) {
    ASSERT_NO_FATAL_FAILURE(Open());
    std::filesystem::create_directory(layout);
    rig.ui.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Close());
    std::vector<std::string> boxes;
    for (const auto& box : rig.ui.boxes) boxes.push_back(box.text);
    EXPECT_EQ(boxes, std::vector<std::string>{layout + ": the window layout cannot be written: Is a directory."});
    EXPECT_TRUE(std::filesystem::is_directory(layout));
}

}  // namespace
