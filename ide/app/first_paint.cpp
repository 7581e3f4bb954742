#include "ide/app/first_paint.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace nwb {
namespace {

class ExposeRelease : public QObject {
public:
    ExposeRelease(QWindow* handle, QWidget& window) : QObject(handle), window_(&window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Before the window's own handling of the expose, which paints what it uncovers.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            if (window_) window_->setUpdatesEnabled(true);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

void PaintFromFirstExpose(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || handle->isExposed() || !window.updatesEnabled()) return;
    window.setUpdatesEnabled(false);
    handle->installEventFilter(new ExposeRelease(handle, window));
}

}  // namespace nwb
