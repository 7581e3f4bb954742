// Closing or replacing the project resets the OTP state of the debug command
// group: the emulator's OTP and Reset+Go support taken at connect, and the
// OTP settings of the transfer side installed into it.
#include "commands_fixture.h"

namespace cmdtest {
namespace {

class OtpState : public CommandsTest {
protected:
    ~OtpState() override {
        group_.CloseConnection();
        group_.SetConnection(nullptr);
    }
    void Sql(const std::string& sql) { nwbtest::BuildDatabase(dir_ + "test.nvd", sql); }
    ScriptedComm comm_;
};

TEST_F(OtpState, ResetForgetsTheEmulatorsSupportUntilTheNextConnect) {
    Sql("UPDATE Pandex SET OTPSupport = 1, ResetGoSupport = 1 WHERE PandexName = 'OrvoN Simulator';");
    OpenProject();
    group_.SetConnection(&comm_);
    ASSERT_TRUE(group_.OnConnect());
    ASSERT_TRUE(group_.IsOtpSupported());
    ASSERT_TRUE(group_.IsResetGoSupported());

    transfers_.Otp().Settings().deviceId = 3;

    group_.ResetOtpState();
    EXPECT_FALSE(group_.IsOtpSupported());
    EXPECT_FALSE(group_.IsResetGoSupported());
    EXPECT_EQ(transfers_.Otp().Settings().deviceId, nwb::OtpFrameSettings::kUnset);
}

}  // namespace
}  // namespace cmdtest
