#include "ide/settings/qt/single_line.h"

#include <QLineEdit>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "ide/project/text_lines.h"

namespace nwb::qt {

std::string RefusedCharacterText(const std::string& field, char c) { return RefusedCharacterSaid(field, c); }

QValidator::State SingleLineValidator::validate(QString& input, int&) const {
    for (const QChar c : input)
        if (c.unicode() < 0x80 && text::kLineBreakers.find(static_cast<char>(c.unicode())) != std::string_view::npos)
            return Invalid;
    return Acceptable;
}

CharacterRefusal::CharacterRefusal(QLineEdit* edit, std::string field, std::string_view refused)
    : CharacterRefusal(edit, TextFieldRule{std::move(field), refused, "", "", 0, "", 0}) {}

CharacterRefusal::CharacterRefusal(QLineEdit* edit, TextFieldRule rule)
    : QObject(edit), edit_(edit), rule_(std::move(rule)), current_(edit->text()) {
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
    const std::optional<std::string> said = TextFieldRefusal(rule_, base.toStdString(), text.toStdString());
    if (!said) return;
    const int cursor = std::max(0, edit_->cursorPosition() - static_cast<int>(text.size() - base.size()));
    refusal_ = QString::fromStdString(*said);
    edit_->setText(base);  // refused whole, as a paste with a line break is
    edit_->setCursorPosition(std::min(cursor, static_cast<int>(base.size())));
    // Said where the user looks: at the edit the character did not reach; a screen reader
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
    for (QObject* child : edit->children())
        if (auto* refusal = dynamic_cast<CharacterRefusal*>(child)) {
            refusal->SetRule(rule);
            return;
        }
    new CharacterRefusal(edit, rule);
}

}  // namespace nwb::qt
