// The Emulator Configuration dialog without its widgets: the serial port and
// the baud rate of the link to the emulator, edited in the connection's
// settings record on OK.
#pragma once
#include <string>
#include <vector>

#include "ide/debug/connection/comm.h"

namespace nwb {

namespace emucfg {
inline constexpr unsigned kPort = 1073;
inline constexpr unsigned kBaud = 1074;
inline constexpr unsigned kHelp = 1013;
}  // namespace emucfg

// The baud box's entries, in order.
const std::vector<std::string>& BaudRates();

class EmulatorConfigModel {
public:
    // The ports that can be opened now, in the order found.
    EmulatorConfigModel(targetconn::NrEmulConfig& record, std::vector<std::string> ports);

    const std::vector<std::string>& Ports() const { return ports_; }
    int PortIndex() const { return port_; }
    // The baud box's selected entry; -1 when the record's rate is none of them.
    int BaudIndex() const { return baud_; }
    // A change of either box's selection.
    void SelectPort(int index);
    void SelectBaud(int index);
    bool IsChanged() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }
    // OK: the record takes the chosen port and rate. Without any port found the
    // record keeps its port, and without a chosen rate its rate.
    void Apply();

private:
    targetconn::NrEmulConfig& record_;
    std::vector<std::string> ports_;
    int port_ = 0;
    int baud_ = -1;
    bool changed_ = false;
};

}  // namespace nwb
