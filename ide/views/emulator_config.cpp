/*
 * Matches a settings record's port and baud rate to list entries, tracks the user's picks as
 * indices, and leaves the record untouched until Apply.
 */
#include "ide/views/emulator_config.h"

#include <algorithm>
#include <cstdlib>

namespace nwb {

const std::vector<std::string>& BaudRates() {
    static const std::vector<std::string> rates = {"9600", "19200", "28800", "57600"};
    return rates;
}

EmulatorConfigModel::EmulatorConfigModel(targetconn::NrEmulConfig& record, std::vector<std::string> ports)
    : record_(record), ports_(std::move(ports)) {
    // The search runs on the member because the parameter has been moved from. A port not listed
    // leaves index 0, so Apply then stores the first port.
    const auto port = std::find(ports_.begin(), ports_.end(), record.GetCommPort());
    if (port != ports_.end()) port_ = static_cast<int>(port - ports_.begin());
    // Rates are compared as text: 19200 gives index 1.
    const std::string baud = std::to_string(record.GetBaudRate());
    const auto rate = std::find(BaudRates().begin(), BaudRates().end(), baud);
    if (rate != BaudRates().end()) baud_ = static_cast<int>(rate - BaudRates().begin());
}

void EmulatorConfigModel::SelectPort(int index) {
    if (index < 0 || index >= static_cast<int>(ports_.size())) return;
    if (index != port_) changed_ = true;
    port_ = index;
}

void EmulatorConfigModel::SelectBaud(int index) {
    if (index < 0 || index >= static_cast<int>(BaudRates().size())) return;
    if (index != baud_) changed_ = true;
    baud_ = index;
}

void EmulatorConfigModel::Apply() {
    if (baud_ >= 0) record_.SetBaudRate(std::strtoul(BaudRates()[static_cast<size_t>(baud_)].c_str(), nullptr, 10));
    // With no ports the index is still 0, so the empty list must be tested first.
    if (!ports_.empty()) record_.SetCommPort(ports_[static_cast<size_t>(port_)]);
}

}  // namespace nwb
