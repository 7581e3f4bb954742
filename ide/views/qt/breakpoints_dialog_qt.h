// The "Breakpoints" dialog (217) and its "Add Breakpoint" sheet with the
// Line (218) and Address (235) pages.
#pragma once
#include <QDialog>

#include "ide/views/breakpoints_dialog.h"
#include "ide/views/file_picker.h"
#include "platform/ui/property_sheet.h"

class QLineEdit;
class QRadioButton;
class QPushButton;
class QTreeWidget;

namespace nwb {
class UiServices;
}

namespace nwb::qt {

// The page owns its model by value but keeps only references to the source, the services and the
// file picker, so those three must outlive it.
class BreakpointLinePage final : public platform::ui::PropertyPage {
public:
    BreakpointLinePage(BreakpointSource& source, UiServices& ui, FilePicker& files, QWidget* parent = nullptr);
    LinePageModel& Model() { return model_; }
    void OnSetActive() override;
    bool OnKillActive() override;

private:
    BreakpointSource& source_;
    UiServices& ui_;
    FilePicker& files_;
    LinePageModel model_;
    QLineEdit *file_, *line_;
};

class BreakpointAddressPage final : public platform::ui::PropertyPage {
public:
    // The limit is taken by value at construction, and the page has no field of its own for it.
    BreakpointAddressPage(uint32_t limit, UiServices& ui, QWidget* parent = nullptr);
    AddressPageModel& Model() { return model_; }
    void OnSetActive() override;
    bool OnKillActive() override;

private:
    UiServices& ui_;
    AddressPageModel model_;
    QLineEdit* address_;
    QRadioButton *decimal_, *hex_;
};

// The sheet as the dialog's Add runs it: its pages from the preset; the answer after OK.
class AddBreakpointSheet final : public platform::ui::PropertySheet {
public:
    AddBreakpointSheet(const AddBreakpointPreset& preset, BreakpointSource& source, uint32_t limit, UiServices& ui,
                       FilePicker& files, QWidget* parent);
    AddBreakpointAnswer Answer() const;
    // Both page pointers start as null and the pages come from the preset, so test the result
    // before using it.
    BreakpointLinePage* LinePage() const { return line_; }
    BreakpointAddressPage* AddressPage() const { return address_; }

private:
    BreakpointLinePage* line_ = nullptr;
    BreakpointAddressPage* address_ = nullptr;
};

class BreakpointsDialog final : public QDialog {
public:
    BreakpointsDialog(BreakpointsDialogModel& model, BreakpointSource& source, UiServices& ui, FilePicker& files,
                      QWidget* parent);
    // Add's sheet is run through this (tests answer it without showing it).
    using SheetRunner = std::function<int(AddBreakpointSheet&)>;
    // Replaces the runner held so far. The runner gets the sheet by reference, so it can reach the
    // pages through LinePage and AddressPage before it returns its int.
    void SetSheetRunner(SheetRunner run) { runSheet_ = std::move(run); }
    void OnAdd();
    void OnRemove();
    void OnRemoveAll();
    void OnEditCode();
    QTreeWidget* List() const { return list_; }

private:
    void Fill();
    void UpdateButtons();
    // Returned by value, so the numbers stay usable while the list they were read from is filled
    // again.
    std::vector<int> Selected() const;
    // The model is a reference, not a copy: it has to outlive the dialog, as do the source, the
    // services and the file picker below.
    BreakpointsDialogModel& model_;
    BreakpointSource& source_;
    UiServices& ui_;
    FilePicker& files_;
    SheetRunner runSheet_;
    QTreeWidget* list_;
    QPushButton *editCode_, *remove_, *removeAll_;
};

}  // namespace nwb::qt
