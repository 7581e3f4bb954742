// The database's list interface over a drop-down list.
#pragma once
#include <QComboBox>

#include "ide/project/ui_services.h"

namespace nwb::qt {

// Forwards to a QComboBox it does not own, so the box must outlive it, and the widget holds all
// the state.
class QtComboBox : public ComboBox {
public:
    explicit QtComboBox(QComboBox* box) : box_(box) {}
    void ResetContent() override { box_->clear(); }
    int AddString(const std::string& text) override {
        box_->addItem(QString::fromStdString(text));
        return box_->count() - 1;
    }
    int GetCount() const override { return box_->count(); }
    std::string GetText(int index) const override { return box_->itemText(index).toStdString(); }
    // An index out of range clears the selection: with three entries, both 3 and -1 give -1, and
    // SelectedText then returns an empty string.
    void SetCurSel(int index) override { box_->setCurrentIndex(index >= 0 && index < box_->count() ? index : -1); }
    int GetCurSel() const override { return box_->currentIndex(); }
    // The selected entry's text, empty when none.
    std::string SelectedText() const { return box_->currentIndex() < 0 ? std::string() : box_->currentText().toStdString(); }

private:
    QComboBox* box_;
};

}  // namespace nwb::qt
