#include "platform/ui/command_binder.h"

#include <QEvent>
#include <QMenuBar>
#include <QPointer>

#include "platform/ui/toolbar_strip_style.h"

namespace platform::ui {
namespace {

QString Plain(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.remove('&');
    return s;
}

}  // namespace

QKeySequence KeySequenceOf(const std::string& accel) {
    QString text = QString::fromStdString(accel);
    const qsizetype plus = text.lastIndexOf('+');
    if (text.mid(plus + 1) == QLatin1String("Break")) text = text.left(plus + 1) + QLatin1String("Pause");
    return QKeySequence(text, QKeySequence::PortableText);
}

// Asks the binder's states again as soon as its window is disabled or enabled again, and as soon
// as a modal dialog or box blocks it or lets it go (a state may depend on the dialog's loop).
class CommandBinder::EnabledWatch final : public QObject {
public:
    EnabledWatch(QMainWindow* window, CommandBinder& binder) : QObject(window), binder_(binder) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::EnabledChange || type == QEvent::WindowBlocked || type == QEvent::WindowUnblocked)
            binder_.UpdateAll();
        return QObject::eventFilter(watched, event);
    }

private:
    CommandBinder& binder_;
};

CommandBinder::CommandBinder(QMainWindow* window, Query query, Run run)
    : window_(window), query_(std::move(query)), run_(std::move(run)), idle_(window) {
    idle_.setInterval(kIdleUpdateMs);
    QObject::connect(&idle_, &QTimer::timeout, window_, [this] { UpdateAll(); });
    watch_ = new EnabledWatch(window_, *this);
}

CommandBinder::~CommandBinder() {
    // The window may outlive the binder: the watch must not call back into it.
    delete watch_.data();
}

QMenu* CommandBinder::MenuFor(const std::string& path) {
    if (auto it = menus_.find(path); it != menus_.end()) return it->second;
    size_t bar = path.rfind('|');
    QMenu* menu = nullptr;
    QString title = QString::fromStdString(bar == std::string::npos ? path : path.substr(bar + 1));
    if (bar == std::string::npos) {
        menu = window_->menuBar()->addMenu(title);
    } else {
        menu = MenuFor(path.substr(0, bar))->addMenu(title);
    }
    menu->setObjectName(QString::fromStdString(path));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        for (QAction* a : menu->actions())
            if (!a->menu() && !a->isSeparator()) Update(a);
    });
    menus_[path] = menu;
    return menu;
}

void CommandBinder::Build(const std::vector<UiCommand>& commands, const std::vector<UiToolbar>& toolbars,
                          const IconFor& icons) {
    BuildActions(commands, icons);
    BuildBars(commands, toolbars);
    Start();
    RunHeld();
}

void CommandBinder::BuildActions(const std::vector<UiCommand>& commands, const IconFor& icons) {
    for (const auto& c : commands) {
        auto* action = new QAction(QString::fromStdString(c.text), window_);
        action->setObjectName(QString::number(c.id));
        action->setData(c.id);
        if (!c.accel.empty()) {
            action->setShortcut(KeySequenceOf(c.accel));
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        QString status = QString::fromStdString(c.status);
        QString prompt = status.section('\n', 0, 0);
        QString tip = status.contains('\n') ? status.section('\n', 1) : Plain(c.text);
        action->setStatusTip(prompt);
        action->setToolTip(tip.isEmpty() ? QString::number(c.id) : tip);
        if (icons) action->setIcon(icons(c.id));
        // Menus carry the texts; the icons belong to the toolbars.
        action->setIconVisibleInMenu(false);
        const unsigned id = c.id;
        QObject::connect(action, &QAction::triggered, window_, [this, id, action] {
            // Before the states are known the command waits for them.
            if (!started_) return held_.push_back(id);
            // A shortcut fires only for an enabled action; ask again, the state may have moved on.
            Update(action);
            if (!action->isEnabled()) return;
            // The command may close the window that owns this binder.
            QPointer<QAction> alive(action);
            run_(id);
            // A toggle's check mark follows what the command did at once, not at the next idle update.
            if (alive) Update(action);
        });
        // Enabled until its state is first asked, so that its accelerator is heard.
        window_->addAction(action);
        actions_[c.id] = action;
    }
}

void CommandBinder::BuildBars(const std::vector<UiCommand>& commands, const std::vector<UiToolbar>& toolbars) {
    for (const auto& c : commands) {
        if (c.menuPath.empty()) continue;
        QAction* action = Action(c.id);
        if (!action) continue;
        // Without a menu, the window holds the action so that its accelerator works.
        window_->removeAction(action);
        QMenu* menu = MenuFor(c.menuPath);
        if (c.separatorBefore && !menu->actions().isEmpty()) menu->addSeparator();
        menu->addAction(action);
    }
    if (!toolbars.empty() && !barStyle_) {
        barStyle_ = new ToolBarStripStyle;
        barStyle_->setParent(window_);
    }
    for (const auto& t : toolbars) {
        auto* bar = new QToolBar(QString::fromStdString(t.title), window_);
        bar->setStyle(barStyle_);
        bar->setObjectName(QString::number(t.id));
        bar->setAccessibleName(bar->windowTitle());
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        bar->setIconSize(QSize(20, 20));
        for (unsigned id : t.buttons) {
            if (id == 0) {
                bar->addSeparator();
            } else if (QAction* a = Action(id)) {
                bar->addAction(a);
            }
        }
        window_->addToolBar(Qt::TopToolBarArea, bar);
        toolbars_[t.id] = bar;
    }
}

void CommandBinder::Start() {
    started_ = true;
    UpdateAll();
    idle_.start();
}

void CommandBinder::RunHeld() {
    const std::vector<unsigned> held = std::move(held_);
    held_.clear();
    for (unsigned id : held)
        if (QAction* action = Action(id)) action->trigger();
}

QAction* CommandBinder::Action(unsigned id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QToolBar* CommandBinder::Toolbar(unsigned id) const {
    auto it = toolbars_.find(id);
    return it == toolbars_.end() ? nullptr : it->second;
}

QMenu* CommandBinder::Menu(const std::string& path) const {
    auto it = menus_.find(path);
    return it == menus_.end() ? nullptr : it->second;
}

void CommandBinder::Update(QAction* action) {
    UiCommandState s = query_(action->data().toUInt());
    // A window disabled under a progress box takes no command: its actions are off as well, so
    // that no other way in (the accessibility interface presses actions, not keys) reaches one.
    action->setEnabled(s.enabled && window_->isEnabled());
    // A leading "!" marks a toggled item's text in the command tables; it is not shown.
    const QString text = QString::fromStdString(s.text.starts_with('!') ? s.text.substr(1) : s.text);
    if (!text.isEmpty() && action->text() != text) action->setText(text);
    if (s.checked != action->isChecked() || action->isCheckable() != s.checked) {
        action->setCheckable(s.checked || action->isCheckable());
        action->setChecked(s.checked);
    }
}

void CommandBinder::UpdateAll() {
    for (auto& [id, action] : actions_) Update(action);
}

void CommandBinder::UpdateToolbar(unsigned id) {
    QToolBar* bar = Toolbar(id);
    if (!bar) return;
    for (QAction* action : bar->actions())
        if (!action->isSeparator()) Update(action);
}

}  // namespace platform::ui
