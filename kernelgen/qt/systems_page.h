// The system configuration page: debug mode and what it implies, the three
// ticks, and the libraries the configuration links.
#pragma once
#include <array>
#include <functional>

#include "kernelgen/kernel_libraries.h"
#include "kernelgen/page_rules.h"
#include "platform/ui/property_sheet.h"

class QCheckBox;
class QSpinBox;
class QTreeWidget;

namespace kernelgen::qt {

class NrSystemsPage : public platform::ui::PropertyPage {
public:
    // `liveState` reads the kernel objects page's boxes.
    NrSystemsPage(bool wizard, const LibraryTable& table, uint32_t defaultTick, std::function<LiveState()> liveState,
                  QWidget* parent = nullptr);
    // The ticks and debug (kernel awareness and statistics follow it, performance is its opposite).
    void SetValues(const SysGenValues& values);
    void GetValues(SysGenValues& values) const;
    bool OnKillActive() override;
    void OnSetActive() override;
    void RefreshLibraries();

private:
    void ShowDebug(bool debug);

    const LibraryTable& table_;
    std::function<LiveState()> liveState_;
    QCheckBox* debug_ = nullptr;
    std::array<QCheckBox*, 3> shown_{};  // kernel awareness, performance, statistics
    std::array<QSpinBox*, kTickCount> ticks_{};
    QTreeWidget* libraries_ = nullptr;
};

}  // namespace kernelgen::qt
