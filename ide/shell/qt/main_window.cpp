#include "ide/shell/qt/main_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QTimer>
#include <QLabel>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QTabBar>
#include <QStatusBar>
#include <QThread>
#include <chrono>
#include <set>
#include <thread>

#include "ide/project/qt/qt_project_dialogs.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/debug_editor_access.h"
#include "ide/shell/edit_view_logic.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/output_lines.h"
#include "ide/shell/qt/settings_sheet_runner.h"
#include "ide/shell/qt/about_dialog.h"
#include "ide/shell/qt/activation_return.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/qt/icons.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/project_workspace.h"
#include "ide/shell/qt/qt_shell_dialogs.h"
#include "ide/shell/qt/qt_tools_dialogs.h"
#include "ide/shell/tools_commands.h"
#include "ide/shell/qt/splash_window.h"
#include "ide/shell/source_editor_marks.h"
#include "ide/debug/debug_utils.h"
#include "ide/shell/shell_file_picker.h"
#include "ide/shell/viewer_function_view.h"
#include "ide/views/qt/mask_edit.h"
#include "ide/views/qt/qt_debug_dialogs.h"
#include "ide/views/qt/qt_window_set_docks.h"
#include "platform/ui/dock_bar.h"
#include "platform/ui/keyboard_context_menu.h"

namespace nwb::qt {
namespace {

// The mask control that has the keys (a register window's values), if any: the Edit menu's
// clipboard commands are its.
MaskEdit* FocusedMaskEdit() { return dynamic_cast<MaskEdit*>(QApplication::focusWidget()); }

// Output is applied in slices of text, for at most a few milliseconds per
// turn of the event loop, so that a flood of build lines never keeps the loop
// from input and painting for long; one drain is pending at a time.
constexpr size_t kDrainSlice = 32 * 1024;
constexpr qint64 kDrainTurnNs = 8'000'000;
constexpr int kOutputHeight = 130;
// Wide enough for the FileView and FunctionView tabs side by side (narrower cut the second).
constexpr int kProjectWidth = 230;
constexpr int kCaretPaneBlanks = 41;

std::vector<platform::ui::UiCommand> CommandRows() {
    std::vector<platform::ui::UiCommand> out;
    for (const auto& r : res::CommandTable())
        out.push_back({r.id, r.menu, r.text, r.accel, r.status, r.separatorBefore});
    return out;
}

std::vector<platform::ui::UiToolbar> Toolbars() {
    std::vector<platform::ui::UiToolbar> out;
    for (const auto& t : res::DefaultToolbars())
        out.push_back({t.id, t.title, std::vector<unsigned>(t.buttons.begin(), t.buttons.end())});
    return out;
}

// Where the focus goes in a pane: a tab window's page in front, else the
// pane itself or the first control in its focus chain that takes the Tab key
// (a tab strip only switches pages and is passed over).
QWidget* FocusTarget(QWidget* pane) {
    if (!pane || !pane->isVisible() || !pane->isEnabled()) return nullptr;
    if (auto* tabs = qobject_cast<QTabWidget*>(pane)) return FocusTarget(tabs->currentWidget());
    auto takes = [](QWidget* w) {
        return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QTabBar*>(w);
    };
    if (takes(pane)) return pane;
    for (QWidget* w = pane->nextInFocusChain(); w && w != pane; w = w->nextInFocusChain())
        if (pane->isAncestorOf(w) && takes(w)) return w;
    return nullptr;
}

}  // namespace

MainWindow::MainWindow(UiServices& ui, platform::ProfileStore& profile, const std::string& programFolder)
    : frame_(std::make_unique<CMainFrame>(ui, *this, profile, programFolder)) {
    setObjectName("CMainFrame");
    setWindowTitle("Norvane Workbench");
    frame_->AttachWindow(this);
    new ActivationReturn(this);
}

MainWindow::~MainWindow() {
    // No focus or state news reaches a window half destroyed, nor a task that waited for the loops.
    disconnect(qApp, nullptr, this, nullptr);
    if (afterLoopsCheck_) afterLoopsCheck_->stop();
    afterLoops_.clear();
    // The documents close before the frame that lists them.
    if (frame_) {
        // The debugger windows go while the frame can still clear its pointers to them.
        frame_->Debug().SetDialogs(nullptr);
        debugDialogs_.reset();
        frame_->Debug().Windows().SetDocks(nullptr);
        frame_->Debug().SetFunctionView(nullptr);
        frame_->SetEditor(nullptr);
        frame_->SetDocuments(nullptr);
    }
    if (documents_) documents_->SetDebugAccess(nullptr);
    documents_.reset();
    editorMarks_.reset();
    debugAccess_.reset();
    // The frame goes first: its workers end and its bars detach while the widgets still exist.
    frame_.reset();
    // The trees observe the viewer's model, a member: they go before it.
    delete workspace_;
    workspace_ = nullptr;
}

int MainWindow::Create() {
    CreateFrame();
    const int created = Fill();
    if (created == CMainFrame::kCreateOk) binder_->RunHeld();
    return created;
}

void MainWindow::CreateFrame() {
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QString::number(res::IDW_FIRST_PANE));
    setCentralWidget(mdi_);
    binder_ = std::make_unique<platform::ui::CommandBinder>(
        this,
        [this](unsigned id) {
            // Refused inside a nested loop: shown disabled, so that no way in reaches it.
            if (frame_->AnswerInLoops(id) == LoopAnswer::kRefuse) return platform::ui::UiCommandState{};
            if (id == res::ID_APP_ABOUT) return platform::ui::UiCommandState{true, false, {}};
            // The recent entries exist only while their lists hold them.
            if (id >= res::ID_FILE_MRU_FILE1 && id <= res::ID_FILE_MRU_LAST)
                return platform::ui::UiCommandState{app_ && id - res::ID_FILE_MRU_FILE1 < app_->GetRecentFiles().Entries().size(), false, {}};
            if (id >= res::ID_RECENT_PROJECT_FIRST && id <= res::ID_RECENT_PROJECT_LAST) {
                RecentFileList* list = app_ ? app_->GetRecentProjects() : nullptr;
                return platform::ui::UiCommandState{list && id - res::ID_RECENT_PROJECT_FIRST < list->Entries().size(), false, {}};
            }
            // As commands route: a mask control with the keys (Cut, Copy, Paste), the active editor,
            // then the frame.
            if (const MaskEdit* mask = FocusedMaskEdit())
                if (const std::optional<bool> enabled = mask->EditCommandEnabled(id))
                    return platform::ui::UiCommandState{*enabled, false, {}};
            if (documents_)
                if (auto s = documents_->QueryCommand(id)) return platform::ui::UiCommandState{s->enabled, s->checked, s->text};
            CommandState s = frame_->QueryCommand(id);
            return platform::ui::UiCommandState{s.enabled, s.checked, s.text};
        },
        [this](unsigned id) { RunInLoops(id, [this, id] { RunCommand(id); }); });
    binder_->BuildActions(CommandRows(), &CommandIconWhenDrawn);
    CreatePaneKeys();
}

