// The debugger windows through the frame in a real session on OrvoNSim: the C-style program of
// the debug command tests built by the frame, a breakpoint, Go; the call stack's lines, the
// C-symbol watch's values and the watch variables read from the stopped target and refreshed
// after a step; a watch variable written and read back; Stop Debugging and Disconnect leave no
// child. An OrvoB program linked with overlay support on OrvoBSim: the overlay manager set up
// from the project's linker settings and the call stack through it. The windows are the plain
// models behind small window shells.
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "child_processes.h"
#include "build_rig.h"
#include "ide/build/linker_driver.h"
#include "ide/debug/processor_debuggers.h"
#include "ide/res/commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/views/call_stack_text.h"
#include "ide/views/watch_tree.h"
#include "ide/views/watch_variables.h"
#include "project_frame.h"
#include "../debug/commands/programs.h"

namespace dwsession {
namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;

using shelltest::ChildProcesses;

// The editor: breakpoint marks in the gutter and the files it opened.
class Editor final : public nwb::EditorMarks {
public:
    bool SaveModifiedDocuments() override { return true; }
    std::optional<std::string> ActiveDocumentPath() override { return std::nullopt; }
    int CaretLine() override { return 0; }
    std::vector<std::string> OpenDocumentPaths() override {
        std::vector<std::string> out;
        for (const auto& [path, lines] : marks) out.push_back(path);
        return out;
    }
    std::vector<int> BreakpointMarks(const std::string& path) override {
        const auto it = marks.find(path);
        return it == marks.end() ? std::vector<int>{} : std::vector<int>(it->second.begin(), it->second.end());
    }
    void SetBreakpointMark(const std::string& path, int line0, bool on) override {
        if (on)
            marks[path].insert(line0 + 1);
        else
            marks[path].erase(line0 + 1);
    }
    void ClearBreakpointMarks(const std::string& path) override { marks[path].clear(); }
    bool OpenSourceFile(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    void GoToLine(int line0) override { goneTo = line0; }
    void ClearMarkers(bool) override {}
    void ShowLine(int, int) override {}
    std::map<std::string, std::set<int>> marks;
    std::vector<std::string> opened;
    int goneTo = -1;
};

// The three windows as thin shells over their models, made by the test's docks.
struct Shell : public virtual nwb::DebugBar {
    void ClearValues() override {}
    void SetValuesValid(bool) override {}
    void SetOffline(bool value) override { offline = value; }
    void Refresh() override {}
    void SetShowInDebug(bool show) override { showInDebug = show; }
    bool GetShowInDebug() const override { return showInDebug; }
    void SetTargetWrites(nwb::TargetWrites* w) override { writes = w; }
    nwb::TargetWrites* writes = nullptr;
    bool offline = false, showInDebug = false, visible = false;
};

struct StackShell final : Shell, nwb::CallStackWindow {
    void SetText(const nwb::CallStackListing& listing) override {
        lines = listing.lines;
        ++fills;
    }
    std::vector<std::string> lines;
    int fills = 0;
};

struct CWatchShell final : Shell, nwb::CSymbolWatchWindow {
    explicit CWatchShell(nwb::WatchEvaluator& evaluator) {
        for (auto& list : lists) list = std::make_unique<nwb::CWatchList>(evaluator, display);
    }
    void SetOffline(bool value) override {
        offline = value;
        for (auto& list : lists) list->SetOffline(value);
    }
    void UpdateValues() override {
        ++updates;
        if (offline) return;
        for (auto& list : lists) list->UpdateValues();
    }
    void SetExpressions(const nwb::CWatchTabTexts& tabs) override {
        for (size_t t = 0; t < lists.size(); ++t) lists[t]->AddExpressions(tabs[t]);
    }
    nwb::CWatchTabTexts GetExpressions() const override {
        nwb::CWatchTabTexts tabs;
        for (size_t t = 0; t < lists.size(); ++t) tabs[t] = lists[t]->GetExpressions();
        return tabs;
    }
    int updates = 0;
    nwb::WatchDisplay display;
    std::array<std::unique_ptr<nwb::CWatchList>, nwb::kCWatchTabCount> lists;
};

struct WatchShell final : Shell, nwb::WatchVariableWindow {
    explicit WatchShell(nwb::WatchVariableSource& source) : list(source) {}
    void SetOffline(bool value) override { list.SetOffline(value); }
    int RefreshValues() override { return list.RefreshValues(); }
    void SetSymbolNames(const std::vector<std::string>& names) override { list.SetSymbolNames(names); }
    std::vector<std::string> GetSymbolNames() const override { return list.GetSymbolNames(); }
    nwb::WatchVariableList list;
};

class ShellDocks final : public nwb::WindowSetDocks {
public:
    explicit ShellDocks(nwb::WatchWindowServices& services) : services_(services) {}
    bool Offers(nwb::WindowKind kind) const override {
        return kind == nwb::WindowKind::CallStack || kind == nwb::WindowKind::CSymbolWatch ||
               kind == nwb::WindowKind::Watch;
    }
    nwb::MemoryWindow* CreateMemoryWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::CodeListingWindow* CreateCodeListingWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::DebugBar* CreateRegisterWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::WatchVariableWindow* CreateWatchWindow(const nwb::SlotSpec&) override {
        watch = std::make_unique<WatchShell>(services_);
        return watch.get();
    }
    nwb::CSymbolWatchWindow* CreateCSymbolWatchWindow(const nwb::SlotSpec&) override {
        cwatch = std::make_unique<CWatchShell>(services_);
        return cwatch.get();
    }
    nwb::CallStackWindow* CreateCallStackWindow(const nwb::SlotSpec&) override {
        stack = std::make_unique<StackShell>();
        return stack.get();
    }
    void DestroyWindow(nwb::DebugBar* window) override {
        if (window == static_cast<nwb::DebugBar*>(stack.get())) stack.reset();
        if (window == static_cast<nwb::DebugBar*>(cwatch.get())) cwatch.reset();
        if (window == static_cast<nwb::DebugBar*>(watch.get())) watch.reset();
    }
    bool IsWindowVisible(const nwb::DebugBar* window) const override {
        return dynamic_cast<const Shell*>(window)->visible;
    }
    void ShowControlBar(nwb::DebugBar* window, bool show) override { dynamic_cast<Shell*>(window)->visible = show; }
    nwb::LayoutOutcome SaveLayout(const std::string&) override { return {true, {}}; }
    nwb::LayoutOutcome LoadLayout(const std::string&) override { return {}; }

