// The IDE's main window: menus, toolbars, status bar, the output and project
// docks around an MDI area. It owns the one CMainFrame (made first, destroyed
// first) and serves as its window and its dispatcher.
#pragma once
#include <QEventLoop>
#include <QMainWindow>
#include <atomic>
#include <functional>
#include <memory>

#include "ide/project/frame_dispatcher.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/output_bar.h"
#include "ide/shell/project_viewer.h"
#include "ide/views/window_command_gate.h"
#include "platform/ui/command_binder.h"

class QLabel;
class QMenu;
class QMdiArea;
class QProgressBar;
class QTimer;

namespace platform::ui {
class DockBar;
}

namespace nwb {
class CNwbApp;
class EditorDebugAccess;
class ShellFilePicker;
class ViewerFunctionView;
template <class Editor>
class SourceEditorMarks;
}

namespace nwb::qt {

class OutputPanes;
class QtWindowSetDocks;
class SourceDocuments;
class QtShellDialogs;
class QtProjectDialogs;
class QtToolsDialogs;
class ProjectWorkspace;

class QtSettingsSheetRunner;
class QtDebugDialogs;

class MainWindow : public QMainWindow, public FrameWindow, public FrameDispatcher, public WindowCommandGate {
public:
    MainWindow(UiServices& ui, platform::ProfileStore& profile, const std::string& programFolder);
    ~MainWindow() override;

    // CreateFrame and Fill at once; Fill's answer.
    int Create();
    // What the window needs to be shown: its title, the MDI area and the
    // commands' actions, whose accelerators are heard at once (a command
    // triggered before Fill is held; RunHeld runs it).
    void CreateFrame();
    // The rest, once the frame is on screen: menus, toolbars, status bar,
    // docks, documents, the debugger windows' factory and the splash, then
    // the frame's OnCreate; its answer. The commands' states are asked last.
    int Fill();
    bool IsFilled() const { return filled_; }
    CMainFrame& Frame() { return *frame_; }
    platform::ui::CommandBinder& Commands() { return *binder_; }
    OutputPanes& Output() { return *output_; }
    // Menu 137 is the Build popup the source windows and the end of a debug
    // session put back at the menu bar's position 4; menu 135 the Debug popup
    // a debug session puts there.
    static constexpr unsigned kBuildPopupMenu = 137;
    static constexpr unsigned kDebugPopupMenu = 135;
    NrProjectViewerBar& ProjectViewer() { return viewer_; }
    ProjectWorkspace& Workspace() { return *workspace_; }
    QtProjectDialogs& ProjectDialogs() { return *projectDialogs_; }
    QtSettingsSheetRunner& SettingsRunner() { return *settingsRunner_; }
    // The application's open of a file the user chose (it joins the recent
    // files); the function view opens its sources with it.
    void SetDocumentOpener(std::function<bool(const std::string&)> open);
    // The application: its recent lists fill the File menu, its search text is the editors'.
    void SetApplication(CNwbApp* app);
    SourceDocuments& Documents() { return *documents_; }
    // Rebuilds the File menu's recent files and recent projects from the lists.
    void UpdateRecentMenus();
    // The READ pane: shown while the active document is read-only.
    void UpdateReadPane();
    // The caret pane's accessible name: its text and the marks of the caret's line.
    void UpdateCaretPaneName();
    static constexpr int kReadPaneIntervalMs = 250;
    // The "&OTP" popup stands in the menu bar only while the OTP sheet is open;
    // an MDI child's activation puts it right by GetOtpMenuState.
    void InsertOtpMenu();
    void RemoveOtpMenu();
    int GetOtpMenuState() const;
    QtDebugDialogs& DebugDialogs() { return *debugDialogs_; }

    // FrameWindow
    void SetConnectionPicture(bool connected) override;
    void SetPaneText(unsigned indicatorId, const std::string& text) override;
    void BeginProgress(const std::string& caption, int lower, int upper) override;
    void SetProgress(int pos) override;
    void EndProgress() override;
    bool IsBarVisible(unsigned barId) const override;
    void ShowBar(unsigned barId, bool show) override;
    void RepaintBar(unsigned barId) override;
    FocusOwner GetFocusOwner() const override;
    std::string SelectedFileViewPath() const override;
    void CloseWindow() override;
    void UpdateToolbar(unsigned toolbarId) override;
    void InsertBuildMenu() override;
    void InsertDebugMenu() override;
    void SetViewMenu(int resource, const std::vector<unsigned>& ids) override;
    bool InModalLoop() const override;
    bool InMenuLoop() const override;
    void RunAfterLoops(std::function<void()> task) override;
    // Whether any nested loop runs now: a dialog, box or menu, a pump of a wait, a progress box.
    bool InAnyLoop() const;
    static constexpr int kAfterLoopsCheckMs = 20;
    // The debugger windows' own commands, by the same rule as the window's.
    bool WindowCommandMayRun() const override;

