// The simulator families of a test's device database on loopback ports of the
// test program's own (common/free_port.h), so that test programs running side
// by side never start two simulators on one port.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/free_port.h"

namespace simtest {

// The families whose database row names a simulator program.
inline constexpr const char* kSimulatorFamilies[] = {"OrvoN", "OrvoB", "Velk", "VelkPlus"};

// SQL giving each family its port.
inline std::string SimulatorPortsSql(const std::map<std::string, uint16_t>& ports) {
  std::string sql;
  for (const auto& [family, port] : ports)
    sql += "UPDATE Families SET SimulatorPort = " + std::to_string(port) + " WHERE FamilyName = '" + family + "';\n";
  return sql;
}

// Fresh ports, one per family.
inline std::map<std::string, uint16_t> FreshSimulatorPorts() {
  std::map<std::string, uint16_t> ports;
  for (const char* family : kSimulatorFamilies) ports[family] = FreePort();
  return ports;
}

// The program's ports, reserved at the first call: its tests run one after
// another and each stops the simulators it started, so they share them.
inline const std::map<std::string, uint16_t>& ProgramSimulatorPorts() {
  static const std::map<std::string, uint16_t> ports = FreshSimulatorPorts();
  return ports;
}

inline std::string ProgramSimulatorPortsSql() { return SimulatorPortsSql(ProgramSimulatorPorts()); }

}  // namespace simtest