void MainWindow::RunCommand(unsigned id) {
    if (id == res::ID_APP_ABOUT) return ShowAbout();
    if (app_ && id >= res::ID_FILE_MRU_FILE1 && id <= res::ID_FILE_MRU_LAST) {
        app_->OnOpenRecentFile(id, frame_->Documents());
        return UpdateRecentMenus();
    }
    if (app_ && id >= res::ID_RECENT_PROJECT_FIRST && id <= res::ID_RECENT_PROJECT_LAST) {
        app_->OnOpenRecentProject(id, [this](const std::string& p) { return frame_->OpenProject(p); });
        return UpdateRecentMenus();
    }
    // As commands route: a mask control with the keys (Cut, Copy, Paste), the active editor, then
    // the frame.
    if (MaskEdit* mask = FocusedMaskEdit(); mask && mask->RunEditCommand(id)) return;
    if (documents_ && documents_->OnCommand(id)) return;
    frame_->OnCommand(id);
}

void MainWindow::RunInLoops(unsigned id, std::function<void()> run) {
    switch (frame_->AnswerInLoops(id)) {
        case LoopAnswer::kRun: run(); return;
        case LoopAnswer::kRefuse: return;
        case LoopAnswer::kEndWaitsThenDefer:
            if (!frame_->EndWaitsForClose()) return;
            // Asked again once the waits have unwound: nothing is closed under them.
            RunAfterLoops([this, id, run = std::move(run)] { RunInLoops(id, run); });
            return;
        case LoopAnswer::kDefer:
            // The check runs it only once no loop stands, the menu's included.
            RunAfterLoops(std::move(run));
            return;
    }
}

bool MainWindow::WindowCommandMayRun() const {
    // Under a progress box the window takes no command; its docks' take none either.
    return isEnabled() && frame_ && nwb::AnswerForWindowCommand(frame_->Loops()) == LoopAnswer::kRun;
}

bool MainWindow::InModalLoop() const { return QApplication::activeModalWidget() != nullptr; }

bool MainWindow::InMenuLoop() const { return QApplication::activePopupWidget() != nullptr; }

bool MainWindow::InAnyLoop() const {
    return pumpDepth_ > 0 || !isEnabled() || QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
           (frame_ && frame_->Loops().targetWait);
}

void MainWindow::RunAfterLoops(std::function<void()> task) {
    afterLoops_.push_back(std::move(task));
    if (!afterLoopsCheck_) {
        afterLoopsCheck_ = new QTimer(this);
        afterLoopsCheck_->setInterval(kAfterLoopsCheckMs);
        connect(afterLoopsCheck_, &QTimer::timeout, this, [this] {
            // A timer also fires inside a nested loop's own event processing: only the outermost
            // level runs the tasks.
            if (InAnyLoop()) return;
            afterLoopsCheck_->stop();
            std::vector<std::function<void()>> tasks = std::move(afterLoops_);
            afterLoops_.clear();
            for (auto& t : tasks) t();
        });
    }
    if (!afterLoopsCheck_->isActive()) afterLoopsCheck_->start();
}