    std::unique_ptr<StackShell> stack;
    std::unique_ptr<CWatchShell> cwatch;
    std::unique_ptr<WatchShell> watch;

private:
    nwb::WatchWindowServices& services_;
};

class DebugWindowsSession : public ::testing::Test {
protected:
    DebugWindowsSession()
        : rig("proj",
              "UPDATE Families SET SimulatorPort = " + std::to_string(simtest::FreePort()) +
                  " WHERE FamilyName IN ('OrvoN', 'OrvoB');\n"
                  // The start-up module's helper skips two inline bytes after its call.
                  "INSERT INTO \"OrvoN C Lib Helper Functions\" (\"Library Name\", \"Immediate Bytes\") "
                  "VALUES ('__ihelp', 2);\n",
              false),
          docks(rig.frame->Debug().WindowServices()) {
        for (const auto& entry : fs::directory_iterator(NV_BIN_DIR)) {
            const fs::path target = fs::path(rig.programFolder) / entry.path().filename();
            const std::string name = entry.path().filename().string();
            if (fs::exists(target) || name.rfind("nwb", 0) == 0 || name.find("test") != std::string::npos) continue;
            fs::create_symlink(entry.path(), target);
        }
        rig.frame->SetEditor(&editor);
        rig.frame->Debug().Windows().SetDocks(&docks);
        rig.frame->ProjectCommands().SetProjectView(nullptr);
    }
    ~DebugWindowsSession() override {
        rig.frame->Debug().Windows().SetDocks(nullptr);
        rig.frame->SetEditor(nullptr);
    }
    nwb::NrDebugCommands& Group() { return rig.frame->DebugCommands(); }
    std::string Source() const { return rig.projectFolder + "prog.c"; }
    bool RunUntil(unsigned command, const std::function<bool()>& done, int ms = 30000) {
        if (command != 0) {
            EXPECT_TRUE(rig.frame->OnCommand(command)) << command;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            rig.dispatcher.Pump(5);
        }
        return true;
    }
    std::function<bool()> NextStop() {
        const unsigned seen = Group().Session().StopReportCount();
        return [this, seen] { return Group().Session().IsHalted() && Group().Session().StopReportCount() != seen; };
    }

