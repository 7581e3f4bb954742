// Places on the screen as the window system counts them. Widgets count in the toolkit's
// device-independent pixels, which a scale factor (a larger font DPI, QT_SCALE_FACTOR) makes
// larger than the screen's own; the desktop's accessibility bridge hands an interface's
// rectangles and points on as they are, while the bus, a screen reader and a synthesized click
// count in the screen's pixels. The accessible faces of the program's own widgets tell their
// places through these, so what is told is where the widget is drawn at any scale.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace platform::ui {

// A rectangle in global device-independent pixels of the widget's screen, in screen pixels.
QRect ToScreenPixels(const QWidget* widget, const QRect& global);
// A point in screen pixels, in global device-independent pixels of the widget's screen.
QPoint FromScreenPixels(const QWidget* widget, const QPoint& screen);

}  // namespace platform::ui
