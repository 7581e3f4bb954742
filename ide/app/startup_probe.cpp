#include "ide/app/startup_probe.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <unistd.h>

namespace nwb {
namespace {

class ExposeProbe : public QObject {
public:
    ExposeProbe(QWindow* window, int fd) : QObject(window), fd_(fd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            static const char kLine[] = "shown\n";
            (void)!::write(fd_, kLine, sizeof kLine - 1);
            ::close(fd_);
            window->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    int fd_;
};

}  // namespace

void ProbeFirstExpose(QWidget& window) {
    const char* value = std::getenv(kStartupProbeVariable);
    if (value == nullptr || *value == '\0') return;
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 1024) return;
    QWindow* handle = window.windowHandle();
    if (handle == nullptr) return;
    if (handle->isExposed()) {
        (void)!::write(static_cast<int>(fd), "shown\n", 6);
        ::close(static_cast<int>(fd));
        return;
    }
    handle->installEventFilter(new ExposeProbe(handle, static_cast<int>(fd)));
}

}  // namespace nwb
