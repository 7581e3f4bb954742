// The kernel wizard's sheet: the three pages, as a wizard (Back, Next and
// Finish on every page) or as a property sheet (OK, Cancel), and the run's
// face over them.
#pragma once
#include "kernelgen/generator.h"
#include "platform/ui/property_sheet.h"

namespace kernelgen::qt {

class NrKernelObjectsPage;
class NrSystemsPage;
class NrDeviceDriversPage;

class NrWizardPropertySheet : public platform::ui::PropertySheet, public KernelSheet {
public:
    NrWizardPropertySheet(const LibraryTable& table, uint32_t defaultTick, bool wizard, QWidget* parent = nullptr);

    void SetObjects(const SysGenValues& values) override;
    void SetSystem(const SysGenValues& values) override;
    void SetDrivers(const std::vector<std::string>& libraries, const DriverList& drivers) override;
    int Run() override;
    void GetValues(SysGenValues& values, DriverList& drivers, std::vector<std::string>& libraries) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool wizard_;
    NrKernelObjectsPage* objects_;
    NrSystemsPage* system_;
    NrDeviceDriversPage* drivers_;
};

}  // namespace kernelgen::qt