    buildtest::Rig rig;
    Editor editor;
    ShellDocks docks;
};

TEST_F(DebugWindowsSession, StopsShowTheStackTheWatchesAndTheWatchVariables) {
    std::ofstream(rig.projectFolder + "prog.c") << cmdtest::kCSource;
    std::ofstream(rig.projectFolder + "crt.s") << cmdtest::kStartup;
    std::ofstream(rig.projectFolder + "prog.s") << cmdtest::kCModule;
    const std::string workspace = shelltest::WriteTestWorkspace(
        rig.ui, rig.programFolder, rig.projectFolder, "demo", {}, nwb::kProjectApp, "OrvoNB", "OrvoN Simulator",
        [&](nwb::NrProject& p) {
            for (const char* file : {"crt.s", "prog.s"}) {
                std::string path = rig.projectFolder + file;
                p.AddFile(path);
            }
            p.SetWatchList({"_outer", "_inner"});
            p.SetWatchTabs({{{"g"}, {}, {}, {}}});
        });
    ASSERT_TRUE(rig.frame->OpenProject(workspace));
    // The project's device lists the three windows: made at open, hidden, with the project's lists.
    ASSERT_TRUE(docks.stack && docks.cwatch && docks.watch);
    EXPECT_FALSE(docks.stack->visible);
    EXPECT_EQ(docks.watch->GetSymbolNames(), (std::vector<std::string>{"_outer", "_inner"}));
    EXPECT_EQ(docks.cwatch->GetExpressions()[0], std::vector<std::string>{"g"});
    rig.frame->GetFrameServices().SetOrvoNMemorySettings(0, 0, 0);
    nwb::NrBuildTools& tools = rig.frame->Build().Tools();
    tools.GetAssembler()->SetDebugDefaults();
    tools.GetLinker()->SetDebugDefaults();
    rig.frame->OnCommand(res::ID_BUILD_BUILD);
    rig.Pump();
    ASSERT_EQ(rig.frame->Build().GetLinkerErrorCount(), 0) << rig.BuildPane();

    // Offline the toggles still show and hide; the window commands are off without a session.
    EXPECT_FALSE(rig.frame->QueryCommand(res::ID_VIEW_CALL_STACK).enabled);
    ASSERT_TRUE(RunUntil(res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }));
    EXPECT_TRUE(rig.window.debugWindowItems.empty()) << "connected, no session: no debug windows in View";
    editor.marks[Source()].insert(cmdtest::kWorkLoopLine);
    ASSERT_TRUE(RunUntil(res::ID_DEBUG_GO_F5, [&] { return Group().Session().IsHalted() && Group().Session().IsSessionOpen() &&
                                                         Group().Session().StopReportCount() > 0; }));
    ASSERT_TRUE(RunUntil(0, [&] {
        std::string file;
        int line = 0;
        return Group().LineFromAddress(Group().ReadPC(), file, &line) && line == cmdtest::kWorkLoopLine;
    }));
    EXPECT_TRUE(rig.frame->QueryCommand(res::ID_VIEW_CALL_STACK).enabled);
    // In the session View > Debug Windows holds the device's windows that exist, in the table's order.
    EXPECT_EQ(rig.window.viewMenu, nwb::NrDebugCommands::ViewMenuResource(
                                       rig.frame->DebugCommands().ProjectState().menuNumber));
    EXPECT_EQ(rig.window.debugWindowItems,
              (std::vector<unsigned>{res::ID_VIEW_WATCH, res::ID_VIEW_C_SYMBOL_WATCH, res::ID_VIEW_CALL_STACK}));

