// The OTP configuration sheet's pages without their widgets: the device
// page's check sums, the options page's check boxes and the serial page's
// method, size, radix, address and serial number with the checks made when
// the page is left.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ide/debug/commands/otp_engine.h"
#include "ide/views/memory_dialog_checks.h"

namespace nwb {

namespace otpdlg {
// Device page.
inline constexpr unsigned kTopmark = 246, kDevice = 1158, kTopmarkLabel = 1175;
inline constexpr unsigned kOtpChecksum = 1160, kRamChecksum = 1161, kExamine = 1162, kProgram = 1163,
                          kCancel = 1164, kBlankCheck = 1166, kVerify = 1167;
// Options page: the check boxes of option bits 0 to 15.
inline constexpr std::array<unsigned, 16> kOptionChecks = {1018, 1019, 1020, 1022, 1021, 1023, 1024, 1025,
                                                           1026, 1027, 1028, 1029, 1034, 1035, 1036, 1037};
inline constexpr unsigned kReadEmulator = 1014, kReadDevice = 1171;
// Serial page.
inline constexpr unsigned kAddress = 1003, kSerial = 1163;
inline constexpr unsigned kMethodNone = 1168;     // then Pseudorandom 1169, Sequential 1170
inline constexpr unsigned kSizeOne = 1152;        // then 2-Byte 1153 .. 4-Byte 1155
inline constexpr unsigned kDecimal = 1156, kHexadecimal = 1157;
inline constexpr int kAddressChars = 4;
inline constexpr int kOptionCount = 16;
}  // namespace otpdlg

// The text a check sum is shown as ("0X1A2B").
std::string ChecksumText(int checksum);
// A check-sum text read back: "    * * * *" gives -1, another text its number (base 0).
int ChecksumValue(const std::string& text);
// The label of the topmark list for a selected topmark.
std::string TopmarkLabel(const std::string& topmark);

// Options page: one check per option name shown, at most 16.
class OtpOptionsPageModel {
public:
    std::array<bool, otpdlg::kOptionCount> checks{};
    int shownCount = 0;
    bool shown = false;
    void SetChecks(int word);
    int ReadChecks() const;
    // Read Device: the word read back is stored inverted, and the boxes show the inverse of the word read.
    void ShowReadDevice(int word, int& stored);
};

// What leaving the serial page does when a check fails.
struct SerialRefusal {
    DialogRefusal refusal;
    bool resetField = false;  // a method is chosen: the field is set to "0" instead of a message
};

class OtpSerialPageModel {
public:
    int method = kSerialNone;
    int size = 1;
    int rep = 0;  // 0 decimal, 1 hexadecimal
    std::string addressText, serialText;
    bool loaded = false, shown = false;

    // First activation: the frame's serial settings (an address or number of -1 counts as 0).
    void Load(const OtpFrameSettings& settings);
    // The characters the serial field takes for the size and radix.
    int SerialLimit() const;
    bool ControlsEnabled() const { return method != kSerialNone; }
    void ChooseDecimal();
    void ChooseHexadecimal();
    // Leaving the page: none lets it go; the field to reset or the message otherwise.
    std::optional<SerialRefusal> Validate(uint32_t romSize) const;
    // The page into the frame's settings.
    void Store(OtpFrameSettings& settings) const;
    // The number a program run advanced to.
    void ShowSerialNumber(uint32_t number);
};

}  // namespace nwb
