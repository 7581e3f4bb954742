// The register windows as the debug commands use them.
// The program implements it; NullRegisterViews is for tests that want silence.
#pragma once
#include <cstdint>

namespace nwb {

class RegisterViews {
public:
    virtual ~RegisterViews() = default;
    // The register windows keep their state for the next connection.
    virtual void KeepRegisterWindowState() = 0;
    virtual bool IsExtRegisterDualBuffered() = 0;
    // The external-register window's number of banks (0: it shows none, or there
    // is no such window).
    virtual int ExternalRegisterBankCount() = 0;
    // On the expanded banks of emulator type 6, a bank's start address and size.
    virtual bool ExternalRegisterBankRange(int bank, uint32_t& start, uint32_t& size) = 0;
};

class NullRegisterViews : public virtual RegisterViews {
public:
    void KeepRegisterWindowState() override {}
    bool IsExtRegisterDualBuffered() override { return false; }
    int ExternalRegisterBankCount() override { return 0; }
    bool ExternalRegisterBankRange(int, uint32_t&, uint32_t&) override { return false; }
};

}  // namespace nwb
