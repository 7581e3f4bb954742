// Names a build cannot take, through the headless frame with the built tools:
// a source whose name the link command file cannot carry, and two sources of
// one object. Add Files refuses both (the project commands' tests show the
// boxes); a stored project that holds one is said at F7, counted as an error,
// and nothing is linked. Names the link carries are taken and linked.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "build_rig.h"
#include "ide/res/commands.h"

namespace buildtest {
namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;

std::string LabelSource(const std::string& label) {
    return "        .global " + label + "\n        .text\n" + label + ":\n        ld a,1\n        ret\n";
}

void F7(Rig& rig) {
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
}

bool HasTail(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(BuildNames, NamesTheLinkCarriesAreTakenAndLinked) {
    Rig rig;
    rig.NewProject();
    const std::vector<std::string> names{"tab\there.s", "grave`accent.s", "\xc3\xa9t\xc3\xa9.s",
                                         std::string(198, 'n') + ".s"};
    ASSERT_EQ(names.back().size(), 200u);
    int label = 0;
    for (const std::string& name : names) {
        std::ofstream(rig.projectFolder + name) << LabelSource("f" + std::to_string(++label));
        std::string added = rig.projectFolder + name;
        EXPECT_EQ(rig.project->AddFile(added), 1) << name;
    }
    EXPECT_TRUE(rig.ui.boxes.empty());
    F7(rig);
    const std::string pane = rig.BuildPane();
    EXPECT_NE(pane.find("Linking...\n"), std::string::npos) << pane;
    EXPECT_TRUE(HasTail(pane, "\ndemo.ld - 0 error(s), 0 warning(s)\n")) << pane;
    EXPECT_TRUE(rig.Exists("demo.ld"));
    for (const std::string& name : names) EXPECT_TRUE(rig.Exists(fs::path(name).stem().string() + ".o")) << name;
}

// A workspace written before these were refused keeps them; F7 says each, counts
// it, runs no tool and links nothing, every time.
TEST(BuildNames, AStoredProjectTheBuildCannotTakeIsSaidAtF7AndNotLinked) {
    const struct {
        const char* name;
        std::vector<std::string> files;  // relative to the project folder
        std::string said;                // '@' stands for the project folder
        int errors;
    } cases[] = {
        {"two sources of one object", {"val.s", "sub/val.s"},
         "@sub/val.s: it and @val.s would both build @val.o, each replacing the other's; remove one of them or "
         "rename it (counted as one error).\n",
         1},
        {"a name holding DEL", {"main.s", "odd\x7f.s"},
         "@odd\x7f.s: its name holds the character 0x7F, which the link command file cannot carry; rename it or remove it from "
         "the project (counted as one error).\n",
         1},
        {"both, and a control byte", {"val.s", "a\x01.s", "sub/val.s"},
         "@a\x01.s: its name holds the character 0x01, which the link command file cannot carry; rename it or remove it from "
         "the project (counted as one error).\n"
         "@sub/val.s: it and @val.s would both build @val.o, each replacing the other's; remove one of them or "
         "rename it (counted as one error).\n",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.NewProject();
        fs::create_directories(rig.projectFolder + "sub");
        std::vector<nwb::SRCFILEINFO> stored;
        int label = 0;
        for (const std::string& file : c.files) {
            std::ofstream(rig.projectFolder + file) << LabelSource("f" + std::to_string(++label));
            stored.push_back({file, {}});
        }
        rig.project->SetFileSettings(stored, nullptr);
        rig.project->UpdateDependencies(true);
        std::string said = c.said;
        for (std::size_t at; (at = said.find('@')) != std::string::npos;) said.replace(at, 1, rig.projectFolder);
        const std::string summary = "demo.ld - " + std::to_string(c.errors) + " error(s), 0 warning(s)\n";
        for (int round = 0; round < 2; ++round) {
            F7(rig);
            EXPECT_EQ(rig.BuildPane(), said + summary);
            EXPECT_EQ(rig.frame->Build().GetLinkerErrorCount(), c.errors);
        }
        rig.Command(res::ID_BUILD_REBUILD_ALL);
        rig.Pump();
        EXPECT_EQ(rig.BuildPane(), said + summary);
        EXPECT_FALSE(rig.Exists("demo.ld"));
        EXPECT_FALSE(rig.Exists("val.o"));
        EXPECT_TRUE(rig.ui.boxes.empty());
    }
}

}  // namespace
}  // namespace buildtest
