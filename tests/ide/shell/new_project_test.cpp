#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "ide/debug/debug_utils.h"
#include "ide/res/commands.h"
#include "ide/settings/velk_memory_models.h"
#include "ide/project/machine_profile.h"
#include "project_frame.h"

namespace {

namespace fs = std::filesystem;
using nwb::DialogResult;
using nwb::MsgAnswer;
using shelltest::ProjectFrameTest;

class NewProject : public ProjectFrameTest {};

TEST_F(NewProject, CreatesOpensAndFillsTheFrame) {
    Start();
    Answer(DialogResult::Ok, Choice("np"));
    frame->OnCommand(nwb::res::ID_FILE_NEW_PROJECT);
    ASSERT_TRUE(frame->IsProjectOpen());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(fs::exists(projects + "np.nws"));
    EXPECT_EQ(project().GetTarget().chipId, kChip);
    EXPECT_EQ(project().GetEmulatorName(), kSimulator);
    // Its workspace is written whole: nothing is left unsaved.
    EXPECT_FALSE(project().IsModified());
    EXPECT_EQ(recent, std::vector<std::string>{projects + "np.nws"});
    EXPECT_EQ(view.title, projects + "np.nws");
    EXPECT_EQ(debug.restoredMenu, 9);
    EXPECT_EQ(frame->GetChipInfo().EmulatorName, kSimulator);
    EXPECT_EQ(commands().GetMaxBreakpoints(), 64);
    // The factories run for the dialog's target in the new-project order.
    ASSERT_GE(tools->made.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(tools->made.begin(), tools->made.begin() + 4),
              (std::vector<std::string>{"compiler", "linker", "assembler", "archiver"}));
    // Saved and opened again, it is the same project.
    ASSERT_TRUE(commands().SaveProject());
    ASSERT_TRUE(frame->OpenProject(projects + "np.nws"));
    EXPECT_EQ(project().GetTarget().chipId, kChip);
}

// A new project whose workspace cannot be written is not opened, and the box says why: the
// system's reason with the path, not only that the project could not be opened.
TEST_F(NewProject, AWorkspaceThatCannotBeWrittenSaysWhy) {
    Start();
    fs::create_directories(projects + "np.nws");  // a folder where the file goes
    Answer(DialogResult::Ok, Choice("np"));
    frame->OnCommand(nwb::res::ID_FILE_NEW_PROJECT);
    EXPECT_FALSE(frame->IsProjectOpen());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes.front().text,
              "Project could not be opened.\n" + projects + "np.nws: cannot be written: Is a directory");
    EXPECT_TRUE(fs::is_directory(projects + "np.nws"));
}

// File > Close Project right after New Project: nothing changed, so nothing
// is asked, and the project opens again as it was made.
TEST_F(NewProject, CloseRightAfterNewProjectAsksNothing) {
    Start();
    Answer(DialogResult::Ok, Choice("np"));
    frame->OnCommand(nwb::res::ID_FILE_NEW_PROJECT);
    ASSERT_TRUE(frame->IsProjectOpen());
    std::ifstream in(projects + "np.nws", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("[PRJ PATH]"), std::string::npos) << written;
    frame->OnCommand(nwb::res::ID_FILE_CLOSE_PROJECT);
    EXPECT_FALSE(frame->IsProjectOpen());
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    ASSERT_TRUE(frame->OpenProject(projects + "np.nws"));
    EXPECT_EQ(project().GetTarget().chipId, kChip);
    EXPECT_FALSE(project().IsModified());
}

TEST_F(NewProject, CancelledDialogOrCloseQuestionKeepsWhatWasThere) {
    const std::string old = MakeWorkspace("old", {"a.s"});
    Start();
    commands().OnNewProject();  // the script answers Cancel
    EXPECT_FALSE(frame->IsProjectOpen());
    ASSERT_TRUE(frame->OpenProject(old));
    project().SetModified(1);
    Answer(DialogResult::Ok, Choice("np"));
    ui.answers = {MsgAnswer::Cancel};
    commands().OnNewProject();
    EXPECT_EQ(project().GetWorkspacePath(), old);
    EXPECT_EQ(view.sources, std::vector<std::string>{"a.s"});
    EXPECT_FALSE(fs::exists(projects + "np.nws"));
}