void MainWindow::CreatePaneKeys() {
    // F6 and Shift+F6 move the focus from pane to pane (the source window,
    // the project and output windows, the debugger windows shown), where Tab
    // cannot: an editor takes it as text.
    for (const auto& [key, back] : {std::pair{QKeySequence(Qt::Key_F6), false},
                                    std::pair{QKeySequence(Qt::SHIFT | Qt::Key_F6), true}}) {
        auto* a = new QAction(back ? tr("Previous Pane") : tr("Next Pane"), this);
        a->setObjectName(back ? "PreviousPane" : "NextPane");
        a->setShortcut(key);
        a->setShortcutContext(Qt::ApplicationShortcut);
        connect(a, &QAction::triggered, this, [this, back = back] { FocusNextPane(back); });
        addAction(a);
    }
    new platform::ui::KeyboardContextMenu(this);
}

std::vector<QWidget*> MainWindow::Panes() const {
    std::vector<QWidget*> panes;
    if (QMdiSubWindow* active = mdi_ ? mdi_->activeSubWindow() : nullptr) panes.push_back(active);
    panes.push_back(projectBar_);
    panes.push_back(outputBar_);
    for (QDockWidget* dock : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (dock != projectBar_ && dock != outputBar_) panes.push_back(dock);
    return panes;
}

void MainWindow::FocusNextPane(bool back) {
    const std::vector<QWidget*> panes = Panes();
    if (panes.empty()) return;
    const int n = static_cast<int>(panes.size());
    int at = back ? 0 : -1;
    for (int i = 0; i < n; ++i)
        if (QWidget* focus = QApplication::focusWidget(); focus && panes[static_cast<size_t>(i)] &&
                                                          (focus == panes[static_cast<size_t>(i)] ||
                                                           panes[static_cast<size_t>(i)]->isAncestorOf(focus)))
            at = i;
    for (int step = 1; step <= n; ++step) {
        const int i = ((at + (back ? -step : step)) % n + n) % n;
        QWidget* pane = panes[static_cast<size_t>(i)];
        if (auto* dock = qobject_cast<QDockWidget*>(pane)) pane = dock->widget();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(pane)) pane = sub->widget();
        if (QWidget* target = FocusTarget(pane)) {
            if (auto* dock = qobject_cast<QDockWidget*>(panes[static_cast<size_t>(i)]); dock && dock->isFloating())
                dock->activateWindow();
            target->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

int MainWindow::Fill() {
    // Built unseen: what a widget paints before the layout has placed it would flash.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    binder_->BuildBars(CommandRows(), Toolbars());
    // F7 is the key of the Build item of the Build menu standing in the bar: the main menu's
    // (shown beside it) until the source windows' popup takes its place (InsertModeMenu), then the
    // popup's, which alone holds its command. Never two actions with the key at once.
    QAction* f7 = binder_->Action(res::ID_BUILD_MENU_BUILD);
    removeAction(f7);
    binder_->Action(res::ID_BUILD_BUILD)->setShortcut(f7->shortcut());
    binder_->Action(res::ID_BUILD_BUILD)->setShortcutContext(f7->shortcutContext());
    // The four bars share one row; on a screen too narrow for them the Debug
    // and OTP bars take a second row rather than hide buttons behind a chevron.
    int toolbarsWidth = 0;
    for (const auto& t : res::DefaultToolbars()) toolbarsWidth += binder_->Toolbar(t.id)->sizeHint().width();
    if (QScreen* s = screen(); s && toolbarsWidth > s->availableGeometry().width())
        insertToolBarBreak(binder_->Toolbar(res::IDW_DEBUG_BAR));
    // No session yet: the View menu without debug windows.
    SetViewMenu(kViewMenuDefault, {});
    CreateStatusBar();
    CreateDocks();
    CreateDocuments();
    CreateDebugWindows();
    // On a window already shown, the layout shows the bars it was given from
    // the event loop, after the paint that follows: shown now, they are in it.
    if (isVisible())
        for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && !w->isVisible() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    // Laid out before the first paint can come: a repaint of a pane (the
    // connection picture's) must not paint the window at its unplaced geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    setUpdatesEnabled(updates);
    NrSplashWnd::ShowSplashScreen(this);
    const int created = frame_->OnCreate();
    binder_->Start();
    filled_ = true;
    return created;
}

void MainWindow::CreateDebugWindows() {
    debugWindows_ = std::make_unique<QtWindowSetDocks>(*this, frame_->Debug().WindowServices(),
                                                        &frame_->Debug().Registers());
    frame_->Debug().Windows().SetDocks(debugWindows_.get());
    functionView_ = std::make_unique<ViewerFunctionView>(frame_->DebugCommands(), viewer_);
    frame_->Debug().SetFunctionView(functionView_.get());
    filePicker_ = std::make_unique<ShellFilePicker>(*shellDialogs_);
    debugDialogs_ = std::make_unique<QtDebugDialogs>(
        this, frame_->GetUi(), *filePicker_, frame_->Debug().Transfers().Otp(),
        [] {
            std::vector<std::string> ports;
            EnumerateCommPorts(ports);
            return ports;
        },
        [this](bool open) { open ? InsertOtpMenu() : RemoveOtpMenu(); });
    frame_->Debug().SetDialogs(debugDialogs_.get());
    // The dumps' fill, download and upload run the same dialogs.
    debugWindows_->SetMemoryServices(&frame_->Debug().MemoryWindowServices(), &debugDialogs_->Memory());
    debugWindows_->SetDisassemblyServices(&frame_->Debug().DisassemblyWindowServices());
    RemoveOtpMenu();
}

void MainWindow::InsertOtpMenu() {
    if (QMenu* otp = binder_ ? binder_->Menu("&OTP") : nullptr) otp->menuAction()->setVisible(true);
}

void MainWindow::RemoveOtpMenu() {
    if (QMenu* otp = binder_ ? binder_->Menu("&OTP") : nullptr) otp->menuAction()->setVisible(false);
}

int MainWindow::GetOtpMenuState() const {
    QMenu* otp = binder_ ? binder_->Menu("&OTP") : nullptr;
    return frame_->Debug().Transfers().Otp().GetOtpMenuState(otp && otp->menuAction()->isVisible());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == connection_ && e->type() == QEvent::MouseButtonPress && frame_) {
        if (frame_->Debug().CanConfigureEmulator()) frame_->Debug().OnEmulatorConfiguration();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QString::number(res::IDW_STATUS_BAR));
    progressCaption_ = new QLabel(this);
    progress_ = new QProgressBar(this);
    progress_->setMaximumWidth(160);
    progress_->setMaximumHeight(bar->fontMetrics().height() + 4);
    // The caption names the bar for a screen reader.
    progressCaption_->setBuddy(progress_);
    progressCaption_->hide();
    progress_->hide();
    bar->addWidget(progressCaption_);
    bar->addWidget(progress_);

    connection_ = new QLabel(this);
    connection_->setObjectName(QString::number(res::ID_INDICATOR_CONNECTION));
    bar->addPermanentWidget(connection_);
    connection_->installEventFilter(this);
    SetConnectionPicture(false);

    auto pane = [&](unsigned id, int width) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::number(id));
        l->setMinimumWidth(width);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(l);
        return l;
    };
    const QFontMetrics fm = bar->fontMetrics();
    QLabel* caret = pane(res::ID_INDICATOR_CARET, fm.horizontalAdvance(QString(kCaretPaneBlanks, ' ')));
    caret->setAccessibleDescription(tr("Caret position"));
    UpdateCaretPaneName();
    // No Caps Lock state comes from the window system here: the CAP pane stays empty.
    pane(res::ID_INDICATOR_CAPS, fm.horizontalAdvance("CAP") + 8)->setAccessibleName("CAP");
    pane(res::ID_INDICATOR_OVR, fm.horizontalAdvance("OVR") + 8)->setAccessibleName("OVR");
    pane(res::ID_INDICATOR_READ, fm.horizontalAdvance("READ") + 8)->setAccessibleName("READ");
    // READ follows the active document, as the toolbar buttons follow their commands.
    auto* readTimer = new QTimer(this);
    connect(readTimer, &QTimer::timeout, this, [this] {
        UpdateReadPane();
        // A stop or a breakpoint may come to the caret's line without the caret moving.
        UpdateCaretPaneName();
    });
    readTimer->start(kReadPaneIntervalMs);
    bar->showMessage(tr("Ready"));
}

