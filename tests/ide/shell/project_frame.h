// A headless main frame with the shipped device database (copied beside a
// scratch program folder), scripted dialogs, a recording project view and a
// recording debug-window manager, for the project commands' tests.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/scoped_variable.h"
#include "common/scratch_folder.h"
#include "common/simulator_ports.h"
#include "fakes.h"
#include "ide/build/compiler_driver.h"
#include "ide/build/tool_factories.h"
#include "ide/build/toolchain_paths.h"
#include "ide/project/project.h"
#include "ide/project/project_dialogs.h"
#include "ide/res/strings.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/project_commands.h"

namespace shelltest {

// A build context whose tool output goes nowhere, for running the real tool drivers.
struct QuietBuildContext {
    // The member order matters here: output and stop are declared before context, so both exist
    // when context is built from them. The atomic stop cannot be copied, so context can only refer
    // to it, and this object has to stay alive for as long as a driver uses the context.
    QuietBuildContext(const std::string& program, nwb::UiServices& ui) : context{program, output, ui, stop} {}

    struct : nwb::BuildOutput {
        void OutputBuild(const std::string&) override {}
        void OutputToolText(const std::string&) override {}
    } output;
    // Starts at 0 and nothing in this header changes it, so a build runs without a stop request
    // unless a test stores one.
    std::atomic<int32_t> stop{0};
    nwb::BuildContext context;
};

// One log for the calls of view, debug side and recent list, so the order of the open sequence shows.
using CallLog = std::vector<std::string>;

// Writes each filling call to the shared log and keeps the last lists it was given, so a test can
// check both the order of the calls and the final contents. The two queries, GetSelectedFiles and
// FileViewHasFocus, answer from fields the test sets and leave no log entry.
class RecordingView : public nwb::ProjectView {
public:
    explicit RecordingView(CallLog& log) : log_(log) {}
    // Empties the three lists, so files of an earlier project cannot pass for files of the new one
    // when a later Set call is missing. The selection and the focus stay, because they are input
    // from the test and not something the view was shown.
    void ShowProject(const std::string& title, bool webFiles) override {
        log_.push_back("view: project");
        this->title = title;
        web = webFiles;
        sources.clear(), dependencies.clear(), webList.clear();
        ++shows;
    }
    // Leaves web and shows as they were: shows counts opened projects only, so closing one does
    // not change it.
    void ShowNoProject() override {
        log_.push_back("view: no project");
        title.clear();
        sources.clear(), dependencies.clear(), webList.clear();
    }
    void SetSourceFiles(const std::vector<std::string>& list) override {
        log_.push_back("view: sources");
        sources = list;
    }
    void SetDependencies(const std::vector<std::string>& list) override {
        log_.push_back("view: dependencies");
        dependencies = list;
    }
    void SetWebFiles(const std::vector<std::string>& list) override {
        log_.push_back("view: web files");
        webList = list;
    }
    void GetSelectedFiles(std::vector<std::string>& list) const override { list = selected; }
    bool FileViewHasFocus() const override { return focus; }

    std::string title;
    bool web = false;
    std::vector<std::string> sources, dependencies, webList, selected;
    bool focus = false;
    int shows = 0;

private:
    CallLog& log_;
};

// Logs the commands that reach the debug side under a "debug: " prefix, in the same log the view
// writes to. The queries (watch lists, target, waiting) are answered from fields or a constant and
// are not logged, so a test's expected log needs no entries for them.
class RecordingDebug : public nwb::ProjectCommandDebug {
public:
    explicit RecordingDebug(CallLog& log) : log_(log) {}
    // Keeps only the menu id of the structure. restoredMenu starts at -1, which lets a test tell
    // "not restored yet" from a restored id of 0.
    void RestoreDebugWindows(const nwb::DEBUGMENUINFO& menu) override {
        log_.push_back("debug: restore windows");
        restoredMenu = menu.menuId;
    }
    void DestroyDebugWindows() override { log_.push_back("debug: destroy windows"); }
    void LoadWindowLayout(const std::string& path) override { log_.push_back("debug: load layout " + path); }
    void SaveWindowLayout() override { log_.push_back("debug: save layout"); }
    // Leaves the passed states untouched, so whatever the caller put there before the call is what
    // remains afterwards.
    void SaveDebugWindowVisibility(nwb::WindowStates&) override { log_.push_back("debug: save visibility"); }
    // Empty by default, which is different from an engaged optional holding an empty list; a test
    // that wants the second has to assign it.
    std::optional<std::vector<std::string>> WatchDialogSymbols() override { return watchDialog; }
    std::optional<std::array<std::vector<std::string>, nwb::kWatchTabs>> CWatchTabs() override { return cWatch; }
    void HandWatchLists() override { log_.push_back("debug: hand watch lists"); }
    void RemoveAllBreakpoints() override { log_.push_back("debug: remove breakpoints"); }
    void DeleteBreakpointFiles() override { log_.push_back("debug: delete breakpoint files"); }
    void Disconnect() override { log_.push_back("debug: disconnect"); }
    void ResetOtpState() override { log_.push_back("debug: otp reset"); }
    bool HasDebugTarget() const override { return target; }
    void TargetChanged() override { log_.push_back("debug: target changed"); }
    bool IsWaitingOnTarget() const override { return false; }

