// A register window's rows as a user types into them: the dock of a kind among the main window's,
// a row found by its name, the caret on a digit of a row.
#pragma once

#include <QDockWidget>
#include <QTextCursor>
#include <QWidget>
#include <string>
#include <vector>

#include "ide/views/qt/register_dock.h"

namespace windowtest {

// The main window's register dock of a kind; null when none is open.
inline nwb::qt::RegisterDock* RegisterDockOf(QWidget& window, nwb::RegisterWindowKind kind) {
    for (QDockWidget* dock : window.findChildren<QDockWidget*>()) {
        auto* candidate = dynamic_cast<nwb::qt::RegisterDock*>(dock);
        if (candidate && candidate->Model().Kind() == kind) return candidate;
    }
    return nullptr;
}

// The caret on a digit of a register row (the row's first digit plus `digit`), its edit focused:
// where a typed key goes into that register.
inline nwb::qt::MaskEdit& CaretOnRegisterDigit(nwb::qt::RegisterDock& dock, int row, int digit) {
    nwb::RegisterMask& mask = *dock.Model().CurrentMask();
    nwb::qt::MaskEdit& edit = *dock.CurrentEdit();
    QTextCursor at(edit.document());
    at.setPosition(edit.ToDocument(mask.ValuePosFromRow(row) + digit));
    edit.setFocus();
    edit.setTextCursor(at);
    return edit;
}

// The table row of the shown register `name` (as the window names it); -1 when none is shown.
inline int RegisterRowNamed(nwb::qt::RegisterDock& dock, const std::string& name) {
    nwb::RegisterMask& mask = *dock.Model().CurrentMask();
    const std::vector<std::string> texts = mask.RowTexts();
    for (size_t cell = 0; cell < texts.size(); ++cell)
        if (texts[cell].rfind(name + " = ", 0) == 0) return mask.RowOfCell(static_cast<int>(cell));
    return -1;
}

}  // namespace windowtest
