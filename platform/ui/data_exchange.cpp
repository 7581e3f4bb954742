/*
 * Copies one value per call between a variable and the control found by object name, in the
 * direction save_ sets. A failed lookup or number conversion sets failed_ and leaves the variable
 * alone. Nothing here clears failed_, so one check after the last call covers the pass, though
 * values copied before a failure stay copied.
 */
#include "platform/ui/data_exchange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace platform::ui {

template <class W>
W* DataExchange::Find(const char* id) {
    W* w = dialog_->findChild<W*>(QString::fromLatin1(id));
    if (!w) failed_ = true;
    return w;
}

void DataExchange::Text(const char* id, std::string& value) {
    // Looked up as a plain widget because three kinds are accepted; Find would fail the pass at
    // the first mismatch.
    QWidget* w = dialog_->findChild<QWidget*>(QString::fromLatin1(id));
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (save_) value = e->text().toStdString();
        else e->setText(QString::fromStdString(value));
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        if (save_) value = p->toPlainText().toStdString();
        else p->setPlainText(QString::fromStdString(value));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        if (save_) value = l->text().toStdString();
        else l->setText(QString::fromStdString(value));
    } else {
        failed_ = true;
    }
}

void DataExchange::Int(const char* id, int& value) {
    auto* e = Find<QLineEdit>(id);
    if (!e) return;
    if (!save_) {
        e->setText(QString::number(value));
        return;
    }
    bool ok = false;
    // Blanks around the number are accepted; text such as "12a" or an empty field fails.
    int v = e->text().trimmed().toInt(&ok);
    if (ok) value = v;
    else failed_ = true;
}

void DataExchange::Check(const char* id, int& value) {
    auto* c = Find<QCheckBox>(id);
    if (!c) return;
    if (save_) value = static_cast<int>(c->checkState()) == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
    else c->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void DataExchange::Radio(unsigned firstId, int& index) {
    std::vector<QRadioButton*> group;
    // The first missing id ends the group: with buttons 100, 101 and 103, only 100 and 101 count,
    // as indexes 0 and 1.
    for (unsigned id = firstId;; ++id) {
        auto* r = dialog_->findChild<QRadioButton*>(QString::number(id));
        if (!r) break;
        group.push_back(r);
    }
    if (group.empty()) {
        failed_ = true;
        return;
    }
    if (save_) {
        index = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i]->isChecked()) index = static_cast<int>(i);
    } else {
        for (size_t i = 0; i < group.size(); ++i) group[i]->setChecked(static_cast<int>(i) == index);
    }
}

void DataExchange::ComboIndex(const char* id, int& index) {
    auto* c = Find<QComboBox>(id);
    if (!c) return;
    // When loading, an index past the end selects nothing: with 3 entries, 3 becomes -1.
    if (save_) index = c->currentIndex();
    else c->setCurrentIndex(index < c->count() ? index : -1);
}

}  // namespace platform::ui
