// An Xtensa project built through the headless frame's Build command, with a
// stand-in of the bridge's entry as NrXtensa.so: the link run's vector, the
// empty map file, the counts and the Build lines that lead to the source;
// without GNU_INSTALL_DIR the fatal line and one error; and both option
// records through the workspace.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_rig.h"
#include "ide/build/tool_calls.h"
#include "ide/build/xtensa_compiler.h"
#include "ide/build/xtensa_linker.h"
#include "ide/res/commands.h"
#include "ide/shell/output_lines.h"
#include "ide/shell/settings_command.h"
#include "project_frame.h"

namespace buildtest {
namespace {

namespace res = nwb::res;
using Args = std::vector<std::string>;

// A family of the Xtensa tool chain (group 2, type 7) with one chip.
constexpr const char* kXtensaRows = R"sql(
INSERT INTO Families (FamilyName, FamilyId, GroupID, FormatId, "Internal Data", CompilerDLL, IniFile, Debugger,
                      AddressMode, Type, MaxSizeInstruction, DisassemblyDLL, SimulatorEXE, SimulatorPort,
                      SimulatorMachine) VALUES
  ('XtTest', 20, 2, 4, 0, 'NrXtensa.so', '', 1, 0, 7, 3, NULL, NULL, NULL, NULL);
INSERT INTO "group" (GroupID, AlwaysCallC, ArchiverDll) SELECT 2, 0, '' WHERE NOT EXISTS
  (SELECT 1 FROM "group" WHERE GroupID = 2);
CREATE TABLE "XtTest family" AS SELECT * FROM "OrvoD family" WHERE 0;
INSERT INTO "XtTest family" SELECT * FROM "OrvoD family" WHERE "Chip ID" = 'OrvoD';
UPDATE "XtTest family" SET "Chip ID" = 'XtChip', Description = 'Xtensa test chip';
UPDATE "Stored Queries" SET Query = Query || ' UNION ALL SELECT ''XtTest'' FROM "XtTest family" WHERE "Chip ID" = ?1'
  WHERE Name = 'FamilyNameQuery';
UPDATE "Stored Queries" SET Query = Query || ' UNION ALL SELECT "Chip ID" FROM "XtTest family" WHERE "Chip ID" = ?1'
  WHERE Name = 'QuerryAllTargets';
)sql";

class InstallDir {
public:
    explicit InstallDir(const char* value) {
        if (value)
            ::setenv("GNU_INSTALL_DIR", value, 1);
        else
            ::unsetenv("GNU_INSTALL_DIR");
    }
    ~InstallDir() { ::unsetenv("GNU_INSTALL_DIR"); }
};

// The Rig over an Xtensa project ("demo" in "proj" unless named) with main.c, start.s, lib.a and a header.
struct XtensaRig : Rig {
    fs::path previous = fs::current_path();
    // `bridge`: the library that stands as NrXtensa.so in the program folder.
    explicit XtensaRig(const char* bridge = NV_FAKE_XTENSA, const std::string& folder = "proj",
                       const std::string& name = "demo")
        : Rig(folder, kXtensaRows, false) {
        fs::create_symlink(bridge, programFolder + toolhost::kXtensaLibrary);
        NewProject("XtChip", name);
        AddText("main.c", "int main(void) { return 0; }\n");
        AddText("start.s", "\t.text\n");
        AddText("lib.a", "!<arch>\n");
        AddText("main.h", "#define X 1\n");
    }
    ~XtensaRig() { fs::current_path(previous); }
    nwb::NrXtensaCompiler& Compiler() {
        return dynamic_cast<nwb::NrXtensaCompiler&>(*frame->Build().Tools().GetCompiler());
    }
    nwb::NrXtensaLinker& Linker() { return dynamic_cast<nwb::NrXtensaLinker&>(*frame->Build().Tools().GetLinker()); }
    // The compiler's record into the project's switch list, as the Settings command's OK leaves it.
    void StoreCompilerOptions() { Compiler().BuildSwitchList(project->GetCOptionList()); }
    // Debug information, the defines A and B, and the map file: the link runs' common settings.
    void UseDebugDefinesAndMap() {
        Compiler().GetOptions().debugInfo = 1;
        Compiler().GetOptions().defines = "A;B";
        StoreCompilerOptions();
        Linker().Options().mapFile = 1;
    }
    // The project's files as it stores them, in its order.
    Args StoredPaths() const {
        Args stored;
        for (const nwb::NrSourceFileNode& node : project->GetSourceFileNodes()) stored.push_back(node.path);
        return stored;
    }
    Args LoggedArgs() {
        Args args;
        std::istringstream in(ReadFile(projectFolder + "xt-entry-args.txt"));
        for (std::string line; std::getline(in, line);) args.push_back(line.substr(1, line.size() - 2));
        return args;
    }
};

TEST(XtensaBuild, TheLinkRunCompilesTheSourcesAndItsLinesLeadToTheSource) {
    XtensaRig rig;
    InstallDir install("C:\\xt\\install");
    ASSERT_EQ(rig.project->GetTarget().groupId, 2);
    rig.UseDebugDefinesAndMap();
    std::ofstream(rig.projectFolder + "xt-entry-lines.txt")
        << "main.c: In function main:\nmain.c: line 12: warning: unused variable x\n"
           "main.c: line 14: parse error before }\n";

    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.BoxTexts()[0];
    // Compiling and assembling run nothing; the link run gets every source and object, in project
    // order, each one shell word (the bridge parts items at blanks).
    const Args stored = rig.StoredPaths();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(rig.LoggedArgs(),
              (Args{"NrXtensa.so", " -o ", "demo.ld", "-O0", "-g", "-DA -DB", nwb::ShellWord(stored[0]),
                    nwb::ShellWord(stored[1]), nwb::ShellWord(stored[2]), "-Xlinker -Map demo.map"}));
    EXPECT_TRUE(fs::exists(rig.projectFolder + "demo.map"));
    EXPECT_EQ(fs::file_size(rig.projectFolder + "demo.map"), 0u);
    EXPECT_EQ(rig.BuildPane(),
              "Building...\nmain.c\nstart.s\n0 error(s), 0 warning(s)\nLinking...\n"
              "main.c: In function main:\nmain.c: line 12: warning: unused variable x\n"
              "main.c: line 14: parse error before }\n\ndemo.ld - 1 error(s), 1 warning(s)\n");

    // The counted lines lead to their source line.
    struct Views : nwb::NullEditorMarks {
        std::vector<std::string> calls;
        void ClearMarkers(bool) override {}
        void ShowLine(int line, int) override { calls.push_back("line " + std::to_string(line)); }
    } views;
    rig.frame->SetEditor(&views);
    for (const auto& [line, shown] : {std::pair{"main.c: line 12: warning: unused variable x", "line 11"},
                                      std::pair{"main.c: line 14: parse error before }", "line 13"}}) {
        const std::optional<nwb::SourceLocation> where = nwb::ParseBuildLine(line);
        ASSERT_TRUE(where) << line;
        rig.docs.openable[rig.projectFolder + "main.c"] = true;
        rig.docs.opened.clear();
        views.calls.clear();
        std::string path = where->file;
        rig.frame->Build().OpenFileAtLine(path, where->line0, nwb::BuildService::kCurrentPositionMarker);
        EXPECT_EQ(rig.docs.opened, std::vector<std::string>{rig.projectFolder + "main.c"});
        EXPECT_EQ(views.calls, std::vector<std::string>{shown});
    }
    EXPECT_EQ(nwb::ParseBuildLine("main.c: In function main:"), std::nullopt);
}

TEST(XtensaBuild, WithoutTheInstallationFolderTheLinkReportsTheFatalLineAndOneError) {
    XtensaRig rig;
    InstallDir install(nullptr);
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_EQ(rig.BuildPane(),
              "Building...\nmain.c\nstart.s\n0 error(s), 0 warning(s)\nLinking...\n"
              "fatal error: GNU libraries not installed\n\ndemo.ld - 1 error(s), 0 warning(s)\n");
    EXPECT_FALSE(rig.Exists("xt-entry-args.txt"));
}

TEST(XtensaBuild, WithoutTheBridgeTheLinkFailsWithItsBox) {
    XtensaRig rig;
    InstallDir install("/opt/xt");
    fs::remove(rig.programFolder + toolhost::kXtensaLibrary);
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"NrXtensa.so not found."});
    // A link that never ran is no clean build.
    EXPECT_EQ(rig.BuildPane(),
              "Building...\nmain.c\nstart.s\n0 error(s), 0 warning(s)\nLinking...\n"
              "\ndemo.ld - 1 error(s), 0 warning(s)\n");
}