void MainWindow::CreateDocks() {
    output_ = new OutputPanes(frame_->GetOutputBar(),
                              [this](const std::vector<uint8_t>& b) { return frame_->SendRawCommand(b); });
    outputBar_ = new platform::ui::DockBar(res::IDW_OUTPUT_BAR, tr("Output Window"), QSize(800, kOutputHeight), this);
    outputBar_->setWidget(output_);
    addDockWidget(Qt::BottomDockWidgetArea, outputBar_);
    frame_->GetOutputBar().Attach(output_, [this] {
        if (!drainPending_.exchange(true)) Post([this] { DrainOutput(); });
    });
    frame_->GetOutputBar().Create();

    projectBar_ = new platform::ui::DockBar(res::IDW_PROJECT_BAR, tr("Project Workspace"), QSize(kProjectWidth, 400), this);
    CreateProjectWorkspace();
    addDockWidget(Qt::LeftDockWidgetArea, projectBar_);
    // The bottom bar spans the width; the left bar sits above it.
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
    resizeDocks({outputBar_}, {kOutputHeight}, Qt::Vertical);
    resizeDocks({projectBar_}, {kProjectWidth}, Qt::Horizontal);
}

void MainWindow::CreateProjectWorkspace() {
    FileTreeWidget::Handlers handlers;
    handlers.doubleClick = [this](TreeHit where) { viewer_.OnFileViewDoubleClick(*frame_, where); };
    // The file view's own commands stand under the nested-loop rule as the table's do.
    handlers.deleteKey = [this] { RunInLoops(NrProjectViewerBar::ID_VIEWER_REMOVE_FILES, [this] { OnFileViewDelete(); }); };
    // The bar's context commands reach the frame as posted messages would.
    handlers.contextCommand = [this](unsigned id) {
        switch (id) {
            case NrProjectViewerBar::ID_VIEWER_REMOVE_FILES:
                Post([this, id] { RunInLoops(id, [this] { OnFileViewDelete(); }); });
                break;
            case NrProjectViewerBar::ID_VIEWER_ADD_FILES:
                Post([this] { RunInLoops(res::ID_PROJECT_ADD_FILES, [this] { frame_->OnCommand(res::ID_PROJECT_ADD_FILES); }); });
                break;
            case NrProjectViewerBar::ID_VIEWER_ADD_NEW_FILE:
                Post([this] { RunInLoops(res::ID_PROJECT_ADD_NEW, [this] { frame_->OnCommand(res::ID_PROJECT_ADD_NEW); }); });
                break;
            default: break;
        }
    };
    workspace_ = new ProjectWorkspace(
        viewer_, std::move(handlers),
        [this](const std::string& file, const std::string& function) { OpenFunctionSource(file, function); },
        projectBar_);
    projectBar_->setWidget(workspace_);
    shellDialogs_ = std::make_unique<QtShellDialogs>(this);
    frame_->ProjectCommands().SetProjectView(&viewer_);
    frame_->ProjectCommands().SetShellDialogs(shellDialogs_.get());
    projectDialogs_ = std::make_unique<QtProjectDialogs>(frame_->GetUi(), frame_->GetMcuDatabase(),
                                                         frame_->GetFrameServices(), this);
    frame_->ProjectCommands().SetProjectDialogs(projectDialogs_.get());
    settingsRunner_ = std::make_unique<QtSettingsSheetRunner>(*frame_, frame_->ProjectCommands(), *shellDialogs_, this);
    frame_->SettingsCommand().SetRunner(settingsRunner_.get());
    toolsDialogs_ = std::make_unique<QtToolsDialogs>(frame_->GetUi(), frame_->Profile(), frame_->SettingsFailures(),
                                                     *shellDialogs_, *binder_, this);
    frame_->ToolsCommands().SetDialogs(toolsDialogs_.get());
}

