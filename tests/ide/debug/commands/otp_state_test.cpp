// Closing or replacing the project resets the OTP state of the debug command
// group: the emulator's OTP and Reset+Go support taken at connect, and the
// OTP settings through the hook the transfer group installs.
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
    int settingsResets = 0;
    group_.resetOtpSettings = [&](nwb::NrDebugCommands&) { ++settingsResets; };
    OpenProject();
    group_.SetConnection(&comm_);
    ASSERT_TRUE(group_.OnConnect());
    ASSERT_TRUE(group_.IsOtpSupported());
    ASSERT_TRUE(group_.IsResetGoSupported());

    group_.ResetOtpState();
    EXPECT_FALSE(group_.IsOtpSupported());
    EXPECT_FALSE(group_.IsResetGoSupported());
    EXPECT_EQ(settingsResets, 1);

    // Without the transfer group's hook only the flags are reset.
    group_.resetOtpSettings = nullptr;
    group_.ResetOtpState();
    EXPECT_FALSE(group_.IsOtpSupported());
}

}  // namespace
}  // namespace cmdtest
