// Switches Qt's accessibility on or off as a screen reader's bridge would:
// offscreen no bridge starts it, and Qt drops every accessibility event while
// it is off. Needs Qt's private Gui headers (qt6-base-private-dev).
#pragma once
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

inline bool SetAccessibilityActive(bool active) {
    QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility* accessibility = platform ? platform->accessibility() : nullptr;
    if (!accessibility) return false;
    accessibility->setActive(active);
    return true;
}
