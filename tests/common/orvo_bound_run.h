// Whole assembler runs with the Orvo-family module bound in statically, in
// the slot order the console program has, for the tests that assemble real
// instructions through the core.
#pragma once
#include <cstdint>

#include "qasm/asmfixture.h"
#include "qasm/core/module/module.h"

extern "C" std::int32_t miEntryOrvoB(std::int32_t request, MachineInterface* mi);

class OrvoBoundRunTest : public AsmRunTest {
protected:
    void SetUp() override {
        AsmRunTest::SetUp();
        g_staticModuleEntries = kConsoleModules;
    }
    void TearDown() override {
        g_staticModuleEntries = nullptr;
        AsmRunTest::TearDown();
    }
    static constexpr ModuleEntry kConsoleModules[kModuleSlots] = {miEntryOrvoB};
};
