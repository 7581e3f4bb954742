// Helpers of the dialog tests: controls by id, clicks, combo choices, and a
// runner that shows the dialog offscreen, lets a test act on it and answers
// with the dialog's result.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include <gtest/gtest.h>

#include "common/required.h"
#include "common/screenshot.h"
#include "ide/project/qt/dialog_util.h"

// Texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace dlgtest {

template <class W = QWidget>
W* Get(const QWidget* dialog, const char* id) {
    return &testreq::Required(nwb::qt::Child<W>(dialog, id), std::string("control ") + id);
}

inline void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

inline void Click(const QWidget* dialog, const char* id) {
    if (auto* b = Get<QAbstractButton>(dialog, id)) b->click();
}

// Chooses the entry with `text` as the user would (the activated signal).
inline void Choose(const QWidget* dialog, const char* id, const QString& text) {
    auto* box = Get<QComboBox>(dialog, id);
    if (!box) return;
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString() << " not in " << id;
    box->setCurrentIndex(index);
    emit box->activated(index);
}

inline QStringList Items(const QWidget* dialog, const char* id) {
    QStringList items;
    if (auto* box = Get<QComboBox>(dialog, id))
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

inline void Type(const QWidget* dialog, const char* id, const QString& text) {
    if (auto* e = Get<QLineEdit>(dialog, id)) {
        e->setText(text);
        emit e->editingFinished();
    }
}

inline QString Text(const QWidget* dialog, const char* id) {
    auto* e = Get<QLineEdit>(dialog, id);
    return e ? e->text() : QString();
}

inline bool Enabled(const QWidget* dialog, const char* id) {
    auto* w = Get<QWidget>(dialog, id);
    return w && w->isEnabled();
}

inline bool Checked(const QWidget* dialog, const char* id) {
    auto* b = Get<QAbstractButton>(dialog, id);
    return b && b->isChecked();
}

// Shows the dialog, runs `act` on it, hides it and answers with its result.
// Every dialog a runner sees is recorded by its type name.
struct Runner {
    std::function<void(QDialog&)> act;
    std::vector<std::string> seen;
    const char* screenshot = nullptr;

    nwb::qt::DialogRunner Make() {
        return [this](QDialog& d) {
            seen.push_back(typeid(d).name());
            d.setResult(QDialog::Rejected);
            d.show();
            Settle();
            if (screenshot) SaveScreenshot(&d, screenshot);
            if (act) act(d);
            const int result = d.result();
            d.hide();
            return result;
        };
    }
};

}  // namespace dlgtest