TEST_F(NewProject, KernelLoopAndProjectWizardRules) {
    // Fixture rows: the simulator supports the kernel, OrvoN names a compiler library.
    shelltest::ExecSql(program + "norvanemcu.nvd",
                       "UPDATE Pandex SET RTOSSupport = 1 WHERE PandexName = 'OrvoN Simulator';"
                       "UPDATE Families SET CompilerDLL = 'nvcc.so' WHERE FamilyName = 'OrvoN';");
    std::ofstream(program + "orvon.ini") << "[DEF SETTINGS]\nDEF = start.s;Start-up\n#end\n";
    struct Case {
        const char* name;
        std::vector<std::pair<DialogResult, bool>> dialogs;  // answer and "Application uses RTOS"
        int32_t type;
        bool startupFiles;
        bool created;
        size_t wizards;
    } cases[] = {
        {"no RTOS", {{DialogResult::Ok, false}}, nwb::kProjectApp, false, true, 0},
        // Checked but not installed: the dialog again; Cancel there creates nothing.
        {"RTOS, then Cancel", {{DialogResult::Ok, true}, {DialogResult::Cancel, true}}, nwb::kProjectApp, false,
         false, 0},
        {"RTOS, then unchecked", {{DialogResult::Ok, true}, {DialogResult::Ok, false}}, nwb::kProjectApp, true, true,
         1},
        {"start-up files", {{DialogResult::Ok, false}}, nwb::kProjectApp, true, true, 1},
        {"OTP only skips the wizard", {{DialogResult::Ok, false}}, nwb::kProjectOtpOnly, true, true, 0},
    };
    Start();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (frame->IsProjectOpen()) {
            project().SetModified(0);
            ASSERT_TRUE(commands().CloseProject());
        }
        const std::string name = "k" + std::to_string(n++);
        for (const auto& [answer, rtos] : c.dialogs) {
            auto s = Choice(name, c.type);
            s.usesKernel = rtos;
            s.includeStartupFiles = c.startupFiles;
            Answer(answer, s);
        }
        projectDialogs.seen.clear();
        projectDialogs.wizardFiles.clear();
        commands().OnNewProject();
        EXPECT_EQ(projectDialogs.seen.size(), c.dialogs.size());
        EXPECT_EQ(fs::exists(projects + name + ".nws"), c.created);
        EXPECT_EQ(frame->IsProjectOpen(), c.created);
        EXPECT_EQ(projectDialogs.wizardFiles.size(), c.wizards);
        EXPECT_TRUE(projectDialogs.answers.empty());
    }
}

TEST_F(NewProject, EmulatorWithoutKernelSupportNeverLoops) {
    Start();
    auto s = Choice("np");
    s.usesKernel = true;  // the shipped simulator has no kernel support
    Answer(DialogResult::Ok, s);
    commands().OnNewProject();
    EXPECT_EQ(projectDialogs.seen.size(), 1u);
    EXPECT_TRUE(frame->IsProjectOpen());
    EXPECT_FALSE(commands().IsKivoInstalled());
}

TEST_F(NewProject, InitialRegistersComeFromTheDialogUnlessTheFamilyHasNone) {
    Start();
    auto s = Choice("bt", nwb::kProjectApp, "OrvoBTL", "OrvoB Simulator");
    s.startup.pc = 0x100;
    s.startup.stack = 0x7FFF;
    Answer(DialogResult::Ok, s);
    commands().OnNewProject();
    ASSERT_TRUE(frame->IsProjectOpen());
    uint32_t pc = 0, stack = 0, spl = 0;
    frame->GetFrameServices().GetPcStackSettings(pc, stack, spl);
    EXPECT_EQ(pc, 0x100u);
    EXPECT_EQ(stack, 0x7FFFu);
}

