// Project > Settings... headless: its update rule, its pages in tool order,
// Cancel that changes nothing and OK that hands every page back.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "build_rig.h"
#include "ide/build/archiver_driver.h"
#include "ide/build/assembler_driver.h"
#include "ide/build/build_paths.h"
#include "ide/build/compiler_driver.h"
#include "ide/build/linker_driver.h"
#include "ide/project/text_lines.h"
#include "ide/res/commands.h"
#include "ide/settings/linker_dialog_rules.h"
#include "ide/settings/linker_pages.h"
#include "ide/shell/project_commands.h"
#include "ide/shell/settings_command.h"
#include "project_frame.h"

namespace {

namespace res = nwb::res;
using buildtest::Rig;
using nwb::SheetPageKind;

class ScriptedSheet : public nwb::SettingsSheetRunner {
public:
    int Run(nwb::CSettingsSheet& sheet, const std::string& workspace) override {
        ++runs;
        shownWorkspace = workspace;
        kinds.clear();
        for (const auto& p : sheet.Pages()) kinds.push_back(p.kind);
        return act ? act(sheet) : kCancel;
    }
    std::function<int(nwb::CSettingsSheet&)> act;
    std::vector<SheetPageKind> kinds;
    std::string shownWorkspace;
    int runs = 0;
};

// A rig whose frame opens a workspace of counter.s as the user opens it.
struct SettingsRig : Rig {
    explicit SettingsRig(const std::string& sql = "", int32_t kind = nwb::kProjectApp,
                         std::unique_ptr<nwb::ToolDrivers> drivers = nullptr,
                         std::vector<std::string> sources = {"counter.s"})
        : Rig("proj", sql, false) {
        if (drivers) frame->SetToolDrivers(std::move(drivers));
        workspace = shelltest::WriteTestWorkspace(ui, programFolder, projectFolder, "demo", sources, kind);
        EXPECT_TRUE(frame->OpenProject(workspace));
        frame->SettingsCommand().SetRunner(&sheet);
    }
    ~SettingsRig() {
        if (frame && frame->IsProjectOpen()) frame->ProjectCommands().CloseProject();
    }
    nwb::NrLinker* Linker() { return dynamic_cast<nwb::NrLinker*>(frame->GetToolDrivers().GetLinker()); }
    std::string Workspace() { return buildtest::ReadFile(workspace); }

