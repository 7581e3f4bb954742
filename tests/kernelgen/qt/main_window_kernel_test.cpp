// The kernel wizard from nwb's own window: View > KivoOsGen on a kernel
// application opens the sheet of the real KivoOSGen.so from the program
// folder; OK writes the two files and the device file joins the project.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "common/scratch_folder.h"
#include "fakes.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/main_window.h"
#include "kernelgen/header_file.h"
#include "platform/ui/command_binder.h"
#include "project_frame.h"

namespace {

namespace fs = std::filesystem;

// Runs the menu item end to end in a scratch program folder and a scratch project. The item must
// stay disabled until the project uses the kernel. Then a timer presses OK inside the sheet's
// modal loop, and the checks follow the result from the header on disk through the project's file
// list and libraries to the linker's option text.
TEST(KernelFromTheMainWindow, ViewItemOpensTheSheetOverTheProject) {
    ScratchFolder scratch("nwb-kivo-window-");
    // Both folder strings end in a slash because file names are appended to them by plain
    // concatenation.
    const std::string program = (scratch.path() / "prog").string() + "/";
    const std::string projects = (scratch.path() / "p").string() + "/";
    fs::create_directories(program);
    fs::create_directories(projects);
    fs::copy_file(NV_SHIPPED_DEVICEDB, program + "norvanemcu.nvd");
    for (const char* tool : {"KivoOSGen.so", "qasm32.so", "qlink32.so"})
        fs::create_symlink(fs::path(NV_BIN_DIR) / tool, program + tool);
    // The unnamed stream is destroyed at the end of this statement, so the profile is flushed and
    // closed before the window is created.
    std::ofstream(program + "machine.profile") << "[Software\\Norvane\\KivoOSLibs]\nLib Path = /opt/kivo\n"
                                                  "Threads = th.a, thpi.a, thd.a, thdpi.a\n"
                                                  "[Software\\Norvane\\KivoOSLibs\\Common]\nDefaultNDNPI = c.a\n";
    shelltest::ScriptedUi ui;
    const std::string workspace = shelltest::WriteTestWorkspace(ui, program, projects, "k", {"main.s"});
    // Files of an earlier run beside the project; the device file is not in it yet.
    kernelgen::WriteHeader(projects + "NrSysGen.h", kernelgen::DefaultValues(10), 0);
    // An empty driver list, in step with the driver count of 0 given to the header.
    kernelgen::WriteDevice(projects + "NrDevice.c", {});
    platform::ProfileStore profile((scratch.path() / "nwb.ini").string());
    nwb::qt::MainWindow window(ui, profile, program);
    ASSERT_EQ(window.Create(), nwb::CMainFrame::kCreateOk);
    window.show();
    ASSERT_TRUE(window.Frame().OpenProject(workspace));
    QAction* item = window.Commands().Action(nwb::res::ID_VIEW_KIVOOSGEN);
    ASSERT_NE(item, nullptr);
    window.Commands().UpdateAll();
    EXPECT_FALSE(item->isEnabled());
    window.Frame().GetProject().SetUsesKivo(1);
    // The action's enabled state is read again only after this update, since the line above
    // changes the project and not the action.
    window.Commands().UpdateAll();
    ASSERT_TRUE(item->isEnabled());

    // Presses OK on the sheet; any other window fails the test and is closed.
    bool shown = false;
    std::vector<std::string> others;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // No modal window is up yet, so the next tick, 20 ms later, looks again.
        if (!modal) return;
        if (modal->objectName() == "KivoOSGen") {
            shown = true;
            modal->findChild<QPushButton*>("1")->click();
            return;
        }
        // The title is kept for the check after the trigger; rejecting the dialog lets its modal
        // loop end instead of hanging the test.
        others.push_back(modal->windowTitle().toStdString());
        modal->reject();
    });
    poll.start();
    // Blocks while the sheet is open, so the poll must already be running; its ticks arrive
    // through the sheet's own event loop.
    item->trigger();
    poll.stop();
    EXPECT_TRUE(shown);
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(others.empty()) << others.front();
    EXPECT_TRUE(ui.boxes.empty());
    kernelgen::SysGenValues v;
    EXPECT_TRUE(kernelgen::ParseHeader(projects + "NrSysGen.h", v));
    bool added = false;
    // Compares the file name alone, so the folder part of the node's path does not matter.
    for (const auto& n : window.Frame().GetProject().GetSourceFileNodes())
        added = added || fs::path(n.GetPath()).filename() == "NrDevice.c";
    EXPECT_TRUE(added);
    // Lib Path is put before each name: of the four Threads entries only the first, th.a, is
    // expected, followed by c.a from DefaultNDNPI.
    EXPECT_EQ(window.Frame().GetProject().GetKivoLibraries(),
              (std::vector<std::string>{"/opt/kivo/th.a", "/opt/kivo/c.a"}));
    nwb::NrCommonLinker* linker = window.Frame().GetToolDrivers().GetLinker();
    ASSERT_NE(linker, nullptr);
    EXPECT_NE(linker->GetOptionText().find("/opt/kivo/th.a, /opt/kivo/c.a"), std::string::npos)
        << linker->GetOptionText();
    window.Frame().GetProject().SetModified(0);
}

}  // namespace