class ProjectTarget : public ProjectFrameTest {
protected:
    void SetUp() override {
        // Two hardware emulators (ids below 200) besides the shipped simulators.
        shelltest::ExecSql(program + "norvanemcu.nvd",
                           "INSERT INTO Pandex (PandexName, PandexId, PandexRomSize, OTPSupport, ResetGoSupport,"
                           " CheckSumWord, MenuID, TwinIceChip, ICSPSupport, ICSPOnly, VexiSupport, MaxBreakPoint,"
                           " Support32BitPC, RTOSSupport) VALUES"
                           " ('Probe A', 10, 65536, 0, 1, 1, 0, 0, 0, 0, 0, 16, 0, 0),"
                           " ('Probe B', 11, 65536, 0, 1, 1, 0, 0, 0, 0, 0, 8, 0, 0);");
    }
};

TEST_F(ProjectTarget, OnlyTheEmulatorOrTheWholeTarget) {
    struct Case {
        const char* name;
        const char* fromEmulator;
        const char* toChip;
        const char* toEmulator;
        bool full;
        bool simulator;
        int32_t breakpoints;
        bool modified;  // what OK applied changes the project
    } cases[] = {
        {"same chip, simulator to simulator", "OrvoN Simulator", "OrvoNB", "OrvoB Simulator", false, true, 64, true},
        {"same chip, simulator to probe", "OrvoN Simulator", "orvonb", "Probe A", false, false, 16, true},
        {"same chip, same emulator", "Probe A", "OrvoNB", "probe a", false, false, 16, false},
        {"same chip, probe to probe", "Probe A", "OrvoNB", "Probe B", true, false, 8, true},
        // The new chip's simulator is reached as a reopened project's.
        {"another chip", "OrvoN Simulator", "OrvoNA", "OrvoN Simulator", true, true, 64, true},
    };
    Start();
    debug.target = true;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            MakeWorkspace("t" + std::to_string(n++), {"main.s"}, nwb::kProjectApp, kChip, c.fromEmulator);
        ASSERT_TRUE(frame->OpenProject(path));
        project().SetModified(0);
        log.clear();
        tools->made.clear();
        nwb::NewProjectState s;
        s.chipName = c.toChip;
        s.familyName = kFamily;
        s.emulatorName = c.toEmulator;
        projectDialogs.answers.push_back({DialogResult::Ok, s});
        frame->OnCommand(nwb::res::ID_PROJECT_TARGET);
        EXPECT_TRUE(projectDialogs.seen.back().targetMode);
        EXPECT_EQ(project().GetEmulatorName(), c.toEmulator);
        EXPECT_EQ(frame->GetChipInfo().EmulatorName, c.toEmulator);
        EXPECT_EQ(commands().GetMaxBreakpoints(), c.breakpoints);
        EXPECT_EQ(project().IsModified() != 0, c.modified);
        if (c.full) {
            EXPECT_EQ(tools->made, (std::vector<std::string>{"compiler", "assembler", "linker", "archiver"}));
            EXPECT_NE(std::find(log.begin(), log.end(), "debug: destroy windows"), log.end());
            EXPECT_TRUE(project().IsModified());
            EXPECT_EQ(project().GetTarget().chipId, c.toChip);
        } else {
            EXPECT_TRUE(tools->made.empty());
            EXPECT_EQ(log, std::vector<std::string>{"debug: target changed"});
        }
        EXPECT_EQ(commands().IsSimulator(), c.simulator);
        // Whatever changed, the debug commands read the project's target again.
        EXPECT_TRUE(!log.empty() && log.back() == "debug: target changed") << testing::PrintToString(log);
    }
}

