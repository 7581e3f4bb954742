#include "platform/ui/screen_pixels.h"

#include <QScreen>
#include <QWidget>
#include <cmath>

namespace platform::ui {
namespace {

// A screen's top left corner is the same place in both counts; from there its device-independent
// pixels are its scale factor's screen pixels each.
struct Scale {
    QPointF origin;
    qreal factor = 1;
};

Scale ScaleOf(const QWidget* widget) {
    Scale s;
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen) return s;
    s.origin = screen->geometry().topLeft();
    s.factor = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1;
    return s;
}

int ToScreen(qreal at, qreal origin, qreal factor) { return static_cast<int>(std::lround(origin + (at - origin) * factor)); }

}  // namespace

QRect ToScreenPixels(const QWidget* widget, const QRect& global) {
    const Scale s = ScaleOf(widget);
    if (s.factor == 1 || global.isNull()) return global;
    // Edges, not sizes, are scaled, so rectangles side by side stay side by side.
    const int left = ToScreen(global.x(), s.origin.x(), s.factor);
    const int top = ToScreen(global.y(), s.origin.y(), s.factor);
    const int right = ToScreen(global.x() + global.width(), s.origin.x(), s.factor);
    const int bottom = ToScreen(global.y() + global.height(), s.origin.y(), s.factor);
    return {left, top, right - left, bottom - top};
}

QPoint FromScreenPixels(const QWidget* widget, const QPoint& screen) {
    const Scale s = ScaleOf(widget);
    if (s.factor == 1) return screen;
    const QPointF at = s.origin + (QPointF(screen) - s.origin) / s.factor;
    // Down, as the toolkit maps a pointer's place to a widget's pixel.
    return {static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))};
}

}  // namespace platform::ui
