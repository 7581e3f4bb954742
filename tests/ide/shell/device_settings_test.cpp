#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "ide/build/assembler_driver.h"
#include "ide/build/compiler_driver.h"
#include "ide/build/tool_factories.h"
#include "ide/build/linker_driver.h"
#include "ide/build/toolchain_paths.h"
#include "project_frame.h"
#include "common/file_text.h"
#include "common/ordinary_user.h"

namespace {

namespace fs = std::filesystem;
using nwb::MsgAnswer;
using nwb::TFILELIST;
using shelltest::ProjectFrameTest;

constexpr const char* kSettings =
    "[INI VERSION]\nINI = 1.0\n"
    "[LNK SETTINGS]\n#begin\nLNK = -g -m\nLNK = libs=plain.lib\n#end\n"
    "[LNK OVERLAY SETTINGS]\n#begin\nLNK = -v\nLNK = libs=overlay.lib\n#end\n"
    "[DEF SETTINGS]\nDEF = start.s;Start-up\n#end\n";

class DeviceSettings : public ProjectFrameTest {
protected:
    void OpenDemo() {
        const std::string path = MakeWorkspace("demo", {"main.s"});
        Start();
        ASSERT_TRUE(frame->OpenProject(path));
        ASSERT_NE(tools->linker, nullptr);
    }
};

TEST_F(DeviceSettings, LinkerDefaultsFromEitherBlock) {
    std::ofstream(program + "orvon.ini") << kSettings;
    OpenDemo();
    struct Case {
        bool overlay, keep;
        std::vector<std::string> items;
        const char* libraries;
    } cases[] = {
        {false, false, {"-g -m", "libs=plain.lib"}, "user.lib"},
        {false, true, {"-g -m", "libs=plain.lib"}, "plain.lib"},
        {true, true, {"-v", "libs=overlay.lib"}, "overlay.lib"},
        {true, false, {"-v", "libs=overlay.lib"}, "user.lib"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.overlay) + std::to_string(c.keep));
        shelltest::RecordingLinker& linker = *tools->linker;
        linker.libraries = "user.lib";
        linker.calls.clear();
        EXPECT_TRUE(commands().LoadDefaultLinkerSettings(c.overlay, c.keep, std::nullopt));
        EXPECT_EQ(linker.items, c.items);
        EXPECT_EQ(linker.libraries, c.libraries);
        EXPECT_EQ(linker.calls, (std::vector<std::string>{"debug defaults", "processor defaults", "pages"}));
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// The settings file's lines hold at most 259 characters: a longer one in the block, or before it,
// ends the reading and the block's settings are not taken; the linker's own defaults still are.
TEST_F(DeviceSettings, ALineLongerThan259CharactersEndsTheReading) {
    OpenDemo();
    const std::string item = "libs=plain.lib";
    // "LNK = ", the item, blanks: a line of `length` characters.
    auto line = [&](size_t length) { return "LNK = " + item + std::string(length - 6 - item.size(), ' ') + "\n"; };
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> items;
    } cases[] = {
        {"259 in the block", "[LNK SETTINGS]\n#begin\nLNK = -g\n" + line(259) + "#end\n", {"-g", item}},
        {"260 in the block", "[LNK SETTINGS]\n#begin\nLNK = -g\n" + line(260) + "#end\n", {}},
        {"260 before the block", line(260) + "[LNK SETTINGS]\n#begin\nLNK = -g\n#end\n", {}},
        {"10 MiB in the block", "[LNK SETTINGS]\n#begin\n" + line(10u << 20) + "#end\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(program + "orvon.ini") << c.body;
        shelltest::RecordingLinker& linker = *tools->linker;
        linker.items.clear();
        linker.calls.clear();
        EXPECT_TRUE(commands().LoadDefaultLinkerSettings(false, true, std::nullopt));
        EXPECT_EQ(linker.items, c.items);
        std::vector<std::string> calls = {"processor defaults", "pages"};
        if (!c.items.empty()) calls.insert(calls.begin(), "debug defaults");
        EXPECT_EQ(linker.calls, calls);
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(DeviceSettings, LinkerDefaultsWithoutTheFileOrTheLinkerChangeNothing) {
    OpenDemo();
    shelltest::RecordingLinker& linker = *tools->linker;
    linker.libraries = "user.lib";
    EXPECT_FALSE(commands().LoadDefaultLinkerSettings(false, false, std::nullopt));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "File " + program + "orvon.ini not found!");
    EXPECT_EQ(ui.boxes[0].icon, nwb::MsgIcon::Warning);
    EXPECT_TRUE(linker.calls.empty());
    EXPECT_EQ(linker.libraries, "user.lib");

    // Without a linker driver: FALSE, nothing shown.
    std::ofstream(program + "orvon.ini") << kSettings;
    ASSERT_TRUE(commands().CloseProject());
    frame->SetToolDrivers(std::make_unique<nwb::NullToolDrivers>());
    ASSERT_TRUE(frame->OpenProject(projects + "demo.nws"));
    ui.boxes.clear();
    EXPECT_FALSE(commands().LoadDefaultLinkerSettings(false, false, std::nullopt));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(DeviceSettings, ProjectWizardCopiesAddsAndCollectsLibraries) {
    std::ofstream(program + "orvon.ini") << kSettings;
    OpenDemo();
    const std::string tpl = scratch.path().string() + "/tpl/";
    fs::create_directories(tpl);
    for (const char* name : {"start.s", "main.s", "keep.s", "ro.s", "user.lib", "rt.lib", "notes.txt"})
        std::ofstream(tpl + name) << "template " << name << "\n";
    std::ofstream(projects + "main.s") << "old main\n";  // overwritten on Yes
    std::ofstream(projects + "keep.s") << "old keep\n";  // kept on No
    std::ofstream(projects + "ro.s") << "old ro\n";
    ::chmod((projects + "ro.s").c_str(), 0444);
    std::ofstream(projects + "same.s") << "the destination itself\n";
    projectDialogs.wizardChoice = {
        {tpl + "start.s", TFILELIST::kDefault}, {tpl + "main.s", TFILELIST::kUser},
        {tpl + "keep.s", TFILELIST::kUser},     {tpl + "ro.s", TFILELIST::kUser},
        {projects + "same.s", TFILELIST::kUser}, {tpl + "missing.s", TFILELIST::kDefault},
        {tpl + "rt.lib", TFILELIST::kDefault},  {tpl + "user.lib", TFILELIST::kUser},
        {tpl + "notes.txt", TFILELIST::kUser},
    };
    ui.answers = {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Yes};
    commands().RunProjectWizard();

    EXPECT_EQ(projectDialogs.wizardFiles, std::vector<std::string>{program + "orvon.ini"});
    std::vector<std::string> want = {
        "File " + projects + "main.s exists. Overwrite?", "File " + projects + "keep.s exists. Overwrite?",
        "File " + projects + "ro.s exists. Overwrite?", tpl + "missing.s\nFile does not exist.",
        "File " + projects + "user.lib exists. Overwrite?"};
    // user.lib is new in the project folder: no question for it.
    want.pop_back();
    EXPECT_EQ(BoxTexts(), want);
    EXPECT_EQ(ReadAll(projects + "start.s"), "template start.s\n");
    EXPECT_EQ(ReadAll(projects + "main.s"), "template main.s\n");
    EXPECT_EQ(ReadAll(projects + "keep.s"), "old keep\n");
    EXPECT_EQ(ReadAll(projects + "ro.s"), "template ro.s\n");
    struct stat st;
    ASSERT_EQ(::stat((projects + "ro.s").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    EXPECT_EQ(ReadAll(projects + "same.s"), "the destination itself\n");
    EXPECT_EQ(ReadAll(projects + "user.lib"), "template user.lib\n");
    EXPECT_TRUE(fs::exists(projects + "notes.txt"));
    EXPECT_FALSE(fs::exists(projects + "rt.lib"));
    // Sources and libraries join the project, other files only the folder.
    EXPECT_EQ(view.sources,
              (std::vector<std::string>{"main.s", "start.s", "keep.s", "ro.s", "same.s", "user.lib"}));
    // The linker took the device defaults, then the uncopied library as its library text.
    EXPECT_EQ(tools->linker->items, (std::vector<std::string>{"-g -m", "libs=plain.lib"}));
    EXPECT_EQ(tools->linker->libraries, tpl + "rt.lib");
}

// A template that cannot be copied into the project folder is said with its
// cause (the destination and the system's reason) and stays out of the
// project; the next template is still copied when it can be. The unwritable
// folder binds only an ordinary user: that row runs in a child that has
// become one.
TEST_F(DeviceSettings, ProjectWizardSaysATemplateItCannotCopy) {
    std::ofstream(program + "orvon.ini") << kSettings;
    OpenDemo();
    const std::string tpl = scratch.path().string() + "/tpl/";
    fs::create_directories(tpl);
    for (const char* name : {"start.s", "dir.s"}) std::ofstream(tpl + name) << "template " << name << "\n";
    struct Case {
        const char* what;
        bool shutFolder;
        std::vector<std::string> boxes;  // "@" stands for the project folder, without its slash
        std::vector<std::string> sources;
    };
    const Case cases[] = {
        {"an unwritable project folder", true,
         {"@/start.s\ncannot create a file in @: Permission denied",
          "@/dir.s\ncannot create a file in @: Permission denied"},
         {"main.s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(projects + "dir.s");
        fs::remove(projects + "start.s");
        if (!c.shutFolder) fs::create_directory(projects + "dir.s");
        projectDialogs.wizardChoice = {{tpl + "start.s", TFILELIST::kDefault}, {tpl + "dir.s", TFILELIST::kUser}};
        const auto attempt = [&] {
            ui.boxes.clear();
            ui.answers = {MsgAnswer::Yes};
            commands().RunProjectWizard();
            std::string seen;
            for (const std::string& box : BoxTexts()) seen += box + "|";
            for (const std::string& source : view.sources) seen += source + ",";
            return seen;
        };
        if (c.shutFolder) fs::permissions(projects, fs::perms::owner_read | fs::perms::owner_exec);
        const std::optional<std::string> seen = RunRow(c.shutFolder, scratch.path(), c.what, attempt);
        fs::permissions(projects, fs::perms::owner_all);
        if (!seen) continue;
        std::string folder = projects.substr(0, projects.size() - 1);
        std::string want;
        for (std::string box : c.boxes) {
            for (size_t at = box.find('@'); at != std::string::npos; at = box.find('@'))
                box.replace(at, 1, folder);
            want += box + "|";
        }
        for (const std::string& source : c.sources) want += source + ",";
        EXPECT_EQ(*seen, want);
        for (const auto& e : fs::directory_iterator(projects))
            EXPECT_EQ(e.path().filename().string().find("nvo"), std::string::npos) << e.path();
    }
}

// Each kind of entry at a template's name, answered Yes and No: a folder (with a file of the
// user's inside) is never offered for overwriting and never becomes a source, one box says so and
// the next template is still copied; a file, read-only or not, is asked about once, replaced on
// Yes and kept on No, and joins the project either way. The read-only rows run as an ordinary
// user, whom the file's mode binds.
TEST_F(DeviceSettings, ProjectWizardTableOfWhatStandsAtATemplatesName) {
    std::ofstream(program + "orvon.ini") << kSettings;
    OpenDemo();
    const std::string tpl = scratch.path().string() + "/tpl/";
    fs::create_directories(tpl);
    for (const char* name : {"orvon_startup.s", "orvon_cstartup.c"}) std::ofstream(tpl + name) << "template\n";
    const std::string first = projects + "orvon_startup.s", second = projects + "orvon_cstartup.c";
    enum class Kind { Folder, ReadOnly, Regular };
    const struct Case {
        const char* what;
        Kind kind;
        bool yes;
        const char* firstBox;  // "@" stands for the destination
        const char* firstContent;  // of the file at the name, or of the user's file in the folder
        bool firstAdded;
    } cases[] = {
        {"folder, Yes", Kind::Folder, true, "@ is a folder; the template was not copied", "mine\n", false},
        {"folder, No", Kind::Folder, false, "@ is a folder; the template was not copied", "mine\n", false},
        {"read-only file, Yes", Kind::ReadOnly, true, "File @ exists. Overwrite?", "template\n", true},
        {"read-only file, No", Kind::ReadOnly, false, "File @ exists. Overwrite?", "mine\n", true},
        {"regular file, Yes", Kind::Regular, true, "File @ exists. Overwrite?", "template\n", true},
        {"regular file, No", Kind::Regular, false, "File @ exists. Overwrite?", "mine\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& path : {first, second}) {
            frame->GetProject().RemoveFile(path);
            fs::remove_all(path);
        }
        const std::string mine = c.kind == Kind::Folder ? first + "/user.s" : first;
        if (c.kind == Kind::Folder) fs::create_directory(first);
        std::ofstream(mine) << "mine\n";
        if (c.kind == Kind::ReadOnly) fs::permissions(first, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        projectDialogs.wizardChoice = {{tpl + "orvon_startup.s", TFILELIST::kDefault},
                                       {tpl + "orvon_cstartup.c", TFILELIST::kDefault}};
        const auto attempt = [&] {
            ui.boxes.clear();
            ui.answers = {c.yes ? MsgAnswer::Yes : MsgAnswer::No};
            commands().RunProjectWizard();
            std::string seen;
            for (const std::string& box : BoxTexts()) seen += box + "|";
            for (const std::string& source : view.sources) seen += source + ",";
            return seen + "|" + ReadAll(mine) + "|" + ReadAll(second);
        };
        const std::optional<std::string> seen = RunRow(c.kind == Kind::ReadOnly, scratch.path(), c.what, attempt);
        if (!seen) continue;
        std::string box = c.firstBox;
        box.replace(box.find('@'), 1, first);
        const std::string sources = c.firstAdded ? "main.s,orvon_startup.s,orvon_cstartup.c," : "main.s,orvon_cstartup.c,";
        EXPECT_EQ(*seen, box + "|" + sources + "|" + c.firstContent + "|template\n");
        if (c.kind == Kind::Folder) {
            EXPECT_TRUE(fs::is_directory(first));
        }
        fs::permissions(first, fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST_F(DeviceSettings, WizardForVelkAsksTheMemoryModelFirst) {
    const std::string path = MakeWorkspace("velk", {}, nwb::kProjectApp, "Velk", "Velk Simulator");
    Start();
    ASSERT_TRUE(frame->OpenProject(path));
    std::ofstream(program + "velks.ini") << kSettings;
    std::ofstream(program + "velkl.ini") << kSettings;
    projectDialogs.memoryModelResult = nwb::DialogResult::Cancel;
    commands().RunProjectWizard();
    EXPECT_EQ(projectDialogs.memoryModelCalls, 1);
    EXPECT_TRUE(projectDialogs.wizardFiles.empty());
    projectDialogs.memoryModelResult = nwb::DialogResult::Ok;
    projectDialogs.smallModel = false;
    commands().RunProjectWizard();
    EXPECT_EQ(projectDialogs.wizardFiles, std::vector<std::string>{program + "velkl.ini"});
    // A device without a settings file shows no wizard.
    ASSERT_TRUE(frame->OpenProject(MakeWorkspace("orvon", {})));
    projectDialogs.wizardFiles.clear();
    commands().RunProjectWizard();
    EXPECT_TRUE(projectDialogs.wizardFiles.empty());
}

// Loading the linker defaults of a Velk target switches the assembler's
// "transform relative jumps" on in its Object page (which the page's OK
// stores), even when the settings file is missing; other families keep it.
TEST_F(DeviceSettings, VelkLinkerDefaultsSwitchTransformJumpsOn) {
    struct Case {
        const char* chip;
        const char* emulator;
        const char* ini;  // the settings file the target reads
        bool settingsFile;
        int want;
    } cases[] = {
        {"Velk", "Velk Simulator", "velks.ini", true, 1},
        {"Velk", "Velk Simulator", "velks.ini", false, 1},
        {kChip, kSimulator, "orvon.ini", true, 0},
    };
    Start(true);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + (c.settingsFile ? " with" : " without") + " settings file");
        for (const auto& any : cases) fs::remove(program + any.ini);
        if (c.settingsFile) std::ofstream(program + c.ini) << kSettings;
        ASSERT_TRUE(frame->OpenProject(MakeWorkspace("j" + std::to_string(n++), {}, nwb::kProjectApp, c.chip, c.emulator)));
        auto* assembler = dynamic_cast<nwb::NrAssembler*>(frame->GetToolDrivers().GetAssembler());
        ASSERT_NE(assembler, nullptr);
        assembler->Settings().transformJumps = 0;
        assembler->SettingsToPages();
        ui.boxes.clear();
        EXPECT_EQ(commands().LoadDefaultLinkerSettings(false, true, std::string("-Ms")), c.settingsFile);
        EXPECT_EQ(ui.boxes.size(), c.settingsFile ? 0u : 1u);
        EXPECT_EQ(assembler->Pages().object.transformJumps, c.want);
        assembler->PagesToSettings();
        EXPECT_EQ(assembler->Settings().transformJumps, c.want);
    }
}

// Every settings file shipped beside nwb: both linker blocks parse in the
// linker driver, every template they list lies in "Lib" or "Sample", and
// the family's compiler driver takes its switches from it.
TEST(ShippedDeviceSettings, ReadByTheLinkerDriverAndTheirTemplatesExist) {
    const std::string bin = NV_PROGRAM_FOLDER;
    shelltest::ScriptedUi ui;
    shelltest::QuietBuildContext quiet(bin, ui);
    const char* files[] = {"velks.ini", "velkl.ini", "velkplus.ini", "dalena.ini", "orvob.ini", "orvod.ini", "orvon.ini"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        std::ifstream in(bin + name);
        ASSERT_TRUE(in.is_open());
        EXPECT_EQ(nwb::ReadIniVersion(bin + name), "1.0");
        std::string line, block;
        int linkerItems = 0, templates = 0;
        while (std::getline(in, line)) {
            if (line.rfind("[", 0) == 0) {
                block = line;
                continue;
            }
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string value = line.substr(eq + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (block == "[LNK SETTINGS]" || block == "[LNK OVERLAY SETTINGS]") {
                nwb::NrLinker linker(quiet.context);
                nwb::TARGETINFO target;
                EXPECT_TRUE(linker.ParseItem(value, target)) << value;
                ++linkerItems;
            } else if (block == "[DEF SETTINGS]") {
                const std::string file = value.substr(0, value.find(';'));
                EXPECT_TRUE(fs::exists(bin + "Lib/" + file) || fs::exists(bin + "Sample/" + file)) << file;
                ++templates;
            }
        }
        EXPECT_EQ(linkerItems, 2);
        EXPECT_EQ(templates, 2);
    }
    // Each family of the shipped database names one of them.
    nwb::NrMcuDatabase db(ui);
    db.SetPath(NV_SHIPPED_DEVICEDB);
    db.Init();
    for (const char* chip : {"Velk", "VelkPlus", "DalenA", "OrvoBTL", "OrvoD", "OrvoNB", "OrvoNA"}) {
        nwb::TARGETINFO target;
        target.chipId = chip;
        std::string family;
        ASSERT_TRUE(db.GetFamilyInfo(target, family)) << chip;
        EXPECT_FALSE(nwb::GetDeviceIniPath(target, std::string("-Ms"), "", bin).empty()) << chip;
        std::unique_ptr<nwb::NrCommonCompiler> made = nwb::MakeNorvaneCompiler(target, quiet.context);
        auto* compiler = dynamic_cast<nwb::NrNorvaneCompiler*>(made.get());
        ASSERT_NE(compiler, nullptr) << chip;
        compiler->ReadSwitchConfig(nwb::DeviceIniName(target, std::nullopt));
        const nwb::OptionList& switches = compiler->GetSupportedSwitches();
        for (const char* common : {"-g", "-V", "-D", "-I", "-W", "-Wa", "-Wx"})
            EXPECT_NE(std::find(switches.begin(), switches.end(), common), switches.end()) << chip << " " << common;
    }
    // nwb.ini holds the file-type groups.
    nwb::NrFileTypeGroups groups;
    groups.LoadFileTypeGroups(bin + "nwb.ini");
    EXPECT_TRUE(groups.IsKnownFileType("/p/index.html"));
    EXPECT_FALSE(groups.Group(nwb::kOtherGroup).empty());
}

}  // namespace