void MainWindow::UpdateCaretPaneName() {
    QLabel* caret = Pane(res::ID_INDICATOR_CARET);
    if (!caret) return;
    // A screen reader reads the pane's text, and the marks of the caret's
    // line that the editor shows only as pictures: the program stopped
    // there, a breakpoint.
    QString name = caret->text();
    if (name.isEmpty()) {
        name = caret->accessibleDescription();
    } else if (CNrREditView* view = documents_ ? documents_->ActiveView() : nullptr) {
        const auto& states = documents_->ActiveFrame()->Doc().LineStates();
        const auto line0 = static_cast<size_t>(view->textCursor().blockNumber());
        const std::string marks = line0 < states.size() ? GutterMarkText(states[line0]) : std::string();
        if (!marks.empty()) name += ": " + QString::fromStdString(marks);
    }
    if (caret->accessibleName() != name) caret->setAccessibleName(name);
}

void MainWindow::UpdateReadPane() {
    if (QLabel* read = Pane(res::ID_INDICATOR_READ))
        read->setText(frame_->QueryCommand(res::ID_INDICATOR_READ).enabled ? "READ" : "");
}

void MainWindow::CreateDocuments() {
    EditorContext context{*frame_, frame_->GetUi(), *shellDialogs_, frame_->Profile(), frame_->GetProgramFolder()};
    context.searchText = [this] { return app_ ? app_->GetSearchText() : std::string(); };
    context.setSearchText = [this](const std::string& t) {
        if (app_) app_->SetSearchText(t);
    };
    context.addToRecent = [this](const std::string& path) {
        if (app_) app_->GetRecentFiles().Add(path);
    };
    context.projectFileRole = [this](const std::string& path) { return frame_->ProjectCommands().OwnFileRole(path); };
    documents_ = std::make_unique<SourceDocuments>(mdi_, std::move(context));
    frame_->SetDocuments(documents_.get());
    // F9 and the gutter edit the group's breakpoint list; the group's marks,
    // caret and lines reach the editor.
    debugAccess_ = std::make_unique<DebugGroupEditorAccess>(frame_->Debug().Group());
    documents_->SetDebugAccess(debugAccess_.get());
    editorMarks_ = std::make_unique<SourceEditorMarks<SourceDocuments>>(*frame_, *documents_);
    frame_->SetEditor(editorMarks_.get());
    output_->onLineActivated = [this](PaneKind kind, const std::string& line) { OnOutputLine(kind, line); };
    // Coming back to the program, or the focus coming back to the frame, checks the documents on disk.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState) {
        Post([this] {
            if (frame_) frame_->CheckDocumentsOnDisk();
        });
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { OnFocusChanged(old, now); });
    if (QMenu* file = binder_->Menu("&File"))
        connect(file, &QMenu::aboutToShow, this, [this] { UpdateRecentMenus(); });
    // A source window coming to the front puts the mode's menu back: the
    // Debug menu during a debug session (the group inserts it while its
    // watch thread runs), the Build menu outside one.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (!w || !frame_) return;
        const int otp = GetOtpMenuState();
        if (otp > 0) InsertOtpMenu();
        if (otp < 0) RemoveOtpMenu();
        if (frame_->IsDebugSession())
            frame_->Debug().Group().InsertDebugMenu();
        else
            InsertBuildMenu();
    });
}

