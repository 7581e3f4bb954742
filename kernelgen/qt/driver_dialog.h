// The dialog that enters one device driver: its name and its handler.
#pragma once
#include <QDialog>

class QLineEdit;

namespace kernelgen::qt {

class NrDeviceDriverDlg : public QDialog {
public:
    NrDeviceDriverDlg(const QString& name, const QString& handler, QWidget* parent = nullptr);
    QString Name() const;
    QString Handler() const;
    void accept() override;

private:
    QLineEdit* name_;
    QLineEdit* handler_;
};

}  // namespace kernelgen::qt
