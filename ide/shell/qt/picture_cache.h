// Pictures kept between runs in the user's cache folder
// ($XDG_CACHE_HOME/norvane/pictures): what the main window draws before it
// can be used and costs most to make (a theme's scalable toolbar pictures,
// the splash picture's texts) is read back on later starts, pixel for pixel.
// The key names everything the picture depends on; a picture whose key has
// changed is made again, and one that cannot be read or written is simply made.
#pragma once
#include <QImage>
#include <QString>
#include <functional>

namespace nwb::qt {

// The picture kept under `key`, else `make`'s, which is then kept under it.
QImage KeptPicture(const QString& key, const std::function<QImage()>& make);

}  // namespace nwb::qt