    std::optional<std::vector<std::string>> watchDialog;
    std::optional<std::array<std::vector<std::string>, nwb::kWatchTabs>> cWatch;
    bool target = false;
    int32_t restoredMenu = -1;

private:
    CallLog& log_;
};

// Project dialogs from a script: each NewProject call takes the next state.
class ScriptedProjectDialogs : public nwb::ProjectDialogs {
public:
    // One scripted reply. The state matters only together with an Ok result; for any other result
    // NewProject leaves the caller's state alone.
    struct NewAnswer {
        nwb::DialogResult result;
        nwb::NewProjectState state;
    };
    // Records the incoming state and the project's current chip before answering, so seen and
    // seenTargets run in step, one entry for each call. With no answer queued it returns Cancel,
    // and that call is still recorded.
    nwb::DialogResult NewProject(nwb::NrProject& project, nwb::NewProjectState& state) override {
        seen.push_back(state);
        seenTargets.push_back(project.GetTarget().chipId);
        if (answers.empty()) return nwb::DialogResult::Cancel;
        NewAnswer a = answers.front();
        answers.pop_front();
        if (a.result == nwb::DialogResult::Ok) {
            // Both values are saved first because the assignment below replaces the whole state.
            // The mode always stays the caller's, and in target mode so does the workspace path: a
            // scripted path "x.nws" is dropped there, while the scripted chip and emulator get
            // through.
            const bool targetMode = state.targetMode;
            const std::string path = state.workspacePath;
            state = a.state;
            state.targetMode = targetMode;
            if (targetMode) state.workspacePath = path;
        }
        return a.result;
    }
    // Stores the model in the state even if memoryModelResult is set to Cancel, so a test can
    // check that a cancelled choice is ignored by the caller.
    nwb::DialogResult SelectMemoryModel(nwb::MemoryModelState& state) override {
        ++memoryModelCalls;
        state.smallModel = smallModel;
        return memoryModelResult;
    }
    // Notes the settings file and the template folder as they arrive, so equal indexes in
    // wizardFiles and wizardFolders belong to the same call. The choices are filled in whatever
    // the result is.
    nwb::DialogResult ProjectWizard(nwb::ProjectWizardState& state) override {
        wizardFiles.push_back(state.settingsFile);
        wizardFolders.push_back(state.templateFolder);
        state.files = wizardChoice;
        state.addIncludePath = addInclude;
        state.setLinkerSettings = setLinker;
        return wizardResult;
    }
    nwb::DialogResult InitialSettings(nwb::InitialSettingsState&) override { return nwb::DialogResult::Cancel; }
    void DeviceInformation(const std::string&) override {}