    // FrameDispatcher
    void Post(std::function<void()> task) override;
    bool Pump(int waitMs) override;
    bool PumpTakingInput(int waitMs) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    // Disabled under a progress box, the recent entries are off with the commands.
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    // A click on the connection pane runs the emulator configuration.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // F6 and Shift+F6, and the menus by keyboard.
    void CreatePaneKeys();
    // The panes F6 walks, in its order: the active source window, the project and output windows, the other docks.
    std::vector<QWidget*> Panes() const;
    void FocusNextPane(bool back);
    void CreateStatusBar();
    void CreateDocks();
    void DrainOutput();
    void CreateProjectWorkspace();
    void ShowAbout();
    // The Delete key in the file view, also posted by its context menu.
    void OnFileViewDelete();
    // A double-click in the function view.
    void OpenFunctionSource(const std::string& file, const std::string& function);
    void CreateDocuments();
    // The debugger windows' factory and the function view, plugged into the frame.
    void CreateDebugWindows();
    // A double click on a Build or Find line opens its file at its line.
    void OnOutputLine(PaneKind kind, const std::string& line);
    void OnFocusChanged(QWidget* old, QWidget* now);
    QLabel* Pane(unsigned id) const;
    platform::ui::DockBar* Bar(unsigned id) const;
    // Puts a popup of the commands `ids` named `title` at the menu bar's position 4.
    void InsertModeMenu(unsigned menuId, const QString& title, const std::vector<unsigned>& ids);
    // A command of the table (or a recent entry) as it routes: a mask control with the keys, the
    // active editor, then the frame.
    void RunCommand(unsigned id);
    // `run` for command `id` as the nested-loop rule says: now, never, or after the loops.
    void RunInLoops(unsigned id, std::function<void()> run);
    // The recent entries on or off: off with the window, and where the nested-loop rule refuses them.
    void UpdateRecentEnabled();
    // Pump's loop over the event flags given.
    bool PumpEvents(int waitMs, QEventLoop::ProcessEventsFlags flags);

    // The viewer's model outlives the frame, which fills it until its end.
    NrProjectViewerBar viewer_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<platform::ui::CommandBinder> binder_;
    std::unique_ptr<QtShellDialogs> shellDialogs_;
    std::unique_ptr<QtProjectDialogs> projectDialogs_;
    std::unique_ptr<QtSettingsSheetRunner> settingsRunner_;
    std::unique_ptr<QtToolsDialogs> toolsDialogs_;
    QMdiArea* mdi_ = nullptr;
    OutputPanes* output_ = nullptr;
    platform::ui::DockBar* outputBar_ = nullptr;
    platform::ui::DockBar* projectBar_ = nullptr;
    ProjectWorkspace* workspace_ = nullptr;
    QLabel* connection_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressCaption_ = nullptr;
    std::atomic<bool> drainPending_{false};
    // Tasks posted through Post that have run (UI thread only).
    unsigned tasksRun_ = 0;
    QMenu* modeMenu_ = nullptr;  // the last popup put at position 4
    bool filled_ = false;
    std::function<bool(const std::string&)> openDocument_;
    std::unique_ptr<SourceDocuments> documents_;
    // The editor's ways into the frame's debug command group: the views'
    // breakpoint list, and the group's face of the editor. They live as long
    // as the documents and end before the frame whose group they use.
    std::unique_ptr<EditorDebugAccess> debugAccess_;
    std::unique_ptr<SourceEditorMarks<SourceDocuments>> editorMarks_;
    CNwbApp* app_ = nullptr;
    std::vector<QAction*> recentActions_;
    std::unique_ptr<QtWindowSetDocks> debugWindows_;
    std::unique_ptr<ViewerFunctionView> functionView_;
    std::unique_ptr<ShellFilePicker> filePicker_;
    std::unique_ptr<QtDebugDialogs> debugDialogs_;
    // What waits for the nested loops to return, asked at the outermost level (RunAfterLoops).
    std::vector<std::function<void()>> afterLoops_;
    QTimer* afterLoopsCheck_ = nullptr;
    int pumpDepth_ = 0;
};

}  // namespace nwb::qt
