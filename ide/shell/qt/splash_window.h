// The splash window shown while the main window is created: hidden after
// 1000 ms or by the first key or mouse press anywhere in the program, which
// it consumes.
#pragma once
#include <QPointer>
#include <QSplashScreen>

namespace nwb::qt {

class NrSplashWnd : public QSplashScreen {
public:
    static constexpr int kShowMs = 1000;

    static void EnableSplashScreen(bool enable);
    // Over `parent`, in its middle, when it is visible, else centred on the
    // screen; nothing when disabled or already shown.
    static void ShowSplashScreen(QWidget* parent);
    // The one splash window, or null.
    static NrSplashWnd* Current();
    // Press events hide the splash and are consumed; answers whether the
    // event was consumed.
    static bool PreTranslateAppMessage(QEvent* e);

    ~NrSplashWnd() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    NrSplashWnd(QWidget* parent, bool inParent);
    void HideSplashWindow();

    QPointer<QWidget> owner_;
};

}  // namespace nwb::qt
