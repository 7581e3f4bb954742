// The headless build rig: a main frame over a program folder of links to the
// built tools, the converter and a device database, a temporary settings
// folder, a project made through the project model, a scripted compiler
// driver, and a pump that runs the build threads to their end.
#pragma once
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "common/simulator_ports.h"
#include "fakes.h"
#include "ide/build/tool_factories.h"
#include "ide/project/frame_services.h"
#include "ide/project/project.h"
#include "ide/res/strings.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/main_frame.h"

namespace buildtest {

namespace fs = std::filesystem;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A compiler driver whose runs follow a script: per source base name, the
// errors it reports; it writes "<folder><base>.s" as the compiler would.
class ScriptedCompiler : public nwb::NrCommonCompiler {
public:
    void AddPropertyPages(nwb::CompilerSettingsSheet&) override {}
    int CompileFile(const nwb::TARGETINFO&, const std::string& folder, const std::string& source,
                    const std::string& base, const nwb::SourceOptions&, const std::vector<nwb::APPSINFO>&,
                    const std::vector<std::string>&) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            compiled.push_back(source);
        }
        if (onCompile) onCompile(base);
        runErrors_ = errorsOf.count(base) ? errorsOf.at(base) : 0;
        runWarnings_ = 0;
        errorTotal_ += runErrors_;
        if (runErrors_ == 0) std::ofstream(folder + base + ".s") << writes;
        return runErrors_ == 0 ? 1 : 0;
    }
    void BuildSwitchList(nwb::OptionList* list) override { list->clear(); }
    void SetDefaults() override {}
    void PagesToSettings() override {}
    int SettingsToPages() override { return 1; }
    void SetDebugDefaults() override {}
    std::string* GetIncludeDirs() override { return &includeDirs; }
    void SetIncludeDirs(std::string text) override { includeDirs = std::move(text); }
    void SelectSettingsItem(int, int) override {}
    void ParseOptionString(const std::string&, nwb::OptionList&) override {}
    void ParseSwitchList(const nwb::OptionList&) override {}
    // It keeps no record of its runs: the files' times decide.
    nwb::OutputRecord OutputRecordOf(const nwb::TARGETINFO&, const std::string&, const nwb::NrSourceFileNode&) override {
        return nwb::OutputRecord::NotKept;
    }
    void AddBuiltFiles(const nwb::NrProject&, nwb::BuiltFiles&) override {}

    std::map<std::string, int> errorsOf;
    std::function<void(const std::string&)> onCompile;  // on the build thread
    std::string writes = "; made by the compiler\n";
    std::vector<std::string> compiled;
    std::string includeDirs;
    std::mutex mutex;
};

struct Rig {
    ScratchFolder scratch{"nwb-build-"};
    std::string programFolder;
    std::string projectFolder;
    shelltest::ScriptedUi ui;
    nwb::QueueDispatcher dispatcher;
    std::unique_ptr<platform::ProfileStore> profile;
    shelltest::FakeWindow window;
    shelltest::FakeDocuments docs;
    shelltest::TextPanes panes;
    std::unique_ptr<nwb::CMainFrame> frame;
    std::unique_ptr<nwb::PlainFrameServices> services;
    std::unique_ptr<nwb::NrProject> project;
    ScriptedCompiler* compiler = nullptr;  // the frame's, while its target has one
    bool withCompiler = true;

