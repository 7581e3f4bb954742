// For every chip of the shipped device database that the maker's tool chain
// assembles for (read from the database, so a chip added later is covered): a
// source of its family assembled by the IDE's assembler driver through
// qasm32.so, which is handed the chip's description in the tool record, then the
// command line the Tool pane echoed run as shown by the console qasm. The
// console run exits 0 and writes the IDE's object byte for byte, its time stamp
// aside.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <thread>

#include "build_fixture.h"
#include "common/shell_words.h"
#include "family_sources.h"
#include "fixture.h"
#include "ide/build/archiver_driver.h"
#include "ide/build/assembler_driver.h"
#include "ide/build/assembler_target.h"
#include "ide/build/derivative_file.h"
#include "ide/build/tool_factories.h"
#include "ide/project/mcu_database.h"

namespace nwb {
namespace {

namespace fs = std::filesystem;

using test::kFamilySources;
using test::ReadBytes;
constexpr auto WithoutTime = test::ObjectWithoutTime;

// The chip's record as a project of it holds it.
TARGETINFO TargetOf(NrMcuDatabase& db, const std::string& chip) {
    TARGETINFO target;
    target.chipId = chip;
    std::string family;
    EXPECT_TRUE(db.GetFamilyOfTarget(chip, family)) << chip;
    EXPECT_TRUE(db.GetAddressSpaces(target, target.addressSpaceNames, family)) << chip;
    return target;
}

TEST(EchoedAssemblerCommand, RunsAsShownForEveryChipOfTheShippedDatabaseAndMakesTheSameObject) {
    test::RecordingUi dbUi;
    NrMcuDatabase db(dbUi);
    db.SetPath(std::string(NV_BIN_DIR) + "/" + kDeviceDatabaseFile);
    std::string column;
    nwbtest::RecordingCombo chips;
    ASSERT_TRUE(db.OpenAllChips(column));
    ASSERT_TRUE(db.FillComboFromRecordset(chips, column, false));
    int assembled = 0;
    for (const std::string& chip : chips.items) {
        SCOPED_TRACE(chip);
        const TARGETINFO target = TargetOf(db, chip);
        if (target.groupId != kToolFamilyNorvane) continue;  // the outside tools assemble those
        const auto source = kFamilySources.find(target.familyName);
        ASSERT_NE(source, kFamilySources.end()) << "no source of the family " << target.familyName;
        const std::string name = source->second.filename().string(), base = source->second.stem().string();

        test::TempFolder project("nwbecho");
        fs::copy_file(source->second, project.path() / name);
        test::BuildRig rig(NV_BIN_DIR);
        NrAssembler assembler(rig.context);
        assembler.SetDebugDefaults();  // a new project's settings
        assembler.SetCompilerOutput(0);
        bool ok = false;
        const fs::path previous = fs::current_path();
        std::thread worker([&] { ok = assembler.AssembleFile(target, project.folder(), name, base, {}); });
        worker.join();
        fs::current_path(previous);  // every run makes the project folder current
        ASSERT_TRUE(ok) << rig.output.BuildText();
        ASSERT_EQ(rig.output.tool.size(), 1u);
        const fs::path object = project.path() / (base + ".o");
        const std::string ide = ReadBytes(object);
        ASSERT_FALSE(ide.empty());
        fs::remove(object);

        // The echo word for word, in the project folder as the IDE ran it.
        std::string line = rig.output.tool[0];
        ASSERT_TRUE(line.ends_with("\n")) << line;
        line.pop_back();
        EXPECT_NE(line.find(" -p" + chip + " "), std::string::npos) << line;
        const std::string log = (project.path() / "console.log").string();
        const int status = std::system(
            (ShellCommand({"cd", project.folder()}) + " && " + line + " > " + ShellWord(log) + " 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status)) << line;
        EXPECT_EQ(WEXITSTATUS(status), 0) << line << "\n" << ReadBytes(log);
        EXPECT_EQ(WithoutTime(ReadBytes(object)), WithoutTime(ide)) << line;
        ++assembled;
    }
    EXPECT_GT(assembled, 0);
    EXPECT_TRUE(dbUi.boxes.empty()) << dbUi.boxes.front().text;
}

// What the shipped chips do not show yet: a chip that lacks an instruction and one with a range of
// a space the assembler places its vectors by, described by the derivative section the build
// would write beside a console qasm of their own. The console's run of the IDE's arguments ends
// as the library's (refused with the same lines, or the same object).
TEST(EchoedAssemblerCommand, ExcludedInstructionsAndRangesReachTheConsoleAsTheyReachTheLibrary) {
    const struct {
        const char* chip;
        const char* family;
        const char* exclude;
        const char* space;  // a range from 0 of `size`, or none
        uint32_t size;
        const char* source;
        bool assembles;
    } cases[] = {
        {"TestN", "OrvoN", "halt", nullptr, 0, "counter.s", false},
        {"TestA", "DalenA", "", "ROM", 0x800, "scale.s", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        TARGETINFO target;
        target.chipId = c.chip;
        target.familyName = c.family;
        target.excludeText = c.exclude;
        if (c.space) target.addressRanges = NrMcuDatabase::NewAddressRange(nullptr, c.space, 0, c.size);
        test::TempFolder project("nwbecho"), console("nwbqasm");
        std::ofstream(console.path() / kDerivativeFileName) << DerivativeSection(AssemblerTargetOf(target));
        console.link("qasm", std::string(NV_BIN_DIR) + "/qasm");
        fs::copy_file(fs::path(NV_SAMPLES_DIR) / c.source, project.path() / c.source);
        const std::string base = fs::path(c.source).stem().string();

        test::BuildRig rig(NV_BIN_DIR);
        NrAssembler assembler(rig.context);
        assembler.SetDebugDefaults();
        assembler.SetCompilerOutput(0);
        bool ok = !c.assembles;
        const fs::path previous = fs::current_path();
        std::thread worker([&] { ok = assembler.AssembleFile(target, project.folder(), c.source, base, {}); });
        worker.join();
        fs::current_path(previous);
        EXPECT_EQ(ok, c.assembles) << rig.output.BuildText();
        const fs::path object = project.path() / (base + ".o");
        const std::string ide = ReadBytes(object);
        fs::remove(object);
        std::string pane = rig.output.BuildText();
        std::erase(pane, '\r');

        std::vector<std::string> args = assembler.BuildArguments(target, project.folder(), c.source, base);
        args[0] = (console.path() / "qasm").string();
        std::string line;
        for (const std::string& a : args) line += ShellWord(a) + " ";
        const std::string log = (project.path() / "console.log").string();
        const int status = std::system(
            (ShellCommand({"cd", project.folder()}) + " && " + line + "> " + ShellWord(log) + " 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status) == 0, c.assembles) << ReadBytes(log);
        EXPECT_EQ(ReadBytes(log), pane);
        if (c.assembles) {
            EXPECT_EQ(WithoutTime(ReadBytes(object)), WithoutTime(ide));
        } else {
            EXPECT_NE(pane.find("E0007"), std::string::npos) << pane;
        }
    }
}

// The members of a library with their date fields (the time each was put in) blanked.
std::string ArchiveWithoutDates(std::string bytes) {
    constexpr std::size_t kMagic = 8, kHeader = 60, kDateAt = 16, kDateSize = 12, kSizeAt = 48, kSizeSize = 10;
    std::size_t at = kMagic;
    while (at + kHeader <= bytes.size()) {
        bytes.replace(at + kDateAt, kDateSize, kDateSize, ' ');
        const std::size_t size = std::stoul(bytes.substr(at + kSizeAt, kSizeSize));
        at += kHeader + size + (size & 1);
    }
    return bytes;
}

// Runs an argument vector without a shell: the program it names must exist as named.
int RunWithoutShell(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// F7 on a library project of the shipped database: the librarian's line the Tool pane echoes,
// split at its blanks (the echo quotes nothing) and run as shown without a shell, names a
// program that exists and writes the IDE's library, the members' dates aside.
TEST(EchoedLibrarianCommand, RunsAsShownAndMakesTheSameLibrary) {
    test::RecordingUi dbUi;
    NrMcuDatabase db(dbUi);
    db.SetPath(std::string(NV_BIN_DIR) + "/" + kDeviceDatabaseFile);
    TARGETINFO target = TargetOf(db, "OrvoBTL");
    std::string family;
    ASSERT_TRUE(db.GetFamilyInfo(target, family));
    ASSERT_FALSE(target.archiverLibrary.empty());

    test::TempFolder project("nwblib");
    std::list<NrSourceFileNode> sources;
    for (const char* name : {"blink.s", "delay.s"}) {
        fs::copy_file(fs::path(NV_SAMPLES_DIR) / "library" / name, project.path() / name);
        const std::string command =
            ShellCommand({"cd", project.folder()}) + " && " + ShellCommand({QASM_PATH, "-q", "-o", "-pOrvoBTL", name});
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        NrSourceFileNode node;
        node.path = project.folder() + name;
        node.fileName = name;
        node.baseName = NrProject::PathBaseName(node.path);
        sources.push_back(node);
    }
    test::BuildRig rig(std::string(NV_BIN_DIR) + "/");
    NrNorvaneArchiver archiver(rig.context);
    ASSERT_TRUE(archiver.BuildLibrary(target, project.folder(), "util", sources)) << rig.output.BuildText();
    const fs::path library = project.path() / "util.lib";
    const std::string ide = ReadBytes(library);
    ASSERT_FALSE(ide.empty());
    fs::remove(library);

    ASSERT_EQ(rig.output.tool.size(), 1u);
    std::string line = rig.output.tool[0];
    ASSERT_TRUE(line.ends_with("\n")) << line;
    line.pop_back();
    const std::vector<std::string> args = ShellWords(line);
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.back(), project.folder() + "delay.o") << line;
    EXPECT_EQ(RunWithoutShell(args), 0) << line;
    EXPECT_EQ(ArchiveWithoutDates(ReadBytes(library)), ArchiveWithoutDates(ide)) << line;
}

// The derivative file of the shipped rows and one more OrvoN chip, made beside a console qasm of
// its own: a name of the longest length the assembler reads heads the last section and is found
// behind every other; a longer name, or one the header cannot hold, is refused with its name.
TEST(DerivativeFile, TheLastChipOfTheLongestNameIsFoundAndANameNoHeaderHoldsIsRefused) {
    // Listed after every chip of the shipped rows.
    const std::string longest(kDerivativeNameMax, 'Z');
    const struct {
        std::string chip;
        bool written;
    } cases[] = {{longest, true}, {longest + "Z", false}, {"Orvo N", false}, {"OrvoN]", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        test::TempFolder folder("nwbmcu");
        const std::string database = (folder.path() / "test.nvd").string();
        nwbtest::BuildDatabase(database, nwbtest::ReadText(NV_DEVICEDB_SCHEMA_SQL) + nwbtest::ReadText(NV_DEVICEDB_ROWS_SQL) +
                                             "INSERT INTO \"OrvoN family\" (\"Chip ID\", Description, \"ROM Start\", \"ROM Length\") "
                                             "VALUES ('" + c.chip + "', 'test chip', 0, 4096);");
        test::RecordingUi ui;
        NrMcuDatabase db(ui);
        db.SetPath(database);
        std::string error;
        const std::optional<std::string> text = DerivativeFileText(db, error);
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
        if (!c.written) {
            EXPECT_FALSE(text.has_value());
            EXPECT_NE(error.find("'" + c.chip + "'"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(text.has_value()) << error;
        EXPECT_TRUE(text->ends_with("[" + c.chip + "]\nCATEGORY = OrvoN\nRANGE = ROM %0 , %1000\n\n")) << *text;
        std::ofstream(folder.path() / kDerivativeFileName) << *text;
        folder.link("qasm", std::string(NV_BIN_DIR) + "/qasm");
        std::ofstream(folder.path() / "one.s") << "        .text\n        nop\n";
        const std::string command = ShellCommand({"cd", folder.folder()}) + " && " +
                                    ShellCommand({"./qasm", "-q", "-o", "-p" + c.chip, "one.s"}) + " > log 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadBytes(folder.path() / "log");
        EXPECT_TRUE(fs::exists(folder.path() / "one.o"));
    }
}

}  // namespace
}  // namespace nwb
