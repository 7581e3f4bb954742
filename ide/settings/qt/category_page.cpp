/*
 * Frames a page that has a category list at its top, and names controls by their ids so they can
 * be found again. A derived page fills the layout that Body() returns and supplies Load, Save and
 * Check; leaving the page and choosing another category both write the state back from here. A
 * failed check stops either one before Save, though a category switch runs the check only when
 * checkBeforeSwitch_ is set.
 */
#include "ide/settings/qt/category_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace nwb::qt {

QString ControlId(int id) { return QString::number(id); }

// The field's accessible name is the label's text without "&" and ":", so "Category:" is announced
// as "Category".
QLabel* LabelFor(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove('&').remove(':').trimmed());
    return label;
}

QCheckBox* CheckBox(int id, const char* text) {
    auto* box = Named(id, new QCheckBox(QString::fromUtf8(text)));
    box->setAccessibleName(QString::fromUtf8(text).remove('&').trimmed());
    return box;
}

PageTristate::PageTristate(int id, const char* text) : QCheckBox(QString::fromUtf8(text)) {
    setObjectName(ControlId(id));
    setAccessibleName(QString::fromUtf8(text).remove('&').trimmed());
    setTristate(true);
}

// Replaces Qt's own cycling: while `next` is empty, a click leaves the state as it is.
void PageTristate::nextCheckState() {
    if (next) setCheckState(next(checkState()));
}

// The numbers are not Qt's: here 1 is checked and 2 partial, while Qt::PartiallyChecked is 1 and
// Qt::Checked is 2, so a plain cast would swap them.
int StateOf(Qt::CheckState s) { return s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0; }
Qt::CheckState CheckOf(int v) { return v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked; }

CategoryPage::CategoryPage(const std::vector<const char*>& names, int comboId, int category, const QString& tool,
                           const SettingsPageContext& context, CategorySwitch onSwitch)
    : category_(category), context_(context), names_(names), onSwitch_(std::move(onSwitch)) {
    setAccessibleName(tool + ": " + QString::fromUtf8(names_[static_cast<size_t>(category)]));
    combo_ = Named(comboId, new QComboBox);
    for (const char* name : names_) combo_->addItem(QString::fromUtf8(name));
    combo_->setCurrentIndex(category);
    auto* top = new QHBoxLayout;
    top->addWidget(LabelFor("Category:", combo_));
    top->addWidget(combo_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    body_ = new QVBoxLayout;
    layout->addLayout(body_, 1);
    // `activated` comes only from a choice by the user, so the setCurrentIndex calls here and in
    // OnCategory do not run the handler.
    connect(combo_, &QComboBox::activated, this, [this](int index) { OnCategory(index); });
}

bool CategoryPage::OnKillActive() {
    if (!Check()) return false;
    Save();
    // Written back now: a page that is not shown has nothing more to write, and must not
    // overwrite what another page changed in its state meanwhile ("Set Default").
    loaded_ = false;
    return true;
}

void CategoryPage::OnCategory(int index) {
    if (index == category_) return;
    if (checkBeforeSwitch_ && !Check()) {
        // The list already shows the new choice by now, so it is set back to match the page that
        // stays.
        combo_->setCurrentIndex(category_);
        return;
    }
    Save();
    // Saving comes first, because this call asks for another page to take this one's place.
    if (onSwitch_) onSwitch_(names_[static_cast<size_t>(index)]);
}

// Only line edits are looked up by the id in check.focus; for any other id the message is all that
// happens.
void CategoryPage::Fail(const LnkCheck& check) {
    context_.Say(check.message);
    if (auto* field = findChild<QLineEdit*>(ControlId(check.focus))) {
        field->selectAll();
        field->setFocus();
    }
}

}  // namespace nwb::qt
