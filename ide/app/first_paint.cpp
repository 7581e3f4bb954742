#include "ide/app/first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace nwb {
namespace {

// Owned by the window's handle; fills the window once, lets it paint, then
// queues the rest and goes.
class FirstExpose : public QObject {
public:
    FirstExpose(QWindow* handle, QWidget& window, std::function<void()> fill, std::function<void()> then)
        : QObject(handle), window_(&window), fill_(std::move(fill)), then_(std::move(then)) {
        handle->installEventFilter(this);
        QTimer::singleShot(kAfterExposeFallbackMs, this, [this] { Exposed(); });
    }

    void Exposed() {
        if (done_) return;
        done_ = true;
        if (parent()) parent()->removeEventFilter(this);
        if (fill_) fill_();
        // The expose's own handling, which comes next, paints the filled window.
        if (window_) window_->setUpdatesEnabled(true);
        // A widget shown on a visible window asks for its paint later, from
        // the event loop: asked now, the expose's paint covers it, where
        // later it would paint the whole window a second time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        QMetaObject::invokeMethod(
            this,
            [this] {
                deleteLater();
                if (then_) then_();
            },
            Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) Exposed();
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> fill_, then_;
    bool done_ = false;
};

}  // namespace

void FillAtFirstExpose(QWidget& window, std::function<void()> fill, std::function<void()> then) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr) {
        if (fill) fill();
        QMetaObject::invokeMethod(&window, std::move(then), Qt::QueuedConnection);
        return;
    }
    // Nothing is painted before the expose: what would be is thrown away.
    if (!handle->isExposed()) window.setUpdatesEnabled(false);
    auto* first = new FirstExpose(handle, window, std::move(fill), std::move(then));
    if (handle->isExposed()) first->Exposed();
}

}  // namespace nwb
