// The modeless "OTP Configuration" sheet: the Device (220), Programming
// Options (3926) and Device Serialization (221) pages over the frame's OTP
// engine. It deletes itself when closed, after storing its pages.
#pragma once
#include <functional>

#include "ide/debug/commands/otp_engine.h"
#include "ide/views/otp_pages.h"
#include "platform/ui/property_sheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace nwb {
class UiServices;
}

namespace nwb::qt {

class QtComboBox;

class OtpDevicePage final : public platform::ui::PropertyPage {
public:
    OtpDevicePage(OtpEngine& engine, UiServices& ui, QWidget* parent = nullptr);
    ~OtpDevicePage() override;
    // The sheet's opening: the lists from the frame's device record.
    void Initialize();
    std::string SelectedDevice() const;
    std::string SelectedTopmark() const;
    void SetProgrammedChecksum(int checksum) { programmed_ = ChecksumText(checksum); }
    void SetExaminedChecksum(int checksum) { examined_ = ChecksumText(checksum); }
    // The device record into the frame, once initialised.
    void Store();

private:
    void UpdateTopmarkControls();
    void OnDeviceChanged();
    void OnTopmarkChanged();
    // A button's operation when the operation rule holds, else the warning.
    void Operation(const std::function<void()>& run);
    OtpEngine& engine_;
    UiServices& ui_;
    QComboBox *device_, *topmark_;
    std::unique_ptr<QtComboBox> deviceList_, topmarkList_;
    QLabel* topmarkLabel_;
    std::string programmed_, examined_;
    bool initialized_ = false;
    bool filling_ = false;
};

class OtpOptionsPage final : public platform::ui::PropertyPage {
public:
    OtpOptionsPage(OtpEngine& engine, UiServices& ui, QWidget* parent = nullptr);
    void OnSetActive() override;
    void SetChecks(int word);
    void Store();
    bool Shown() const { return model_.shown; }

private:
    void Read();
    void Show();
    OtpEngine& engine_;
    UiServices& ui_;
    OtpOptionsPageModel model_;
    QCheckBox* checks_[otpdlg::kOptionCount];
    QPushButton* readDevice_;
};

class OtpSerialPage final : public platform::ui::PropertyPage {
public:
    OtpSerialPage(OtpEngine& engine, UiServices& ui, QWidget* parent = nullptr);
    void OnSetActive() override;
    bool OnKillActive() override;
    void Store();
    void ShowSerialNumber(uint32_t number);
    OtpSerialPageModel& Model() { return model_; }

private:
    void Read();
    void Show();
    OtpEngine& engine_;
    UiServices& ui_;
    OtpSerialPageModel model_;
    QRadioButton* methods_[3];
    QRadioButton* sizes_[4];
    QRadioButton *decimal_, *hex_;
    QLineEdit *address_, *serial_;
};

class OtpConfigurationSheet final : public platform::ui::PropertySheet, public OtpSheet {
public:
    // `closed` runs once the sheet has stored its pages and left the engine.
    OtpConfigurationSheet(OtpEngine& engine, UiServices& ui, std::function<void()> closed, QWidget* parent);
    // The opening steps: the device lists, the option bits to the emulator, the options read back.
    void Open();

    OtpDevicePage* DevicePage() const { return device_; }
    OtpOptionsPage* OptionsPage() const { return options_; }
    OtpSerialPage* SerialPage() const { return serial_; }

    // OtpSheet
    std::string SelectedDevice() override { return device_->SelectedDevice(); }
    std::string SelectedTopmark() override { return device_->SelectedTopmark(); }
    void StorePages() override;
    void ShowSerialNumber(uint32_t number) override { serial_->ShowSerialNumber(number); }
    void SetProgrammedChecksum(int checksum) override { device_->SetProgrammedChecksum(checksum); }
    void SetExaminedChecksum(int checksum) override { device_->SetExaminedChecksum(checksum); }

    // Escape closes the sheet as its window's close button does.
    void reject() override { close(); }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    OtpEngine& engine_;
    std::function<void()> closed_;
    OtpDevicePage* device_;
    OtpOptionsPage* options_;
    OtpSerialPage* serial_;
    bool left_ = false;
};

}  // namespace nwb::qt