// The start-up values of the dialog's OK are the ones in force; they mark the project changed
// only when they differ from those before.
TEST_F(ProjectTarget, StartUpValuesOfOkAreInForceAndMarkAChange) {
    struct Case {
        const char* name;
        std::function<void(nwb::StartupValues&)> change;
        bool modified;
    } cases[] = {
        {"as they were", [](nwb::StartupValues&) {}, false},
        {"program counter", [](nwb::StartupValues& v) { v.pc = 0x1234; }, true},
        {"a chip select", [](nwb::StartupValues& v) { v.chipSelects[7] = 0x4D; }, true},
        {"ADL mode", [](nwb::StartupValues& v) { v.adlMode = 0; }, true},
        {"a bank register", [](nwb::StartupValues& v) { v.orvoBT.pcr = 0x81; }, true},
    };
    Start();
    ASSERT_TRUE(frame->OpenProject(MakeWorkspace("t", {"main.s"})));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        project().SetModified(0);
        nwb::NewProjectState s;
        s.chipName = kChip;
        s.familyName = kFamily;
        s.emulatorName = kSimulator;
        s.startup = nwb::GetStartupValues(frame->GetFrameServices());
        c.change(s.startup);
        projectDialogs.answers.push_back({DialogResult::Ok, s});
        frame->OnCommand(nwb::res::ID_PROJECT_TARGET);
        EXPECT_EQ(nwb::GetStartupValues(frame->GetFrameServices()), s.startup);
        EXPECT_EQ(project().IsModified() != 0, c.modified);
    }
}

// A workspace stored without start-up sections opens with the default values, never with those
// of the project open before it.
TEST_F(ProjectTarget, AWorkspaceWithoutStartUpSectionsOpensWithTheDefaults) {
    Start();
    // Written without the frame's chip record, as a workspace of a chip without start-up values.
    const std::string old = MakeWorkspace("old", {"main.s"});
    std::stringstream text;
    text << std::ifstream(old).rdbuf();
    ASSERT_EQ(text.str().find("[PC STACK SETTINGS]"), std::string::npos);
    ASSERT_TRUE(frame->OpenProject(MakeWorkspace("before", {"main.s"})));
    nwb::StartupValues before;
    before.pc = 0x1234;
    before.chipSelects[0] = 0x01;
    before.adlMode = 0;
    nwb::SetStartupValues(frame->GetFrameServices(), before);
    ASSERT_TRUE(frame->OpenProject(old));
    EXPECT_EQ(nwb::GetStartupValues(frame->GetFrameServices()), nwb::StartupValues{});
}

TEST_F(ProjectTarget, CancelChangesNothingAndAKindChangeMarksModified) {
    Start();
    ASSERT_TRUE(frame->OpenProject(MakeWorkspace("t", {"main.s"})));
    project().SetModified(0);
    frame->OnCommand(nwb::res::ID_PROJECT_TARGET);  // Cancel
    EXPECT_EQ(project().GetEmulatorName(), kSimulator);
    EXPECT_FALSE(project().IsModified());
    nwb::NewProjectState s;
    s.chipName = kChip;
    s.familyName = kFamily;
    s.emulatorName = kSimulator;
    s.projectType = nwb::kProjectLib;
    projectDialogs.answers.push_back({DialogResult::Ok, s});
    frame->OnCommand(nwb::res::ID_PROJECT_TARGET);
    EXPECT_EQ(project().GetProjectType(), nwb::kProjectLib);
    EXPECT_TRUE(project().IsModified());
}