TEST(XtensaBuild, BothOptionRecordsComeBackFromTheWorkspace) {
    XtensaRig rig;
    nwb::XtensaCompilerOptions compiler;
    compiler.optLevel = 3;
    compiler.showVersion = 1;
    compiler.warningsOn = 0;
    compiler.listingFile = 1;
    compiler.defines = "DEBUG=1, MSG=\"hi, there\"";
    compiler.includeDirs = "inc, /opt/xt/include";
    compiler.extraSwitches = " -mlongcalls ";
    rig.Compiler().GetOptions() = compiler;
    rig.StoreCompilerOptions();
    const nwb::XtensaLinkerOptions linker{1, 1, "libm.a libc.a", "/opt/xt-libs ,/usr/lib"};
    rig.Linker().Options() = linker;
    ASSERT_TRUE(rig.project->WriteWorkspace());
    const std::string written = ReadFile(rig.projectFolder + "demo.nws");
    EXPECT_NE(written.find("C = -O3\nC = -v\nC = -w\nC = -Wa,-a\nC = -D\"DEBUG=1, MSG=\"\"hi, there\"\"\"\n"
                           "C = -I\"inc, /opt/xt/include\"\nC = -X\" -mlongcalls \"\n"),
              std::string::npos)
        << written;

    // Read into fresh drivers: the factories run again at the target section.
    ASSERT_EQ(rig.project->ReadWorkspace(rig.projectFolder + "demo.nws", false), 1);
    rig.Compiler().SetDefaults();
    rig.Compiler().ParseSwitchList(*rig.project->GetCOptionList());
    EXPECT_EQ(rig.Compiler().GetOptions(), compiler);
    EXPECT_EQ(rig.Linker().Options(), linker);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// The built bridge and the stand-in compiler driver first on PATH.
struct BridgeRig : XtensaRig {
    explicit BridgeRig(const std::string& folder = "proj", const std::string& name = "demo")
        : XtensaRig(NV_NRXTENSA, folder, name) {}
    std::string Here(const char* name) const { return (scratch.path() / name).string(); }
    // The stand-in's arguments of its last run.
    Args CompilerArgs() const {
        Args out;
        std::istringstream log(ReadFile(Here("gcc.log")));
        for (std::string line; std::getline(log, line);) {
            if (line == "run") out.clear();
            if (line.rfind("arg: ", 0) == 0) out.push_back(line.substr(5));
        }
        return out;
    }
    ScopedEnv path{"PATH", std::string(NV_XT_STANDIN_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")};
    ScopedEnv scenario{"XT_GCC_SCENARIO", Here("gcc.scenario")};
    ScopedEnv log{"XT_GCC_LOG", Here("gcc.log")};
};

TEST(XtensaBridgeBuild, TheBridgeRunsTheStandInCompilerWithTheLinkRunsArguments) {
    // Folders and names with blanks reach the compiler whole, whatever folder the test runs in.
    const struct {
        const char* folder;
        const char* name;
        const char* install;
        const char* installSeen;  // as the bridge writes it into its options
    } rows[] = {
        {"proj", "demo", "C:\\xt", "C:/xt"},
        {"my proj", "my demo", "/opt/xt tools", "/opt/xt tools"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        BridgeRig rig(row.folder, row.name);
        InstallDir install(row.install);
        rig.UseDebugDefinesAndMap();
        rig.Linker().Options().additionalLibraries = "libm.a;libc.a";
        rig.Linker().SetOptionText("extra lib.a");
        std::ofstream(rig.Here("gcc.scenario")) << "main.c: In function main:\nmain.c:12: warning: unused variable x\n"
                                                   "main.c: 14 : parse error before }\n!exit 1\n";
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.BoxTexts()[0];
        const Args stored = rig.StoredPaths();
        ASSERT_EQ(stored.size(), 4u);
        const std::string name = row.name, d = row.installSeen;
        // The bridge's own options, then the link run's items: each file name one argument, the
        // user's items of several words split at blanks.
        Args expected{"--xtensa-params=" + d + "/config/default-params",
                      "-I" + d + "/lib/gcc-lib/xtensa-elf/egcs-2.90.29/include",
                      "-I" + d + "/xtensa-elf/include",
                      "-B" + d + "/lib/gcc-lib/xtensa-elf/egcs-2.90.29/",
                      "-B" + d + "/xtensa-elf/lib/",
                      "-B" + d + "/xtensa-elf/bin/"};
        for (const std::string& item :
             Args{"-o", name + ".ld", "-O0", "-g", "-DA", "-DB", stored[0], stored[1], stored[2], "-Xlinker", "-Map",
                  name + ".map", "libm.a", "libc.a", "extra lib.a"})
            expected.push_back(item);
        EXPECT_EQ(rig.CompilerArgs(), expected);
        EXPECT_EQ(fs::file_size(rig.projectFolder + name + ".map"), 0u);
        // Two lines name a source line; the exit code counts one error more.
        EXPECT_EQ(rig.BuildPane(),
                  "Building...\nmain.c\nstart.s\n0 error(s), 0 warning(s)\nLinking...\n"
                  "main.c: In function main:\nmain.c: line 12: warning: unused variable x\n"
                  "main.c: line  14 : parse error before }\n\n" +
                      name + ".ld - 2 error(s), 1 warning(s)\n");
    }
    const std::optional<nwb::SourceLocation> where = nwb::ParseBuildLine("main.c: line 12: warning: unused variable x");
    ASSERT_TRUE(where);
    EXPECT_EQ(where->file, "main.c");
    EXPECT_EQ(where->line0, 11);
}

TEST(XtensaBridgeBuild, WithoutTheInstallationFolderNothingRunsAndOneErrorIsCounted) {
    BridgeRig rig;
    InstallDir install(nullptr);
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    EXPECT_EQ(rig.BuildPane(),
              "Building...\nmain.c\nstart.s\n0 error(s), 0 warning(s)\nLinking...\n"
              "fatal error: GNU libraries not installed\n\ndemo.ld - 1 error(s), 0 warning(s)\n");
    EXPECT_FALSE(fs::exists(rig.Here("gcc.log")));
}

// The sheet as the user answers it: the pages' states changed, then OK.
class EditingSheet : public nwb::SettingsSheetRunner {
public:
    int Run(nwb::CSettingsSheet& sheet, const std::string&) override {
        for (const nwb::SheetPage& page : sheet.Pages()) {
            kinds.push_back(page.kind);
            if (nwb::NrXTPropCompiler* compiler = page.xtensaCompiler) {
                loadedDefines = compiler->Options().defines;
                compiler->OnClick(nwb::kXtDebugInfoCheck);
                compiler->OnOptimisation(2);
                compiler->OnDefinesChanged("A,B");
            }
            if (page.xtensaLinker) {
                page.xtensaLinker->OnClick(nwb::kXtMapFileCheck);
                page.xtensaLinker->OnLibraryFolderChosen("/opt/xt-libs");
            }
        }
        return kOk;
    }
    std::vector<nwb::SheetPageKind> kinds;
    std::string loadedDefines;
};

TEST(XtensaBuild, TheSettingsCommandShowsBothPagesAndOkStoresThemInTheProject) {
    Rig rig("proj", kXtensaRows, false);
    fs::path previous = fs::current_path();
    const std::string workspace = shelltest::WriteTestWorkspace(rig.ui, rig.programFolder, rig.projectFolder, "demo",
                                                                {"main.c"}, nwb::kProjectApp, "XtChip", "");
    ASSERT_TRUE(rig.frame->OpenProject(workspace));
    // The project's stored Xtensa options, as a saved workspace brings them.
    rig.frame->GetProject().GetCOptionList()->assign({"-O0", "-D\"OLD\""});
    EditingSheet sheet;
    rig.frame->SettingsCommand().SetRunner(&sheet);
    rig.Command(res::ID_PROJECT_SETTINGS);
    // No assembler page: the Xtensa assembler has none.
    ASSERT_GE(sheet.kinds.size(), 2u);
    EXPECT_EQ(sheet.kinds[0], nwb::SheetPageKind::XtensaCompiler);
    EXPECT_EQ(sheet.kinds[1], nwb::SheetPageKind::XtensaLinker);
    EXPECT_EQ(sheet.loadedDefines, "OLD");
    nwb::NrProject& project = rig.frame->GetProject();
    EXPECT_EQ(*project.GetCOptionList(), (Args{"-O2", "-g", "-D\"A,B\""}));
    auto& linker = dynamic_cast<nwb::NrXtensaLinker&>(*rig.frame->GetToolDrivers().GetLinker());
    EXPECT_EQ(linker.Options(), (nwb::XtensaLinkerOptions{0, 1, "", "/opt/xt-libs"}));
    EXPECT_EQ(linker.IsSettingsModified(), 1);
    EXPECT_EQ(rig.frame->GetToolDrivers().GetCompiler()->IsSettingsChanged(), 1);
    rig.frame->ProjectCommands().CloseProject();
    fs::current_path(previous);
}

}  // namespace
}  // namespace buildtest
