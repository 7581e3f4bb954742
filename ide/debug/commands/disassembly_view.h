// The disassembly window as the run commands use it.
// The program implements it; NullDisassemblyView is for tests that want silence.
#pragma once
#include <cstdint>

namespace nwb {

class NrDisassembly;

class DisassemblyView {
public:
    virtual ~DisassemblyView() = default;
    // Its range and visibility; false when it does not exist.
    virtual bool DisassemblyWindow(uint32_t& start, uint32_t& size, bool& visible) = 0;
    virtual void ShowDisassemblyWindow() = 0;
    virtual void ShowPcInDisassembly(uint32_t pc, int mode) = 0;
    virtual void SetDisassemblyBinding(NrDisassembly* binding) = 0;
};

class NullDisassemblyView : public virtual DisassemblyView {
public:
    bool DisassemblyWindow(uint32_t&, uint32_t&, bool&) override { return false; }
    void ShowDisassemblyWindow() override {}
    void ShowPcInDisassembly(uint32_t, int) override {}
    void SetDisassemblyBinding(NrDisassembly*) override {}
};

}  // namespace nwb
