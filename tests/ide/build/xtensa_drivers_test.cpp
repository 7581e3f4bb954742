// The Xtensa compiler and linker drivers: their switches and items, the
// stored forms and their read-back, the two pages' rules, and runs through
// a stand-in of the bridge's entry.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_fixture.h"
#include "ide/build/tool_calls.h"
#include "ide/build/xtensa_compiler.h"
#include "ide/build/xtensa_linker.h"
#include "ide/project/project.h"
#include "ide/res/strings.h"

namespace nwb {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string, not
// a failure.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The vector the stand-in entry wrote, one argument a line in brackets.
Args loggedArgs(const fs::path& folder) {
    // Takes the first and last character off each line, so every line must have both brackets. The
    // brackets make leading and trailing blanks of an argument visible, as in " -o ". An argument
    // containing a line break would come out as two.
    Args args;
    std::istringstream in(readText(folder / "xt-entry-args.txt"));
    for (std::string line; std::getline(in, line);) args.push_back(line.substr(1, line.size() - 2));
    return args;
}

// GNU_INSTALL_DIR set (or not) for one test.
class InstallDir {
public:
    // A null value removes the variable, so that a setting from the machine running the tests
    // cannot make the "not installed" case pass or fail by chance.
    explicit InstallDir(const char* value) {
        if (value)
            ::setenv("GNU_INSTALL_DIR", value, 1);
        else
            ::unsetenv("GNU_INSTALL_DIR");
    }
    // Unsets the variable and does not restore an earlier value. The environment belongs to the
    // whole process, so two of these objects must not overlap: the inner one's end would take the
    // outer one's value away.
    ~InstallDir() { ::unsetenv("GNU_INSTALL_DIR"); }
};

// A program folder whose NrXtensa.so is the stand-in entry, and a project folder.
struct XtensaRig {
    test::TempFolder program{"nwbxtp"};
    test::TempFolder project{"nwbxtj"};
    test::BuildRig rig{program.folder()};
    // Remembered because a run may leave the process standing in the project folder.
    fs::path previous = fs::current_path();
    XtensaRig() { program.link(toolhost::kXtensaLibrary, NV_FAKE_XTENSA); }
    // The destructor's body runs before the members are destroyed, so the process has left the
    // temporary folders by the time they are removed.
    ~XtensaRig() { fs::current_path(previous); }
};

// Sets all the members, with commas, semicolons and stray blanks mixed in the text ones, so that
// splitting, trimming and quoting all have something to act on. Note that warningsOn is inverted:
// 0 is what produces "-w".
XtensaCompilerOptions everyOption() {
    XtensaCompilerOptions o;
    o.optLevel = 2;
    o.debugInfo = 1;
    o.showVersion = 1;
    o.warningsOn = 0;
    o.strictWarnings = 1;
    o.ansiWarnings = 1;
    o.listingFile = 1;
    o.warningsAsErrors = 1;
    o.defines = "A,B;C";
    o.includeDirs = "inc, /opt/x;lib";
    o.extraSwitches = "  -mlongcalls -Wl,--gc-sections ";
    return o;
}

TEST(XtensaCompilerSwitches, TheRecordGivesTheSwitchesInItsOrder) {
    struct Case {
        const char* name;
        XtensaCompilerOptions options;
        std::string base;
        Args expected;
    };
    // No range check stands between the record and the switch: the number is appended to "-O" as
    // it is.
    XtensaCompilerOptions level7;
    level7.optLevel = 7;
    XtensaCompilerOptions listingTwo;
    listingTwo.listingFile = 2;  // only 1 asks for the listing
    listingTwo.warningsAsErrors = 2;
    // Defines and folders each become a single item: in "inc, /opt/x;lib" every separator turns
    // into " -I" and the blank after the comma stays, giving "-Iinc -I /opt/x -Ilib". The extra
    // switches are trimmed and passed as one item. The base name matters to the listing alone:
    // "main" gives "-Wa,-a=main.lst", an empty one plain "-Wa,-a".
    const Case cases[] = {
        {"defaults: only the optimisation switch", XtensaCompilerOptions{}, "main", {"-O0"}},
        {"a level outside 0 to 4 is still passed", level7, "", {"-O7"}},
        {"flags at 2", listingTwo, "main", {"-O0"}},
        {"every option, with a base name",
         everyOption(),
         "main",
         {"-O2", "-g", "-v", "-w", "-Wall", "-pedantic", "-Wa,-a=main.lst", "-Werror", "-DA -DB -DC",
          "-Iinc -I /opt/x -Ilib", "-mlongcalls -Wl,--gc-sections"}},
        {"the listing without a base name",
         everyOption(),
         "",
         {"-O2", "-g", "-v", "-w", "-Wall", "-pedantic", "-Wa,-a", "-Werror", "-DA -DB -DC", "-Iinc -I /opt/x -Ilib",
          "-mlongcalls -Wl,--gc-sections"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XtensaCompileSwitches(c.options, c.base), c.expected);
    }
}

TEST(XtensaCompilerSwitches, TheStoredListComesBackAsTheSameRecordThroughTheWorkspaceJoin) {
    XtensaCompilerOptions quotes;
    // The comma inside the inner quotes has to survive the splitting at commas, and the quote
    // characters themselves have to come back unchanged.
    quotes.defines = "MSG=\"a, b\",X";
    // Ends in a blank, which would be lost if the stored form did not put the text in quotes.
    quotes.extraSwitches = "-DQ=\"\" ";
    XtensaCompilerOptions negative;
    negative.optLevel = -3;
    for (const XtensaCompilerOptions& record : {XtensaCompilerOptions{}, everyOption(), quotes, negative}) {
        const Args stored = XtensaStoredOptions(record);
        // The reader joins the "C = " lines with commas; their values are trimmed.
        std::string joined;
        // Leaves a comma after the last item as well. The comparison below requires that this adds
        // no empty item at the end.
        for (const std::string& item : stored) joined += item + ",";
        Args items;
        SplitXtensaOptionText(joined, items);
        EXPECT_EQ(items, stored) << joined;
        XtensaCompilerOptions back;
        ReadXtensaOptions(items, back);
        EXPECT_EQ(back, record) << joined;
    }
    // The stored form differs from the compile switches: text members keep their separators and
    // blanks inside quotes, and the extra switches get the prefix "-X", so that reading back can
    // restore the exact text. The listing is stored without a base name.
    EXPECT_EQ(XtensaStoredOptions(everyOption()),
              (Args{"-O2", "-g", "-v", "-w", "-Wall", "-pedantic", "-Wa,-a", "-Werror", "-D\"A,B;C\"",
                    "-I\"inc, /opt/x;lib\"", "-X\"  -mlongcalls -Wl,--gc-sections \""}));
}

TEST(XtensaCompilerPage, ControlsShowAndChangeTheRecord) {
    NrXTPropCompiler page;
    // A new page holds zeros: warnings off shows the "disable" box ticked.
    EXPECT_TRUE(page.IsChecked(kXtDisableWarningsCheck));
    XtensaCompilerOptions record;
    // No radio button exists for level 9, so the page falls back to showing "no optimisation".
    record.optLevel = 9;
    page.SetOptions(&record);
    EXPECT_FALSE(page.IsChecked(kXtDisableWarningsCheck));
    EXPECT_TRUE(page.IsChecked(kXtNoOptimisationRadio));
    // Loading a record is not an edit; the flag must be set by the user's changes alone.
    EXPECT_FALSE(page.IsModified());

    // A click inverts the member whatever the box shows.
    page.OnClick(kXtDisableWarningsCheck);
    page.OnClick(kXtListingCheck);
    page.OnOptimisation(3);
    EXPECT_TRUE(page.IsChecked(kXtLevel3Radio));
    // The typed blanks are dropped when a chosen folder is joined on: "  inc  " and
    // "/opt/xt/include" give "inc, /opt/xt/include". The defines below have nothing joined to them
    // and keep their blanks.
    page.OnIncludeDirsChanged("  inc  ");
    page.OnIncludeFolderChosen("/opt/xt/include");
    page.OnDefinesChanged(" A ");
    page.GetOptions(&record);
    EXPECT_EQ(record.warningsOn, 0);
    EXPECT_EQ(record.listingFile, 1);
    EXPECT_EQ(record.optLevel, 3);
    EXPECT_EQ(record.includeDirs, "inc, /opt/xt/include");
    EXPECT_EQ(record.defines, " A ");
    // Reading the options out does not clear the modified flag.
    EXPECT_TRUE(page.IsModified());
    // The driver then writes one "-I" item with " -I" in place of the comma.
    EXPECT_EQ(XtensaCompileSwitches(record, "").back(), "-Iinc -I /opt/xt/include");

    EXPECT_EQ(page.Template(), kXtGeneralTemplate);
    EXPECT_TRUE(page.SelectCategory("Warnings"));
    EXPECT_EQ(page.Template(), kXtWarningsTemplate);
    // An unknown category is refused and the page stays on the template it had.
    EXPECT_FALSE(page.SelectCategory("Nothing"));
    EXPECT_EQ(page.Template(), kXtWarningsTemplate);
}

TEST(XtensaLinkerPage, TheBrowserJoinsFoldersWithABlankAndAComma) {
    NrXTPropLinker page;
    // The first folder goes into the empty field as it is; the separator comes in with the second.
    page.OnLibraryFolderChosen("/a");
    page.OnLibraryFolderChosen("/b");
    page.OnAdditionalLibrariesChanged(" liba.a;libb.a ");
    page.OnClick(kXtMapFileCheck);
    XtensaLinkerOptions record;
    page.GetOptions(&record);
    // The comma becomes " -B" and the blank before it stays, which is why the item checked below
    // has two blanks between its folders: " -B/a  -B/b".
    EXPECT_EQ(record.libraryDirectories, "/a ,/b");
    EXPECT_EQ(record.mapFile, 1);
    // The driver's list carries each folder right after " -B", the libraries separated by blanks.
    EXPECT_EQ(XtensaLinkerItems(record, ""), (Args{"-Xlinker -Map ", "liba.a libb.a", " -B/a  -B/b"}));
    EXPECT_TRUE(page.SelectCategory("Input"));
    EXPECT_EQ(page.Template(), kXtInputTemplate);
}

TEST(XtensaLinkerOptions, ItemsReadBackAsTheSettingsTheyCameFrom) {
    test::BuildRig rig("/opt/nwb");
    struct Case {
        const char* name;
        XtensaLinkerOptions options;
        // Differs from the input where the item form loses the separator. In "libc.a, libm.a" the
        // comma becomes a blank and the blank after it stays, so two blanks come back. Folders
        // separated by a semicolon come back with a comma.
        XtensaLinkerOptions expected;  // the read-back
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"debug and map", {1, 1, "", ""}, {1, 1, "", ""}},
        {"two folders joined by a comma", {0, 0, "", "/opt/a,/opt/b"}, {0, 0, "", "/opt/a,/opt/b"}},
        {"the browser's join", {0, 0, "", "/opt/a ,/opt/b"}, {0, 0, "", "/opt/a ,/opt/b"}},
        {"a '-' in a folder survives", {0, 0, "", "/opt/xt-libs;/x-y"}, {0, 0, "", "/opt/xt-libs,/x-y"}},
        {"additional libraries", {0, 0, "libc.a, libm.a", ""}, {0, 0, "libc.a  libm.a", ""}},
        {"everything", {1, 1, "a.a", "/l"}, {1, 1, "a.a", "/l"}},
        {"libraries given as a switch", {0, 0, "-lm,-lc", ""}, {0, 0, "-lm -lc", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NrXtensaLinker writer(rig.context);
        writer.Options() = c.options;
        NrXtensaLinker reader(rig.context);
        // Fills the reader with values that no row expects, so that SetDefaults has to clear all
        // four members before the items are parsed.
        reader.Options() = {1, 1, "stale", "stale"};
        reader.SetDefaults();
        // The workspace keeps each item on its own line, trimmed.
        for (const std::string& item : XtensaLinkerItems(c.options, "")) {
            std::string line(item);
            line.erase(0, line.find_first_not_of(' '));
            // With an empty project name the map item is "-Xlinker -Map " and loses its last blank
            // here, so ParseItem has to recognise it without that blank.
            line.erase(line.find_last_not_of(' ') + 1);
            reader.ParseItem(line);
        }
        EXPECT_EQ(reader.Options(), c.expected);
        EXPECT_FALSE(writer.FirstUnkeptSetting().has_value());
    }
    // Libraries that begin like a tool item would come back as that item: the save refuses them.
    for (const char* libraries : {"-gcc.a", " -Bstatic", "-Xlinker,x.a"}) {
        // Each text begins like an item the driver writes itself: "-g", "-B" or "-Xlinker". The
        // leading blank of " -Bstatic" does not hide it. A switch such as "-lm" resembles none of
        // them and was accepted in the table above.
        NrXtensaLinker writer(rig.context);
        writer.Options().additionalLibraries = libraries;
        const std::optional<UnkeptSetting> unkept = writer.FirstUnkeptSetting();
        ASSERT_TRUE(unkept.has_value()) << libraries;
        EXPECT_EQ(unkept->field, "Additional Libraries");
        EXPECT_EQ(unkept->character, '-');
    }
}

TEST(XtensaLinkerRun, TheVectorHoldsOutputSwitchesSourcesObjectsItemsAndLibraries) {
    XtensaRig x;
    InstallDir install("/opt/xt");
    NrXtensaLinker linker(x.rig.context);
    linker.Options() = {1, 1, "libm.a;libc.a", "/opt/l"};
    // Split at commas and trimmed. The comma at the end adds no empty library, and the name with a
    // blank is put in quotes in the vector.
    linker.SetOptionText("kernel.lib, my drivers.lib,");
    XtensaLinkJob job;
    job.projectFolder = x.project.folder();
    job.projectName = "demo";
    job.compileSwitches = {"-O1", "-g"};
    // The extension decides: main.h, notes.txt and web.cpp are left out of the vector, while
    // old.OBJ is taken despite its capitals. The files that remain keep their order.
    for (const char* path : {"main.c", "main.h", "sub dir/start.S", "util.asm", "lib.a", "old.OBJ", "notes.txt",
                             "x.lib", "y.o", "web.cpp"})
        job.files.push_back({path});
    // Old content that has to be gone afterwards: the run replaces the map file with an empty one.
    std::ofstream(x.project.path() / "demo.map") << "old map";

    ASSERT_TRUE(linker.RunLinker(job));
    // The order is part of the contract: entry name, output script, compile switches, files, the
    // linker's own items, then the libraries from the option text. "-g" appears twice, once from
    // the compile switches and once from the linker's debug option.
    const Args expected{"NrXtensa.so",
                        " -o ",
                        "demo.ld",
                        "-O1",
                        "-g",
                        "main.c",
                        "'sub dir/start.S'",
                        "util.asm",
                        "lib.a",
                        "old.OBJ",
                        "x.lib",
                        "y.o",
                        "-g",
                        "-Xlinker -Map demo.map",
                        "libm.a libc.a",
                        " -B/opt/l",
                        "kernel.lib",
                        "'my drivers.lib'"};
    EXPECT_EQ(loggedArgs(x.project.path()), expected);
    // The vector can also be computed without running anything, and it must equal the one the
    // entry received.
    EXPECT_EQ(linker.LinkArguments(job), expected);
    // The map file is there, empty, whatever the linker did.
    EXPECT_TRUE(fs::exists(x.project.path() / "demo.map"));
    EXPECT_EQ(fs::file_size(x.project.path() / "demo.map"), 0u);
    EXPECT_TRUE(x.rig.ui.boxes.empty());
}

// The arguments the bridge reads from a vector, as toolhost's reader gives them.
Args bridgeArguments(const Args& vector) {
    // Starts at 1 because the first element is the entry's name and not an argument. One item may
    // add several arguments, so the result can be longer than the vector.
    Args out;
    for (std::size_t i = 1; i < vector.size(); ++i) toolhost::AppendXtensaItemArguments(vector[i], out);
    return out;
}

// Whatever a project's or the installation's folder holds, the bridge reads each file name of
// the vector back as one argument, and the user's items of several words as several.
TEST(XtensaLinkerRun, EachFileNameReachesTheBridgeAsOneArgument) {
    // Covers what a word reader could trip over: blanks, apostrophes, doubled blanks, a tab,
    // backslashes and a leading blank. The empty name counts too: it has to arrive as one empty
    // argument and not vanish.
    for (const std::string name : {"/tmp/a b/proj/main.c", "/tmp/it's here/x.a", "/tmp/'quoted'/  two.o",
                                   "C:\\a b\\lib.a", "/tmp/tab\there.c", " lead.c", "plain.c", ""})
        EXPECT_EQ(bridgeArguments({"NrXtensa.so", ShellWord(name)}), Args{name}) << name;

    XtensaRig x;
    NrXtensaLinker linker(x.rig.context);
    linker.Options() = {0, 1, "libm.a;libc.a", "/opt/l1,/opt/l2"};
    linker.SetOptionText("/tmp/a b/kernel.lib");
    XtensaLinkJob job;
    // Neither this folder nor the files in it need to exist, since the test computes the vector
    // and runs nothing.
    job.projectFolder = "/tmp/a b/proj/";
    job.projectName = "my demo";
    XtensaCompilerOptions compiler;
    compiler.listingFile = 1;
    compiler.defines = "A,B";
    // The project name has a blank, so the listing switch must stay one argument, "-Wa,-a=my
    // demo.lst", while "-DA -DB" in the same list has to fall apart into two.
    job.compileSwitches = XtensaCompileSwitches(compiler, job.projectName);
    job.files = {{"/tmp/a b/proj/main.c"}, {"/tmp/a b/proj/it's.s"}};
    // Items of several words are split as meant: "-Xlinker -Map" with its file gives three
    // arguments and the two folders give two, but every name containing a blank or an apostrophe
    // stays whole.
    EXPECT_EQ(bridgeArguments(linker.LinkArguments(job)),
              (Args{"-o", "my demo.ld", "-O0", "-Wa,-a=my demo.lst", "-DA", "-DB", "/tmp/a b/proj/main.c",
                    "/tmp/a b/proj/it's.s", "-Xlinker", "-Map", "my demo.map", "libm.a", "libc.a", "-B/opt/l1",
                    "-B/opt/l2", "/tmp/a b/kernel.lib"}));

    // One compile: its source whole too.
    NrXtensaCompiler one(x.rig.context);
    TARGETINFO target;
    target.compilerLibrary = toolhost::kXtensaLibrary;
    // The backslash in the source path becomes a slash and the blank before it survives.
    EXPECT_EQ(bridgeArguments(one.CompileArguments(target, "/tmp/a b\\main.c", "main")),
              (Args{"-c", "-O0", "/tmp/a b/main.c"}));
}

TEST(XtensaLinkerRun, TheEntrysCountsAndLinesAndItsFailuresReachTheBuild) {
    XtensaRig x;
    XtensaLinkJob job;
    job.projectFolder = x.project.folder();
    job.projectName = "demo";
    job.files.push_back({"main.c"});
    {
        // The blocks below share one rig and one project folder but have an environment and a
        // linker of their own, so the counts start afresh in each.
        InstallDir install(nullptr);
        NrXtensaLinker linker(x.rig.context);
        linker.Options().mapFile = 1;
        EXPECT_FALSE(linker.RunLinker(job));
        EXPECT_EQ(linker.Errors(), 1);
        EXPECT_EQ(linker.Warnings(), 0);
        EXPECT_EQ(x.rig.output.BuildText(), "fatal error: GNU libraries not installed\n");
        // The map file is created even though the run failed.
        EXPECT_EQ(fs::file_size(x.project.path() / "demo.map"), 0u);
    }
    // Empties the pane so that the next block compares its own lines alone.
    x.rig.output.build.clear();
    {
        InstallDir install("/opt/xt");
        std::ofstream(x.project.path() / "xt-entry-lines.txt")
            << "main.c: In function main:\nmain.c: line 12: warning: unused x\nmain.c: line 14: parse error\n";
        NrXtensaLinker linker(x.rig.context);
        // The result and the error count are separate: the run returns true with one error
        // counted, so a caller has to look at both.
        EXPECT_TRUE(linker.RunLinker(job));
        EXPECT_EQ(linker.Errors(), 1);
        EXPECT_EQ(linker.Warnings(), 1);
        EXPECT_EQ(x.rig.output.BuildText(),
                  "main.c: In function main:\nmain.c: line 12: warning: unused x\nmain.c: line 14: parse error\n");
    }
    {
        // The removal lasts for the rest of the test, so blocks that need the entry have to come
        // before this one.
        fs::remove(x.program.path() / toolhost::kXtensaLibrary);
        NrXtensaLinker linker(x.rig.context);
        EXPECT_FALSE(linker.RunLinker(job));
        // An entry that cannot be found is reported in a message box.
        ASSERT_EQ(x.rig.ui.boxes.size(), 1u);
        EXPECT_EQ(x.rig.ui.boxes[0].text, "NrXtensa.so not found.");
    }
    {
        NrXtensaLinker linker(x.rig.context);
        job.projectFolder = (x.project.path() / "missing").string() + "/";
        EXPECT_FALSE(linker.RunLinker(job));
        EXPECT_EQ(linker.Errors(), 1);
    }
}

TEST(XtensaCompilerRun, ACompileOfOneFileRunsTheEntryWithMinusCAndForwardSlashes) {
    XtensaRig x;
    InstallDir install("/opt/xt");
    NrXtensaCompiler compiler(x.rig.context);
    compiler.GetOptions().defines = "A;B";
    compiler.GetOptions().listingFile = 1;
    TARGETINFO target;
    target.compilerLibrary = toolhost::kXtensaLibrary;
    int32_t fourth = 0, errors = 0, warnings = 0, third = 0;
    // Mind the order of the out parameters: the fourth count comes first, then errors and
    // warnings, and the third count last.
    EXPECT_EQ(compiler.RunCompiler(target, x.project.folder(), "src\\dir\\main.c", "main", &fourth, &errors, &warnings,
                                   &third),
              1);
    // The first element is the program folder plus "NrXtensa" without an extension, unlike the
    // linker's "NrXtensa.so". The source path's backslashes have become slashes.
    EXPECT_EQ(loggedArgs(x.project.path()),
              (Args{x.program.folder() + "NrXtensa", "-c", "-O0", "-Wa,-a=main.lst", "-DA -DB", "src/dir/main.c"}));
    // Nothing on the Tool pane.
    EXPECT_TRUE(x.rig.output.tool.empty());

    // No compiler library in the target: one error and the box, nothing run.
    target.compilerLibrary.clear();
    // Removes the log of the successful run; only then does its absence further down show that the
    // entry was not started.
    fs::remove(x.project.path() / "xt-entry-args.txt");
    EXPECT_EQ(compiler.RunCompiler(target, x.project.folder(), "main.c", "main", &fourth, &errors, &warnings, &third),
              0);
    EXPECT_EQ(errors, 1);
    ASSERT_EQ(x.rig.ui.boxes.size(), 1u);
    EXPECT_EQ(x.rig.ui.boxes[0].text, "Cannot compile the file main.c" + res::LoadString(res::IDS_COMPILER_NOT_FOUND));
    EXPECT_FALSE(fs::exists(x.project.path() / "xt-entry-args.txt"));

    // A build's compile step runs nothing and succeeds.
    EXPECT_EQ(compiler.CompileFile(target, x.project.folder(), "main.c", "main", {}, {}, {}), 1);
    EXPECT_EQ(compiler.GetRunErrors(), 0);
    EXPECT_FALSE(fs::exists(x.project.path() / "xt-entry-args.txt"));
}

}  // namespace
}  // namespace nwb
