// A project's address ranges on the chip's one program memory, at open: a VelkPlus workspace that
// holds, whole, the ranges an earlier version gave every new VelkPlus project (its data loaded over
// its code) is brought forward to the chip's own ranges and says so; ranges the user set that put
// ROM and XDATA on the same addresses are said with what to set and kept as they are; ranges apart
// say nothing.
#include <fstream>

#include "build_rig.h"
#include "ide/shell/project_commands.h"
#include "project_frame.h"

namespace onememory {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RangeFigure {
    std::string space;
    uint32_t start;
    uint32_t length;
};

std::vector<RangeFigure> Ranges(const nwb::TARGETINFO& target) {
    std::vector<RangeFigure> out;
    for (const nwb::ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get())
        out.insert(out.begin(), {r->name, r->start, r->length});
    return out;
}

std::string Describe(const std::vector<RangeFigure>& ranges) {
    std::string text;
    char line[64];
    for (const RangeFigure& r : ranges) {
        std::snprintf(line, sizeof line, "%s %X+%X; ", r.space.c_str(), r.start, r.length);
        text += line;
    }
    return text;
}

// A VelkPlus workspace whose linker settings hold these range items ("-r ROM %0 : %FFFF").
std::string VelkPlusWorkspace(buildtest::Rig& rig, const std::vector<std::string>& items) {
    const std::string path = shelltest::WriteTestWorkspace(rig.ui, rig.programFolder, rig.projectFolder, "demo", {},
                                                           nwb::kProjectApp, "VelkPlus", "VelkPlus Simulator");
    // Written without a linker, the workspace has no linker section: it is added as a linker writes it.
    std::string text = ReadFile(path);
    EXPECT_EQ(text.find("[LNK SETTINGS]"), std::string::npos) << text;
    text += "[LNK SETTINGS]\n#begin\n";
    for (const std::string& item : items) text += "LNK =  " + item + "\n";
    text += "#end\n\n";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace

TEST(OneMemoryRanges, FormerDefaultsAreBroughtForwardSharedRangesAreSaidApartRangesAreNot) {
    const std::vector<RangeFigure> own = {{"ROM", 0, 0x8000}, {"RFILE", 0, 0x1000}, {"XDATA", 0x8000, 0x8000}};
    const struct {
        const char* what;
        std::vector<std::string> items;
        std::vector<RangeFigure> after;  // the project's ranges once open
        nwb::MsgIcon icon;               // None: nothing said
        std::vector<std::string> said;   // pieces of what is said
    } cases[] = {
        {"the first default", {"-r ROM %0 : %FFFF", "-r RFILE %0 : %FFF", "-r XDATA %0 : %FFFF"}, own,
         nwb::MsgIcon::Information,
         {"earlier version", "ROM 0h-7FFFh, RFILE 0h-FFFh, XDATA 8000h-FFFFh", "Save the project"}},
        {"the second default", {"-r ROM %0 : %FFFF", "-r RFILE %0 : %FFF", "-r XDATA %8000 : %FFFF"}, own,
         nwb::MsgIcon::Information, {"earlier version", "XDATA 8000h-FFFFh"}},
        {"the user's ranges on one another",
         {"-r ROM %0 : %BFFF", "-r RFILE %0 : %FFF", "-r XDATA %8000 : %FFFF"},
         {{"ROM", 0, 0xC000}, {"RFILE", 0, 0x1000}, {"XDATA", 0x8000, 0x8000}},
         nwb::MsgIcon::Warning,
         {"ROM 0h-BFFFh and XDATA 8000h-FFFFh share addresses", "Project > Settings",
          "ROM 0h-7FFFh, RFILE 0h-FFFh, XDATA 8000h-FFFFh"}},
        {"a former default with one range changed",
         {"-r ROM %0 : %FFFF", "-r RFILE %0 : %7FF", "-r XDATA %0 : %FFFF"},
         {{"ROM", 0, 0x10000}, {"RFILE", 0, 0x800}, {"XDATA", 0, 0x10000}},
         nwb::MsgIcon::Warning,
         {"ROM 0h-FFFFh and XDATA 0h-FFFFh share addresses"}},
        {"the user's ranges apart", {"-r ROM %0 : %3FFF", "-r RFILE %0 : %FFF", "-r XDATA %4000 : %FFFF"},
         {{"ROM", 0, 0x4000}, {"RFILE", 0, 0x1000}, {"XDATA", 0x4000, 0xC000}}, nwb::MsgIcon::None, {}},
        // Ranges that only touch share no address.
        {"the defaults", {"-r ROM %0 : %7FFF", "-r RFILE %0 : %FFF", "-r XDATA %8000 : %FFFF"}, own,
         nwb::MsgIcon::None, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        buildtest::Rig rig("proj", "", false);
        const std::string path = VelkPlusWorkspace(rig, c.items);
        ASSERT_TRUE(rig.frame->OpenProject(path));
        nwb::NrProject& project = rig.frame->GetProject();
        EXPECT_EQ(Describe(Ranges(project.GetTarget())), Describe(c.after));
        if (c.icon == nwb::MsgIcon::None) {
            EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
            continue;
        }
        ASSERT_EQ(rig.ui.boxes.size(), 1u) << testing::PrintToString(rig.BoxTexts());
        EXPECT_EQ(rig.ui.boxes[0].icon, c.icon);
        EXPECT_EQ(rig.ui.boxes[0].text.rfind(path, 0), 0u) << rig.ui.boxes[0].text;
        for (const std::string& piece : c.said) EXPECT_NE(rig.ui.boxes[0].text.find(piece), std::string::npos) << rig.ui.boxes[0].text;
        if (c.icon == nwb::MsgIcon::Information) {
            // Saved, the workspace holds the chip's own ranges.
            ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
            const std::string saved = ReadFile(path);
            EXPECT_NE(saved.find("-r ROM %0 : %7FFF"), std::string::npos) << saved;
            EXPECT_NE(saved.find("-r XDATA %8000 : %FFFF"), std::string::npos) << saved;
            EXPECT_EQ(saved.find("-r XDATA %0 :"), std::string::npos) << saved;
        } else {
            // The user's ranges stay as they were.
            ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
            const std::string saved = ReadFile(path);
            for (const std::string& item : c.items) EXPECT_NE(saved.find(item), std::string::npos) << item << "\n" << saved;
        }
    }
}

}  // namespace onememory
