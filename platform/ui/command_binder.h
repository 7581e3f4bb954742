// Builds a main window's actions, menus and toolbars from command tables and
// keeps their enabled and checked states current: a menu asks just before it
// opens, and an idle timer refreshes the toolbar buttons and accelerators.
// While the window is disabled (a progress box over it) every action is off.
// A window may be shown with its actions only and get its bars afterwards:
// until the states are first asked, a triggered command is held, not lost,
// and runs when the window lets it (RunHeld).
#pragma once
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform::ui {

// How often the commands' states are asked again while the window is idle.
inline constexpr int kIdleUpdateMs = 250;

class ToolBarStripStyle;

struct UiCommand {
    unsigned id;
    std::string menuPath;  // popups separated by '|'; empty: no menu
    std::string text;      // with its '&' mnemonic
    std::string accel;     // portable key text ("Ctrl+Alt+R") or empty
    std::string status;    // "prompt\ntool tip" or "prompt" or empty
    bool separatorBefore;
};

struct UiToolbar {
    unsigned id;
    std::string title;
    std::vector<unsigned> buttons;  // 0 is a separator
};

// The key sequence of a portable key text. A command table may name the
// Break key, which Qt calls Pause (the same key cap, "Pause Break").
QKeySequence KeySequenceOf(const std::string& accel);

struct UiCommandState {
    bool enabled = false;
    bool checked = false;
    std::string text;  // a new menu text; empty keeps the action's
};

class CommandBinder {
public:
    using Query = std::function<UiCommandState(unsigned)>;
    using Run = std::function<void(unsigned)>;
    using IconFor = std::function<QIcon(unsigned)>;

    CommandBinder(QMainWindow* window, Query query, Run run);
    ~CommandBinder();
    CommandBinder(const CommandBinder&) = delete;
    CommandBinder& operator=(const CommandBinder&) = delete;

    // BuildActions, BuildBars, Start and RunHeld at once.
    void Build(const std::vector<UiCommand>& commands, const std::vector<UiToolbar>& toolbars, const IconFor& icons);
    // One action per command (object name = its id), each held by the window
    // so that its accelerator works before any menu exists. Until Start a
    // triggered command is held.
    void BuildActions(const std::vector<UiCommand>& commands, const IconFor& icons);
    // Over the actions: the menu bar from the menu paths (an action with a
    // menu leaves the window for it), one toolbar per table (object name = its
    // id) docked at the top.
    void BuildBars(const std::vector<UiCommand>& commands, const std::vector<UiToolbar>& toolbars);
    // Asks the state of every action and keeps them current from now on.
    void Start();
    // The commands triggered before Start, in their order, each run if its state allows it now.
    void RunHeld();
    QAction* Action(unsigned id) const;
    QToolBar* Toolbar(unsigned id) const;
    QMenu* Menu(const std::string& path) const;
    // Asks the state of every action now.
    void UpdateAll();
    // Asks the state of one toolbar's buttons now.
    void UpdateToolbar(unsigned id);
    void SetIdleInterval(int ms) { idle_.setInterval(ms); }

private:
    class EnabledWatch;

    QMenu* MenuFor(const std::string& path);
    void Update(QAction* action);

    QMainWindow* window_;
    Query query_;
    Run run_;
    std::map<unsigned, QAction*> actions_;
    std::map<std::string, QMenu*> menus_;
    std::map<unsigned, QToolBar*> toolbars_;
    // The bars' panel style (toolbar_strip_style.h), a child of the window.
    ToolBarStripStyle* barStyle_ = nullptr;
    QTimer idle_;
    QPointer<QObject> watch_;
    bool started_ = false;
    std::vector<unsigned> held_;
};

}  // namespace platform::ui