    std::deque<NewAnswer> answers;
    std::vector<nwb::NewProjectState> seen;
    std::vector<std::string> wizardFolders;  // the folder each wizard looked in for its templates
    std::vector<std::string> seenTargets;
    int memoryModelCalls = 0;
    bool smallModel = true;
    nwb::DialogResult memoryModelResult = nwb::DialogResult::Ok;
    std::vector<std::string> wizardFiles;
    std::vector<nwb::TFILELIST> wizardChoice;
    bool addInclude = true;
    bool setLinker = true;
    nwb::DialogResult wizardResult = nwb::DialogResult::Ok;
};

// A linker driver that records what the device defaults do to it.
class RecordingLinker : public nwb::NrCommonLinker {
public:
    void SetDefaults() override { calls.push_back("defaults"); }
    nwb::RangeReview ReviewRanges(nwb::TARGETINFO&, const nwb::TARGETINFO&) const override { return {}; }
    // Empties the items, so afterwards they hold just what was parsed since this call. The library
    // text is not reset with them and outlives it.
    void SetDebugDefaults() override {
        calls.push_back("debug defaults");
        items.clear();
    }
    // An item "libs=<text>" sets the library text, as a library item of the real driver does.
    std::optional<std::string> ParseOptionString(const std::string& text, nwb::NrProject&) override {
        // The item is stored whole, and the search limited to position 0 makes this a prefix test.
        // "libs=a.lib" puts "a.lib" into libraries, because 5 is the length of "libs="; a bare
        // "libs=" empties the text, and "xlibs=a" changes nothing but the item list.
        items.push_back(text);
        if (text.rfind("libs=", 0) == 0) libraries = text.substr(5);
        return std::nullopt;
    }
    // Reports success without looking at the text and without adding to items. The second int
    // pointer is not written, so a caller has to have set its value beforehand.
    void ParseOption(int* success, int*, const char*, nwb::NrProject&) override { *success = 1; }
    bool NamesMissingSpace(const std::string&, const nwb::TARGETINFO&) const override { return false; }
    nwb::OptionList BuildOptionList(nwb::NrProject&) override { return items; }
    std::string GetOptionText() override { return libraries; }
    bool IsHexOutput() override { return false; }
    bool IsBothOutputs() override { return false; }
    bool CompilesSources() override { return false; }
    // Changes the text alone. A "libs=" item parsed earlier stays in the items, so BuildOptionList
    // and GetOptionText can differ after this call.
    void SetOptionText(const std::string& text) override { libraries = text; }
    void AddProcessorDefaults(uint32_t, nwb::TARGETINFO&) override { calls.push_back("processor defaults"); }
    int SettingsToPages(const nwb::TARGETINFO&) override {
        calls.push_back("pages");
        return 0;
    }
    std::optional<nwb::UnkeptSetting> FirstUnkeptSetting() const override { return std::nullopt; }
    bool LinkJobChanged(nwb::NrProject&) const override { return false; }  // it keeps no record
    bool HasLinkInputs(nwb::NrProject&) const override { return true; }
    void AddBuiltFiles(nwb::NrProject&, nwb::BuiltFiles&) override {}
    std::vector<std::string> calls;
    nwb::OptionList items;
    std::string libraries;
};

// Counts the factory calls per kind; only the linker is made, unless a
// build context is given: then the compiler and the assembler are the real
// drivers of the target, the compiler with the switches its device's settings
// file lists (that file named as the frame's compiler factory names it).
class CountingDrivers : public nwb::ToolDrivers {
public:
    // Kinds in the order their factories were called, duplicates included, so a second round of
    // driver creation shows up as repeated entries.
    std::vector<std::string> made;
    // Points at the linker made last. The unique_ptr returned by MakeLinker owns it, so this
    // pointer is good only while that owner keeps the linker.
    RecordingLinker* linker = nullptr;
    nwb::NrAssembler* assembler = nullptr;
    // Null means no real compiler or assembler is made. It is not owned and has to be set before
    // the factories run, since each of them looks at it when it is called.
    const nwb::BuildContext* context = nullptr;

