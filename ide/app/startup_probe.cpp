/*
 * Reports two start-up moments of a window on a descriptor named in the environment. A probe
 * object owned by the window waits for the first expose, writes its first line, then asks for the
 * first menu from the event loop until that menu has entries. It pops the menu up, writes the
 * second line when the menu's first paint event arrives, closes the descriptor, hides the menu and
 * deletes itself.
 */
#include "ide/app/startup_probe.h"

#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace nwb {
namespace {

void WriteLine(int fd, const char* line) { (void)!::write(fd, line, std::strlen(line)); }

// From the first expose: the window's first menu asked for from the event
// loop, as a click on it would be (a click waits behind whatever the loop has
// queued, and a menu not yet filled answers nothing: it is asked again).
class MenuProbe : public QObject {
public:
    MenuProbe(QMainWindow& window, int fd) : QObject(&window), window_(&window), fd_(fd) {}

    void Start() {
        // A window already exposed may send no further expose to wait for, so the probe then goes
        // on at once.
        if (QWindow* handle = window_->windowHandle(); handle && !handle->isExposed()) {
            handle->installEventFilter(this);
            return;
        }
        Shown();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            Shown();
        } else if (watched == menu_ && event->type() == QEvent::Paint) {
            menu_->removeEventFilter(this);
            WriteLine(fd_, kProbeMenuLine);
            ::close(fd_);
            fd_ = -1;
            // Queued so that the menu is hidden after its paint event, not in the middle of it;
            // the captured guarded pointer covers a menu destroyed before then.
            QMetaObject::invokeMethod(menu_, [menu = menu_] { if (menu) menu->hide(); }, Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    void Shown() {
        WriteLine(fd_, kProbeShownLine);
        AskForMenu();
    }
    void AskForMenu() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QList<QAction*> titles = window_ ? window_->menuBar()->actions() : QList<QAction*>();
                QMenu* first = titles.isEmpty() ? nullptr : titles.front()->menu();
                if (!first || first->actions().isEmpty()) return AskForMenu();
                menu_ = first;
                menu_->installEventFilter(this);
                menu_->popup(window_->mapToGlobal(window_->menuBar()->actionGeometry(titles.front()).bottomLeft()));
            },
            Qt::QueuedConnection);
    }

    QPointer<QMainWindow> window_;
    QPointer<QMenu> menu_;
    int fd_;
};

}  // namespace

void ProbeFirstExpose(QMainWindow& window) {
    const char* value = std::getenv(kStartupProbeVariable);
    if (value == nullptr || *value == '\0') return;
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    // The whole value must be a number: "7" passes, "7x" stops the conversion at the x and is
    // refused.
    if (*end != '\0' || fd < 0 || fd > 1024) return;
    (new MenuProbe(window, static_cast<int>(fd)))->Start();
}

}  // namespace nwb
