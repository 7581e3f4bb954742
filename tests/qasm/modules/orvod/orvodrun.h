// Assembles OrvoD sources through the real core with the modules bound in
// the slot order of the console program, reusing the Orvo runner's
// collection of messages, object and section images.
#pragma once
#include "qasm/modules/orvod/orvod_cases.h"
#include <gtest/gtest.h>

#include <string>

#include "qasm/modules/orvob/bytetext.h"
#include "orvoe2e/orvorun.h"

extern "C" std::int32_t miEntryOrvoD(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryVelk(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryTolq(std::int32_t request, MachineInterface* mi);

namespace orvodtest {

using orvoe2e::RunResult;

class OrvoDRun : public orvoe2e::OrvoRun {
protected:
    void SetUp() override {
        OrvoRun::SetUp();
        g_staticModuleEntries = kModules;
    }
    static constexpr ModuleEntry kModules[kModuleSlots] = {
        miEntryOrvoB, miEntryOrvoD, miEntryVelk, nullptr, nullptr, nullptr, nullptr, nullptr, miEntryTolq};
};


}  // namespace orvodtest