    void CreateDebugger(const nwb::TARGETINFO&) override {}  // these frames debug nothing
    // The settings sheet shows the maker's assembler's pages; the recording linker has none.
    nwb::ToolSettingsPages* AssemblerPages() const override { return assembler; }
    nwb::ToolSettingsPages* LinkerPages() const override { return nullptr; }
    nwb::ToolSettingsPages* ArchiverPages() const override { return nullptr; }
    void SetLinkerAddressMap(nwb::AddressMapSource) override {}

protected:
    // Counts the call before looking at the context, so "compiler" appears in made even when null
    // is returned.
    std::unique_ptr<nwb::NrCommonCompiler> MakeCompiler(const nwb::TARGETINFO& target) override {
        made.push_back("compiler");
        if (!context) return nullptr;
        auto compiler = nwb::MakeNorvaneCompiler(target, *context);
        // The factory hands back the base type, and the switch file is read only if the driver
        // really is the Norvane one. Another kind of compiler, or a null pointer, passes through
        // unchanged.
        if (auto* norvane = dynamic_cast<nwb::NrNorvaneCompiler*>(compiler.get()))
            norvane->ReadSwitchConfig(nwb::DeviceIniName(target, std::nullopt));
        return compiler;
    }
    std::unique_ptr<nwb::NrCommonAssembler> MakeAssembler(const nwb::TARGETINFO&) override {
        made.push_back("assembler");
        // Without a context this is an empty unique_ptr, which also sets the assembler field to
        // null, and AssemblerPages then reports no pages. The raw pointer is taken while the local
        // still owns the object, before the return moves it out.
        auto a = context ? std::make_unique<nwb::NrAssembler>(*context) : nullptr;
        assembler = a.get();
        return a;
    }
    std::unique_ptr<nwb::NrCommonLinker> MakeLinker(const nwb::TARGETINFO&) override {
        made.push_back("linker");
        // Made with or without a context, so a test has a linker to inspect in both modes.
        auto l = std::make_unique<RecordingLinker>();
        linker = l.get();
        return l;
    }
    std::unique_ptr<nwb::NrCommonArchiver> MakeArchiver(const nwb::TARGETINFO&) override {
        made.push_back("archiver");
        return nullptr;
    }
};

// A workspace for the database in `program`, written by a project of its own
// into `projects`, with its sources made on disk.
inline std::string WriteTestWorkspace(nwb::UiServices& ui, const std::string& program, const std::string& projects,
                                      const std::string& name, const std::vector<std::string>& sources,
                                      int32_t type = nwb::kProjectApp, const std::string& chip = "OrvoNB",
                                      const std::string& emulator = "OrvoN Simulator",
                                      const std::function<void(nwb::NrProject&)>& adjust = {},
                                      const nwb::StartupValues& startup = {}) {
    // This database object is separate from the frame's, so a workspace can be written before a
    // frame exists. The path has to be set before Init. The folder arguments need their trailing
    // slash, because file names are appended by plain concatenation.
    nwb::NrMcuDatabase db(ui);
    db.SetPath(program + "norvanemcu.nvd");
    db.Init();
    nwb::PlainFrameServices services(&db);
    int32_t versions[2] = {0, 0};
    // The format versions come from the database and reach the services before the project is
    // built on them, instead of being fixed numbers in the test.
    db.GetProjectFormatVersions(versions);
    services.versions[0] = versions[0];
    services.versions[1] = versions[1];
    nwb::NullToolDrivers none;
    // Stored only for a chip that keeps initial settings.
    services.startup = startup;
    // The project is built on db, services, none and ui. Being declared after the three locals it
    // is destroyed before them, so keep this order.
    nwb::NrProject p(db, services, none, ui);
    const std::string path = projects + name + ".nws";
    p.SetDefaults();
    p.SetProjectFile(path);
    p.SetProjectType(type);
    p.SetTarget(chip, "", emulator);
    for (const auto& s : sources) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before AddFile sees it. For "main.s" the content is the single line ";
        // main.s".
        std::ofstream(projects + s) << "; " << s << "\n";
        std::string file = projects + s;
        p.AddFile(file);
    }
    // Runs after the target and the files are set and right before writing, so its changes win
    // over the defaults and end up in the workspace. An empty function tests false and is skipped.
    if (adjust) adjust(p);
    // The non-fatal check is needed because ASSERT macros cannot be used in a function that
    // returns a value. The path is therefore returned even when writing failed.
    EXPECT_TRUE(p.WriteWorkspace());
    return path;
}

