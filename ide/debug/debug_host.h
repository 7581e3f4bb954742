// What the debug targets and the expression engine need of the main frame and
// the project: the device database's answers, the emulator type, target
// memory, the project's compiler and linker settings and the editors'
// breakpoint marks. The frame implements it; tests script it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nwb {

class DebugHost {
public:
    virtual ~DebugHost() = default;
    // Processor ids a downloaded file may carry; false when the query failed.
    virtual bool GetCoffMagicNumbers(std::vector<uint16_t>& ids) = 0;
    // Inline bytes after a call of a C library helper; false when not listed.
    virtual bool GetLibHelperImmediateBytes(const std::string& family, const std::string& function,
                                            int32_t& bytes) = 0;
    virtual int GetEmulatorType() = 0;
    // Target memory in 16-bit units, one byte in the low half of each.
    virtual bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int space) = 0;
    virtual bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int space) = 0;
    // An entry of the project's C option list equal to the text.
    virtual bool HasCompilerSwitch(const std::string& text) = 0;
    // The linker's overlay setting and its symbol definitions (name, value text).
    virtual bool LinkerOverlaySupport() = 0;
    virtual std::vector<std::pair<std::string, std::string>> LinkerSymbolDefinitions() = 0;
    virtual void MoveBreakpointMarker(const std::string& file, int oldLine, int newLine) = 0;
    // The main frame's connected flag.
    virtual bool IsConnected() = 0;
};

}  // namespace nwb
