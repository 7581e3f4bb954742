// View > KivoOsGen and the kernel wizard's call through stand-in libraries:
// the library or its entry missing, OK (the device file joins the project,
// the lists are merged into the linker's text, the document check is
// posted), Cancel, New Project's kernel loop through the frame's hook, and
// every chip a project can be given, with the kernel mark on and off.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "common/recording_combo.h"
#include "ide/res/commands.h"
#include "ide/shell/kernel_commands.h"
#include "ide/shell/project_commands.h"
#include "project_frame.h"

namespace {

namespace fs = std::filesystem;
using shelltest::ProjectFrameTest;

TEST(MergeKernelLibraries, OldEntriesOutNewOnesAtTheEnd) {
    struct Case {
        std::string text;
        std::vector<std::string> oldList, newList;
        std::string merged;
    };
    const Case cases[] = {
        {"a.lib, rtos.lib, b.lib", {"rtos.lib"}, {"rtos2.lib"}, "a.lib, b.lib, rtos2.lib"},
        {"a.lib,", {}, {"x.lib"}, "a.lib, , x.lib"},  // the empty last entry stays
        {"", {"rtos.lib"}, {"k1.lib", "k2.lib"}, "k1.lib, k2.lib"},
        {"rtos.lib", {"rtos.lib"}, {}, ""},
        {" a.lib ,, rtos.lib ,b.lib", {"rtos.lib", "missing.lib"}, {}, "a.lib, b.lib"},
        {",a.lib, b.lib", {}, {"n.lib"}, ",a.lib, b.lib, n.lib"},  // a first comma does not cut
        {"d.lib, d.lib", {"d.lib"}, {"d.lib"}, "d.lib, d.lib"},    // only the first equal one goes
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        std::vector<std::string> old = c.oldList;
        nwb::MergeKernelLibraries(text, old, c.newList);
        EXPECT_EQ(text, c.merged) << c.text;
        EXPECT_EQ(old, c.newList);
    }
}

TEST(FindByFileName, MatchesTheNamePartWithoutCaseKeepingThePath) {
    const std::vector<std::string> paths{"old_nrdevice.c.bak", "src/NRDEVICE.C.orig", "src/NrDevice.C", "b/nrdevice.c"};
    EXPECT_EQ(nwb::FindByFileName(paths, "NrDevice.c"), std::string("src/NrDevice.C"));
    EXPECT_FALSE(nwb::FindByFileName({"nrdevice.cpp"}, "NrDevice.c"));
}

class KernelCommands : public ProjectFrameTest {
protected:
    KernelCommands() {
        ::setenv("NV_KIVO_LOG", log.c_str(), 1);
        ::setenv("NV_KIVO_ANSWERS", "1", 1);
    }
    ~KernelCommands() override {
        ::unsetenv("NV_KIVO_LOG");
        ::unsetenv("NV_KIVO_ANSWERS");
    }
    void UseLibrary(const char* built) { fs::create_symlink(built, program + "KivoOSGen.so"); }
    // A kernel application with a source, the kernel's libraries in the
    // project and in the linker's text.
    void OpenKernelProject(const std::vector<std::string>& sources = {"main.s"}) {
        Start();
        ASSERT_TRUE(frame->OpenProject(MakeWorkspace("k", sources)));
        project().SetUsesKivo(1);
        project().SetKivoLibraries({"rtos.lib"});
        project().SetDeviceDriverLibraries({"drv.lib"});
        tools->linker->SetOptionText("a.lib, rtos.lib, b.lib, drv.lib");
    }
    std::string Log() {
        std::ifstream in(log, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool ProjectHas(const std::string& name) {
        for (const auto& n : project().GetSourceFileNodes())
            if (fs::path(n.GetPath()).filename() == name) return true;
        return false;
    }
    std::string log = scratch.path().string() + "/kivo.log";
};

TEST_F(KernelCommands, ViewItemFollowsTheKernelApplication) {
    Start();
    EXPECT_FALSE(frame->QueryCommand(nwb::res::ID_VIEW_KIVOOSGEN).enabled);
    ASSERT_TRUE(frame->OpenProject(MakeWorkspace("k", {"main.s"})));
    EXPECT_FALSE(frame->QueryCommand(nwb::res::ID_VIEW_KIVOOSGEN).enabled);
    project().SetUsesKivo(1);
    EXPECT_TRUE(frame->QueryCommand(nwb::res::ID_VIEW_KIVOOSGEN).enabled);
}

TEST_F(KernelCommands, MissingLibraryOrEntryIsToldAndChangesNothing) {
    struct Case {
        const char* library;  // null: none in the program folder
        const char* message;
    };
    const Case cases[] = {{nullptr, nwb::kKernelLoadError}, {NV_KIVO_NO_ENTRY, nwb::kKernelEntryError}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove(program + "KivoOSGen.so");
        if (c.library) UseLibrary(c.library);
        OpenKernelProject();
        ui.boxes.clear();
        EXPECT_TRUE(frame->OnCommand(nwb::res::ID_VIEW_KIVOOSGEN));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(ui.boxes.front().icon, nwb::MsgIcon::Error);
        EXPECT_EQ(frame->KernelCommands().ConfigureKernel(0), 2);
        EXPECT_EQ(tools->linker->GetOptionText(), "a.lib, rtos.lib, b.lib, drv.lib");
        EXPECT_FALSE(ProjectHas("NrDevice.c"));
        EXPECT_FALSE(fs::exists(log));
        frame->ProjectCommands().CloseProject();
    }
}

TEST_F(KernelCommands, OkMergesTheListsAddsTheDeviceFileAndChecksDocuments) {
    UseLibrary(NV_KIVO_STANDIN);
    OpenKernelProject();
    while (dispatcher.Pump(0)) {
    }
    frame->OnCommand(nwb::res::ID_VIEW_KIVOOSGEN);
    const std::string got = Log();
    EXPECT_NE(got.find("mode 0\n"), std::string::npos) << got;
    EXPECT_NE(got.find("device 0 " + projects + "NrDevice.c\n"), std::string::npos) << got;
    EXPECT_NE(got.find("header 0 " + projects + "NrSysGen.h\n"), std::string::npos) << got;
    EXPECT_NE(got.find("drivers drv.lib\nkernel 0\n"), std::string::npos) << got;
    EXPECT_EQ(tools->linker->GetOptionText(), "a.lib, b.lib, drv2.lib, rtos2.lib");
    EXPECT_EQ(project().GetKivoLibraries(), std::vector<std::string>{"rtos2.lib"});
    EXPECT_EQ(project().GetDeviceDriverLibraries(), std::vector<std::string>{"drv2.lib"});
    EXPECT_TRUE(ProjectHas("NrDevice.c"));
    // The check of the documents on disk waits on the dispatcher.
    EXPECT_TRUE(dispatcher.Pump(0));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(KernelCommands, FilesInTheProjectAreFoundByTheirNameWithoutCase) {
    UseLibrary(NV_KIVO_STANDIN);
    OpenKernelProject({"main.s", "NRDEVICE.C"});
    frame->OnCommand(nwb::res::ID_VIEW_KIVOOSGEN);
    EXPECT_NE(Log().find("device 1 " + projects + "NRDEVICE.C\n"), std::string::npos) << Log();
    EXPECT_FALSE(ProjectHas("NrDevice.c"));
}

TEST_F(KernelCommands, CancelChangesNothing) {
    UseLibrary(NV_KIVO_STANDIN);
    ::setenv("NV_KIVO_ANSWERS", "2", 1);
    OpenKernelProject();
    while (dispatcher.Pump(0)) {
    }
    EXPECT_EQ(frame->KernelCommands().ConfigureKernel(0), 2);
    EXPECT_EQ(tools->linker->GetOptionText(), "a.lib, rtos.lib, b.lib, drv.lib");
    EXPECT_EQ(project().GetKivoLibraries(), std::vector<std::string>{"rtos.lib"});
    EXPECT_FALSE(ProjectHas("NrDevice.c"));
    EXPECT_FALSE(dispatcher.Pump(0));
}

// New Project through the frame's own hook: the machine profile beside the
// program names the kernel, the wizard answers Back and then Finish.
TEST_F(KernelCommands, NewProjectRunsTheWizardThroughTheHook) {
    shelltest::ExecSql(program + "norvanemcu.nvd",
                       "UPDATE Pandex SET RTOSSupport = 1 WHERE PandexName = 'OrvoN Simulator';");
    std::ofstream(program + "machine.profile") << "[Software\\Norvane\\KivoOSLibs]\nLib Path = /k\n";
    UseLibrary(NV_KIVO_STANDIN);
    ::setenv("NV_KIVO_ANSWERS", "12323,12325", 1);
    Start();
    auto s = Choice("rtos");
    s.usesKernel = true;
    Answer(nwb::DialogResult::Ok, s);
    commands().OnNewProject();
    ASSERT_TRUE(frame->IsProjectOpen());
    const std::string got = Log();
    size_t calls = 0;
    for (size_t at = got.find("mode 1\n"); at != std::string::npos; at = got.find("mode 1\n", at + 1)) ++calls;
    EXPECT_EQ(calls, 2u) << got;
    EXPECT_EQ(project().UsesKivo(), 1);
    EXPECT_EQ(project().GetKivoLibraries(), std::vector<std::string>{"rtos2.lib"});
    EXPECT_NE(tools->linker->GetOptionText().find("rtos2.lib"), std::string::npos) << tools->linker->GetOptionText();
}

// Every chip of the database, a project made for it or an OrvoNB project
// moved to it by Project > Target... (saved and opened again), with the
// kernel mark on and off: View > KivoOsGen is offered with the mark, opens
// the wizard where the chip has kernel data and says why not elsewhere; the
// frame keeps the project and an edited document, and a refusal changes
// nothing.
TEST_F(KernelCommands, EveryChipWithAndWithoutTheMarkOpensTheWizardOrSaysWhy) {
    UseLibrary(NV_KIVO_STANDIN);
    Start();
    struct Chip {
        std::string name, family, emulator;
    };
    std::vector<Chip> chips;
    nwb::NrMcuDatabase& db = frame->GetMcuDatabase();
    std::string column;
    nwbtest::RecordingCombo all;
    ASSERT_TRUE(db.OpenAllChips(column));
    ASSERT_TRUE(db.FillComboFromRecordset(all, column, false));
    for (const std::string& name : all.items) {
        Chip c{name, "", ""};
        ASSERT_TRUE(db.GetFamilyOfTarget(name, c.family));
        nwbtest::RecordingCombo emulators;
        db.FillPandexCombo(emulators, name);
        if (!emulators.items.empty()) c.emulator = emulators.items.front();
        chips.push_back(c);
    }
    const std::set<std::string> withKernelData{"OrvoNB", "OrvoNA"};
    ASSERT_GT(chips.size(), withKernelData.size());
    int n = 0;
    for (const Chip& chip : chips) {
        for (const bool mark : {false, true}) {
            for (const bool moved : {false, true}) {
                SCOPED_TRACE(chip.name + (mark ? ", kernel mark" : ", no mark") + (moved ? ", moved" : ", made"));
                const std::string name = "c" + std::to_string(n++);
                auto setMark = [mark](nwb::NrProject& p) { p.SetUsesKivo(mark); };
                const std::string path =
                    moved ? shelltest::WriteTestWorkspace(ui, program, projects, name, {"main.s"}, nwb::kProjectApp,
                                                          kChip, kSimulator, setMark)
                          : shelltest::WriteTestWorkspace(ui, program, projects, name, {"main.s"}, nwb::kProjectApp,
                                                          chip.name, chip.emulator, setMark);
                ASSERT_TRUE(frame->OpenProject(path));
                if (moved) {
                    nwb::NewProjectState s;
                    s.chipName = chip.name;
                    s.familyName = chip.family;
                    s.emulatorName = chip.emulator;
                    s.usesKernel = mark;
                    Answer(nwb::DialogResult::Ok, s);
                    EXPECT_TRUE(frame->OnCommand(nwb::res::ID_PROJECT_TARGET));
                    ASSERT_EQ(project().GetTarget().chipId, chip.name);
                    ASSERT_TRUE(project().WriteWorkspace());
                    project().SetModified(0);
                    ASSERT_TRUE(frame->OpenProject(path));
                }
                ASSERT_EQ(project().UsesKivo() != 0, mark);
                docs.docs = {{projects + "main.s", true}};
                tools->linker->SetOptionText("a.lib");
                fs::remove(log);
                ui.boxes.clear();

                EXPECT_EQ(frame->QueryCommand(nwb::res::ID_VIEW_KIVOOSGEN).enabled, mark);
                EXPECT_TRUE(frame->OnCommand(nwb::res::ID_VIEW_KIVOOSGEN));
                const bool opened = fs::exists(log);
                EXPECT_EQ(opened, mark && withKernelData.count(chip.name) > 0);
                if (mark && !opened) {
                    ASSERT_EQ(ui.boxes.size(), 1u);
                    EXPECT_EQ(ui.boxes[0].text.rfind(nwb::kKernelNoTargetData + chip.name + ".\n", 0), 0u)
                        << ui.boxes[0].text;
                    EXPECT_EQ(ui.boxes[0].icon, nwb::MsgIcon::Warning);
                } else {
                    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
                }
                if (!opened) {
                    EXPECT_EQ(tools->linker->GetOptionText(), "a.lib");
                    EXPECT_FALSE(ProjectHas("NrDevice.c"));
                }
                EXPECT_TRUE(frame->IsProjectOpen());
                ASSERT_EQ(docs.docs.size(), 1u);
                EXPECT_TRUE(docs.docs[0].modified);
                docs.docs.clear();
                while (dispatcher.Pump(0)) {
                }
                project().SetModified(0);
            }
        }
    }
}

// A header and device file that a run left in the project folder are the
// ones the next run reads, though the project does not list them yet.
TEST_F(KernelCommands, FilesOfAnEarlierRunInTheFolderAreFoundOnDisk) {
    UseLibrary(NV_KIVO_STANDIN);
    OpenKernelProject();
    std::ofstream(projects + "NrSysGen.h") << "/* header */\n";
    std::ofstream(projects + "NrDevice.c") << "/* device */\n";
    frame->OnCommand(nwb::res::ID_VIEW_KIVOOSGEN);
    EXPECT_NE(Log().find("device 1 " + projects + "NrDevice.c\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("header 1 " + projects + "NrSysGen.h\n"), std::string::npos) << Log();
    // Not in the project before, the device file joins it on OK.
    EXPECT_TRUE(ProjectHas("NrDevice.c"));
}

}  // namespace
