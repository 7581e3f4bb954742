// The settings pages' one-line edits take no line break and no NUL, typed or
// pasted: the workspace keeps each setting on one "KEY = value" line, so
// such a value could never be saved. A paste that holds one is refused whole.
#pragma once
#include <QValidator>

class QWidget;

namespace nwb::qt {

class SingleLineValidator : public QValidator {
public:
    explicit SingleLineValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& position) const override;
};

// Every QLineEdit below `root` without a validator of its own gets one.
void KeepSingleLine(QWidget* root);

}  // namespace nwb::qt
