#include "ide/shell/qt/splash_window.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "ide/shell/qt/picture_cache.h"

namespace nwb::qt {
namespace {

bool g_enabled = false;
NrSplashWnd* g_splash = nullptr;

// Bitmap 102: the splash picture.
QPixmap DrawSplashPicture() {
    QPixmap pm(420, 220);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(40, 70, 140));
    g.setColorAt(1, QColor(15, 30, 70));
    p.fillRect(pm.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    for (int x = -pm.height(); x < pm.width(); x += 18) p.drawLine(x, pm.height(), x + pm.height(), 0);
    p.setPen(Qt::white);
    QFont big = p.font();
    big.setPointSize(22);
    big.setBold(true);
    p.setFont(big);
    p.drawText(QRect(0, 60, pm.width(), 50), Qt::AlignHCenter | Qt::AlignVCenter, "Norvane Workbench");
    QFont small = p.font();
    small.setPointSize(10);
    small.setBold(false);
    p.setFont(small);
    p.drawText(QRect(0, 120, pm.width(), 30), Qt::AlignHCenter | Qt::AlignVCenter, "Embedded development environment");
    return pm;
}

// Its texts need two more fonts than the window has loaded by then: the
// picture is kept between runs, for the font it was drawn with.
QPixmap SplashPicture() {
    return QPixmap::fromImage(KeptPicture(QStringLiteral("splash|1|") + QGuiApplication::font().key(),
                                          [] { return DrawSplashPicture().toImage(); }));
}

}  // namespace

void NrSplashWnd::EnableSplashScreen(bool enable) { g_enabled = enable; }

NrSplashWnd* NrSplashWnd::Current() { return g_splash; }

void NrSplashWnd::ShowSplashScreen(QWidget* parent) {
    if (!g_enabled || g_splash) return;
    // Over the owner when it is shown: drawn in it, in its middle, with its
    // own paint (a window of its own costs a second window and picture buffer
    // with the server, and a paint of its own before the owner answers).
    // Otherwise a window of its own in the middle of the screen.
    const bool inOwner = parent && parent->isVisible();
    g_splash = new NrSplashWnd(parent, inOwner);
    if (inOwner) {
        g_splash->move(parent->rect().center() - g_splash->rect().center());
        g_splash->raise();
        g_splash->show();
        return;
    }
    if (const QScreen* screen = g_splash->screen())
        g_splash->move(screen->availableGeometry().center() - g_splash->rect().center());
    g_splash->show();
    // Painted now, without the event loop the splash's own repaint would run
    // here: the window under it is being made, its paint and input wait.
    g_splash->QWidget::repaint();
}

bool NrSplashWnd::PreTranslateAppMessage(QEvent* e) {
    if (!g_splash) return false;
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
            g_splash->HideSplashWindow();
            return true;
        default: return false;
    }
}

NrSplashWnd::NrSplashWnd(QWidget* parent, bool inParent) : QSplashScreen(SplashPicture()), owner_(parent) {
    setObjectName("SplashWnd");
    // A screen reader meets a picture: its texts are said.
    setAccessibleName(tr("Norvane Workbench"));
    setAccessibleDescription(tr("Embedded development environment"));
    // Owned by the main window, so it never outlives it: drawn in it, or a window of its own.
    if (parent) setParent(parent, inParent ? Qt::Widget : windowFlags());
    setAttribute(Qt::WA_DeleteOnClose);
    qApp->installEventFilter(this);
    QTimer::singleShot(kShowMs, this, [this] { HideSplashWindow(); });
}

NrSplashWnd::~NrSplashWnd() {
    qApp->removeEventFilter(this);
    if (g_splash == this) g_splash = nullptr;
}

bool NrSplashWnd::eventFilter(QObject*, QEvent* e) { return PreTranslateAppMessage(e); }

void NrSplashWnd::HideSplashWindow() {
    if (g_splash != this) return;
    g_splash = nullptr;
    qApp->removeEventFilter(this);
    const bool ownWindow = isWindow();
    close();  // deletes itself once its events are done
    // Drawn in the owner, its place is painted again with the owner's next
    // paint; a window of its own leaves the window under it to be painted now.
    if (QWidget* main = owner_ && ownWindow ? owner_->window() : nullptr) main->repaint();
}

}  // namespace nwb::qt
