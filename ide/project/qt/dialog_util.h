// What the project dialogs share: controls named by their id, the OK and
// Cancel buttons, and the way a dialog opens another one (tests replace it to
// answer the inner dialog without an event loop).
#pragma once
#include <QDialog>
#include <QString>
#include <functional>

#include "ide/project/ui_services.h"

class QPushButton;
class QDialogButtonBox;

namespace nwb::qt {

inline constexpr const char* kIdOk = "1";
inline constexpr const char* kIdCancel = "2";

// Runs a modal dialog and gives its result (QDialog::Accepted or Rejected).
using DialogRunner = std::function<int(QDialog&)>;
int RunModal(const DialogRunner& runner, QDialog& dialog);

// A widget of type W under `parent` named by its control id.
template <class W, class... A>
W* Named(const char* id, A&&... args) {
    W* w = new W(std::forward<A>(args)...);
    w->setObjectName(id);
    return w;
}

// OK and Cancel (ids 1 and 2) in a row, wired to accept and reject. OK is
// the button Enter presses. The box joins the dialog when the dialog's layout
// takes it, which puts its buttons after the fields in the Tab order.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, QPushButton** ok = nullptr);
// A Help button (id 9) in the box: no help file exists, so it says so.
QPushButton* AddHelpButton(QDialogButtonBox* box, UiServices& ui);

template <class W>
W* Child(const QWidget* dialog, const char* id) {
    return dialog->findChild<W*>(QString::fromLatin1(id));
}

}  // namespace nwb::qt
