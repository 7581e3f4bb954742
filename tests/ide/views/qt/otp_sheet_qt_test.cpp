// The OTP configuration sheet offscreen over the OTP engine on a scripted
// emulator connection: opening selects the device and writes the options,
// the pages show the device's lists and options, the serial page refuses a
// number above its size, a program run's serial number and check sum reach
// the open sheet, closing stores the pages and drops later values.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "common/required.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/debug/commands/otp_engine.h"
#include "ide/project/fixture.h"
#include "ide/project/mcu_database.h"
#include "ide/views/qt/otp_sheet_qt.h"
#include "ide/views/qt/qt_debug_dialogs.h"
#include "transfer_fakes.h"

namespace {

using namespace xfertest;

class NoPicker final : public nwb::FilePicker {
public:
    std::optional<std::string> PickFile(const nwb::FilePickRequest&) override { return std::nullopt; }
};

template <class W = QWidget>
W* Find(QWidget* parent, unsigned id) {
    return &testreq::Required(parent->findChild<W*>(QString::number(id)), "control " + std::to_string(id));
}

class OtpSheetQt : public testing::Test {
protected:
    explicit OtpSheetQt(const std::string& extraSql = "") : scratch_("otpsheet"), database_(dbUi_) {
        const std::string path = (scratch_.path() / "fixture.nvd").string();
        // A1's topmarks (mask 5) named as its OTP device rows.
        nwbtest::BuildDatabase(path, nwbtest::ReadText(NV_DEVICEDB_FIXTURE_SQL) +
                                         "UPDATE Topmark SET Name = 'TM1' WHERE Name = 'T1';"
                                         "UPDATE Topmark SET Name = 'TM3' WHERE Name = 'T3';" +
                                         extraSql);
        database_.SetPath(path);
        database_.Init();
        host_.comm = &comm_;
        host_.emulator = &comm_;
        host_.database = &database_;
        host_.targetChip = "A1";
        host_.family = "Alpha";
        host_.sessionOpen = false;
        host_.chip.ProgLength = 0x1000;
        host_.chip.ReadOption = 1;
        host_.chip.EmulatorName = "EmuOne";
        comm_.otpStatus.checksum = 0x1234;
        engine_.SetFinishPause(std::chrono::milliseconds(0));
    }
    std::vector<int> Sent() {
        std::vector<int> codes;
        for (const auto& s : comm_.sent) codes.push_back(s.form == xfertest::Sent::Started ? -s.code : s.code);
        return codes;
    }
    nwb::qt::OtpConfigurationSheet* Open() {
        dialogs_.OnOtpOptions();
        return dialogs_.OtpSheetWindow();
    }

    ScratchFolder scratch_;
    nwbtest::RecordingUi dbUi_;
    nwb::NrMcuDatabase database_;
    ScriptedComm comm_;
    FakeHost host_;
    nwb::OtpEngine engine_{host_};
    NoPicker picker_;
    std::vector<bool> menu_;
    nwb::qt::QtDebugDialogs dialogs_{nullptr, host_.ui, picker_, engine_, {}, [this](bool on) { menu_.push_back(on); }};
};

TEST_F(OtpSheetQt, OpensOnTheDeviceWritesItsOptionsAndClosesStoringThePages) {
    engine_.Settings().options = 0b01;
    nwb::qt::OtpConfigurationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(engine_.Sheet(), sheet);
    EXPECT_EQ(menu_, std::vector<bool>{true});
    EXPECT_EQ(engine_.OptionsMenuText(), "!Close &OTP");
    EXPECT_EQ(sheet->windowTitle(), "OTP Configuration");
    // The sheet opens 460 by 296 pixels, or as large as its pages need in the machine's fonts.
    EXPECT_EQ(sheet->width(), std::max(460, sheet->minimumSizeHint().width()));
    EXPECT_GE(sheet->height(), 296);
    // The device of the project, its "Standard"-less topmark list on the first entry, the option
    // bits sent in the extended form, then read back from the emulator after the device check.
    EXPECT_EQ(sheet->SelectedDevice(), "A1");
    EXPECT_EQ(sheet->SelectedTopmark(), "TM1");
    EXPECT_EQ(Sent(), (std::vector<int>{14, 116, 14, 118}));
    EXPECT_EQ(comm_.deviceId, 11);
    EXPECT_EQ(Find<QLabel>(sheet, nwb::otpdlg::kTopmarkLabel)->text(), "&Topmark:");
    SaveScreenshot(sheet, "otp_sheet_device");

    ASSERT_TRUE(sheet->SetActivePage(1));
    int shown = 0;
    for (unsigned id : nwb::otpdlg::kOptionChecks)
        if (Find<QCheckBox>(sheet, id)->isVisibleTo(sheet)) ++shown;
    EXPECT_GT(shown, 0);
    EXPECT_FALSE(Find<QPushButton>(sheet, nwb::otpdlg::kReadEmulator)->isVisibleTo(sheet));
    // TM1's device row cannot read its options back.
    EXPECT_FALSE(Find<QPushButton>(sheet, nwb::otpdlg::kReadDevice)->isEnabled());
    SaveScreenshot(sheet, "otp_sheet_options");

    ASSERT_TRUE(sheet->SetActivePage(2));
    Find<QRadioButton>(sheet, nwb::otpdlg::kMethodNone + 2)->click();  // Sequential
    Find<QRadioButton>(sheet, nwb::otpdlg::kSizeOne + 1)->click();     // 2-Byte
    auto* serial = Find<QLineEdit>(sheet, nwb::otpdlg::kSerial);
    serial->setText("70000");
    // A number above the size: the page stays, and with a method chosen the field is reset.
    EXPECT_FALSE(sheet->SetActivePage(0));
    EXPECT_EQ(serial->text(), "0");
    serial->setText("255");
    Find<QRadioButton>(sheet, nwb::otpdlg::kHexadecimal)->click();
    EXPECT_EQ(serial->text(), "FF");
    Find<QLineEdit>(sheet, nwb::otpdlg::kAddress)->setText("40");
    SaveScreenshot(sheet, "otp_sheet_serial");
    EXPECT_TRUE(sheet->SetActivePage(0));

    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs_.OtpSheetWindow(), nullptr);
    EXPECT_EQ(engine_.Sheet(), nullptr);
    EXPECT_EQ(menu_, (std::vector<bool>{true, false}));
    const nwb::OtpFrameSettings& s = engine_.Settings();
    EXPECT_EQ(s.method, nwb::kSerialSequential);
    EXPECT_EQ(s.size, 2);
    EXPECT_EQ(s.rep, 1);
    EXPECT_EQ(s.serialNumber, 0xFF);
    EXPECT_EQ(s.address, 0x40);
    EXPECT_EQ(s.device.device, "A1");
    EXPECT_EQ(s.deviceChecked, -1);
}

