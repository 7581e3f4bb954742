// Assembles sources through the real core with the modules bound in the slot
// order of the console program (Orvo, Velk and Tolq), reusing the Orvo runner's collection of
// messages, object and section images.
#pragma once
#include "qasm/modules/velk/velk_cases.h"
#include <gtest/gtest.h>

#include <string>

#include "qasm/modules/orvob/bytetext.h"
#include "orvoe2e/orvorun.h"

extern "C" std::int32_t miEntryVelk(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryTolq(std::int32_t request, MachineInterface* mi);

namespace velktest {

using orvoe2e::RunResult;

class ModuleRun : public orvoe2e::OrvoRun {
protected:
    void SetUp() override {
        OrvoRun::SetUp();
        g_staticModuleEntries = kModules;
    }
    static constexpr ModuleEntry kModules[kModuleSlots] = {
        miEntryOrvoB, nullptr, miEntryVelk, nullptr, nullptr, nullptr, nullptr, nullptr, miEntryTolq};
};


}  // namespace velktest
