// Lets queued widget events (layout, paint, deferred calls) run before a check.
#pragma once
#include <QCoreApplication>

inline void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}