TEST_F(OtpSheetQt, SerialPageWithoutMethodShowsTheMessage) {
    nwb::qt::OtpConfigurationSheet* sheet = Open();
    ASSERT_TRUE(sheet->SetActivePage(2));
    Find<QLineEdit>(sheet, nwb::otpdlg::kSerial)->setText("256");  // 1-Byte, decimal
    host_.ui.boxes.clear();
    EXPECT_FALSE(sheet->SetActivePage(1));
    EXPECT_EQ(host_.ui.BoxTexts(), std::vector<std::string>{"SERIAL NUMBER NOT VALID!. Serial Number out of range."});
    Find<QLineEdit>(sheet, nwb::otpdlg::kSerial)->setText("12");
    Find<QLineEdit>(sheet, nwb::otpdlg::kAddress)->setText("FFFF");  // above the program length
    EXPECT_FALSE(sheet->SetActivePage(1));
    EXPECT_EQ(host_.ui.BoxTexts().back(), "ADDRESS NOT VALID! Serial Number address bigger than device rom size.");
    dialogs_.CloseOtpSheet();
}

TEST_F(OtpSheetQt, AProgramRunsValuesReachTheOpenSheetAndNotAClosedOne) {
    engine_.Settings().method = nwb::kSerialSequential;
    engine_.Settings().serialNumber = 41;
    engine_.Settings().address = 0x40;
    nwb::qt::OtpConfigurationSheet* sheet = Open();
    ASSERT_TRUE(sheet->SetActivePage(2));
    Find<QPushButton>(sheet, nwb::otpdlg::kProgram)->click();
    engine_.WaitForWorker();
    // The number written was the page's; the advanced one shows on the page.
    EXPECT_EQ(Find<QLineEdit>(sheet, nwb::otpdlg::kSerial)->text(), "42");
    EXPECT_EQ(engine_.Settings().serialNumber, 42);

    // Closed while a run goes on: its results find no sheet.
    Find<QPushButton>(sheet, nwb::otpdlg::kProgram)->click();
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine_.WaitForWorker();
    EXPECT_EQ(engine_.Settings().serialNumber, 43);
    EXPECT_EQ(engine_.Sheet(), nullptr);
}

class TopmarklessOtpSheetQt : public OtpSheetQt {
protected:
    TopmarklessOtpSheetQt() : OtpSheetQt("UPDATE \"Alpha family\" SET \"Topmark Mask\" = 0;") {}
};

TEST_F(TopmarklessOtpSheetQt, HidesTheTopmarkList) {
    nwb::qt::OtpConfigurationSheet* sheet = Open();
    EXPECT_EQ(sheet->SelectedDevice(), "A1");
    EXPECT_FALSE(Find<QComboBox>(sheet, nwb::otpdlg::kTopmark)->isVisibleTo(sheet));
    EXPECT_FALSE(Find<QLabel>(sheet, nwb::otpdlg::kTopmarkLabel)->isVisibleTo(sheet));
    dialogs_.CloseOtpSheet();
}

TEST_F(OtpSheetQt, ButtonsWhileTheTargetRunsWarn) {
    nwb::qt::OtpConfigurationSheet* sheet = Open();
    host_.sessionOpen = true;
    host_.halted = false;
    host_.ui.boxes.clear();
    Find<QPushButton>(sheet, nwb::otpdlg::kBlankCheck)->click();
    EXPECT_EQ(host_.ui.BoxTexts(),
              std::vector<std::string>{"Emulator running!  Please stop running before device communication."});
    // The Tools item closes the open sheet.
    dialogs_.OnOtpOptions();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs_.OtpSheetWindow(), nullptr);
}

}  // namespace
