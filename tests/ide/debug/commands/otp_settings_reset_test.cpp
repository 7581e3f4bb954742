// The debug command group's OTP state reset reaches the OTP engine's settings of
// the transfer side installed into it.
#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/null_debug_views.h"
#include "ide/debug/commands/transfer_commands.h"
#include "transfer_fakes.h"

namespace xfertest {
namespace {

// Writes values into the OTP settings through the transfer commands, resets them through the debug
// group, and reads them back through the transfer commands, so the reset has to cross from one
// object to the other.
class NoOtpViews : public nwb::NullDebugViews {};

TEST(OtpStateReset, TheEngineSettingsGoBackToTheirDefaults) {
    FakeHost host;
    nwb::NrTransferCommands commands(host);
    NoOtpViews views;
    nwb::QueueDispatcher dispatcher;
    // Declared last, the group is destroyed first, while the host's ui, the views and the
    // dispatcher it was built on still exist.
    nwb::NrDebugCommands group(host.ui, views, dispatcher);
    commands.Install(group);

    // Bound by reference, so the assignments below change the engine's own settings, not a copy.
    nwb::OtpFrameSettings& s = commands.Otp().Settings();
    s.deviceId = 3;
    s.deviceChecked = 1;
    s.device.device = "OTP27";
    s.device.topmark = "T1";
    s.device.programmedChecksum = 0x1234;
    s.device.examinedChecksum = 0x4321;
    s.device.type = 2;
    s.options = 0x55;
    s.method = nwb::kSerialSequential;
    s.size = 4;
    s.address = 0x100;
    s.serialNumber = 77;
    s.rep = 1;

    group.ResetOtpState();
    // A fresh object supplies the expected type, options and rep; the other fields are held to
    // fixed values, such as size going from 4 back to 1.
    const nwb::OtpFrameSettings d;
    const nwb::OtpFrameSettings& r = commands.Otp().Settings();
    EXPECT_EQ(r.deviceId, nwb::OtpFrameSettings::kUnset);
    EXPECT_EQ(r.deviceChecked, nwb::OtpFrameSettings::kUnset);
    EXPECT_EQ(r.device.device, "");
    EXPECT_EQ(r.device.topmark, "");
    EXPECT_EQ(r.device.programmedChecksum, nwb::OTPDEVICE::kUnset);
    EXPECT_EQ(r.device.examinedChecksum, nwb::OTPDEVICE::kUnset);
    EXPECT_EQ(r.device.type, d.device.type);
    EXPECT_EQ(r.options, d.options);
    EXPECT_EQ(r.method, nwb::kSerialNone);
    EXPECT_EQ(r.size, 1);
    EXPECT_EQ(r.address, nwb::OtpFrameSettings::kUnset);
    EXPECT_EQ(r.serialNumber, nwb::OtpFrameSettings::kUnset);
    EXPECT_EQ(r.rep, d.rep);
}

}  // namespace
}  // namespace xfertest