    std::string workspace;
    ScriptedSheet sheet;
};

TEST(SettingsCommand, EnabledOnlyWithAnOpenIdleUnconnectedProject) {
    enum State { NoProject, Idle, BuildThread, WatchThread, Connected, DebugSession };
    for (State state : {NoProject, Idle, BuildThread, WatchThread, Connected, DebugSession}) {
        SCOPED_TRACE(state);
        SettingsRig rig;
        if (state == NoProject) rig.frame->ProjectCommands().CloseProject();
        std::atomic<bool> release{false};
        if (state == BuildThread || state == WatchThread)
            rig.frame->StartWorker(state == BuildThread ? nwb::Worker::Link : nwb::Worker::Watch, [&] {
                while (!release) std::this_thread::yield();
            });
        shelltest::FakeConnection connection;
        connection.connected = state == Connected;
        connection.session = state == DebugSession;
        rig.frame->SetConnection(&connection);
        EXPECT_EQ(rig.frame->QueryCommand(res::ID_PROJECT_SETTINGS).enabled, state == Idle);
        release = true;
        rig.frame->WaitForWorkers({nwb::Worker::Link, nwb::Worker::Watch});
        rig.frame->SetConnection(nullptr);
    }
}

TEST(SettingsCommand, WithoutALinkerDriverItSaysSoAndShowsNoSheet) {
    SettingsRig rig("", nwb::kProjectApp, std::make_unique<nwb::NullToolDrivers>());
    rig.Command(res::ID_PROJECT_SETTINGS);
    EXPECT_EQ(rig.sheet.runs, 0);
    EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Linker support not available"});
}

// The shipped rows name OrvoN's compiler library and the librarian library;
// a row that names none leaves its page out.
TEST(SettingsCommand, PagesInToolOrder) {
    const std::string noCompilerSql = "UPDATE Families SET CompilerDLL = '' WHERE FamilyName = 'OrvoN';\n";
    const std::string noArchiverSql = "UPDATE \"group\" SET ArchiverDll = '' WHERE GroupID = 1;\n";
    const struct Case {
        const char* what;
        std::string sql;
        int32_t kind;
        std::vector<SheetPageKind> tools;  // before the debugger's page
    } cases[] = {
        {"application", "", nwb::kProjectApp,
         {SheetPageKind::Compiler, SheetPageKind::Assembler, SheetPageKind::Linker}},
        {"application without a compiler library", noCompilerSql, nwb::kProjectApp,
         {SheetPageKind::Assembler, SheetPageKind::Linker}},
        {"library", "", nwb::kProjectLib,
         {SheetPageKind::Compiler, SheetPageKind::Assembler, SheetPageKind::Librarian}},
        {"library without a librarian library", noCompilerSql + noArchiverSql, nwb::kProjectLib,
         {SheetPageKind::Assembler}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRig rig(c.sql, c.kind);
        rig.Command(res::ID_PROJECT_SETTINGS);
        std::vector<SheetPageKind> expected = c.tools;
        // The OrvoN simulator has a debugger, so its pad page closes the row.
        ASSERT_NE(rig.frame->ProjectCommands().GetDebuggerKind(), 0);
        expected.push_back(SheetPageKind::PadMemory);
        EXPECT_EQ(rig.sheet.kinds, expected);
        EXPECT_EQ(rig.sheet.shownWorkspace, rig.workspace);
    }
}

TEST(SettingsCommand, CancelChangesNothingAndOkHandsThePagesBack) {
    SettingsRig rig;
    ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
    const std::string saved = rig.Workspace();
    nwb::NrLinker* linker = rig.Linker();
    ASSERT_NE(linker, nullptr);
    linker->SetSettingsChanged(0);

    // The linker's tab (after the compiler's and the assembler's).
    constexpr std::size_t kLinkerTab = 2;
    // Edits on the pages, then Cancel: the next save writes the same bytes.
    auto edit = [&](nwb::CSettingsSheet& sheet) {
        ASSERT_EQ(sheet.Pages()[kLinkerTab].kind, SheetPageKind::Linker);
        nwb::LinkerPages& pages = *sheet.Pages()[kLinkerTab].linker;
        pages.general.quiet = !pages.general.quiet;
        nwb::SetField(pages.assign.list.Append()->section, "CODE");
        pages.assign.modified = true;
        pages.ordering.orders[0] = "CODE,DATA";
        pages.ordering.modified = true;
        sheet.OnTabChanged(kLinkerTab);
    };
    rig.sheet.act = [&](nwb::CSettingsSheet& sheet) {
        edit(sheet);
        return ScriptedSheet::kCancel;
    };
    rig.frame->GetProject().SetModified(0);
    rig.Command(res::ID_PROJECT_SETTINGS);
    EXPECT_EQ(rig.frame->GetProject().IsModified(), 0);
    EXPECT_EQ(linker->IsSettingsModified(), 0);
    EXPECT_TRUE(linker->Settings().assignments.Empty());
    ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
    EXPECT_EQ(rig.Workspace(), saved);

    // The sheet opens on the tab chosen last, and on the category chosen last.
    rig.sheet.act = [&](nwb::CSettingsSheet& sheet) {
        EXPECT_EQ(sheet.OpeningIndex(), static_cast<int>(kLinkerTab));
        EXPECT_TRUE(sheet.Pages()[kLinkerTab].linker->assign.list.Empty());  // the driver's list again
        edit(sheet);
        return ScriptedSheet::kOk;
    };
    rig.Command(res::ID_PROJECT_SETTINGS);
    EXPECT_EQ(rig.frame->GetProject().IsModified(), 1);
    EXPECT_EQ(linker->IsSettingsModified(), 1);
    ASSERT_EQ(linker->Settings().assignments.Size(), 1u);
    EXPECT_STREQ(linker->Settings().orders[0].Head()->section, "CODE");
    EXPECT_EQ(rig.frame->GetProject().GetFileSettings().size(), 1u);  // the per-file list came back whole

    // Opening the project again makes a new sheet: tab 0 again.
    ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
    ASSERT_TRUE(rig.frame->OpenProject(rig.workspace));
    rig.sheet.act = [&](nwb::CSettingsSheet& sheet) {
        EXPECT_EQ(sheet.RememberedIndex(), 0);
        return ScriptedSheet::kCancel;
    };
    rig.Command(res::ID_PROJECT_SETTINGS);
    EXPECT_EQ(rig.sheet.runs, 3);
}

// The compiler page through the sheet's tree: a project of three C sources
// on a target whose row names a compiler library.
TEST(SettingsCommand, CompilerPageEditsTheProjectAndEachFilesDeltas) {
    SettingsRig rig("", nwb::kProjectApp, nullptr, {"a.c", "b.c", "c.c", "counter.s"});
    auto* compiler = dynamic_cast<nwb::NrNorvaneCompiler*>(rig.frame->GetToolDrivers().GetCompiler());
    ASSERT_NE(compiler, nullptr);
    // The "[SWITCHES]" the tests' tool chain would list.
    compiler->SetSupportedSwitches({"-g", "-V", "-O0", "-O1", "-O2", "-W", "-D", "-I"});
    ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
    const std::string saved = rig.Workspace();

    // The tree's item of a source, as the pane lists it.
    auto select = [](nwb::CSettingsSheet& sheet, const std::string& name) {
        const std::vector<std::string> items = sheet.TreeItems("root");
        for (std::size_t i = 1; i < items.size(); ++i)
            if (items[i].ends_with(name)) return sheet.SelectTreeItem(i, items[i]);
        ADD_FAILURE() << "no tree item " << name;
    };
    auto edit = [&](nwb::CSettingsSheet& sheet) {
        ASSERT_EQ(sheet.Pages()[0].kind, SheetPageKind::Compiler);
        nwb::CompilerPageBase& page = *sheet.Pages()[0].compiler;
        EXPECT_EQ(sheet.TreeItems("root").size(), 4u);  // the root and the three C sources
        page.ShowCategory();
        page.Click(1221, true);  // the project: debug information
        EXPECT_EQ(page.OptionText(), " -O0 -g");
        select(sheet, "a.c");
        EXPECT_STREQ(page.Heading(), "Source Options:");
        page.SetCategory(2);
        page.ShowCategory();
        page.Click(1240, true);  // a.c: level 1
        EXPECT_EQ(page.OptionText(), "Project Settings,and -O1,and not -O0");
        select(sheet, "b.c");
        EXPECT_EQ(page.OptionText(), "Project Settings");
        page.SetCategory(0);
        page.ShowCategory();
        page.Click(1221, false);  // b.c: no debug information
        EXPECT_EQ(page.OptionText(), "Project Settings,and not -g");
        sheet.SelectTreeItem(0, "root");
        page.Click(1222, true);  // the project: version number
        EXPECT_EQ(page.OptionText(), " -O0 -g -V");
        page.BuildOptionText();
    };
    rig.sheet.act = [&](nwb::CSettingsSheet& sheet) {
        edit(sheet);
        return ScriptedSheet::kCancel;
    };
    rig.Command(res::ID_PROJECT_SETTINGS);
    ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
    EXPECT_EQ(rig.Workspace(), saved);

    rig.sheet.act = [&](nwb::CSettingsSheet& sheet) {
        edit(sheet);
        return ScriptedSheet::kOk;
    };
    rig.Command(res::ID_PROJECT_SETTINGS);
    EXPECT_EQ(*rig.frame->GetProject().GetCOptionList(), (nwb::OptionList{"-g", "-V", "-O0"}));
    ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
    const std::string written = rig.Workspace();
    EXPECT_NE(written.find("C = -g\nC = -V\nC = -O0\n"), std::string::npos) << written;
    EXPECT_NE(written.find("a.c\nCCADD = -O1\nCCSUB = -O0\n"), std::string::npos) << written;
    EXPECT_NE(written.find("b.c\nCCADD = \nCCSUB = -g\n"), std::string::npos) << written;
    // The compiles' switches: the project's, with each file's own.
    const std::vector<std::string> expected[] = {{"-g", "-V", "-O1"}, {"-V", "-O0"}, {"-g", "-V", "-O0"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const nwb::SRCFILEINFO& file = rig.frame->GetProject().GetFileSettings()[i];
        nwb::OptionList args;
        compiler->GetFinalSwitchList(args, {file.options.ccAdd.get(), file.options.ccSub.get()}, file.path);
        EXPECT_EQ(args, expected[i]) << file.path;
    }

    // Shown again, a file shows its effective options: the project's with its own.
    rig.sheet.act = [&](nwb::CSettingsSheet& sheet) {
        nwb::CompilerPageBase& page = *sheet.Pages()[0].compiler;
        select(sheet, "a.c");
        page.SetCategory(2);
        page.ShowCategory();
        EXPECT_EQ(page.OptionText(), "Project Settings,and -O1,and not -O0");
        return ScriptedSheet::kCancel;
    };
    rig.Command(res::ID_PROJECT_SETTINGS);
}

TEST(SettingsCommand, TheLibrarianPageDecidesTheQuietSwitch) {
    SettingsRig rig("", nwb::kProjectLib);
    auto* archiver = dynamic_cast<nwb::NrNorvaneArchiver*>(rig.frame->GetToolDrivers().GetArchiver());
    ASSERT_NE(archiver, nullptr);
    EXPECT_EQ(archiver->BuildOptionList(), nwb::OptionList{"-q"});
    rig.sheet.act = [](nwb::CSettingsSheet& sheet) {
        for (const auto& page : sheet.Pages())
            if (page.kind == SheetPageKind::Librarian) page.librarian->showVersion = 1;
        return ScriptedSheet::kOk;
    };
    archiver->SetSettingsChanged(0);
    rig.Command(res::ID_PROJECT_SETTINGS);
    EXPECT_EQ(archiver->BuildOptionList(), nwb::OptionList{});
    EXPECT_EQ(archiver->IsSettingsChanged(), 1);

    // Each box reaches its own option, read back from the driver.
    const struct {
        const char* box;
        nwb::LibrarianPage page;
        nwb::ArchiverOptions options;
    } boxes[] = {
        {"symbol list", {0, 1, 0}, {1, 0, 0}},
        {"contents list", {0, 0, 1}, {0, 1, 0}},
        {"all three", {1, 1, 1}, {1, 1, 1}},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box);
        rig.sheet.act = [&](nwb::CSettingsSheet& sheet) {
            for (const auto& page : sheet.Pages())
                if (page.kind == SheetPageKind::Librarian) *page.librarian = b.page;
            return ScriptedSheet::kOk;
        };
        rig.Command(res::ID_PROJECT_SETTINGS);
        EXPECT_EQ(archiver->Options(), b.options);
    }
}

TEST(SettingsCommand, ThePadPageReachesTheFramesRecordAndTheWorkspace) {
    SettingsRig rig;
    rig.sheet.act = [](nwb::CSettingsSheet& sheet) {
        for (const auto& page : sheet.Pages())
            if (page.kind == SheetPageKind::PadMemory) page.debugger->pad.ChooseMode(nwb::kPad7F);
        return ScriptedSheet::kOk;
    };
    rig.Command(res::ID_PROJECT_SETTINGS);
    const nwb::PadSettings& pad = rig.frame->ProjectCommands().GetPadSettings();
    EXPECT_EQ(pad.value, 0x7F);
    EXPECT_EQ(pad.mode, nwb::kPad7F);
    ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
    ASSERT_TRUE(rig.frame->OpenProject(rig.workspace));
    EXPECT_EQ(rig.frame->ProjectCommands().GetPadSettings().value, 0x7F);
    EXPECT_EQ(rig.frame->ProjectCommands().GetPadSettings().mode, nwb::kPad7F);
    // Loaded again, the page shows it in the unit's two digits.
    rig.sheet.act = [](nwb::CSettingsSheet& sheet) {
        for (const auto& page : sheet.Pages())
            if (page.kind == SheetPageKind::PadMemory) {
                EXPECT_EQ(page.debugger->pad.valueText, "7F");
            }
        return ScriptedSheet::kCancel;
    };
    rig.Command(res::ID_PROJECT_SETTINGS);
}

}  // namespace

namespace {

// One setting the user types, from the settings pages to the workspace and back.
struct TypedField {
    const char* name;
    // Puts `value` on the sheet's pages as the field's edit would.
    std::function<void(nwb::CSettingsSheet&, const std::string&)> set;
    // The value as the drivers hold it after OK (library entries joined by ",").
    std::function<std::string(SettingsRig&)> get;
    // The field's own edit rule: whether it refuses `value` where typed or pasted.
    std::function<bool(const std::string&)> editRefuses;
    // Of the awkward characters, those the edit refuses.
    const char* refused;
};

nwb::LinkerPages& LinkerPagesOf(nwb::CSettingsSheet& sheet) {
    for (const auto& page : sheet.Pages())
        if (page.kind == SheetPageKind::Linker) return *page.linker;
    throw std::logic_error("no linker pages");
}

nwb::AssemblerPages& AssemblerPagesOf(nwb::CSettingsSheet& sheet) {
    for (const auto& page : sheet.Pages())
        if (page.kind == SheetPageKind::Assembler) return *page.assembler;
    throw std::logic_error("no assembler pages");
}

// A dialog field's edit: its own refused characters.
std::function<bool(const std::string&)> TextEdit(nwb::LnkDialogKind kind) {
    return [kind](const std::string& v) { return nwb::LnkRefusedCharacter(kind, v).has_value(); };
}

// A list page whose one record holds `value` in the field `member`, the other fields valid.
template <class Node, std::size_t N>
void SetOne(nwb::LnkListPage<Node>& page, char (Node::*member)[N], const std::string& value,
            const std::function<void(Node&)>& others = {}) {
    page.list.Clear();
    Node& node = *page.list.Append();
    if (others) others(node);
    ASSERT_TRUE(nwb::SetField(node.*member, value)) << value;
    page.modified = true;
}

template <class Node, std::size_t N>
std::string FirstOf(const nwb::LnkList<Node>& list, char (Node::*member)[N]) {
    return list.Head() ? std::string(list.Head()->*member) : std::string("<none>");
}

}  // namespace

// Every free text of the linker's and the assembler's pages, typed with each
// awkward character (and '@', which ends an overlay's or a copy's address), either comes back exactly when the project
// is saved and opened again, or its edit refuses the character with a message; a value its option item cannot carry
// that reaches the settings another way is refused by the save, naming the setting, and the old file stays.
TEST(SettingsCommand, TypedTextsComeBackWholeOrAreRefusedWhereTyped) {
    using K = nwb::LnkDialogKind;
    SettingsRig rig;
    ASSERT_NE(rig.Linker(), nullptr);
    // The drivers are made anew when the project opens again.
    const auto assembler = [&rig]() -> const nwb::AssemblerSwitches& {
        return dynamic_cast<nwb::NrAssembler&>(*rig.frame->GetToolDrivers().GetAssembler()).Settings();
    };
    const auto& s = [&rig]() -> const nwb::LinkerSettings& { return rig.Linker()->Settings(); };
    const auto never = [](const std::string&) { return false; };
    const TypedField fields[] = {
        {"Symbol Definition value",
         [](auto& sheet, const std::string& v) {
             SetOne<nwb::LnkSymbolNode>(LinkerPagesOf(sheet).symbols, &nwb::LnkSymbolNode::value, v,
                                        [](auto& n) { nwb::SetField(n.name, "SYM"); });
         },
         [&](SettingsRig&) { return FirstOf(s().symbols, &nwb::LnkSymbolNode::value); }, TextEdit(K::Symbol), "="},
        {"Symbol Definition name",
         [](auto& sheet, const std::string& v) {
             SetOne<nwb::LnkSymbolNode>(LinkerPagesOf(sheet).symbols, &nwb::LnkSymbolNode::name, v,
                                        [](auto& n) { nwb::SetField(n.value, "1"); });
         },
         [&](SettingsRig&) { return FirstOf(s().symbols, &nwb::LnkSymbolNode::name); },
         [](const std::string& v) {
             nwb::LnkDialogState state;
             state.name = v;
             state.text = "1";
             return nwb::LnkDialogOk(K::Symbol, state).end == nwb::LnkDialogEnd::Stay;
         },
         "= ,'\";\t@"},
        {"Grouping sections",
         [](auto& sheet, const std::string& v) {
             SetOne<nwb::LnkGroupNode>(LinkerPagesOf(sheet).group, &nwb::LnkGroupNode::sections, v,
                                       [](auto& n) { nwb::SetField(n.name, "GRP"); });
         },
         [&](SettingsRig&) { return FirstOf(s().groups, &nwb::LnkGroupNode::sections); }, TextEdit(K::Group), "=;"},
        {"Locating address",
         [](auto& sheet, const std::string& v) {
             SetOne<nwb::LnkLocateNode>(LinkerPagesOf(sheet).locate, &nwb::LnkLocateNode::address, v,
                                        [](auto& n) { nwb::SetField(n.section, "SEC"); });
         },
         // Stored behind a '%' of its own, which the command file writes once.
         [&](SettingsRig&) {
             std::string address = FirstOf(s().locates, &nwb::LnkLocateNode::address);
             std::erase(address, '%');
             return address;
         },
         TextEdit(K::Locate), "=;"},
        {"Noloading sections",
         [](auto& sheet, const std::string& v) {
             SetOne<nwb::LnkNoloadNode>(LinkerPagesOf(sheet).noload, &nwb::LnkNoloadNode::section, v);
         },
         [&](SettingsRig&) { return FirstOf(s().noloads, &nwb::LnkNoloadNode::section); }, TextEdit(K::Noload), " ;"},
        {"Copies location",
         [](auto& sheet, const std::string& v) {
             SetOne<nwb::LnkCopyNode>(LinkerPagesOf(sheet).copies, &nwb::LnkCopyNode::at, v, [](auto& n) {
                 nwb::SetField(n.section, "SEC");
                 nwb::SetField(n.space, "SPACE0");
             });
         },
         [&](SettingsRig&) { return FirstOf(s().copies, &nwb::LnkCopyNode::at); }, TextEdit(K::Copy), "@;\t"},
        {"Overlays address",
         [](auto& sheet, const std::string& v) {
             SetOne<nwb::LnkBankNode>(LinkerPagesOf(sheet).banks, &nwb::LnkBankNode::address, v, [](auto& n) {
                 nwb::SetField(n.section, "SEC");
                 nwb::SetField(n.bankArea, "BA");
             });
         },
         [&](SettingsRig&) { return FirstOf(s().banks, &nwb::LnkBankNode::address); }, TextEdit(K::Bank), "@;"},
        {"Ordering sections",
         [](auto& sheet, const std::string& v) {
             nwb::LinkerPages& pages = LinkerPagesOf(sheet);
             pages.ordering.orders[0] = v;
             pages.ordering.modified = true;
         },
         [&](SettingsRig&) {
             std::string names;
             for (const nwb::LnkOrderNode* n = s().orders[0].Head(); n; n = n->next)
                 names += (names.empty() ? "" : ",") + std::string(n->section);
             return names;
         },
         // Blanks and commas part the names; the first space's text is checked at OK.
         [](const std::string& v) {
             return !nwb::LnkCheckOrder(v).Ok() || v.find_first_of(nwb::kLnkOrderRefused) != std::string::npos;
         },
         "='\";\t@"},
        {"Object/Library modules",
         [](auto& sheet, const std::string& v) { LinkerPagesOf(sheet).general.libraries = v; },
         [](SettingsRig& r) {
             std::string joined;
             for (const std::string& e : nwb::SplitList(r.Linker()->GetOptionText()))
                 joined += (joined.empty() ? "" : ",") + e;
             return joined;
         },
         [](const std::string& v) { return v.find_first_of(nwb::kLnkModulesRefused) != std::string::npos; }, "\""},
        {"Assembler symbols",
         [](auto& sheet, const std::string& v) { AssemblerPagesOf(sheet).preprocessor.symbols = v; },
         [&](SettingsRig&) { return assembler().symbols; }, never, ""},
        {"Assembler include path",
         [](auto& sheet, const std::string& v) { AssemblerPagesOf(sheet).preprocessor.includePath = v; },
         [&](SettingsRig&) { return assembler().includePath; }, never, ""},
    };
    for (const TypedField& f : fields) {
        for (const char c : std::string("= ,'\";\t@")) {
            const std::string value = std::string("A") + c + "B";
            SCOPED_TRACE(std::string(f.name) + " holding " + nwb::text::CharacterName(c));
            const bool refused = std::string_view(f.refused).find(c) != std::string_view::npos;
            // The edit refuses at least what the save would (also what the linker could not read).
            if (refused) {
                EXPECT_TRUE(f.editRefuses(value));
            }
            // Put there all the same, as an older build or another way could.
            rig.sheet.act = [&](nwb::CSettingsSheet& sheet) {
                f.set(sheet, value);
                return ScriptedSheet::kOk;
            };
            rig.Command(res::ID_PROJECT_SETTINGS);
            const std::string held = f.get(rig);
            ASSERT_NE(held.find('A'), std::string::npos) << held;
            ASSERT_NE(held.find('B'), std::string::npos) << held;
            const std::string before = rig.Workspace();
            rig.ui.boxes.clear();
            if (!rig.frame->ProjectCommands().SaveProject()) {
                EXPECT_TRUE(refused) << "a save refused a value its edit takes";
                ASSERT_EQ(rig.ui.boxes.size(), 1u);
                EXPECT_EQ(rig.ui.boxes[0].text, rig.workspace +
                                                    ": not saved: the value of LNK in [LNK SETTINGS] holds " +
                                                    nwb::text::CharacterName(c) + " in the " + f.name +
                                                    ", which its option item cannot keep.");
                EXPECT_EQ(rig.Workspace(), before);
                // The user mends it; the next row starts from a saveable project.
                rig.sheet.act = [&](nwb::CSettingsSheet& sheet) {
                    f.set(sheet, "AB");
                    return ScriptedSheet::kOk;
                };
                rig.Command(res::ID_PROJECT_SETTINGS);
                ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
                continue;
            }
            ASSERT_TRUE(rig.frame->OpenProject(rig.workspace));
            EXPECT_EQ(f.get(rig), held);
        }
    }
}
