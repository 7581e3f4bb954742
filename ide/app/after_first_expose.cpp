/*
 * Runs a task on whichever comes first, the window's expose or a fallback timer. An event filter
 * on the native handle queues the run on expose, while the timer runs it directly. The run empties
 * the stored task first, so the later arrival finds nothing to do. Without a native handle the
 * task is simply queued on the widget.
 */
#include "ide/app/after_first_expose.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace nwb {
namespace {

// Owned by the window's handle; runs the task once, then goes.
class ExposeTask : public QObject {
public:
    ExposeTask(QWindow* handle, std::function<void()> task) : QObject(handle), task_(std::move(task)) {
        handle->installEventFilter(this);
        QTimer::singleShot(kAfterExposeFallbackMs, this, [this] { Run(); });
    }

    // Queued behind the expose's own handling and the paint it asks for.
    void Queue() {
        if (queued_) return;
        queued_ = true;
        QMetaObject::invokeMethod(this, [this] { Run(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            Queue();
        }
        // The event is passed on, so the window still handles its own expose.
        return false;
    }

private:
    void Run() {
        if (!task_) return;
        std::function<void()> task = std::move(task_);
        task_ = nullptr;
        if (parent()) parent()->removeEventFilter(this);
        deleteLater();
        // Called from a local, so the callable survives if the task destroys the handle that owns
        // this object.
        task();
    }

    std::function<void()> task_;
    bool queued_ = false;
};

}  // namespace

void AfterFirstExpose(QWidget& window, std::function<void()> task) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr) {
        QMetaObject::invokeMethod(&window, std::move(task), Qt::QueuedConnection);
        return;
    }
    auto* expose = new ExposeTask(handle, std::move(task));
    if (handle->isExposed()) expose->Queue();
}

}  // namespace nwb
