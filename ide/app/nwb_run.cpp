#include "ide/app/nwb_run.h"

#include <QApplication>
#include <exception>
#include <filesystem>

#include "ide/app/first_paint.h"
#include "ide/app/startup_probe.h"
#include "ide/project/error.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/project_commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/qt_ui_services.h"
#include "ide/shell/qt/splash_window.h"
#include "platform/ui/combo_box_accessible.h"
#include "platform/paths.h"
#include "platform/profile_store.h"
#include "platform/signals.h"

namespace nwb {
namespace {

constexpr int kStartFailed = 1;

}  // namespace

int RunNwb(int argc, char** argv, const std::function<void(qt::MainWindow&)>& onShown,
           const std::function<void(qt::MainWindow&)>& onFrameShown) {
    std::set_terminate(&FatalErrorTerminate);
    // Under a file-size limit a save fails as on a full disk: the IDE and its
    // unsaved documents stay.
    platform::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    app.setApplicationName("nwb");
    platform::ui::InstallComboBoxAccessibility();
    qt::QtUiServices ui;
    SetFatalErrorUi(&ui);
    struct FatalUiReset {
        ~FatalUiReset() { SetFatalErrorUi(nullptr); }
    } fatalUiReset;

    platform::ProfileStore profile(platform::ProfileStore::DefaultPath("nwb"));
    CNwbApp nwbApp(profile);
    nwbApp.InitProfile();

    // No switch turns the splash off: it shows while the main window is made.
    qt::NrSplashWnd::EnableSplashScreen(true);
    const std::string programFolder = platform::folderOfCode(reinterpret_cast<const void*>(&RunNwb));
    qt::MainWindow window(ui, profile, programFolder);
    ui.AttachWindow(&window, &window);
    window.CreateFrame();
    window.Frame().ProjectCommands().SetRecentProjectList(
        [&nwbApp](const std::string& path) { nwbApp.AddToRecentProjectList(path); });
    window.SetApplication(&nwbApp);
    window.SetDocumentOpener([&nwbApp, &window](const std::string& path) {
        return nwbApp.OpenDocumentFileAddMRU(window.Frame().Documents(), path);
    });

    // The frame shows first (its accelerators are heard); at its first expose,
    // before it paints, the rest of the window is made, so that the window's
    // first paint is the whole window. Then the command line's document opens
    // and the commands triggered meanwhile run.
    window.showMaximized();
    int created = CMainFrame::kCreateOk;
    FillAtFirstExpose(
        window,
        [&] {
            created = window.Fill();
            if (created != CMainFrame::kCreateOk) QCoreApplication::exit();
        },
        [&] {
            if (created != CMainFrame::kCreateOk) return;
            // The command line is one path: a workspace opens as a project,
            // anything else as a source; a failed open is reported by the opener
            // and the start goes on.
            // The arguments as the system gave them (the toolkit's own taken out): a path is bytes,
            // and one whose names are not valid UTF-8 would not survive a text round trip.
            const std::vector<std::string> args(argv, argv + argc);
            std::error_code ec;
            std::string startFolder = std::filesystem::current_path(ec).string();
            if (auto request = InterpretCommandLine(args, startFolder)) {
                if (request->project)
                    window.Frame().OpenProject(request->path);
                else
                    window.Frame().OpenSourceFile(request->path);
            }
            // After the command line's file: a copy its open found under the file's new path is no orphan.
            window.Frame().ProjectCommands().SayOrphanedCopies();
            window.Commands().RunHeld();
            if (onShown) onShown(window);
        });
    // Told of the expose before the fill: the window is mapped then.
    ProbeFirstExpose(window);
    if (onFrameShown) onFrameShown(window);
    int status = app.exec();
    switch (created) {
    case CMainFrame::kCreateOk:
        break;
    case CMainFrame::kCreateFatal:
        return CNwbApp::kExitFatal;
    default:
        return kStartFailed;
    }
    // Every settings file the exit could not write, with its reason, in one message.
    SettingsWriteFailures& failures = window.Frame().SettingsFailures();
    nwbApp.ExitInstance(&failures);
    failures.Say(ui);
    return status;
}

}  // namespace nwb
