/*
 * Lets the user pick a serial port and a baud rate through a model the dialog refers to but does
 * not own, so the model must outlive it. The constructor fills both lists from the model and then
 * connects them, after which each new choice goes straight to the model. OK runs accept(), which
 * calls Apply() on the model; Cancel closes the dialog without that call.
 */
#include "ide/views/qt/emulator_config_qt.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/views/qt/dialog_parts.h"

namespace nwb::qt {
namespace {
constexpr int kTemplate = 181;
}

EmulatorConfigDialog::EmulatorConfigDialog(EmulatorConfigModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName(QString::number(kTemplate));
    setWindowTitle("Emulator Configuration");
    setAccessibleName(windowTitle());
    auto* portGroup = new QGroupBox("Port", this);
    auto* portLabel = new QLabel("&Port:", portGroup);
    port_ = IdCombo(emucfg::kPort, portLabel, portGroup);
    auto* portRow = new QHBoxLayout(portGroup);
    portRow->addWidget(portLabel);
    portRow->addWidget(port_, 1);
    auto* baudGroup = new QGroupBox("Baud Rate", this);
    auto* baudLabel = new QLabel("&Baud Rate:", baudGroup);
    baud_ = IdCombo(emucfg::kBaud, baudLabel, baudGroup);
    auto* baudRow = new QHBoxLayout(baudGroup);
    baudRow->addWidget(baudLabel);
    baudRow->addWidget(baud_, 1);
    for (const std::string& p : model.Ports()) port_->addItem(QString::fromStdString(p));
    for (const std::string& b : BaudRates()) baud_->addItem(QString::fromStdString(b));
    // Set before the connections below: filling an empty combo box already makes its first item
    // current, and neither that nor these calls should reach the model as a choice. Without ports,
    // -1 leaves nothing selected.
    port_->setCurrentIndex(model.Ports().empty() ? -1 : model.PortIndex());
    baud_->setCurrentIndex(model.BaudIndex());
    port_->setMinimumContentsLength(14);

    QPushButton* ok = IdButton("OK", 1, this);
    QPushButton* cancel = IdButton("Cancel", 2, this);
    QPushButton* help = IdButton("&Help", emucfg::kHelp, this);
    help->setEnabled(false);
    ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {ok, cancel, help}) buttons->addWidget(b);
    buttons->addStretch();
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(portGroup);
    boxes->addWidget(baudGroup);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(boxes, 1);
    layout->addLayout(buttons);

    connect(port_, &QComboBox::currentIndexChanged, this, [this](int i) { model_.SelectPort(i); });
    connect(baud_, &QComboBox::currentIndexChanged, this, [this](int i) { model_.SelectBaud(i); });
    // accept() is virtual, so this pointer to the base slot still reaches the override and its
    // Apply().
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EmulatorConfigDialog::accept() {
    // Applied first, so whoever waits for the dialog to finish finds the settings in place.
    model_.Apply();
    QDialog::accept();
}

}  // namespace nwb::qt
