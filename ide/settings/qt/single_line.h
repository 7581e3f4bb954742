// The settings pages' one-line edits take no line break and no NUL, typed or
// pasted: the workspace keeps each setting on one "KEY = value" line, so
// such a value could never be saved. A paste that holds one is refused whole.
// An edit may refuse more characters of its own (what its option item cannot
// carry); a typed or pasted change that adds one is undone and said, naming the
// field and the character. Those already in the edit's text (an older
// project's value) stay editable.
#pragma once
#include <QObject>
#include <QString>
#include <QValidator>
#include <string>
#include <string_view>

#include "ide/settings/text_field_rule.h"

class QLineEdit;
class QWidget;

namespace nwb::qt {

class SingleLineValidator : public QValidator {
public:
    explicit SingleLineValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& position) const override;
};

// An edit's own rule (refused characters, the only ones taken, lengths), a child of the edit.
class CharacterRefusal : public QObject {
public:
    CharacterRefusal(QLineEdit* edit, std::string field, std::string_view refused);
    CharacterRefusal(QLineEdit* edit, TextFieldRule rule);
    // What the last refusal said; empty before any.
    const QString& RefusalText() const { return refusal_; }
    const TextFieldRule& Rule() const { return rule_; }
    void SetRule(TextFieldRule rule) { rule_ = std::move(rule); }

private:
    void Edited(const QString& text);

    QLineEdit* edit_;
    TextFieldRule rule_;
    // The edit's text now and before its last change (set or edited).
    QString current_;
    QString previous_;
    QString refusal_;
};

// Every QLineEdit below `root` without a validator of its own gets one.
void KeepSingleLine(QWidget* root);
// `edit` refuses line breaks and `refused`, naming `field` when it refuses one of those.
void RefuseInEdit(QLineEdit* edit, const std::string& field, std::string_view refused);
// `edit` refuses line breaks and what `rule` refuses; a rule already there is replaced.
// Its length bounds replace a maximum length, which would cut a paste without a word.
void RefuseInEdit(QLineEdit* edit, const TextFieldRule& rule);
// "<field> cannot hold <character>: the project could not keep it."
std::string RefusedCharacterText(const std::string& field, char c);

}  // namespace nwb::qt
