/*
 * Builds one sheet from three pages and runs it as a wizard or a plain property sheet. The Set
 * methods fill the pages before Run blocks in exec, and GetValues then reads the pages as they
 * stand, without looking at Run's result. The values live in the pages; the sheet only passes them
 * on.
 */
#include "kernelgen/qt/wizard_sheet.h"

#include <QPushButton>
#include <QTimer>

#include "kernelgen/qt/drivers_page.h"
#include "kernelgen/qt/objects_page.h"
#include "kernelgen/qt/systems_page.h"

namespace kernelgen::qt {

NrWizardPropertySheet::NrWizardPropertySheet(const LibraryTable& table, uint32_t defaultTick, bool wizard,
                                             QWidget* parent)
    : PropertySheet(QString::fromUtf8(kSheetCaption), parent), wizard_(wizard) {
    setObjectName(QString::fromUtf8(kSheetCaption));
    setAccessibleName(QString::fromUtf8(kSheetCaption));
    objects_ = new NrKernelObjectsPage(wizard);
    // The callback looks up objects_ at each call, so the objects page is created first.
    system_ = new NrSystemsPage(wizard, table, defaultTick, [this] { return objects_->GetLiveState(); });
    drivers_ = new NrDeviceDriversPage(wizard);
    AddPage(objects_, objects_->accessibleName());
    AddPage(system_, system_->accessibleName());
    AddPage(drivers_, drivers_->accessibleName());
    SetWizardMode(wizard);
    SetFinishOnEveryPage(wizard);
    // A button text such as "< &Back" gives the accessible name "Back".
    for (QPushButton* b : {OkButton(), CancelButton(), BackButton(), NextButton(), FinishButton()})
        b->setAccessibleName(b->text().remove('&').remove('<').remove('>').trimmed());
    resize(640, 440);
}

void NrWizardPropertySheet::showEvent(QShowEvent* event) {
    PropertySheet::showEvent(event);
    // The zero timer runs from the event loop, so the focus is set after this show event is done;
    // OkButton() as the context drops the call if the button is gone by then.
    if (!wizard_) QTimer::singleShot(0, OkButton(), [ok = OkButton()] { ok->setFocus(); });
}

void NrWizardPropertySheet::SetObjects(const SysGenValues& values) { objects_->SetValues(values); }
void NrWizardPropertySheet::SetSystem(const SysGenValues& values) { system_->SetValues(values); }
void NrWizardPropertySheet::SetDrivers(const std::vector<std::string>& libraries, const DriverList& drivers) {
    drivers_->SetData(libraries, drivers);
}

int NrWizardPropertySheet::Run() { return exec(); }

void NrWizardPropertySheet::GetValues(SysGenValues& values, DriverList& drivers, std::vector<std::string>& libraries) {
    objects_->GetValues(values);
    system_->GetValues(values);
    drivers_->GetData(libraries, drivers);
}

}  // namespace kernelgen::qt
