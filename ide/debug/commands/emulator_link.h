// The services that only an emulator's connection offers (the simulators have none): the firmware
// file of the next firmware transfer, the OTP device and option transfers, the OTP result record
// and the DC1 progress characters counted by the link with the event it raises for them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace nwb {

// The result record of an OTP operation, 8 bytes as the emulator sends it.
struct OTPGRALSTATUS {
    uint8_t status = 0;  // 0 passed; on ICSP emulators also the adapter fault
    uint8_t spare = 0;
    uint16_t checksum = 0;
    uint16_t address = 0;  // failing address, or the first non-blank one
    uint8_t expected = 0;
    uint8_t actual = 0;
};

class EmulatorLink {
public:
    virtual ~EmulatorLink() = default;
    // Firmware, boot-ROM and alternative-ROM transfers name their file here first.
    virtual void SetBSCFileName(const std::string& path) = 0;
    virtual void SetOTPDeviceID(int id) = 0;
    virtual void GetOTPStatus(OTPGRALSTATUS& status) const = 0;
    virtual void SetOTPOptions(uint8_t options) = 0;
    virtual void SetOTPOptionsExtended(uint16_t options, int optionBytes) = 0;
    virtual void SetExtendedOptionBytes(int optionBytes) = 0;
    virtual uint8_t GetOTPOptions() const = 0;
    virtual uint16_t GetOTPOptionsExtended() const = 0;
    // The DC1 progress units counted since the last SetDC1(0).
    virtual int GetDC1() const = 0;
    virtual void SetDC1(int value) = 0;
    // The manual-reset event the link raises with each DC1: wait (true when raised) and reset.
    virtual bool WaitDC1Event(std::chrono::milliseconds timeout) = 0;
    virtual void ResetDC1Event() = 0;
};

}  // namespace nwb
