// The directive fixture with every module slot bound to the small test
// module, so that a target can be selected with its predefined sections.
#pragma once
#include "dirfixture.h"

namespace dirfix {

inline std::int32_t testModuleEntry(std::int32_t request, MachineInterface*) {
    if (request == 0) {
        const std::int32_t type = g_descriptor.moduleType;
        installTestModule();
        g_descriptor.moduleType = type;
    }
    return 0;
}

class TargetFixture : public DirectiveFixture {
protected:
    void SetUp() override {
        DirectiveFixture::SetUp();
        bindEvery(testModuleEntry);
    }
    // Binds `entry` in every module slot.
    void bindEvery(ModuleEntry entry) {
        for (ModuleEntry& e : entries_) e = entry;
        g_staticModuleEntries = entries_;
    }
    void TearDown() override {
        g_staticModuleEntries = nullptr;
        DirectiveFixture::TearDown();
    }
    // Both passes with `target` selected and its sections made.
    Outcome runOn(const char* target, const std::string& source) { return run(source, RunSetup{0, 1, target, {}, true}); }

    ModuleEntry entries_[kModuleSlots] = {};
};

}  // namespace dirfix
