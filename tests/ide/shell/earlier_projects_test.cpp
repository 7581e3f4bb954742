// Projects as earlier versions wrote them (the fixtures in earlier_projects/), each holding a default
// those versions gave every new project of its chip and that is wrong for it: opened, the project
// says what was brought forward and why and is marked changed; saved, it holds today's default;
// built and about to be debugged, the tools and the debugger take today's. The same project with
// the user's own value in place of the old default opens without a word and keeps it.
#include <gtest/gtest.h>

#include <fstream>

#include "build_rig.h"
#include "ide/project/project_paths.h"
#include "ide/res/commands.h"
#include "ide/shell/project_commands.h"

namespace earlierprojects {
namespace {

namespace fs = std::filesystem;
using buildtest::ReadFile;

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

struct Fixture {
    const char* file;
    std::vector<std::string> sources;  // templates of the shipped folders, relative to the program folder
    std::string oldText, ownText;      // the old default in the file, and a value of the user's own
    std::vector<std::string> said;     // pieces of what the open says of the old default
    std::string savedText;             // today's default, as the saved file holds it
};

const Fixture kFixtures[] = {
    {"orvonb.nws", {"Sample/orvon_main.s"}, "SPL = 16768000\n", "SPL = 16776192\n",
     {"SPL was FFDC00h", "every new OrvoNB project", "below the chip's RAM", "chip's own: FFFFFFh", "Save the project"},
     "SPL = 16777215\n"},
    {"velkplus.nws", {"Sample/velkplus_main.s"},
     "LNK =  -r XDATA %0 : %FFFF\nLNK =  -r RFILE %0 : %FFF\nLNK =  -r ROM %0 : %FFFF\n",
     "LNK =  -r XDATA %4000 : %FFFF\nLNK =  -r RFILE %0 : %FFF\nLNK =  -r ROM %0 : %3FFF\n",
     {"earlier version", "XDATA 8000h-FFFFh", "Save the project"}, "LNK =  -r XDATA %8000 : %FFFF\n"},
};

void PrintTo(const Fixture& f, std::ostream* out) { *out << f.file; }

class EarlierProjects : public ::testing::TestWithParam<Fixture> {};

TEST_P(EarlierProjects, OldDefaultsAreBroughtForwardAndTheUsersOwnKept) {
    const Fixture& f = GetParam();
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "the user's own value" : "the old default");
        buildtest::Rig rig("proj", "", false);
        fs::create_symlink(fs::path(NV_BIN_DIR) / "qasm32velk.so", rig.programFolder + "qasm32velk.so");
        for (const char* ini : {"velkplus.ini", "orvon.ini"})
            fs::copy_file(fs::path(NV_BIN_DIR) / ini, rig.programFolder + ini);
        for (const std::string& source : f.sources)
            fs::copy_file(fs::path(NV_BIN_DIR) / source, rig.projectFolder + fs::path(source).filename().string());
        std::string text = Replaced(ReadFile(std::string(NV_EARLIER_PROJECTS) + "/" + f.file), "@DIR@",
                                    nwb::ppath::ToStored(rig.projectFolder));
        ASSERT_NE(text.find(f.oldText), std::string::npos) << text;
        if (own) text = Replaced(text, f.oldText, f.ownText);
        const std::string path = rig.projectFolder + f.file;
        std::ofstream(path, std::ios::binary) << text;

        ASSERT_TRUE(rig.frame->OpenProject(path));
        nwb::NrProject& project = rig.frame->GetProject();
        if (own) {
            EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
            EXPECT_FALSE(project.IsModified());
        } else {
            ASSERT_EQ(rig.ui.boxes.size(), 1u) << testing::PrintToString(rig.BoxTexts());
            EXPECT_EQ(rig.ui.boxes[0].icon, nwb::MsgIcon::Information);
            const std::string& said = rig.ui.boxes[0].text;
            EXPECT_EQ(said.rfind(path + ": ", 0), 0u) << said;
            for (const std::string& piece : f.said) EXPECT_NE(said.find(piece), std::string::npos) << piece << "\n" << said;
            EXPECT_TRUE(project.IsModified());
        }
        ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
        const std::string saved = ReadFile(path);
        EXPECT_NE(saved.find(own ? f.ownText : f.savedText), std::string::npos) << saved;
        if (!own) {
            EXPECT_EQ(saved.find(f.oldText), std::string::npos) << saved;
        }

        // Opened again, nothing more is said; F7 builds it.
        rig.ui.boxes.clear();
        ASSERT_TRUE(rig.frame->OpenProject(path));
        EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
        rig.Command(nwb::res::ID_BUILD_BUILD);
        rig.Pump();
        EXPECT_NE(rig.BuildPane().find(" - 0 error(s), 0 warning(s)"), std::string::npos) << rig.BuildPane();

        // What the build and a session take.
        const std::string family = project.GetFamilyName();
        if (family == "OrvoN") {
            uint32_t pc = 0, stack = 0, spl = 0;
            rig.frame->GetFrameServices().GetPcStackSettings(pc, stack, spl);
            EXPECT_EQ(spl, own ? 0xFFFC00u : 0xFFFFFFu);  // what a session start loads
        } else {
            const std::string command = ReadFile(rig.projectFolder + "velkplus.cmd");
            EXPECT_NE(command.find(own ? "%4000" : "%8000"), std::string::npos) << command;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EarlierProjects, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace earlierprojects
