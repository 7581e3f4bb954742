// The start-up register dialogs: program counter and stack, OrvoBT (with its
// five bank registers) and OrvoN (both stacks, four chip selects, RAM, ADL).
// Every number is shown and typed in the format chosen by Hex / Decimal.
#pragma once
#include <QDialog>
#include <map>
#include <string>

#include "ide/project/frame_services.h"
#include "ide/project/initial_settings.h"
#include "ide/project/project_dialogs.h"
#include "ide/project/qt/dialog_util.h"
#include "ide/project/ui_services.h"

class QLineEdit;
class QRadioButton;
class QComboBox;
class QCheckBox;
class QLabel;
class QBoxLayout;

namespace nwb {
class NrMcuDatabase;
}

namespace nwb::qt {

// A dialog of number edits checked in order on OK.
class NumberFormDialog : public QDialog {
public:
    QLineEdit* Edit(const char* id) const;
    bool IsHex() const;
    int Base() const { return IsHex() ? kHexBase : kDecimalBase; }

protected:
    NumberFormDialog(UiServices& ui, NrMcuDatabase& db, std::string chip, NumberForm& form, QWidget* parent);
    QLineEdit* AddEdit(const char* id, int maxLength);
    // The "Format" group with Hex (1219) and Decimal (1220).
    QWidget* FormatGroup();
    void ShowTexts();
    void TakeTexts();
    // The edits into the form and checked; the first failure's box and focus.
    bool CheckTexts(int failure);
    void SetHex(bool hex);
    virtual void BaseChanged(int newBase);

    UiServices& ui_;
    NrMcuDatabase& db_;
    std::string chip_;  // the chip of the parent dialog, for Default

private:
    NumberForm& formRef_;
    std::map<std::string, QLineEdit*> edits_;
    QRadioButton* hex_ = nullptr;
    QRadioButton* decimal_ = nullptr;
};

// "PC/Stack Initializations": the caller sets and reads the texts.
class NrInitPCStackDialog : public NumberFormDialog {
public:
    NrInitPCStackDialog(UiServices& ui, NrMcuDatabase& db, const std::string& chip, bool connected,
                        QWidget* parent = nullptr);
    void SetTexts(const std::string& pc, const std::string& stack, bool hex);
    std::string ProgramCounterText() const;
    std::string StackText() const;
    void OnDefault();
    void OnOK();

private:
    NumberForm form_;
};

// "Initializations" of an OrvoBT chip.
class OrvoBTInitialSettingDlg : public NumberFormDialog {
public:
    OrvoBTInitialSettingDlg(UiServices& ui, NrMcuDatabase& db, const std::string& chip, bool connected,
                            QWidget* parent = nullptr);
    static void GetDefaults(OrvoBTRegisters& out) { out = OrvoBTRegisters{}; }
    // Texts by control id (1218, 1003, 1006, 1223, 1004, 1005, 1007).
    void SetText(const char* id, const std::string& text);
    std::string Text(const char* id) const;
    void SetHexFlag(bool hex) { SetHex(hex); }
    void OnDefault();
    void OnOK();

private:
    NumberForm form_;
};

// "Initializations" of an OrvoN chip: shows the given values and keeps what OK took. While
// connected, as the other two, it offers nothing to change.
class NrORVONInitialSettingDlg : public NumberFormDialog {
public:
    NrORVONInitialSettingDlg(UiServices& ui, NrMcuDatabase& db, const StartupValues& values, const std::string& chip,
                             bool connected, QWidget* parent = nullptr);
    const OrvoNForm& Values() const { return model_; }
    // After OK: the given values with the dialog's in place.
    const StartupValues& Taken() const { return taken_; }
    void OnDefault();
    void OnOK();
    void OnChipSelect(int index);
    void OnRamChecks();

private:
    void BaseChanged(int newBase) override;
    void ShowRam();

    StartupValues taken_;
    OrvoNForm model_;
    QComboBox* chipSelect_;
    QCheckBox* internalRam_;
    QCheckBox* maccRam_;
    QCheckBox* adl_;
    QLabel* pageLabel_;
};

// Opens the dialog that fits the chip with the state's values and reads them
// back on OK. False on Cancel. The frame only answers whether a link is open.
bool RunInitialSettings(UiServices& ui, NrMcuDatabase& db, FrameServices& frame, const DialogRunner& runner,
                        QWidget* parent, InitialSettingsState& state);

}  // namespace nwb::qt
