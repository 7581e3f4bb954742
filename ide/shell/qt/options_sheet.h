// "Options": the sheet of the Editor (234), Workspace (253) and File Types
// (3937) pages, and "Syntax Coloring" (3925). The pages show the plain page
// states and write the profile on OK and Apply.
#pragma once
#include <QDialog>
#include <array>

#include "ide/project/ui_services.h"
#include "ide/shell/editor_options.h"
#include "ide/shell/qt/file_types_page.h"
#include "ide/shell/settings_write_failures.h"
#include "platform/profile_store.h"
#include "platform/ui/property_sheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace nwb::qt {

class CChromaDialog : public QDialog {
public:
    CChromaDialog(UiServices& ui, QWidget* parent = nullptr);
    void LoadColours(const ColourRecord& record);
    void StoreColours(ColourRecord& record) const;
    void OnChangeColour(int slot);
    const CChromaState& State() const { return state_; }

private:
    void Repaint();
    UiServices& ui_;
    CChromaState state_;
    QCheckBox* use_;
    std::array<QLabel*, CChromaState::kSlotCount> samples_{};
};

class NrEditorPage : public platform::ui::PropertyPage {
public:
    NrEditorPage(UiServices& ui, platform::ProfileStore& profile, QWidget* parent = nullptr);
    bool OnKillActive() override;
    void OnSetActive() override;
    // OK and Apply: false (with the message shown) when the tab size is
    // refused; else the page's values are ready for the state's Write.
    bool OnApply();
    void OnFileTypeChanged(int kind);
    void OnSetFont();
    void OnSetColor();
    NrEditorPageState& State() { return state_; }
    std::function<void()> activated;

private:
    void ShowEditCopy();
    UiServices& ui_;
    NrEditorPageState state_;
    QRadioButton *hAsm_, *hC_, *tabs_, *spaces_;
    QComboBox* kind_;
    QLineEdit* tabSize_;
    QCheckBox* showTabs_;
};

class NrWksPage : public platform::ui::PropertyPage {
public:
    NrWksPage(platform::ProfileStore& profile, QWidget* parent = nullptr);
    void OnSetActive() override;
    // OK and Apply: the check box into the state, ready for its Write.
    void OnApply();
    const NrWksPageState& State() const { return state_; }
    std::function<void()> activated;

private:
    NrWksPageState state_;
    QCheckBox* save_;
};

class NrOptionsSheet : public platform::ui::PropertySheet {
public:
    // `failures`: the session's record of settings files that could not be written.
    NrOptionsSheet(UiServices& ui, platform::ProfileStore& profile, SettingsWriteFailures& failures,
                   QWidget* parent = nullptr);
    void SetFileTypeGroups(const NrFileTypeGroups& groups) { types_->SetGroups(groups); }
    void GetFileTypeGroups(NrFileTypeGroups& groups) const { types_->GetGroups(groups); }
    // After the sheet ended with OK: every page stores its values; a profile
    // that cannot be written is said once.
    void OnOK();
    NrEditorPage& Editor() { return *editor_; }
    NrWksPage& Workspace() { return *workspace_; }
    NrFileTypesPP& FileTypes() { return *types_; }

private:
    // OK and Apply: both pages' values.
    void StorePages();
    UiServices& ui_;
    platform::ProfileStore& profile_;
    SettingsWriteFailures& failures_;
    NrEditorPage* editor_;
    NrWksPage* workspace_;
    NrFileTypesPP* types_;
};

}  // namespace nwb::qt