    // `extraSql` changes the database (AlwaysCallC, a librarian) before the frame opens it.
    // `scripted` false keeps the frame's own compiler drivers. `machineProfile`,
    // when given, is the machine part of the settings beside the program.
    explicit Rig(const std::string& folderName = "proj", const std::string& extraSql = "", bool scripted = true,
                 const std::string& machineProfile = "") {
        programFolder = (scratch.path() / "program").string() + "/";
        projectFolder = (scratch.path() / folderName).string() + "/";
        fs::create_directories(programFolder);
        fs::create_directories(projectFolder);
        fs::create_directories(scratch.path() / "config");
        ::setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
        for (const char* tool : {"qasm32.so", "qlink32.so", "qasm32orvob.so", "pagegen"})
            fs::create_symlink(fs::path(NV_BIN_DIR) / tool, programFolder + tool);
        BuildDatabase(programFolder + "norvanemcu.nvd", extraSql);
        if (!machineProfile.empty()) std::ofstream(programFolder + nwb::kMachineProfileName) << machineProfile;
        profile = std::make_unique<platform::ProfileStore>((scratch.path() / "config" / "nwb.ini").string());
        frame = std::make_unique<nwb::CMainFrame>(ui, dispatcher, *profile, programFolder);
        frame->AttachWindow(&window);
        frame->SetDocuments(&docs);
        frame->GetOutputBar().Attach(&panes, [this] { dispatcher.Post([this] { frame->GetOutputBar().Drain(); }); });
        frame->GetOutputBar().Create();
        EXPECT_EQ(frame->OnCreate(), nwb::CMainFrame::kCreateOk);
        if (scripted)
            frame->Build().Tools().SetCompilerMaker([this](const nwb::TARGETINFO&, const nwb::BuildContext&) {
            if (!withCompiler) return std::unique_ptr<nwb::NrCommonCompiler>();
            auto c = std::make_unique<ScriptedCompiler>();
            compiler = c.get();
            return std::unique_ptr<nwb::NrCommonCompiler>(std::move(c));
        });
    }
    ~Rig() {
        // The project goes before the frame whose drivers it names; no thread runs by then.
        Pump();
        if (frame) frame->Build().SetProject(nullptr, nullptr);
        project.reset();
        frame.reset();
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // A linker library that runs until the build is stopped.
    void UseWaitingLinker() {
        fs::remove(programFolder + "qlink32.so");
        fs::create_symlink(NV_FAKE_WAITS, programFolder + "qlink32.so");
    }
    // Pumps until the Build pane holds `text` (or a minute passed).
    bool PumpUntilPane(const std::string& text) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (BuildPane().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > limit) return false;
            dispatcher.Pump(5);
        }
        return true;
    }

    static void BuildDatabase(const std::string& path, const std::string& extraSql) {
        // The simulators on ports of this program's own, before the test's changes.
        std::string sql = ReadFile(NV_DEVICEDB_SCHEMA_SQL) + ReadFile(NV_DEVICEDB_ROWS_SQL) +
                          ReadFile(NV_PROJECT_FIXTURE_SQL) + simtest::ProgramSimulatorPortsSql() + extraSql;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // A new project of `chip` (New Project's order of the factories).
    void NewProject(const std::string& chip = "OrvoNB", const std::string& name = "demo", int32_t kind = 0) {
        services = std::make_unique<nwb::PlainFrameServices>(&frame->GetMcuDatabase());
        project = std::make_unique<nwb::NrProject>(frame->GetMcuDatabase(), *services, frame->Build().Tools(), ui);
        ASSERT_TRUE(project->SetTarget(chip, "", "OrvoN Simulator"));
        services->TargetChanged(project->GetTarget());
        project->SetProjectFile(projectFolder + name + ".nws");
        project->SetProjectType(kind);
        nwb::NrBuildTools& tools = frame->Build().Tools();
        tools.CreateCompiler(project->GetTarget());
        tools.CreateLinker(project->GetTarget());
        tools.CreateAssembler(project->GetTarget());
        tools.CreateArchiver(project->GetTarget());
        tools.CreateDebugger(project->GetTarget());
        // A new project starts with the debug settings.
        tools.GetAssembler()->SetDebugDefaults();
        tools.GetLinker()->SetDebugDefaults();
        frame->Build().SetProject(project.get(), services.get());
    }

    // Copies a sample (or writes `text`) into the project folder and adds it.
    std::string AddSample(const std::string& sample) {
        const std::string path = projectFolder + fs::path(sample).filename().string();
        fs::copy_file(fs::path(NV_SAMPLES_DIR) / sample, path, fs::copy_options::overwrite_existing);
        std::string added = path;
        project->AddFile(added);
        return path;
    }
    std::string AddText(const std::string& name, const std::string& text) {
        const std::string path = projectFolder + name;
        std::ofstream(path) << text;
        std::string added = path;
        project->AddFile(added);
        return path;
    }

    void Command(unsigned id) { ASSERT_TRUE(frame->OnCommand(id)); }
    // Runs the build threads to their end and applies everything they posted.
    void Pump() {
        if (!frame) return;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (frame->IsBuildRunning() && std::chrono::steady_clock::now() < limit) dispatcher.Pump(5);
        ASSERT_FALSE(frame->IsBuildRunning()) << "the build did not end";
        frame->WaitForWorkers({nwb::Worker::CompileProject, nwb::Worker::Link, nwb::Worker::CompileOne,
                               nwb::Worker::Library});
        while (dispatcher.Pump(0)) {
        }
        frame->GetOutputBar().Drain();
    }
    std::string BuildPane() {
        frame->GetOutputBar().Drain();
        return panes.text[nwb::PaneKind::Build];
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : ui.boxes) out.push_back(b.text);
        return out;
    }
    bool Exists(const std::string& name) const { return fs::exists(projectFolder + name); }
    static std::string Text(unsigned id) { return nwb::res::LoadString(id); }
};

}  // namespace buildtest
