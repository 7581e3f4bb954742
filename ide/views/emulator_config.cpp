#include "ide/views/emulator_config.h"

#include <algorithm>
#include <cstdlib>

namespace nwb {

const std::vector<std::string>& BaudRates() {
    static const std::vector<std::string> rates = {"9600", "19200", "28800", "57600"};
    return rates;
}

EmulatorConfigModel::EmulatorConfigModel(targetconn::NrEmulConfig& record, std::vector<std::string> ports)
    : m_record(record), m_ports(std::move(ports)) {
    const auto port = std::find(m_ports.begin(), m_ports.end(), record.GetCommPort());
    if (port != m_ports.end()) m_port = static_cast<int>(port - m_ports.begin());
    const std::string baud = std::to_string(record.GetBaudRate());
    const auto rate = std::find(BaudRates().begin(), BaudRates().end(), baud);
    if (rate != BaudRates().end()) m_baud = static_cast<int>(rate - BaudRates().begin());
}

void EmulatorConfigModel::SelectPort(int index) {
    if (index < 0 || index >= static_cast<int>(m_ports.size())) return;
    if (index != m_port) m_changed = true;
    m_port = index;
}

void EmulatorConfigModel::SelectBaud(int index) {
    if (index < 0 || index >= static_cast<int>(BaudRates().size())) return;
    if (index != m_baud) m_changed = true;
    m_baud = index;
}

void EmulatorConfigModel::Apply() {
    if (m_baud >= 0) m_record.SetBaudRate(std::strtoul(BaudRates()[static_cast<size_t>(m_baud)].c_str(), nullptr, 10));
    if (!m_ports.empty()) m_record.SetCommPort(m_ports[static_cast<size_t>(m_port)]);
}

}  // namespace nwb
