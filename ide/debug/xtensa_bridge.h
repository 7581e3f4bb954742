// What the Xtensa debug target asks of the debugger bridge; the bridge
// library implements it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace nwb {

struct XT_DISASM {
    uint32_t address = 0;
    std::string text;
};

class CSimApp {
public:
    virtual ~CSimApp() = default;
    virtual bool LineNoFromAddress(uint32_t address, std::string& file, int& line) = 0;
    virtual bool AddressFromLineNo(const std::string& file, int line, uint32_t& address) = 0;
    virtual bool IsThereLineDebugInfo() = 0;
    virtual bool GetStackInfo(std::vector<std::string>& lines) = 0;
    // Fills at most `count` records; count comes back as the answer lines taken minus 2.
    virtual bool GetDisAssembleInstructions(XT_DISASM* out, uint32_t address, uint16_t& count) = 0;
};

}  // namespace nwb