// A whole retarget: the watch windows' lists, as they stand, go to the windows made for the new
// chip and are what the next save writes; the start-up values are the new chip's (the defaults
// where it keeps no initial settings), never the old chip's typed ones.
TEST_F(ProjectTarget, AMoveKeepsTheWatchListsAndTakesTheNewChipsStartUpValues) {
    struct Case {
        const char* chip;
        const char* family;
        const char* emulator;
        bool initialSettings;
    } cases[] = {
        {"OrvoNA", "OrvoN", "OrvoN Simulator", true},
        {"Velk", "Velk", "Velk Simulator", false},
        {"OrvoD", "OrvoD", "Not Available", false},
    };
    Start();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        ASSERT_TRUE(frame->OpenProject(MakeWorkspace("w" + std::to_string(n++), {"main.s"})));
        nwb::StartupValues typed;
        typed.pc = 0x1234;
        typed.stack = 0x2345;
        typed.spl = 0x3456;
        nwb::SetStartupValues(frame->GetFrameServices(), typed);
        debug.watchDialog = std::vector<std::string>{"count", "total"};
        debug.cWatch = std::array<std::vector<std::string>, nwb::kWatchTabs>{{{"a"}, {}, {"b", "c"}, {}}};
        const auto tabs = *debug.cWatch;
        nwb::NewProjectState s;
        s.chipName = c.chip;
        s.familyName = c.family;
        s.emulatorName = c.emulator;
        s.startup.pc = 0x10;
        s.startup.stack = 0x20;
        s.startup.spl = 0x30;
        projectDialogs.answers.push_back({DialogResult::Ok, s});
        log.clear();
        frame->OnCommand(nwb::res::ID_PROJECT_TARGET);
        ASSERT_EQ(project().GetTarget().chipId, c.chip);
        EXPECT_EQ(commands().GetWatchList(), *debug.watchDialog);
        EXPECT_EQ(commands().GetWatchTabs(), tabs);
        const auto restored = std::find(log.begin(), log.end(), "debug: restore windows");
        EXPECT_NE(std::find(restored, log.end(), "debug: hand watch lists"), log.end()) << testing::PrintToString(log);
        EXPECT_EQ(nwb::GetStartupValues(frame->GetFrameServices()),
                  c.initialSettings ? s.startup : nwb::StartupValues{});
        // The windows of the new chip are gone by the save: the lists carried over are written.
        debug.watchDialog.reset();
        debug.cWatch.reset();
        ASSERT_TRUE(commands().SaveProject());
        std::array<std::vector<std::string>, nwb::kWatchTabs> savedTabs;
        project().GetWatchTabs(savedTabs);
        EXPECT_EQ(savedTabs, tabs);
        std::vector<std::string> saved;
        project().GetWatchList(saved);
        EXPECT_EQ(saved, (std::vector<std::string>{"count", "total"}));
        ASSERT_TRUE(commands().CloseProject());
    }
}

}  // namespace