void MainWindow::OnFocusChanged(QWidget* old, QWidget* now) {
    // The frame gets the focus from a window outside it (a dialog, another program's).
    if (!frame_ || !old || !now || isAncestorOf(old) || !isAncestorOf(now)) return;
    frame_->OnSetFocus();
}

void MainWindow::OnOutputLine(PaneKind kind, const std::string& line) {
    std::optional<SourceLocation> at = kind == PaneKind::Build  ? ParseBuildLine(line)
                                       : kind == PaneKind::Find ? ParseFindLine(line)
                                                                : std::nullopt;
    if (!at) return;
    std::string file = at->file;
    frame_->Build().OpenFileAtLine(file, at->line0, BuildService::kNoMarker);
}

void MainWindow::SetDocumentOpener(std::function<bool(const std::string&)> open) {
    openDocument_ = open;
    frame_->SetDocumentOpener(std::move(open));
}

void MainWindow::SetApplication(CNwbApp* app) {
    app_ = app;
    frame_->ToolsCommands().SetApplication(app);
}

void MainWindow::UpdateRecentMenus() {
    QMenu* file = binder_->Menu("&File");
    if (!file || !app_) return;
    for (QAction* a : recentActions_) {
        file->removeAction(a);
        a->deleteLater();
    }
    recentActions_.clear();
    // Each list's entries stand where its placeholder stands; the placeholder shows only for an empty list.
    auto fill = [&](unsigned placeholderId, const std::vector<std::string>& entries) {
        QAction* placeholder = binder_->Action(placeholderId);
        if (!placeholder) return;
        placeholder->setVisible(entries.empty());
        for (size_t i = 0; i < entries.size(); ++i) {
            const unsigned id = placeholderId + static_cast<unsigned>(i);
            auto* a = new QAction(QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(entries[i])), file);
            a->setData(id);
            a->setObjectName(QString("recent%1").arg(id));
            a->setEnabled(isEnabled() && frame_->AnswerInLoops(id) != LoopAnswer::kRefuse);
            // The same rule as the table's commands: refused, or run after the loops.
            connect(a, &QAction::triggered, this, [this, id] {
                if (!isEnabled()) return;
                RunInLoops(id, [this, id] { RunCommand(id); });
            });
            file->insertAction(placeholder, a);
            recentActions_.push_back(a);
        }
    };
    fill(res::ID_FILE_MRU_FILE1, app_->GetRecentFiles().Entries());
    static const std::vector<std::string> none;
    fill(res::ID_RECENT_PROJECT_FIRST, app_->GetRecentProjects() ? app_->GetRecentProjects()->Entries() : none);
}

void MainWindow::OnFileViewDelete() {
    // Only while the file view holds the focus: the Delete key elsewhere is the editor's.
    if (!frame_ || !viewer_.FileViewHasFocus()) return;
    frame_->ProjectCommands().OnEditDelete();
}

void MainWindow::OpenFunctionSource(const std::string& file, const std::string& function) {
    FunctionSourceOpener opener;
    opener.findFunctionLine = FrameFunctionLineLookup(frame_->Build().Tools());
    opener.openDocument = [this](const std::string& path) {
        return openDocument_ ? openDocument_(path) : frame_->Documents().Open(path);
    };
    opener.showActiveView = [this](std::optional<int> line0) {
        CNrREditView* view = documents_->ActiveView();
        if (!view) return;
        if (line0) view->GoToLine0(*line0);
        view->setFocus();
    };
    NrProjectViewerBar::OpenFunctionSource(*frame_, opener, file, function);
}

void MainWindow::ShowAbout() {
    // The version record of the program file named by the application title.
    CAboutDlg about(frame_->GetProgramFolder() + res::LoadString(res::IDS_APP_TITLE), this);
    about.exec();
}

std::string MainWindow::SelectedFileViewPath() const {
    std::string name;
    viewer_.GetSelectedFileName(name);
    return name;
}

void MainWindow::DrainOutput() {
    if (!frame_) return;
    drainPending_ = false;
    QElapsedTimer turn;
    turn.start();
    bool more = true;
    while (more && turn.nsecsElapsed() < kDrainTurnNs) more = frame_->GetOutputBar().Drain(kDrainSlice);
    if (more && !drainPending_.exchange(true)) QTimer::singleShot(0, this, [this] { DrainOutput(); });
}

