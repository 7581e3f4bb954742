// "Norvane Microcontroller Database": a read-only sheet of what the database
// knows of one chip. General and emulator pages always; the register page and
// the other page for the Velk family only.
#pragma once
#include "ide/project/chip_display.h"
#include "platform/ui/property_sheet.h"

namespace nwb::qt {

class NrListCtrl;

class NrDisplayChipDlg : public platform::ui::PropertySheet {
public:
    explicit NrDisplayChipDlg(const ChipDisplay& display, QWidget* parent = nullptr);
    // The list of page `page` (0 general, 1 emulators, 2 registers).
    NrListCtrl* PageList(int page) const;

private:
    std::vector<NrListCtrl*> lists_;
};

}  // namespace nwb::qt
