#include "ide/settings/qt/single_line.h"

#include <QLineEdit>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "ide/project/text_lines.h"

namespace nwb::qt {

QValidator::State SingleLineValidator::validate(QString& input, int&) const {
    for (const QChar c : input)
        if (c.unicode() < 0x80 && text::kLineBreakers.find(static_cast<char>(c.unicode())) != std::string_view::npos)
            return Invalid;
    return Acceptable;
}

namespace {

RefusalCheck CheckOf(TextFieldRule rule) {
    return [rule = std::move(rule)](const std::string& before, const std::string& after) {
        return TextFieldRefusal(rule, before, after);
    };
}

}  // namespace

CharacterRefusal::CharacterRefusal(QLineEdit* edit, std::string field, std::string_view refused)
    : CharacterRefusal(edit, TextFieldRule{std::move(field), refused, "", "", 0, "", 0}) {}

CharacterRefusal::CharacterRefusal(QLineEdit* edit, const TextFieldRule& rule) : CharacterRefusal(edit, CheckOf(rule)) {}

void CharacterRefusal::SetRule(const TextFieldRule& rule) { check_ = CheckOf(rule); }

CharacterRefusal::CharacterRefusal(QLineEdit* edit, RefusalCheck check)
    : QObject(edit), edit_(edit), check_(std::move(check)), current_(edit->text()) {
    // A text set by the program is taken as it is; only the user's changes are checked.
    // The edit's own text, not the signal's: a refusal sets the text again while the
    // change it undoes is still being announced.
    connect(edit, &QLineEdit::textChanged, this, [this] {
        previous_ = current_;
        current_ = edit_->text();
    });
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { Edited(text); });
}

void CharacterRefusal::Edited(const QString& text) {
    // Whichever of the two signals comes first, the text before the change is known.
    const QString base = current_ == text ? previous_ : current_;
    const std::optional<std::string> why = check_(base.toStdString(), text.toStdString());
    if (!why) {
        // A kept change: an earlier refusal no longer describes the edit.
        standing_ = false;
        if (!refusal_.isEmpty() && edit_->accessibleDescription() == refusal_) edit_->setAccessibleDescription({});
        return;
    }
    const int cursor = std::max(0, edit_->cursorPosition() - static_cast<int>(text.size() - base.size()));
    edit_->setText(base);  // refused whole, as a paste with a line break is
    edit_->setCursorPosition(std::min(cursor, static_cast<int>(base.size())));
    Say(QString::fromStdString(*why));
    standing_ = true;
}

void CharacterRefusal::SayAgain() {
    standing_ = false;
    edit_->setFocus();
    edit_->selectAll();
    Say(refusal_);
}

void CharacterRefusal::Say(const QString& refusal) {
    refusal_ = refusal;
    // Said where the user looks: at the edit the change did not reach; a screen reader
    // hears it as the edit's description (the change is announced to it).
    edit_->setAccessibleDescription(refusal_);
    if (edit_->isVisible()) QToolTip::showText(edit_->mapToGlobal(QPoint(0, edit_->height())), refusal_, edit_);
}

void KeepSingleLine(QWidget* root) {
    if (!root) return;
    for (QLineEdit* edit : root->findChildren<QLineEdit*>())
        if (!edit->validator()) edit->setValidator(new SingleLineValidator(edit));
}

void RefuseInEdit(QLineEdit* edit, const std::string& field, std::string_view refused) {
    RefuseInEdit(edit, TextFieldRule{field, refused, "", "", 0, "", 0});
}

void RefuseInEdit(QLineEdit* edit, const TextFieldRule& rule) {
    if (!edit) return;
    if (!dynamic_cast<const SingleLineValidator*>(edit->validator())) edit->setValidator(new SingleLineValidator(edit));
    if (rule.most || rule.entryMost) edit->setMaxLength(32767);  // the widget's own default: no silent cut
    if (CharacterRefusal* refusal = RefusalOf(edit))
        refusal->SetRule(rule);
    else
        new CharacterRefusal(edit, rule);
}

CharacterRefusal* RefuseInEdit(QLineEdit* edit, RefusalCheck check) {
    if (!edit) return nullptr;
    edit->setValidator(new SingleLineValidator(edit));
    return new CharacterRefusal(edit, std::move(check));
}

bool SayStandingRefusal(QWidget* root) {
    if (!root) return false;
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        CharacterRefusal* refusal = edit->isEnabled() ? RefusalOf(edit) : nullptr;
        if (refusal && refusal->Standing()) {
            refusal->SayAgain();
            return true;
        }
    }
    return false;
}

CharacterRefusal* RefusalOf(QLineEdit* edit) {
    if (!edit) return nullptr;
    for (QObject* child : edit->children())
        if (auto* refusal = dynamic_cast<CharacterRefusal*>(child)) return refusal;
    return nullptr;
}

}  // namespace nwb::qt
