// The emulator configuration dialog and the OTP sheet's pages without widgets.
#include <gtest/gtest.h>

#include "ide/views/emulator_config.h"
#include "ide/views/otp_pages.h"

namespace nwb {
namespace {

TEST(EmulatorConfig, PortsAndBaudRates) {
    struct Case {
        const char* recordPort;
        unsigned long recordBaud;
        std::vector<std::string> ports;
        int pickPort, pickBaud;  // -1: untouched
        const char* port;
        unsigned long baud;
        bool changed;
    };
    const Case cases[] = {
        // OK without touching a box stores the same settings and reports no change.
        {"/dev/ttyS1", 19200, {"/dev/ttyS0", "/dev/ttyS1"}, -1, -1, "/dev/ttyS1", 19200, false},
        // A port not found shows the first one, and OK stores it.
        {"/dev/ttyUSB3", 9600, {"/dev/ttyS0", "/dev/ttyS1"}, -1, -1, "/dev/ttyS0", 9600, false},
        {"/dev/ttyS0", 9600, {"/dev/ttyS0", "/dev/ttyS1"}, 1, 3, "/dev/ttyS1", 57600, true},
        // No port at all: the record keeps its port.
        {"/dev/ttyS4", 9600, {}, -1, 1, "/dev/ttyS4", 19200, true},
        // A rate the box does not list stays when no entry is chosen.
        {"/dev/ttyS0", 115200, {"/dev/ttyS0"}, -1, -1, "/dev/ttyS0", 115200, false},
    };
    for (const Case& c : cases) {
        targetconn::NrEmulConfig record;
        record.SetCommPort(c.recordPort);
        record.SetBaudRate(c.recordBaud);
        EmulatorConfigModel m(record, c.ports);
        if (c.pickPort >= 0) m.SelectPort(c.pickPort);
        if (c.pickBaud >= 0) m.SelectBaud(c.pickBaud);
        m.Apply();
        EXPECT_EQ(record.GetCommPort(), c.port) << c.recordPort;
        EXPECT_EQ(record.GetBaudRate(), c.baud) << c.recordPort;
        EXPECT_EQ(m.IsChanged(), c.changed) << c.recordPort;
    }
}

TEST(OtpSerialPage, LeavingChecksTheNumberForItsSizeAndTheAddress) {
    const std::string serial = "SERIAL NUMBER NOT VALID!. Serial Number out of range.";
    const std::string address = "ADDRESS NOT VALID! Serial Number address bigger than device rom size.";
    struct Case {
        int method, size, rep;
        const char *number, *addressText;
        std::optional<SerialRefusal> answer;
    };
    const auto refuse = [](const std::string& text, unsigned field, bool reset) {
        return std::optional<SerialRefusal>(SerialRefusal{{text, field}, reset});
    };
    const Case cases[] = {
        {0, 1, 0, "255", "", std::nullopt},  // an empty address is 0
        {0, 1, 0, "256", "", refuse(serial, otpdlg::kSerial, false)},
        {1, 1, 0, "256", "", refuse(serial, otpdlg::kSerial, true)},  // a method: the field is reset instead
        {0, 2, 1, "FFFF", "", std::nullopt},
        {0, 2, 1, "10000", "", refuse(serial, otpdlg::kSerial, false)},
        {0, 3, 0, "16777215", "", std::nullopt},
        {0, 3, 1, "1000000", "", refuse(serial, otpdlg::kSerial, false)},
        {0, 4, 0, "4294967295", "", std::nullopt},
        {0, 4, 0, "4294967296", "", refuse(serial, otpdlg::kSerial, false)},
        {0, 4, 1, "FFFFFFFF", "", std::nullopt},
        {0, 1, 0, "1A", "", refuse(serial, otpdlg::kSerial, false)},  // hex digits in decimal
        {0, 1, 1, "1a", "", std::nullopt},
        {0, 1, 0, "1", "8000", std::nullopt},  // the program length itself
        {0, 1, 0, "1", "0x8000", std::nullopt},
        {0, 1, 0, "1", "8001", refuse(address, otpdlg::kAddress, false)},
        {2, 1, 0, "1", "80G", refuse(address, otpdlg::kAddress, true)},
    };
    for (const Case& c : cases) {
        OtpSerialPageModel page;
        page.method = c.method;
        page.size = c.size;
        page.rep = c.rep;
        page.serialText = c.number;
        page.addressText = c.addressText;
        const auto answer = page.Validate(0x8000);
        ASSERT_EQ(answer.has_value(), c.answer.has_value()) << c.number << " " << c.addressText;
        if (answer) {
            EXPECT_EQ(answer->refusal, c.answer->refusal);
            EXPECT_EQ(answer->resetField, c.answer->resetField);
        }
    }
}

TEST(OtpSerialPage, LoadRadixLimitsAndStore) {
    OtpFrameSettings settings;  // address and number unset
    settings.method = kSerialSequential;
    settings.size = 2;
    OtpSerialPageModel page;
    page.Load(settings);
    EXPECT_EQ(page.addressText, "0");
    EXPECT_EQ(page.serialText, "0");
    EXPECT_TRUE(page.ControlsEnabled());
    page.serialText = "255";
    page.ChooseHexadecimal();
    EXPECT_EQ(page.serialText, "FF");
    EXPECT_EQ(page.SerialLimit(), 4);
    page.ChooseDecimal();
    EXPECT_EQ(page.serialText, "255");
    EXPECT_EQ(page.SerialLimit(), 5);
    page.addressText = "1F0";
    page.Store(settings);
    EXPECT_EQ(settings.address, 0x1F0);
    EXPECT_EQ(settings.serialNumber, 255);
    EXPECT_EQ(settings.size, 2);
    // A second activation keeps what the page holds.
    settings.serialNumber = 7;
    page.Load(settings);
    EXPECT_EQ(page.serialText, "255");
    page.rep = 1;
    page.ShowSerialNumber(0xABCD);
    EXPECT_EQ(page.serialText, "abcd");
}

TEST(OtpOptionsPage, ChecksAndReadDevice) {
    OtpOptionsPageModel page;
    page.shownCount = 12;
    page.SetChecks(0x00F0);
    EXPECT_EQ(page.ReadChecks(), 0x00F0);
    int stored = 0;
    page.ShowReadDevice(0x00F0, stored);
    EXPECT_EQ(stored, 0xFF0F);
    EXPECT_EQ(page.ReadChecks(), 0x0F0F);  // the boxes beyond the shown ones count 0
    EXPECT_EQ(ChecksumText(0x1a2b), "0X1A2B");
    EXPECT_EQ(ChecksumValue("0X1A2B"), 0x1a2b);
    EXPECT_EQ(ChecksumValue(""), 0);
    EXPECT_EQ(ChecksumValue("    * * * *"), -1);
    EXPECT_EQ(TopmarkLabel("velkrom"), "Memory:");
    EXPECT_EQ(TopmarkLabel("Standard"), "Topmark:");
}

}  // namespace
}  // namespace nwb