    // Shown at the stop, each window reads the stopped target at once.
    rig.frame->OnCommand(res::ID_VIEW_CALL_STACK);
    rig.frame->OnCommand(res::ID_VIEW_C_SYMBOL_WATCH);
    rig.frame->OnCommand(res::ID_VIEW_WATCH);
    EXPECT_TRUE(rig.frame->QueryCommand(res::ID_VIEW_CALL_STACK).checked);
    // The outermost frame first, each with its source position: main at its call, then work.
    ASSERT_EQ(docks.stack->lines.size(), 2u) << testing::PrintToString(docks.stack->lines);
    const auto outer = nwb::ParseCallStackLine(docks.stack->lines[0]);
    ASSERT_TRUE(outer) << docks.stack->lines[0];
    EXPECT_EQ(outer->line, cmdtest::kCallWorkLine);
    EXPECT_EQ(docks.stack->lines[0].rfind("main", 0), 0u) << docks.stack->lines[0];
    const auto inner = nwb::ParseCallStackLine(docks.stack->lines[1]);
    ASSERT_TRUE(inner) << docks.stack->lines[1];
    EXPECT_EQ(inner->line, cmdtest::kWorkLoopLine);
    EXPECT_EQ(inner->file, Source());
    EXPECT_EQ(docks.stack->lines[1].rfind("work", 0), 0u) << docks.stack->lines[1];
    const nwb::WatchRow& g = *docks.cwatch->lists[0]->Rows()[0];
    EXPECT_EQ(g.name, "g");
    EXPECT_EQ(g.value, "0");
    const auto& rows = docks.watch->list.Rows();
    EXPECT_EQ(rows[0].texts.type, "BYTE");
    EXPECT_EQ(rows[0].texts.value, "1");
    EXPECT_EQ(rows[1].texts.type, "WORD");
    EXPECT_EQ(rows[1].texts.value, "3");

    // Steps: every shown window is refreshed.
    const int fills = docks.stack->fills;
    const int before = docks.cwatch->updates;
    ASSERT_TRUE(RunUntil(res::ID_DEBUG_STEP_OUT, NextStop()));
    EXPECT_GT(docks.cwatch->updates, before);
    // Back in main, the call's result stored.
    EXPECT_EQ(docks.cwatch->lists[0]->Rows()[0]->value, "5");
    const int updates = docks.cwatch->updates;
    ASSERT_TRUE(RunUntil(res::ID_DEBUG_STEP_OVER, NextStop()));
    // Read once where the step ended (its own stops come while the line step runs).
    EXPECT_EQ(docks.cwatch->updates, updates + 1);
    EXPECT_GT(docks.stack->fills, fills);
    ASSERT_FALSE(docks.stack->lines.empty());
    EXPECT_EQ(docks.stack->lines[0].rfind("main", 0), 0u) << docks.stack->lines[0];
    // Unchanged by the next step: no longer marked.
    EXPECT_EQ(docks.cwatch->lists[0]->Rows()[0]->value, "5");
    EXPECT_FALSE(docks.cwatch->lists[0]->Rows()[0]->changed);

    // A watch variable written reads back from the target.
    EXPECT_EQ(docks.watch->list.WriteValue("_inner", "4097", true), nwb::WatchWrite::kWritten);
    nwb::WATCHVARIABLE v;
    v.symbol = "_inner";
    ASSERT_TRUE(Group().ReadWatchVariable(&v));
    EXPECT_EQ(v.value[0] | v.value[1] << 8, 4097);
    EXPECT_EQ(docks.watch->list.Rows()[1].texts.value, "4097");

    // Saving keeps both lists in the order shown.
    rig.frame->ProjectCommands().SaveProject();
    nwb::NrProject& project = rig.frame->GetProject();
    std::vector<std::string> saved;
    project.GetWatchList(saved);
    EXPECT_EQ(saved, (std::vector<std::string>{"_outer", "_inner"}));

