// The OTP programming settings the frame keeps for the open project go back
// to their defaults whenever the project is closed or replaced, so that the
// next project does not save the last one's device and serial numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ide/res/commands.h"
#include "project_frame.h"

namespace {

using nwb::DialogResult;
using shelltest::ProjectFrameTest;

class OtpState : public ProjectFrameTest {
protected:
    // A workspace whose project carries OTP settings.
    std::string WorkspaceWithOtp(const std::string& name) {
        return shelltest::WriteTestWorkspace(ui, program, projects, name, {}, nwb::kProjectApp, kChip, kSimulator,
                                             [](nwb::NrProject& p) { p.SetOtpSettings(Programmed()); });
    }
    static nwb::OTPSETTINGS Programmed() {
        nwb::OTPSETTINGS o;
        o.device = "OTP27";
        o.topmark = "T1";
        o.type = 2;
        o.options = 0x55;
        o.method = 2;
        o.size = 4;
        o.address = 0x100;
        o.serialNumber = 77;
        o.rep = 1;
        return o;
    }
    static void ExpectDefaults(const nwb::OTPSETTINGS& o) {
        const nwb::OTPSETTINGS d;
        EXPECT_EQ(o.device, "");
        EXPECT_EQ(o.topmark, "");
        EXPECT_EQ(o.type, d.type);
        EXPECT_EQ(o.options, d.options);
        EXPECT_EQ(o.method, d.method);
        EXPECT_EQ(o.size, 1);
        EXPECT_EQ(o.address, nwb::OTPSETTINGS::kAllOnes);
        EXPECT_EQ(o.serialNumber, nwb::OTPSETTINGS::kAllOnes);
        EXPECT_EQ(o.rep, d.rep);
    }
};

TEST_F(OtpState, ClosingOrReplacingTheProjectResetsTheOtpSettings) {
    const struct {
        const char* name;
        std::function<void()> leave;
    } cases[] = {
        {"close", [this] { ASSERT_TRUE(commands().CloseProject()); }},
        {"open another",
         [this] { ASSERT_TRUE(frame->OpenProject(MakeWorkspace("other", {"b.s"}))); }},
        {"new project",
         [this] {
             Answer(DialogResult::Ok, Choice("fresh"));
             frame->OnCommand(nwb::res::ID_FILE_NEW_PROJECT);
             ASSERT_TRUE(frame->IsProjectOpen());
             ASSERT_EQ(project().GetWorkspacePath(), projects + "fresh.nws");
         }},
    };
    Start();
    const std::string programmed = WorkspaceWithOtp("programmed");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(frame->OpenProject(programmed));
        ASSERT_EQ(commands().GetOtpSettings().device, "OTP27");
        log.clear();
        c.leave();
        ExpectDefaults(commands().GetOtpSettings());
        EXPECT_NE(std::find(log.begin(), log.end(), "debug: otp reset"), log.end());
    }
    // The new project, saved and read again, carries no OTP settings of the one before.
    ASSERT_TRUE(commands().SaveProject());
    ASSERT_TRUE(frame->OpenProject(projects + "fresh.nws"));
    ExpectDefaults(project().GetOtpSettings());
}

}  // namespace
