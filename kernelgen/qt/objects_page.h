// The kernel objects page: a check box and a count per kind, priority
// inheritance beside Semaphores, the allocations' count beside Regions.
#pragma once
#include <array>

#include "kernelgen/kinds.h"
#include "kernelgen/page_rules.h"
#include "platform/ui/property_sheet.h"

class QCheckBox;
class QSpinBox;

namespace kernelgen::qt {

class NrKernelObjectsPage : public platform::ui::PropertyPage {
public:
    NrKernelObjectsPage(bool wizard, QWidget* parent = nullptr);
    // Each kind's flag, its count only where the flag is set, and priority inheritance.
    void SetValues(const SysGenValues& values);
    // The flags (Threads always, Tables as Regions), the counts and priority inheritance.
    void GetValues(SysGenValues& values) const;
    // The boxes as they stand now.
    LiveState GetLiveState() const;
    bool OnKillActive() override;
    void OnSetActive() override;

private:
    void OnKindClicked(size_t kind);
    void ApplyKind(size_t kind, bool on);

    std::array<QCheckBox*, kKindCount> boxes_{};  // none for Tables
    std::array<QSpinBox*, kKindCount> counts_{};
    QCheckBox* priority_ = nullptr;
};

}  // namespace kernelgen::qt