void MainWindow::InsertBuildMenu() {
    // The build commands, then Connect and the Start Debug popup as the main menu's Build menu
    // has them: a user with a source window in front connects and starts debugging from here.
    InsertModeMenu(kBuildPopupMenu, tr("&Build"),
                   {res::ID_BUILD_COMPILE, res::ID_BUILD_MENU_BUILD, res::ID_BUILD_REBUILD_ALL,
                    res::ID_BUILD_UPDATE_DEPENDENCIES, 0, res::ID_TOGGLE_CONNECTION});
    QMenu* startDebug = binder_->Menu(res::kStartDebugMenuPath);
    if (startDebug && modeMenu_ && modeMenu_->objectName() == QString::number(kBuildPopupMenu))
        modeMenu_->addMenu(startDebug);
}

void MainWindow::InsertDebugMenu() {
    // The session's commands, each with its own mnemonic in this one popup.
    InsertModeMenu(kDebugPopupMenu, tr("&Debug"),
                   {res::ID_DEBUG_GO_F5, res::ID_DEBUG_RUN_TO_CURSOR, res::ID_DEBUG_STEP_INTO,
                    res::ID_DEBUG_STEP_OVER, res::ID_DEBUG_STEP_OUT, 0, res::ID_DEBUG_STOP_RUNNING,
                    res::ID_DEBUG_JUMP_TO_CURSOR, res::ID_DEBUG_STOP_DEBUGGING, res::ID_DEBUG_RESET, 0,
                    res::ID_DEBUG_SHOW_NEXT_STATEMENT, res::ID_DEBUG_UPDATE_VALUES, res::ID_DEBUG_DOWNLOAD_CODE});
}

void MainWindow::SetViewMenu(int resource, const std::vector<unsigned>& ids) {
    // The View popup keeps the frame's own items; its Debug Windows popup holds the resource's
    // window commands, the same actions (with their shortcuts) as everywhere else.
    QMenu* windows = binder_ ? binder_->Menu(res::kDebugWindowsMenuPath) : nullptr;
    if (!windows) return;
    for (QAction* a : windows->actions()) windows->removeAction(a);
    // A command of a popup below Debug Windows (the Xtensa groups' "&Standard Registers" and "&I/O
    // Registers") goes into that popup, which stands where its first command would.
    std::set<QMenu*> popups;
    for (unsigned id : ids) {
        QAction* a = binder_->Action(id);
        if (!a) continue;
        const res::CommandRow* row = res::FindCommand(id);
        QMenu* popup = row && row->menu ? binder_->Menu(row->menu) : nullptr;
        if (!popup || popup == windows) {
            windows->addAction(a);
            continue;
        }
        if (popups.insert(popup).second) {
            for (QAction* old : popup->actions()) popup->removeAction(old);
            windows->addMenu(popup);
        }
        popup->addAction(a);
    }
    windows->setObjectName(QString::number(resource));
    windows->menuAction()->setVisible(!ids.empty());
}

void MainWindow::InsertModeMenu(unsigned menuId, const QString& title, const std::vector<unsigned>& ids) {
    // One mode popup at a time: the table's main-menu popup or the last one inserted.
    constexpr int kModeMenuPosition = 4;
    QMenuBar* bar = menuBar();
    const QList<QAction*> items = bar->actions();
    if (items.size() <= kModeMenuPosition) return;
    QAction* old = items[kModeMenuPosition];
    QAction* before = items.size() > kModeMenuPosition + 1 ? items[kModeMenuPosition + 1] : nullptr;
    bar->removeAction(old);
    if (QMenu* build = binder_->Menu("&Build"); build && old == build->menuAction())
        binder_->Action(res::ID_BUILD_BUILD)->setShortcut(QKeySequence());
    if (old->menu() && old->menu() == modeMenu_) modeMenu_->deleteLater();
    modeMenu_ = new QMenu(title, this);
    modeMenu_->setObjectName(QString::number(menuId));
    for (unsigned id : ids) {
        if (id == 0)
            modeMenu_->addSeparator();
        else if (QAction* a = binder_->Action(id))
            modeMenu_->addAction(a);
    }
    connect(modeMenu_, &QMenu::aboutToShow, this, [this] { binder_->UpdateAll(); });
    bar->insertMenu(before, modeMenu_);
    // While the Debug popup stands, the table's Debug menu leaves the bar (a
    // hidden one would still be read out): one "&Debug", one item per command.
    if (QMenu* debug = binder_->Menu("&Debug")) {
        const bool inBar = bar->actions().contains(debug->menuAction());
        if (menuId == kDebugPopupMenu && inBar) {
            bar->removeAction(debug->menuAction());
        } else if (menuId != kDebugPopupMenu && !inBar) {
            QMenu* tools = binder_->Menu("&Tools");
            bar->insertAction(tools ? tools->menuAction() : nullptr, debug->menuAction());
        }
    }
    bar->update();
}

QLabel* MainWindow::Pane(unsigned id) const { return findChild<QLabel*>(QString::number(id)); }

platform::ui::DockBar* MainWindow::Bar(unsigned id) const {
    return id == res::IDW_OUTPUT_BAR ? outputBar_ : id == res::IDW_PROJECT_BAR ? projectBar_ : nullptr;
}

