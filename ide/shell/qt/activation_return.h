// Hands the activation back when a window of the program closes while it is
// active: to the window it belongs to, else to a modal dialog still open,
// else to the main window. A window manager does this; without one (a bare X
// server) nobody would, and the keyboard focus, and with it what a screen
// reader reads, would stay on no object of the program.
#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

namespace nwb::qt {

class ActivationReturn : public QObject {
public:
    // Watches every window of the application for `main`'s lifetime.
    explicit ActivationReturn(QWidget* main);
    ~ActivationReturn() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HandBack(QPointer<QWidget> owner);

    QPointer<QWidget> main_;
};

}  // namespace nwb::qt
