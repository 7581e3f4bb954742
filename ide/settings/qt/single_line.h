// The settings pages' one-line edits take no line break and no NUL, typed or
// pasted: the workspace keeps each setting on one "KEY = value" line, so
// such a value could never be saved. A paste that holds one is refused whole.
// An edit may refuse more characters of its own (what its option item cannot
// carry); refusing one of those says so, naming the field and the character.
#pragma once
#include <QValidator>
#include <string>
#include <string_view>

class QLineEdit;
class QWidget;

namespace nwb::qt {

class SingleLineValidator : public QValidator {
public:
    explicit SingleLineValidator(QObject* parent = nullptr) : QValidator(parent) {}
    // `refused` besides line breaks, for the setting the user knows as `field`.
    SingleLineValidator(std::string field, std::string_view refused, QObject* parent)
        : QValidator(parent), field_(std::move(field)), refused_(refused) {}
    State validate(QString& input, int& position) const override;
    // What the last refusal of a character of the field's own said; empty before any.
    const QString& RefusalText() const { return refusal_; }

private:
    std::string field_;
    std::string refused_;
    mutable QString refusal_;
};

// Every QLineEdit below `root` without a validator of its own gets one.
void KeepSingleLine(QWidget* root);
// `edit` refuses line breaks and `refused`, naming `field` when it refuses one of those.
void RefuseInEdit(QLineEdit* edit, const std::string& field, std::string_view refused);
// "<field> cannot hold <character>: the project could not keep it."
std::string RefusedCharacterText(const std::string& field, char c);

}  // namespace nwb::qt
