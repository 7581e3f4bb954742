// Saves a widget's picture under the build's screenshots folder, for a person to look at; a run
// in other fonts names a folder of its own under it in NV_SCREENSHOT_SET.
#pragma once
#include <QDir>
#include <QPixmap>
#include <QWidget>

inline void SaveScreenshot(QWidget* w, const char* name) {
    QString folder = NV_SCREENSHOT_DIR;
    if (const QString set = qEnvironmentVariable("NV_SCREENSHOT_SET"); !set.isEmpty()) folder += "/" + set;
    QDir().mkpath(folder);
    w->grab().save(folder + "/" + name + ".png");
}