// Returns void so that the ASSERT macros can be used. A failure leaves only this function; the
// caller goes on unless it checks for a fatal failure itself.
inline void ExecSql(const std::string& database, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases its buffer, and the database is closed
    // before the result is asserted, so a failing statement does not leave the file open. Freeing
    // a null pointer does nothing.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Gives each test a scratch folder holding its own database, projects and profile. The constructor
// prepares the files only; a test first alters the database if it needs to, then calls Start, and
// may use commands(), project() or BuildPane() only after that, since they go through frame.
class ProjectFrameTest : public ::testing::Test {
protected:
    static constexpr const char* kChip = "OrvoNB";
    static constexpr const char* kFamily = "OrvoN";
    static constexpr const char* kSimulator = "OrvoN Simulator";

    ProjectFrameTest()
        : scratch("nwb-projcmd-"),
          program(scratch.path().string() + "/prog/"),
          projects(scratch.path().string() + "/p/"),
          profile(scratch.path().string() + "/profile.ini"),
          view(log),
          debug(log) {
        // Both folders have to exist before the copy and before any workspace is written. Working
        // on a copy lets ExecSql change the database without touching the shipped one.
        std::filesystem::create_directories(program);
        std::filesystem::create_directories(projects);
        std::filesystem::copy_file(NV_SHIPPED_DEVICEDB, program + "norvanemcu.nvd");
        // The simulators on ports of this program's own.
        ExecSql(program + "norvanemcu.nvd", simtest::ProgramSimulatorPortsSql());
    }

    // Builds the frame (after any change to the copied database); with
    // `realDrivers` its compiler and assembler are the real ones.
    void Start(bool realDrivers = false) {
        frame = std::make_unique<nwb::CMainFrame>(ui, dispatcher, profile, program);
        frame->AttachWindow(&window);
        frame->SetDocuments(&docs);
        // The raw pointer is kept and the context set before ownership moves to the frame, because
        // drivers may be made any time after that. The window, the documents and the drivers are
        // all in place before OnCreate runs.
        auto drivers = std::make_unique<CountingDrivers>();
        tools = drivers.get();
        if (realDrivers) tools->context = &quietBuild.context;
        frame->SetToolDrivers(std::move(drivers));
        // A failure here returns from Start only. Called from SetUp, it still keeps GoogleTest
        // from running the test body; called from a test body, the lines after Start would run.
        ASSERT_EQ(frame->OnCreate(), nwb::CMainFrame::kCreateOk);
        nwb::NrProjectCommands& c = frame->ProjectCommands();
        c.SetProjectView(&view);
        c.SetDebugSide(&debug);
        c.SetShellDialogs(&shellDialogs);
        c.SetProjectDialogs(&projectDialogs);
        // Captures the fixture and not a copy of the list, so ports assigned after Start are seen
        // at the next query.
        c.SetPortLister([this] { return ports; });
        // Each path goes to the common log, for its place among the view and debug calls, and to
        // recent, for checks on the paths alone.
        c.SetRecentProjectList([this](const std::string& path) {
            log.push_back("recent: " + path);
            recent.push_back(path);
        });
        frame->GetOutputBar().Attach(&panes, [] {});
        frame->GetOutputBar().Create();
    }

    nwb::NrProjectCommands& commands() { return frame->ProjectCommands(); }
    nwb::NrProject& project() { return frame->GetProject(); }

    // A workspace written by a project of its own, with sources made on disk.
    std::string MakeWorkspace(const std::string& name, const std::vector<std::string>& sources,
                              int32_t type = nwb::kProjectApp, const std::string& chip = kChip,
                              const std::string& emulator = kSimulator) {
        return WriteTestWorkspace(ui, program, projects, name, sources, type, chip, emulator);
    }

    std::string Text(unsigned id) { return nwb::res::LoadString(id); }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> t;
        for (const auto& b : ui.boxes) t.push_back(b.text);
        return t;
    }
    // A new-project dialog's choice of a workspace in `projects`.
    nwb::NewProjectState Choice(const std::string& name, int32_t type = nwb::kProjectApp,
                                const std::string& chip = kChip, const std::string& emulator = kSimulator) {
        // The family follows from the chip: "OrvoBTL" gives "OrvoB" and any other name gives
        // "OrvoN". A test on a chip of a third family has to set familyName itself. Choice("demo")
        // names the workspace "demo.nws" in projects.
        nwb::NewProjectState s;
        s.workspacePath = projects + name + ".nws";
        s.projectType = type;
        s.familyName = chip == "OrvoBTL" ? "OrvoB" : kFamily;
        s.chipName = chip;
        s.emulatorName = emulator;
        return s;
    }
    // Queues the dialog's next answer.
    void Answer(nwb::DialogResult r, const nwb::NewProjectState& s) { projectDialogs.answers.push_back({r, s}); }

    std::string BuildPane() {
        // Drains the bar before reading, so the returned text includes what was still waiting
        // there.
        frame->GetOutputBar().Drain();
        return panes.text[nwb::PaneKind::Build];
    }

    // Declared first because the state folder and the paths are built from it; it is destroyed
    // last, after the members whose files lie inside.
    ScratchFolder scratch;
    // The copies killed saves keep, and their records, in the scratch folder too.
    ScopedVariable stateFolder{"XDG_STATE_HOME", scratch.path().string() + "/state"};
    std::string program, projects;
    ScriptedUi ui;
    // Its initialiser uses program and ui, so it has to stay below both.
    QuietBuildContext quietBuild{program, ui};
    nwb::QueueDispatcher dispatcher;
    platform::ProfileStore profile;
    FakeWindow window;
    FakeDocuments docs;
    // The view and the debug side hold references to this log, so it is declared before them and
    // outlives them.
    CallLog log;
    RecordingView view;
    RecordingDebug debug;
    ScriptedShellDialogs shellDialogs;
    ScriptedProjectDialogs projectDialogs;
    TextPanes panes;
    std::vector<std::string> ports;
    std::vector<std::string> recent;
    // Not owned: the frame takes the drivers in Start. Null until then.
    CountingDrivers* tools = nullptr;
    // Declared last so that it is destroyed first, while the window, documents, dialogs, panes and
    // drivers' build context it was given still exist.
    std::unique_ptr<nwb::CMainFrame> frame;
};

}  // namespace shelltest
