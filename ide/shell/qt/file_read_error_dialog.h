// "File Reading Errors" ("321"): the files the project reader could not
// open, in a text the user can scroll and copy but not change.
#pragma once
#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace nwb::qt {

class CFileReadErrorDlg : public QDialog {
public:
    static constexpr int kTemplateId = 321;
    static constexpr int kEditId = 1378;
    CFileReadErrorDlg(const std::string& message, QWidget* parent = nullptr);

private:
    QPlainTextEdit* edit_;
};

}  // namespace nwb::qt
