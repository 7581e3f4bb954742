// The linker drivers of single processors: OrvoB offers the bank-vector
// switch; Velk and VelkPlus set their work-register range and register-file
// space from the chip's register-file length.
#pragma once
#include <cstdint>

#include "ide/build/linker_driver.h"

namespace nwb {

class NrOrvoBLinker : public NrLinker {
public:
    explicit NrOrvoBLinker(const BuildContext& context) : NrLinker(context) { SetOverlaySupport(1); }
};

// Register files this long or longer, and those too short to hold the
// 16-byte work-register range, get no processor defaults.
inline constexpr uint32_t kWorkRegisterCount = 16;
inline constexpr uint32_t kLargestRegisterFile = 256;

// Parses the ".worksec" range item and the "RFILE" space item for a register
// file of length n whose space starts at `start`.
void AddRegisterFileDefaults(NrLinker& linker, uint32_t n, uint32_t start, TARGETINFO& target);

class NrVelkLinker : public NrLinker {
public:
    // The Velk's register space starts after its 4 control registers.
    static constexpr uint32_t kRegisterFileStart = 4;
    explicit NrVelkLinker(const BuildContext& context) : NrLinker(context) {}
    void AddProcessorDefaults(uint32_t n, TARGETINFO& target) override {
        AddRegisterFileDefaults(*this, n, kRegisterFileStart, target);
    }
};

class NrVelkPlusLinker : public NrLinker {
public:
    static constexpr uint32_t kRegisterFileStart = 0;
    explicit NrVelkPlusLinker(const BuildContext& context) : NrLinker(context) {}
    void AddProcessorDefaults(uint32_t n, TARGETINFO& target) override {
        AddRegisterFileDefaults(*this, n, kRegisterFileStart, target);
    }
};

}  // namespace nwb