void MainWindow::SetConnectionPicture(bool connected) {
    if (!connection_) return;
    connection_->setPixmap(ConnectionPicture(connected));
    QString text = connected ? tr("Connected") : tr("Not connected");
    connection_->setAccessibleName(text);
    connection_->setToolTip(text);
    connection_->repaint();
}

void MainWindow::SetPaneText(unsigned indicatorId, const std::string& text) {
    if (QLabel* l = Pane(indicatorId)) {
        l->setText(QString::fromStdString(text));
        if (indicatorId == res::ID_INDICATOR_CARET) UpdateCaretPaneName();
        l->repaint();
    }
}

void MainWindow::BeginProgress(const std::string& caption, int lower, int upper) {
    progressCaption_->setText(QString::fromStdString(caption));
    progress_->setRange(lower, upper);
    progress_->setValue(lower);
    progressCaption_->show();
    progress_->show();
    statusBar()->repaint();
}

void MainWindow::SetProgress(int pos) {
    progress_->setValue(pos);
    progress_->repaint();
}

void MainWindow::EndProgress() {
    // The caption names the bar for a screen reader.
    progressCaption_->setBuddy(progress_);
    progressCaption_->hide();
    progress_->hide();
}

bool MainWindow::IsBarVisible(unsigned barId) const {
    auto* b = Bar(barId);
    return b && b->isVisible();
}

void MainWindow::ShowBar(unsigned barId, bool show) {
    if (auto* b = Bar(barId)) b->setVisible(show);
}

void MainWindow::RepaintBar(unsigned barId) {
    if (auto* b = Bar(barId)) b->update();
}

FocusOwner MainWindow::GetFocusOwner() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isActiveWindow()) return FocusOwner::None;
    if (projectBar_ && projectBar_->isAncestorOf(focus)) return FocusOwner::FileView;
    return FocusOwner::Other;
}

void MainWindow::CloseWindow() { close(); }

void MainWindow::UpdateToolbar(unsigned toolbarId) {
    if (!binder_) return;
    // The debug commands ask for the Debug bar after each stop and session change: every
    // update rule runs then (menus, the View > Debug Windows checks), not at the next idle.
    if (toolbarId == res::IDW_DEBUG_BAR)
        binder_->UpdateAll();
    else
        binder_->UpdateToolbar(toolbarId);
}

void MainWindow::Post(std::function<void()> task) {
    QMetaObject::invokeMethod(
        this,
        [this, task = std::move(task)] {
            ++tasksRun_;
            task();
        },
        Qt::QueuedConnection);
}

bool MainWindow::Pump(int waitMs) {
    // Input stays queued: a click must not start a command while Stop
    // Debugging or a close waits here. Posted tasks, timers and painting run.
    return PumpEvents(waitMs, QEventLoop::ExcludeUserInputEvents);
}

bool MainWindow::PumpTakingInput(int waitMs) { return PumpEvents(waitMs, QEventLoop::AllEvents); }

bool MainWindow::PumpEvents(int waitMs, QEventLoop::ProcessEventsFlags flags) {
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    // A wait pumping: what waits for the loops to return does not run in here.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(pumpDepth_);
    const unsigned before = tasksRun_;
    bool ran = events->processEvents(flags);
    QElapsedTimer waited;
    waited.start();
    while (!ran && tasksRun_ == before && waited.elapsed() < waitMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ran = events->processEvents(flags);
    }
    return ran || tasksRun_ != before;
}

void MainWindow::UpdateRecentEnabled() {
    for (QAction* a : recentActions_)
        a->setEnabled(isEnabled() && frame_->AnswerInLoops(a->data().toUInt()) != LoopAnswer::kRefuse);
}

void MainWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) UpdateRecentEnabled();
    QMainWindow::changeEvent(e);
}

bool MainWindow::event(QEvent* e) {
    // A modal dialog or box blocking the window, or letting it go: the recent entries follow the
    // nested-loop rule as the table's commands do.
    if (e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowUnblocked) UpdateRecentEnabled();
    return QMainWindow::event(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Under a progress box the window takes no command, closing included: the box's Cancel ends
    // the transfer first.
    if (!isEnabled()) {
        e->ignore();
        return;
    }
    // Closed before it is filled: the close waits for the frame as any command does.
    if (!filled_ && binder_) {
        e->ignore();
        if (QAction* exit = binder_->Action(res::ID_FILE_EXIT)) exit->trigger();
        return;
    }
    // The window's close is Exit: refused under a dialog's loop; inside a wait for the target the
    // waits end first and the close comes once they have unwound.
    switch (frame_->AnswerInLoops(res::ID_FILE_EXIT)) {
        case LoopAnswer::kRun: break;
        case LoopAnswer::kRefuse: e->ignore(); return;
        case LoopAnswer::kEndWaitsThenDefer:
            e->ignore();
            RunInLoops(res::ID_FILE_EXIT, [this] { close(); });
            return;
        case LoopAnswer::kDefer:
            e->ignore();
            RunAfterLoops([this] { close(); });
            return;
    }
    if (frame_->OnClose())
        e->accept();
    else
        e->ignore();
}

}  // namespace nwb::qt
