#include "platform/ui/toolbar_strip_style.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

namespace platform::ui {

namespace {

// The style whose bar panel is a vertical shade and lines from end to end.
constexpr QLatin1String kStripStyle("fusion");

}  // namespace

ToolBarStripStyle::ToolBarStripStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())),
      strips_(baseStyle()->name().compare(kStripStyle, Qt::CaseInsensitive) == 0) {}

void ToolBarStripStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    const bool across = strips_ && element == CE_ToolBar && option && (option->state & State_Horizontal) &&
                        option->rect.width() > 1 && option->rect.height() > 0 && painter->device() &&
                        painter->device()->devicePixelRatio() == 1.0 && painter->transform().isIdentity();
    if (!across) return QProxyStyle::drawControl(element, option, painter, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(option);
    if (!bar) return QProxyStyle::drawControl(element, option, painter, widget);
    // Over is associative: the strip drawn alone and then laid over the bar
    // gives the pixels the panel drawn over the bar gives.
    QPixmap strip(1, option->rect.height());
    strip.fill(Qt::transparent);
    {
        QPainter p(&strip);
        QStyleOptionToolBar column = *bar;
        column.rect = QRect(0, 0, 1, option->rect.height());
        QProxyStyle::drawControl(element, &column, &p, widget);
    }
    painter->drawTiledPixmap(option->rect, strip, QPoint(0, 0));
}

}  // namespace platform::ui
