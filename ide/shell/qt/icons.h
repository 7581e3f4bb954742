// The toolbar pictures and the connection pane's two pictures. A toolbar
// command shows the icon theme's picture named for it, our own drawing where
// no theme icon fits, and a letter tile when neither can be drawn.
#pragma once
#include <QIcon>
#include <QPixmap>

namespace nwb::qt {

QIcon CommandIcon(unsigned id);
// The same picture, made when it is first drawn or asked about (see icons.cpp).
QIcon CommandIconWhenDrawn(unsigned id);
// The theme icon name that says command `id`, or null (own drawing or none).
const char* CommandIconName(unsigned id);
// Bitmaps 184 (disconnected) and 185 (connected).
QPixmap ConnectionPicture(bool connected);

}  // namespace nwb::qt
