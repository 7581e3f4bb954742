// "File Reading Errors" ("321"): the files the project reader could not
// open, in a text the user can scroll and copy but not change. It has no
// button: Enter closes it as OK, Escape as Cancel.
#pragma once
#include <QDialog>
#include <string>

class QKeyEvent;
class QPlainTextEdit;

namespace nwb::qt {

class CFileReadErrorDlg : public QDialog {
public:
    static constexpr int kTemplateId = 321;
    static constexpr int kEditId = 1378;
    CFileReadErrorDlg(const std::string& message, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPlainTextEdit* edit_;
};

}  // namespace nwb::qt
