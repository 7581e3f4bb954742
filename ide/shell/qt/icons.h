// The toolbar pictures and the connection pane's two pictures, drawn here.
#pragma once
#include <QIcon>
#include <QPixmap>

namespace nwb::qt {

QIcon CommandIcon(unsigned id);
// Bitmaps 184 (disconnected) and 185 (connected).
QPixmap ConnectionPicture(bool connected);

}  // namespace nwb::qt
