// The watch variables window's dialogs: "Watch Variables" (226), which
// composes the list from the program's symbols, and the modeless "Edit
// Symbol" (3922), which writes a typed value.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>

#include "ide/views/watch_dialogs.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

class QPushButton;

namespace nwb::qt {

class WatchAddDialog final : public QDialog {
public:
    WatchAddDialog(const std::vector<std::string>& symbols, const std::vector<std::string>& watchList,
                   QWidget* parent = nullptr);
    // After Accepted: the list, last entry first.
    std::vector<std::string> Result() const { return model_.Result(); }
    WatchAddModel& Model() { return model_; }

private:
    void Reload(std::optional<size_t> selected);
    WatchAddModel model_;
    QListWidget* watch_;
    QListWidget* symbols_;
};

class WatchEditDialog final : public QDialog {
public:
    // The message of a refused value; the dialog's own box by default.
    using Refusal = std::function<void(const std::string&)>;
    WatchEditDialog(WatchVariableList& owner, std::vector<std::string> symbols, const std::string& symbol,
                    const std::string& value, bool editable, bool decimal, Refusal refuse, QWidget* parent);
    WatchEditModel& Model() { return model_; }
    // Apply: the value written, or the refusal shown and the field focused.
    bool Apply();
    // OK and Apply shown enabled only where the window's gate lets a write through (not inside
    // another command's wait); asked again at the pace the main window's commands are.
    void UpdateStates();

private:
    void Show();
    WatchEditModel model_;
    Refusal refuse_;
    QPushButton* ok_ = nullptr;
    QPushButton* apply_ = nullptr;
    QComboBox* symbol_;
    QLineEdit* value_;
    QRadioButton* hex_;
    QRadioButton* dec_;
};

}  // namespace nwb::qt
