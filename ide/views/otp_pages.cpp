/*
 * Converts the OTP sheet's values between numbers, bit words and the texts its pages show. The
 * options page maps a 16-bit word to check boxes and back. The serial page is filled once by Load,
 * converts its number when the radix changes, is checked by Validate and written back by Store.
 * Its rep field decides how serialText is read, so the two must change together.
 */
#include "ide/views/otp_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "ide/res/strings.h"
#include "platform/text_case.h"

namespace nwb {

namespace {

// ChecksumValue compares the whole text, so the leading spaces count.
constexpr const char* kNoChecksum = "    * * * *";
// The serial field's characters by size 1 to 4: decimal, then hexadecimal.
constexpr int kDecimalLimits[] = {3, 5, 8, 10};
// Two hex digits per byte; the decimal counts above are the lengths of 255, 65535, 16777215 and
// 4294967295.
constexpr int kHexLimits[] = {2, 4, 6, 8};
// The largest number each size holds.
constexpr uint64_t kSizeMax[] = {0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Sizes outside 1 to 4 are pulled to the nearest end, so the table lookups stay in range.
int SizeIndex(int size) { return std::clamp(size, 1, 4) - 1; }

std::string Format(const char* format, uint32_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

// The prefix is upper-cased along with the digits, and a negative sum prints as its unsigned
// 32-bit pattern.
std::string ChecksumText(int checksum) { return Upper(Format("0x%x", static_cast<uint32_t>(checksum))); }

int ChecksumValue(const std::string& text) {
    if (text == kNoChecksum) return OTPDEVICE::kUnset;
    // Base 0 lets the prefix choose the radix, so "0X1A2B" from ChecksumText reads back as 6699.
    return static_cast<int>(std::strtoul(text.c_str(), nullptr, 0));
}

std::string TopmarkLabel(const std::string& topmark) {
    return platform::EqualNoCase(topmark, "VelkRom") || platform::EqualNoCase(topmark, "VelkCGRom") ? "Memory:"
                                                                                                     : "Topmark:";
}

// ---- options ----

void OtpOptionsPageModel::SetChecks(int word) {
    for (int k = 0; k < otpdlg::kOptionCount; ++k) checks[static_cast<size_t>(k)] = (word >> k & 1) != 0;
}

int OtpOptionsPageModel::ReadChecks() const {
    int word = 0;
    // Bits beyond the shown boxes read as 0: with two shown, a word of 5 set by SetChecks comes
    // back as 1.
    for (int k = 0; k < shownCount && k < otpdlg::kOptionCount; ++k)
        if (checks[static_cast<size_t>(k)]) word |= 1 << k;
    return word;
}

void OtpOptionsPageModel::ShowReadDevice(int word, int& stored) {
    // A word of FFFE is stored as 0001, and the loop below checks box 0 alone, so boxes and stored
    // word agree.
    stored = word ^ 0xFFFF;
    for (int k = 0; k < shownCount && k < otpdlg::kOptionCount; ++k) checks[static_cast<size_t>(k)] = (word >> k & 1) == 0;
}

// ---- serial ----

void OtpSerialPageModel::Load(const OtpFrameSettings& settings) {
    // Later activations return here, which keeps what the user has typed.
    if (loaded) return;
    loaded = true;
    method = settings.method;
    size = settings.size;
    rep = settings.rep;
    const uint32_t address = settings.address == OtpFrameSettings::kUnset ? 0 : static_cast<uint32_t>(settings.address);
    const uint32_t number =
        settings.serialNumber == OtpFrameSettings::kUnset ? 0 : static_cast<uint32_t>(settings.serialNumber);
    addressText = Format("%X", address);
    // Formats by rep, so rep must be taken from the settings first.
    ShowSerialNumber(number);
}

int OtpSerialPageModel::SerialLimit() const {
    return rep == 1 ? kHexLimits[SizeIndex(size)] : kDecimalLimits[SizeIndex(size)];
}

void OtpSerialPageModel::ChooseDecimal() {
    // A repeated click must not convert again: decimal "255" read as hex would turn into "597".
    if (rep == 0) return;
    rep = 0;
    serialText = Format("%u", static_cast<uint32_t>(std::strtoul(serialText.c_str(), nullptr, 16)));
}

void OtpSerialPageModel::ChooseHexadecimal() {
    if (rep == 1) return;
    rep = 1;
    serialText = Upper(Format("%x", static_cast<uint32_t>(std::strtoull(serialText.c_str(), nullptr, 10))));
}

std::optional<SerialRefusal> OtpSerialPageModel::Validate(uint32_t romSize) const {
    // The page asks for a field reset rather than a message when a serial method is chosen.
    const bool reset = method != kSerialNone;
    const std::string serial = Upper(serialText);
    const bool digits = std::all_of(serial.begin(), serial.end(), [&](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || (rep == 1 && c >= 'A' && c <= 'F');
    });
    // A number the serial size cannot hold would be cut when it is written.
    const uint64_t value = digits && !serial.empty() ? std::strtoull(serial.c_str(), nullptr, rep == 1 ? 16 : 10) : 0;
    if (!digits || serial.size() > 10 || value > kSizeMax[SizeIndex(size)])
        return SerialRefusal{{res::LoadString(res::IDS_OTP_SERIAL_NOT_VALID), otpdlg::kSerial}, reset};
    std::string address = Upper(addressText);
    const bool addressChars = std::all_of(address.begin(), address.end(), [](char c) {
        return c == 'X' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
    });
    // Dropping every X lets a typed "0x1F" through: it becomes "01F", and the prefix is added back
    // for parsing.
    address.erase(std::remove(address.begin(), address.end(), 'X'), address.end());
    if (!addressChars || std::strtoull(("0x" + address).c_str(), nullptr, 16) > romSize)
        return SerialRefusal{{res::LoadString(res::IDS_OTP_ADDRESS_NOT_VALID), otpdlg::kAddress}, reset};
    return std::nullopt;
}

void OtpSerialPageModel::Store(OtpFrameSettings& settings) const {
    settings.method = method;
    settings.size = size;
    settings.rep = rep;
    settings.address = static_cast<int>(std::strtoul(addressText.c_str(), nullptr, 16));
    // The base must match the radix the text was written in, as in Validate.
    settings.serialNumber = static_cast<int>(std::strtoul(serialText.c_str(), nullptr, rep == 1 ? 16 : 10));
}

void OtpSerialPageModel::ShowSerialNumber(uint32_t number) {
    serialText = Format(rep == 1 ? "%x" : "%u", number);
}

}  // namespace nwb
