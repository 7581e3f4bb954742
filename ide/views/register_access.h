// What the register windows read and write of the target: one read and one
// write, each naming the register set it moves and where in it (a
// RegisterTransfer, ide/debug/commands/register_sets.h). The frame answers it
// through the debug command group's register-set transfers; tests record the
// calls. A failed read leaves its output zeroed, so that a window never shows
// stale or random units.
#pragma once
#include <cstdint>
#include <span>

#include "ide/debug/commands/register_sets.h"

namespace nwb {

class RegisterAccess {
public:
    virtual ~RegisterAccess() = default;
    // The project's emulator id names a simulator (OrvoN's A/F byte order).
    virtual bool IsSimulatorTarget() = 0;
    // The emulator type of the connection (the family's external-bank rules).
    virtual int EmulatorType() = 0;

    // Reads at most out.size() units of the set; the count read (the whole span for all but the
    // Xtensa groups), 0 when the read failed.
    virtual int Read(const RegisterTransfer& transfer, std::span<uint32_t> out) = 0;
    // Writes the set's units: a record set its whole record (the mask names what changed), any
    // other the one unit at the transfer's address.
    virtual bool Write(const RegisterTransfer& transfer, std::span<const uint32_t> units) = 0;
};

// A set's one unit written.
inline bool WriteUnit(RegisterAccess& access, const RegisterTransfer& transfer, uint32_t value) {
    return access.Write(transfer, std::span<const uint32_t>(&value, 1));
}

}  // namespace nwb
