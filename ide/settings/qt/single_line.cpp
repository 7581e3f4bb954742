#include "ide/settings/qt/single_line.h"

#include <QLineEdit>
#include <QWidget>

#include "ide/project/text_lines.h"

namespace nwb::qt {

QValidator::State SingleLineValidator::validate(QString& input, int&) const {
    for (const QChar c : input)
        if (c.unicode() < 0x80 && text::kLineBreakers.find(static_cast<char>(c.unicode())) != std::string_view::npos)
            return Invalid;
    return Acceptable;
}

void KeepSingleLine(QWidget* root) {
    if (!root) return;
    for (QLineEdit* edit : root->findChildren<QLineEdit*>())
        if (!edit->validator()) edit->setValidator(new SingleLineValidator(edit));
}

}  // namespace nwb::qt
