// The settings pages' one-line edits take no line break and no NUL, typed or
// pasted: the workspace keeps each setting on one "KEY = value" line, so
// such a value could never be saved. A paste that holds one is refused whole.
// An edit may refuse more of its own (characters its option item cannot carry,
// a text longer than its workspace line leaves room for); a typed or pasted
// change that the edit's check refuses is undone and said, naming the field and
// the reason, as a tool tip at the edit and as its accessible description.
// What is already in the edit's text (an older project's value) stays editable.
// A refused change leaves the text exactly as it was before it. Until the user
// changes the text again, the refusal stands: a dialog's OK says it once more
// instead of taking the field, so OK never takes a value the user did not see
// (a paste refused into an empty address would otherwise end as no address).
#pragma once
#include <QObject>
#include <QString>
#include <QValidator>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ide/settings/text_field_rule.h"
#include "ide/settings/stored_text.h"

class QLineEdit;
class QWidget;

namespace nwb::qt {

class SingleLineValidator : public QValidator {
public:
    explicit SingleLineValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& position) const override;
};

// Why a change of an edit's text from `before` to `after` is refused; none when it is kept.
using RefusalCheck = std::function<std::optional<std::string>(const std::string& before, const std::string& after)>;

// An edit's own refusals (a check, or a field's rule of characters and lengths), a child of the edit.
class CharacterRefusal : public QObject {
public:
    // Refuses a change that adds one of `refused`, naming `field`.
    CharacterRefusal(QLineEdit* edit, std::string field, std::string_view refused);
    // Refuses a change that `check` refuses, saying its sentence.
    CharacterRefusal(QLineEdit* edit, RefusalCheck check);
    // Refuses a change that adds what `rule` refuses.
    CharacterRefusal(QLineEdit* edit, const TextFieldRule& rule);
    // What the last refusal said; empty before any.
    const QString& RefusalText() const { return refusal_; }
    // A refusal the user has not changed the text since, nor heard again at OK.
    bool Standing() const { return standing_; }
    // Says the standing refusal again at the edit, focused and selected; it then no longer stands.
    void SayAgain();
    // Replaces the check by `rule`'s.
    void SetRule(const TextFieldRule& rule);
    // Says a refusal at the edit (a change the page itself refused, such as a browsed folder).
    void Say(const QString& refusal);

private:
    void Edited(const QString& text);

    QLineEdit* edit_;
    RefusalCheck check_;
    // The edit's text now and before its last change (set or edited).
    QString current_;
    QString previous_;
    QString refusal_;
    bool standing_ = false;
};

// Every QLineEdit below `root` without a validator of its own gets one.
void KeepSingleLine(QWidget* root);
// `edit` refuses line breaks and `refused`, naming `field` when it refuses one of those.
void RefuseInEdit(QLineEdit* edit, const std::string& field, std::string_view refused);
// `edit` refuses line breaks and what `rule` refuses; a rule already there is replaced.
// Its length bounds replace a maximum length, which would cut a paste without a word.
void RefuseInEdit(QLineEdit* edit, const TextFieldRule& rule);
// `edit` refuses line breaks and every change `check` refuses; the refusal, for saying more.
CharacterRefusal* RefuseInEdit(QLineEdit* edit, RefusalCheck check);
// The refusal an edit carries; null when it has none.
CharacterRefusal* RefusalOf(QLineEdit* edit);
// For OK: says again the first standing refusal of an enabled edit below
// `root`; true when there was one (OK then keeps the dialog open).
bool SayStandingRefusal(QWidget* root);
// "<field> cannot hold <character>: the project could not keep it."
using nwb::RefusedCharacterText;

}  // namespace nwb::qt
