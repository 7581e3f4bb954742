// Modal message boxes with the answers as plain values.
#pragma once
#include <QString>

class QWidget;

namespace platform::ui {

enum class BoxIcon { None, Error, Warning, Information, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Cancel, Yes, No };

BoxAnswer ShowMessageBox(QWidget* parent, const QString& caption, const QString& text, BoxIcon icon,
                         BoxButtons buttons);

}  // namespace platform::ui
