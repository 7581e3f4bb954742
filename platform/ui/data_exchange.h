// Moves values between a dialog's controls and its variables, finding each
// control by its object name (the control's id). One direction per pass:
// loading fills the controls, saving reads them back. A control that is
// missing or of another kind marks the pass failed and leaves the value.
#pragma once
#include <QString>
#include <string>

class QWidget;

namespace platform::ui {

class DataExchange {
public:
    DataExchange(QWidget* dialog, bool save) : dialog_(dialog), save_(save) {}
    bool Saving() const { return save_; }
    bool Failed() const { return failed_; }

    // A line edit, a plain text edit or a label.
    void Text(const char* id, std::string& value);
    // A line edit holding a decimal number; an unreadable number fails the pass.
    void Int(const char* id, int& value);
    // A check box: 0 off, 1 on, 2 partly.
    void Check(const char* id, int& value);
    // Radio buttons named by consecutive ids from `firstId`: the index of the checked one, -1 none.
    void Radio(unsigned firstId, int& index);
    // A combo box's selected index (-1 none).
    void ComboIndex(const char* id, int& index);

private:
    template <class W>
    W* Find(const char* id);
    QWidget* dialog_;
    bool save_;
    bool failed_ = false;
};

}  // namespace platform::ui
