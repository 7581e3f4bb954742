#include "ide/settings/qt/single_line.h"

#include <QLineEdit>
#include <QToolTip>
#include <QWidget>

#include "ide/project/text_lines.h"

namespace nwb::qt {

namespace {

constexpr const char* kCannotHold = " cannot hold ";
constexpr const char* kCannotHoldTail = ": the project could not keep it.";

bool In(std::string_view set, QChar c) {
    return c.unicode() < 0x80 && set.find(static_cast<char>(c.unicode())) != std::string_view::npos;
}

}  // namespace

std::string RefusedCharacterText(const std::string& field, char c) {
    return field + kCannotHold + text::CharacterName(c) + kCannotHoldTail;
}

QValidator::State SingleLineValidator::validate(QString& input, int&) const {
    for (const QChar c : input) {
        if (In(text::kLineBreakers, c)) return Invalid;
        if (In(refused_, c)) {
            refusal_ = QString::fromStdString(RefusedCharacterText(field_, static_cast<char>(c.unicode())));
            // Said where the user looks: at the edit the character did not reach.
            if (auto* edit = qobject_cast<QWidget*>(parent()); edit && edit->isVisible())
                QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), refusal_, edit);
            return Invalid;
        }
    }
    return Acceptable;
}

void KeepSingleLine(QWidget* root) {
    if (!root) return;
    for (QLineEdit* edit : root->findChildren<QLineEdit*>())
        if (!edit->validator()) edit->setValidator(new SingleLineValidator(edit));
}

void RefuseInEdit(QLineEdit* edit, const std::string& field, std::string_view refused) {
    if (edit) edit->setValidator(new SingleLineValidator(field, refused, edit));
}

}  // namespace nwb::qt