    ASSERT_TRUE(RunUntil(res::ID_DEBUG_STOP_DEBUGGING, [&] { return !rig.frame->IsDebugSession(); }));
    // The session's end hid the windows and remembered them for the next one.
    EXPECT_FALSE(docks.stack->visible);
    EXPECT_TRUE(docks.stack->showInDebug);
    EXPECT_EQ(rig.window.viewMenu, nwb::kViewMenuDefault);
    EXPECT_TRUE(rig.window.debugWindowItems.empty());
    ASSERT_TRUE(RunUntil(res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
    EXPECT_TRUE(ChildProcesses().empty()) << testing::PrintToString(ChildProcesses());
    EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
}

// An OrvoB program linked with overlay support: main calls a routine of the bank area through the
// overlay manager (section ".ovlhf"), which keeps the caller's return address and bank on its own
// stack (its top at "fcsp"). The start-up module has no debug information; the module below is
// written as the C compiler writes it.
constexpr const char* kOverlayStartup =
    "\t.global _start, __farcall, _main, fcsp\n"
    "\t.text\n"
    "_start:\n"
    "\tld\tsp,stack_top\n"
    "\tld\ta,21h\n"  // the CBAR the link defines: bank area 1000h-1FFFh
    "\tout0\t(3Ah),a\n"
    "\tld\thl,ovl_stack\n"
    "\tld\t(fcsp),hl\n"
    "\tcall\t_main\n"
    "done:\tjr\tdone\n"
    "\t.sect\t\".ovlhf\"\n"
    // The routine's address in DE; it returns here and the entry is taken back.
    "__farcall:\n"
    "\tpop\tbc\n"
    "\tld\thl,(fcsp)\n"
    "\tld\t(hl),c\n"
    "\tinc\thl\n"
    "\tld\t(hl),b\n"
    "\tinc\thl\n"
    "\tin0\ta,(39h)\n"
    "\tld\t(hl),a\n"
    "\tinc\thl\n"
    "\tld\t(fcsp),hl\n"
    "\tex\tde,hl\n"
    "\tcall\tjumphl\n"
    "\tld\thl,(fcsp)\n"
    "\tdec\thl\n"
    "\tld\ta,(hl)\n"
    "\tout0\t(39h),a\n"
    "\tdec\thl\n"
    "\tld\tb,(hl)\n"
    "\tdec\thl\n"
    "\tld\tc,(hl)\n"
    "\tld\t(fcsp),hl\n"
    "\tpush\tbc\n"
    "\tret\n"
    "jumphl:\tjp\t(hl)\n"
    "\t.data\n"
    "fcsp:\t.word\t0\n"
    "ovl_stack:\t.space\t30h\n"
    "\t.space\t200h\n"
    "stack_top:\n";

constexpr const char* kOverlaySource =
    "/* prog.c */\n"          // 1
    "int far(void) {\n"       // 2
    "    return 7;\n"         // 3
    "}\n"                     // 4
    "int g;\n"                // 5
    "\n"                      // 6
    "int main(void) {\n"      // 7
    "    g = far();\n"        // 8
    "    return 0;\n"         // 9
    "}\n";                    // 10
constexpr int kFarReturnLine = 3, kCallFarLine = 8;

constexpr const char* kOverlayModule =
    "\t.file\t\"prog.c\"\n"
    "\t.global\t__farcall\n"
    "\t.text\n"
    "\t.sym\t_main, _main, 36, 2, 0\n"
    "\t.global\t_main\n"
    "\t.func\t7\n"
    "_main:\n"
    "\t.line\t7\n"
    "\tpush\tix\n"
    "\tld\tix,0\n"
    "\tadd\tix,sp\n"
    "\t.line\t8\n"
    "\tld\tde,_far\n"
    "\tcall\t__farcall\n"
    "\tld\t(_g),hl\n"
    "\t.line\t9\n"
    "\tpop\tix\n"
    "\tret\n"
    "\t.endfunc\t10\n"
    "\t.sect\t\".bank1\"\n"
    "\t.sym\t_far, _far, 36, 2, 0\n"
    "\t.global\t_far\n"
    "\t.func\t2\n"
    "_far:\n"
    "\t.line\t2\n"
    "\tpush\tix\n"
    "\tld\tix,0\n"
    "\tadd\tix,sp\n"
    "\t.line\t3\n"
    "\tld\thl,7\n"
    "\t.line\t4\n"
    "\tpop\tix\n"
    "\tret\n"
    "\t.endfunc\t4\n"
    "\t.data\n"
    "\t.sym\t_g, _g, 4, 2, 16\n"
    "_g:\t.word\t0\n";

TEST_F(DebugWindowsSession, AnOverlayLinkedOrvoBProgramsStackRunsThroughTheOverlayManager) {
    std::ofstream(Source()) << kOverlaySource;
    std::ofstream(rig.projectFolder + "crt.s") << kOverlayStartup;
    std::ofstream(rig.projectFolder + "prog.s") << kOverlayModule;
    const std::string workspace = shelltest::WriteTestWorkspace(
        rig.ui, rig.programFolder, rig.projectFolder, "demo", {}, nwb::kProjectApp, "OrvoBTL", "OrvoB Simulator",
        [&](nwb::NrProject& p) {
            for (const char* file : {"crt.s", "prog.s"}) {
                std::string path = rig.projectFolder + file;
                p.AddFile(path);
            }
        });
    ASSERT_TRUE(rig.frame->OpenProject(workspace));
    nwb::NrBuildTools& tools = rig.frame->Build().Tools();
    tools.GetAssembler()->SetDebugDefaults();
    tools.GetLinker()->SetDebugDefaults();
    // Overlay support on ("-v" and the bank vector), the CBAR among the symbol definitions, the
    // overlay manager in the code space and the routine in the bank area.
    nwb::NrLinker* linker = tools.Linker();
    ASSERT_NE(linker, nullptr);
    nwb::LinkerSettings& s = linker->Settings();
    s.bankVectors = 1;
    s.bankVector = 0x38;
    nwb::LnkSymbolNode* cbar = s.symbols.Append();
    std::snprintf(cbar->name, sizeof cbar->name, "%s", " .CBAR");
    std::snprintf(cbar->value, sizeof cbar->value, "%s", "21h");
    for (const char* section : {".ovlhf", ".bank1"}) {
        nwb::LnkAssignNode* a = s.assignments.Append();
        std::snprintf(a->section, 65, "%s", section);
        std::snprintf(a->space, 65, "%s", "ROM");
    }
    nwb::LnkLocateNode* at = s.locates.Append();
    std::snprintf(at->section, 65, "%s", ".bank1");
    std::snprintf(at->address, 257, "%s", "1000h");
    rig.frame->OnCommand(res::ID_BUILD_BUILD);
    rig.Pump();
    ASSERT_EQ(rig.frame->Build().GetAssemblerErrorCount(), 0) << rig.BuildPane();
    ASSERT_EQ(rig.frame->Build().GetLinkerErrorCount(), 0) << rig.BuildPane();

    ASSERT_TRUE(RunUntil(res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }));
    editor.marks[Source()].insert(kFarReturnLine);
    ASSERT_TRUE(RunUntil(res::ID_DEBUG_GO_F5, [&] { return Group().Session().IsHalted() && Group().Session().IsSessionOpen() &&
                                                         Group().Session().StopReportCount() > 0; }));
    ASSERT_TRUE(RunUntil(0, [&] {
        std::string file;
        int line = 0;
        return Group().LineFromAddress(Group().ReadPC(), file, &line) && line == kFarReturnLine;
    }));
    // The download set the overlay manager up from the project's linker settings.
    auto* target = dynamic_cast<nwb::NrNorvaneOrvoBDebugger*>(Group().GetDebugger());
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->HasOverlayManager());
    EXPECT_EQ(target->Cbar(), 0x21);
    EXPECT_EQ(target->OverlayStart(), target->GetSectionStart(".ovlhf"));
    EXPECT_NE(target->FcspAddress(), -1);

    // The routine returns into the overlay manager; the walk takes its caller from the overlay
    // stack. The window lists the outermost frame first.
    rig.frame->OnCommand(res::ID_VIEW_CALL_STACK);
    ASSERT_EQ(docks.stack->lines.size(), 2u) << testing::PrintToString(docks.stack->lines);
    const auto caller = nwb::ParseCallStackLine(docks.stack->lines[0]);
    ASSERT_TRUE(caller) << docks.stack->lines[0];
    EXPECT_EQ(docks.stack->lines[0].rfind("main", 0), 0u) << docks.stack->lines[0];
    EXPECT_EQ(caller->line, kCallFarLine);
    EXPECT_EQ(caller->file, Source());
    EXPECT_EQ(docks.stack->lines[1].rfind("far", 0), 0u) << docks.stack->lines[1];

    ASSERT_TRUE(RunUntil(res::ID_DEBUG_STOP_DEBUGGING, [&] { return !rig.frame->IsDebugSession(); }));
    ASSERT_TRUE(RunUntil(res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
    EXPECT_TRUE(ChildProcesses().empty()) << testing::PrintToString(ChildProcesses());
    EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
}

}  // namespace
}  // namespace dwsession
