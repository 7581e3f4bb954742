// Saves a widget's picture under the build's screenshots folder, for a person to look at.
#pragma once
#include <QDir>
#include <QPixmap>
#include <QWidget>

inline void SaveScreenshot(QWidget* w, const char* name) {
    QDir().mkpath(NV_SCREENSHOT_DIR);
    w->grab().save(QString(NV_SCREENSHOT_DIR) + "/" + name + ".png");
}
