// Modal message boxes with the answers as plain values.
#pragma once
#include <QString>

class QWidget;

namespace platform::ui {

enum class BoxIcon { None, Error, Warning, Information, Question };
// In the order of the IDE's answers (MsgButtons, MsgAnswer), which are cast to these.
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel, ReloadWriteOverSaveAsCancel, ReloadWriteOverCancel };
enum class BoxAnswer { Ok, Cancel, Yes, No, Reload, WriteOver, SaveAs };

// The labels of the buttons that are not the standard ones.
inline constexpr const char* kReloadButton = "&Reload";
inline constexpr const char* kWriteOverButton = "&Write Over";
inline constexpr const char* kSaveAsButton = "Save &As...";

// Every message box of the program is titled so, wherever it comes from.
inline constexpr const char* kBoxCaption = "nwb";

// The window a modal dialog opened now belongs to: the active window, unless
// that window deletes itself when closed (a splash screen): a dialog owned by
// it would be deleted with it while still waiting for its answer, so it goes
// to that window's own owner, or stands alone.
QWidget* DialogOwner();

BoxAnswer ShowMessageBox(QWidget* parent, const QString& text, BoxIcon icon, BoxButtons buttons);

}  // namespace platform::ui