namespace {

// With the kernel's library key present the wizard runs in its step-by-step
// mode (again after Back); its Finish marks a kernel application and the
// libraries it left in the linker are appended to the linker's.
TEST_F(NewProject, InstalledKernelRunsItsWizard) {
    shelltest::ExecSql(program + "norvanemcu.nvd",
                       "UPDATE Pandex SET RTOSSupport = 1 WHERE PandexName = 'OrvoN Simulator';");
    Start();
    nwb::MachineProfile machine;
    machine.Parse("[Software\\Norvane\\KivoOSLibs]\nVersion = 1.0\n");
    commands().SetMachineProfile(&machine);
    std::vector<int> modes;
    int answer = nwb::kWizardBack;
    commands().SetKernelConfigurator([&](int mode) {
        modes.push_back(mode);
        if (answer == nwb::kWizardFinish) tools->linker->SetOptionText("kivoos.lib");
        return std::exchange(answer, nwb::kWizardFinish);
    });
    auto s = Choice("rtos");
    s.usesKernel = true;
    Answer(DialogResult::Ok, s);
    commands().OnNewProject();
    ASSERT_TRUE(frame->IsProjectOpen());
    EXPECT_EQ(projectDialogs.seen.size(), 1u);  // no dialog again: the kernel is installed
    EXPECT_EQ(modes, (std::vector<int>{1, 1}));  // Back runs the wizard again
    EXPECT_TRUE(commands().IsKivoInstalled());
    EXPECT_EQ(project().UsesKivo(), 1);
    // The created workspace made a new linker driver; the kernel's libraries follow its own.
    EXPECT_EQ(tools->linker->GetOptionText(), "kivoos.lib");
}

// An emulator that offers the kernel for a chip without kernel data: the
// kernel counts as not installed for it, so the dialog comes again and the
// wizard never runs.
TEST_F(NewProject, KernelOfferedForAChipWithoutKernelDataShowsTheDialogAgain) {
    shelltest::ExecSql(program + "norvanemcu.nvd",
                       "UPDATE Pandex SET RTOSSupport = 1 WHERE PandexName = 'OrvoB Simulator';");
    Start();
    nwb::MachineProfile machine;
    machine.Parse("[Software\\Norvane\\KivoOSLibs]\nVersion = 1.0\n");
    commands().SetMachineProfile(&machine);
    int wizardRuns = 0;
    commands().SetKernelConfigurator([&](int) {
        ++wizardRuns;
        return nwb::kWizardFinish;
    });
    auto s = Choice("bt", nwb::kProjectApp, "OrvoBTL", "OrvoB Simulator");
    s.usesKernel = true;
    Answer(DialogResult::Ok, s);
    commands().OnNewProject();  // the dialog shown again is cancelled
    EXPECT_EQ(projectDialogs.seen.size(), 2u);
    EXPECT_EQ(wizardRuns, 0);
    EXPECT_FALSE(commands().IsKivoInstalled());
}

// The compiler side of a new project: the debug defaults become the
// project's switches, the wizard's include box adds the install folder's
// "include", a finished kernel wizard applies the presets, and the project
// saved and opened again keeps what they gave.
TEST_F(NewProject, CompilerSwitchesOfTheNewProject) {
    // Fixture rows: OrvoN and OrvoD name a compiler library; the OrvoN
    // simulator and a probe for OrvoD support the kernel.
    shelltest::ExecSql(program + "norvanemcu.nvd",
                       "UPDATE Families SET CompilerDLL = 'nvcc.so' WHERE FamilyName IN ('OrvoN', 'OrvoD');"
                       "UPDATE Pandex SET RTOSSupport = 1 WHERE PandexName = 'OrvoN Simulator';"
                       "INSERT INTO Pandex (PandexName, PandexId, PandexRomSize, OTPSupport, ResetGoSupport,"
                       " CheckSumWord, MenuID, TwinIceChip, ICSPSupport, ICSPOnly, VexiSupport, MaxBreakPoint,"
                       " Support32BitPC, RTOSSupport) VALUES ('Probe D', 12, 65536, 0, 1, 1, 0, 0, 0, 0, 0, 16, 0, 1);"
                       "INSERT INTO KIVOGenData (ChipID, DefaultTick, RegistryPath)"
                       " VALUES ('OrvoD', 10, 'Software\\Norvane\\KivoOS');");
    const std::string switches = "[SWITCHES]\nSW = g-V-Norvane-O0-O4-D-I\n#end\n";
    std::ofstream(program + "orvon.ini") << switches << "[DEF SETTINGS]\nDEF = start.s;Start-up\n#end\n";
    std::ofstream(program + "orvod.ini") << switches;
    Start(true);
    nwb::MachineProfile machine;
    machine.Parse("[Software\\Norvane\\KivoOSLibs]\nVersion = 1.0\n");
    commands().SetMachineProfile(&machine);
    commands().SetKernelConfigurator([](int) { return nwb::kWizardFinish; });

    using List = std::vector<std::string>;
    const List debugDefaults = {"-g", "-O0", "-W"};
    struct Case {
        const char* name;
        const char* chip;
        const char* family;
        const char* emulator;
        bool startupFiles;
        bool kernel;
        bool includeBox;
        const char* install;
        List want;
    } cases[] = {
        {"no wizard: the debug defaults", kChip, kFamily, kSimulator, false, false, true, "/opt/nv", debugDefaults},
        {"wizard with the include box", kChip, kFamily, kSimulator, true, false, true, "/opt/nv",
         {"-g", "-O0", "-W", "-I/opt/nv/include"}},
        {"include box off", kChip, kFamily, kSimulator, true, false, false, "/opt/nv", debugDefaults},
        {"no install folder", kChip, kFamily, kSimulator, true, false, true, "", debugDefaults},
        {"kernel application: wizard, presets change nothing here", kChip, kFamily, kSimulator, false, true, true,
         "/opt/nv/", {"-g", "-O0", "-W", "-I/opt/nv/include"}},
        {"OrvoD presets after the kernel wizard", "OrvoD", "OrvoD", "Probe D", false, true, false, "/opt/nv",
         {"-g", "-Norvane", "-O4", "-W"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (frame->IsProjectOpen()) {
            project().SetModified(0);
            ASSERT_TRUE(commands().CloseProject());
        }
        frame->GetFrameServices().installDir = c.install;
        projectDialogs.addInclude = c.includeBox;
        projectDialogs.wizardFiles.clear();
        const std::string name = "cc" + std::to_string(n++);
        const std::string path = projects + name + ".nws";
        nwb::NewProjectState s = Choice(name, nwb::kProjectApp, c.chip, c.emulator);
        s.familyName = c.family;
        s.includeStartupFiles = c.startupFiles;
        s.usesKernel = c.kernel;
        Answer(DialogResult::Ok, s);
        commands().OnNewProject();
        ASSERT_TRUE(frame->IsProjectOpen());
        ASSERT_NE(frame->GetToolDrivers().GetCompiler(), nullptr);
        EXPECT_EQ(projectDialogs.wizardFiles.size(), c.startupFiles || c.kernel ? 1u : 0u);
        // The templates of the installed tool chain, else those beside the program.
        if (!projectDialogs.wizardFiles.empty()) {
            EXPECT_EQ(projectDialogs.wizardFolders.back(), *c.install ? std::string(c.install) : program);
        }
        EXPECT_EQ(project().UsesKivo(), c.kernel ? 1 : 0);
        EXPECT_EQ(*project().GetCOptionList(), c.want);
        ASSERT_TRUE(commands().SaveProject());
        ASSERT_TRUE(frame->OpenProject(path));
        EXPECT_EQ(*project().GetCOptionList(), c.want);
    }
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;

    // A second include folder joins the first.
    frame->GetFrameServices().installDir = "/opt/nv2";
    projectDialogs.addInclude = true;
    ASSERT_TRUE(frame->OpenProject(projects + "cc1.nws"));
    commands().RunProjectWizard();
    EXPECT_EQ(*frame->GetToolDrivers().GetCompiler()->GetIncludeDirs(), "/opt/nv/include, /opt/nv2/include");
    EXPECT_EQ(*project().GetCOptionList(), (List{"-g", "-O0", "-W", "-I/opt/nv/include", "-I/opt/nv2/include"}));
}


// The chips New Project offers, from the shipped database's family tables, of the maker's tool
// chain (the others build through outside programs), each with the simulator that runs it (for a
// chip no simulator runs, the entry the dialog then offers).
struct OfferedChip {
    std::string family, chip, emulator;
};
std::vector<OfferedChip> OfferedChips() {
    std::vector<OfferedChip> chips;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(NV_SHIPPED_DEVICEDB, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return chips;
    auto rows = [&](const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    };
    for (const std::string& family : rows("SELECT FamilyName FROM Families WHERE GroupID = 1 ORDER BY FamilyId"))
        for (const std::string& chip : rows("SELECT \"Chip ID\" FROM \"" + family + " family\" ORDER BY 1")) {
            const std::string simulator = family + " Simulator";
            const bool runs = !rows("SELECT name FROM sqlite_master WHERE name = '" + simulator + "'").empty() &&
                              !rows("SELECT TargetId FROM \"" + simulator + "\" WHERE TargetId = '" + chip + "'").empty();
            chips.push_back({family, chip, runs ? simulator : nwb::res::LoadString(nwb::res::IDS_NOT_AVAILABLE)});
        }
    sqlite3_close(db);
    return chips;
}

// New Project of every offered chip, without and with the start-up files, each answer of the Velk
// memory model box: the project as made, as saved and opened again, the C page at its first
// showing, a compile's switches, the settings file the linker defaults come from and where the
// debugger reads the frames all name the one model: the answer, else the small one.
TEST_F(NewProject, EveryChipAndAnswerGivesTheModelEverywhere) {
    for (const char* ini : {"velks.ini", "velkl.ini", "velkplus.ini", "dalena.ini", "orvob.ini", "orvod.ini", "orvon.ini"})
        fs::copy_file(std::string(NV_PROGRAM_FOLDER) + ini, program + ini);
    Start(true);
    struct Row {
        OfferedChip chip;
        bool templates;
        std::optional<bool> small;  // the memory model box's answer, where it is asked
    };
    std::vector<Row> rows;
    for (const OfferedChip& chip : OfferedChips())
        for (bool templates : {false, true}) {
            if (templates && chip.family == "Velk") {
                rows.push_back({chip, true, true});
                rows.push_back({chip, true, false});
            } else {
                rows.push_back({chip, templates, std::nullopt});
            }
        }
    ASSERT_GT(rows.size(), 8u);
    constexpr int kMemoryCategory = 4, kLargeRadio = 1268, kSmallRadio = 1270;
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chip.chip + (row.templates ? " with templates" : "") +
                     (row.small ? (*row.small ? ", small" : ", large") : ""));
        if (frame->IsProjectOpen()) {
            project().SetModified(0);
            ASSERT_TRUE(commands().CloseProject());
        }
        const std::string name = "m" + std::to_string(n++);
        nwb::NewProjectState s = Choice(name, nwb::kProjectApp, row.chip.chip, row.chip.emulator);
        s.familyName = row.chip.family;
        s.includeStartupFiles = row.templates;
        Answer(DialogResult::Ok, s);
        projectDialogs.smallModel = row.small.value_or(true);
        projectDialogs.memoryModelCalls = 0;
        projectDialogs.wizardFiles.clear();
        commands().OnNewProject();
        ASSERT_TRUE(frame->IsProjectOpen());
        EXPECT_EQ(projectDialogs.memoryModelCalls, row.small ? 1 : 0);
        const bool velk = row.chip.family == "Velk", velkPlus = row.chip.family == "VelkPlus";
        const bool small = row.small.value_or(true);
        const std::vector<std::string> made = *project().GetCOptionList();
        ASSERT_TRUE(frame->OpenProject(projects + name + ".nws"));
        EXPECT_EQ(*project().GetCOptionList(), made) << "saved and opened again";
        const std::vector<std::string>& list = *project().GetCOptionList();
        auto holds = [](const std::vector<std::string>& l, const char* s) {
            return std::find(l.begin(), l.end(), s) != l.end();
        };
        // The project and the settings file its linker defaults come from.
        if (velk || velkPlus) {
            EXPECT_EQ(holds(list, "-Ms"), small) << testing::PrintToString(list);
            EXPECT_EQ(holds(list, "-Ml"), !small) << testing::PrintToString(list);
        }
        if (row.small) {
            ASSERT_EQ(projectDialogs.wizardFiles.size(), 1u);
            EXPECT_EQ(projectDialogs.wizardFiles.back(), program + (small ? "velks.ini" : "velkl.ini"));
        }
        auto* compiler = dynamic_cast<nwb::NrNorvaneCompiler*>(frame->GetToolDrivers().GetCompiler());
        ASSERT_NE(compiler, nullptr);
        // A compile: the project's switches, its model among them.
        std::vector<std::string> args;
        compiler->GetFinalSwitchList(args, nwb::FileSwitchDeltas{}, projects + "main.c");
        std::vector<std::string> sortedArgs = args, sortedList = list;
        std::sort(sortedArgs.begin(), sortedArgs.end());
        std::sort(sortedList.begin(), sortedList.end());
        EXPECT_EQ(sortedArgs, sortedList);
        if (auto* velkCompiler = dynamic_cast<nwb::NrNorvaneCompilerVelk*>(compiler)) {
            // The C page at its first showing, over the sheet's copy of the project's options: its
            // Memory category's model.
            std::vector<nwb::SRCFILEINFO> files;
            nwb::OptionList sheetList = list;
            velkCompiler->SetFileSettingsList(&files, &sheetList);
            velkCompiler->SettingsToPages();
            auto& page = velkCompiler->GetPageState();
            page.SetCategory(kMemoryCategory);
            page.ShowCategory();
            std::vector<int> ticked;
            for (const nwb::CompilerControlState& c : page.Controls())
                if (c.checked && (c.id == kLargeRadio || c.id == kSmallRadio)) ticked.push_back(c.id);
            EXPECT_EQ(ticked, std::vector<int>{small ? kSmallRadio : kLargeRadio});
            // The debugger's frames: in the register file with the small model, else in data memory.
            const nwb::VelkFrames frames = nwb::VelkFramesOf(
                [&](const std::string& sw) { return nwb::HasCompilerSwitch(list, sw); }, velkPlus);
            EXPECT_EQ(frames.registerFile, small);
        }
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    }
}

}  // namespace
