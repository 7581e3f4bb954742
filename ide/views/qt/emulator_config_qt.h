// The "Emulator Configuration" dialog (181): the serial port and the baud rate.
#pragma once
#include <QDialog>

#include "ide/views/emulator_config.h"

class QComboBox;

namespace nwb::qt {

class EmulatorConfigDialog final : public QDialog {
public:
    EmulatorConfigDialog(EmulatorConfigModel& model, QWidget* parent);
    void accept() override;

private:
    EmulatorConfigModel& model_;
    QComboBox *port_, *baud_;
};

}  // namespace nwb::qt
