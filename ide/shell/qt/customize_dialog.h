// "Customize": a Toolbars page that shows and hides the four toolbars, and a
// Commands page that lists each default toolbar's buttons. Buttons are not
// dragged between toolbars here.
#pragma once
#include <QDialog>

class QComboBox;
class QListWidget;

namespace platform::ui {
class CommandBinder;
}

namespace nwb::qt {

class CustomizeDialog : public QDialog {
public:
    CustomizeDialog(platform::ui::CommandBinder& binder, QWidget* parent = nullptr);
    QListWidget* Toolbars() const { return toolbars_; }
    QListWidget* Buttons() const { return buttons_; }
    QComboBox* Categories() const { return categories_; }

private:
    void ShowButtons(int toolbar);
    platform::ui::CommandBinder& binder_;
    QListWidget* toolbars_;
    QComboBox* categories_;
    QListWidget* buttons_;
};

}  // namespace nwb::qt
