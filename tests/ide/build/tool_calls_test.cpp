#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "common/file_text.h"
#include "ide/build/build_record.h"
#include "ide/build/tool_calls.h"
#include "ide/res/strings.h"

namespace nwb {
namespace {

using test::BuildRig;
using test::TempFolder;

TEST(CompilerOutput, PiecesAreJoinedIntoLines) {
    const struct {
        const char* name;
        std::vector<const char*> pieces;
        std::vector<std::string> lines;  // what reaches the Build pane
        std::string pending;             // what is held after the last piece
    } cases[] = {
        {"a quoted file name joins the next line", {"\"main.c\"", " (12) error: x\n"}, {"main.c:", " (12) error: x\n"}, ""},
        {"a piece without a line end waits", {"warning ", "W12\n"}, {"warning ", "W12\n"}, ""},
        {"two characters ending in a line feed are held", {"ab", "x\n"}, {}, "abx\n"},
        {"a carriage return sends the whole at once", {"part", "\r\n"}, {"part\r\n"}, ""},
        {"a complete line alone", {"done\n"}, {"done\n"}, ""},
        {"a piece without a line end stays pending", {"tail"}, {}, "tail"},
    };
    for (const auto& c : cases) {
        test::RecordingOutput out;
        CompilerOutputJoiner joiner;
        for (const char* p : c.pieces) joiner.Feed(p, out);
        // The pane gets the pending text and the line as two appends: join them as the pane shows them.
        std::string shown, expected;
        for (const auto& t : out.build) shown += t;
        for (const auto& t : c.lines) expected += t;
        EXPECT_EQ(shown, expected) << c.name;
        EXPECT_EQ(joiner.Pending(), c.pending) << c.name;
    }
}

TEST(CompilerOutput, APendingTextOutlivesACompileAndLeadsTheNextLine) {
    TempFolder program("nwbprog");
    BuildRig rig(program.path().string());
    CompilerPendingText().Clear();
    ToolCallbacks first(ToolFamily::Compiler, rig.context);
    first.output("left over ");
    EXPECT_TRUE(rig.output.build.empty());
    ToolCallbacks second(ToolFamily::Compiler, rig.context);  // a later compile
    second.output("next line\n");
    EXPECT_EQ(rig.output.BuildText(), "left over next line\n");
    ASSERT_EQ(rig.output.build.size(), 2u);
    EXPECT_EQ(rig.output.build[0], "left over ");
    CompilerPendingText().Clear();
}

TEST(ToolCallbacksTest, OtherFamiliesCopyTextsAsTheyComeAndCancelFollowsTheStopFlag) {
    BuildRig rig("/nowhere");
    for (ToolFamily f : {ToolFamily::Assembler, ToolFamily::Linker, ToolFamily::Archiver}) {
        ToolCallbacks callbacks(f, rig.context);
        std::string text = "\"piece";
        callbacks.output(text.c_str());
        text[0] = 'X';  // the tool's text is only lent
        rig.stop = 0;
        EXPECT_FALSE(callbacks.cancelRequested());
        rig.stop = 1;  // Stop Build
        EXPECT_TRUE(callbacks.cancelRequested());
        EXPECT_TRUE(callbacks.cancelRequested());  // until the next start clears it
        rig.stop = 0;
        EXPECT_FALSE(callbacks.cancelRequested());
    }
    EXPECT_EQ(rig.output.build, (std::vector<std::string>(3, "\"piece")));
}

TEST(ToolCallbacksTest, TheCommandLineEchoIsEachArgumentWithABlankThenALineEnd) {
    test::RecordingOutput out;
    OutputToolCommandLine({"/opt/nwb/qasm", "-oa.o", "a.s"}, out);
    EXPECT_EQ(out.tool, (std::vector<std::string>{"/opt/nwb/qasm -oa.o a.s \n"}));
}

// The echoed line pasted into a shell: every argument arrives whole and as written, whatever
// the project folder's name holds (a blank, quotes, a dollar, a glob, a non-ASCII letter).
TEST(ToolCallbacksTest, TheEchoedLineRunsInAShellWithTheSameArguments) {
    const std::vector<std::string> words = {
        "-o/tmp/My Projects/blink.o", "/tmp/it's/util.lib", "/tmp/\"q\"/a.s", "/tmp/$HOME/b.o", "/tmp/*/c.o",
        "/tmp/a;b/d.o", "/tmp/prüfung-ŝ/e.o", "", "-pOrvoBTL", "~/f.o", "/tmp/back\\slash/g.o"};
    std::vector<std::string> args = {"printf", "[%s]\\n"};
    args.insert(args.end(), words.begin(), words.end());
    test::RecordingOutput out;
    OutputToolCommandLine(args, out);
    ASSERT_EQ(out.tool.size(), 1u);
    std::string line = out.tool.front();
    line.pop_back();  // the line end the pane shows
    FILE* shell = ::popen(line.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string shown;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) shown.append(buffer, n);
    EXPECT_EQ(::pclose(shell), 0) << line;
    std::string expected;
    for (const std::string& w : words) expected += "[" + w + "]\n";
    EXPECT_EQ(shown, expected) << line;
    // Plain words stay as they are, so the usual line reads as before.
    EXPECT_NE(line.find(" /tmp/prüfung-ŝ/e.o '' -pOrvoBTL "), std::string::npos) << line;
}

// A program folder whose tool libraries are the stand-ins.
struct FakeCase {
    const char* name;
    const char* fake;  // the stand-in linked under the tool's name; null: no library at all
    ToolFamily family;
    std::string boxText;
    MsgIcon icon;
    int32_t errors;            // the run's error count afterwards
    std::string buildText;     // what the Build pane got
};

TEST(ToolLibraryCalls, FailuresAreReportedAsTheFamilyDoes) {
    const std::string fakes = FAKE_TOOLS_DIR;
    const FakeCase cases[] = {
        {"assembler missing", nullptr, ToolFamily::Assembler, "qasm32.so not found.", MsgIcon::None, 1, ""},
        {"assembler without entry", "fake_no_entry.so", ToolFamily::Assembler, "Internal Assembler Error !!!",
         MsgIcon::Warning, 1, ""},
        {"assembler raises", "fake_raises.so", ToolFamily::Assembler, "Internal Assembler Error !!!", MsgIcon::Warning, 1, ""},
        {"assembler fails, no error counted", "fake_fails.so", ToolFamily::Assembler, "", MsgIcon::None, 0, ""},
        {"linker missing", nullptr, ToolFamily::Linker, "qlink32.so not found.", MsgIcon::None, 1, ""},
        {"linker without entry", "fake_no_entry.so", ToolFamily::Linker, "Internal Linker Error !!!", MsgIcon::Warning, 1, ""},
        {"linker raises", "fake_raises.so", ToolFamily::Linker, "Internal Linker Error !!!", MsgIcon::Warning, 1, ""},
        {"linker fails", "fake_fails.so", ToolFamily::Linker, "", MsgIcon::None, 0, ""},
        {"compiler missing", nullptr, ToolFamily::Compiler, "@/ncc80.so: Error loading C Compiler DLL.\n", MsgIcon::Warning,
         1, "@/ncc80.so: Error loading C Compiler DLL.\n"},
        {"compiler without entry", "fake_no_entry.so", ToolFamily::Compiler, "@/ncc80.so: Compiler call error",
         MsgIcon::Warning, 1, ""},
        {"compiler raises", "fake_raises.so", ToolFamily::Compiler, "Internal compiler error", MsgIcon::Warning, 1, ""},
        {"librarian missing", nullptr, ToolFamily::Archiver, "nlib.dll: Archiver load error\n\r", MsgIcon::Warning, 1,
         "nlib.dll: Archiver load error\n\r"},
        {"librarian without entry", "fake_no_entry.so", ToolFamily::Archiver, "nlib.dll: Archiver call error\n\r",
         MsgIcon::Warning, 1, "nlib.dll: Archiver call error\n\r"},
        {"librarian raises", "fake_raises.so", ToolFamily::Archiver, "Internal archiver error", MsgIcon::Warning, 1, ""},
    };
    for (const FakeCase& c : cases) {
        TempFolder program("nwbprog");
        const std::string file = c.family == ToolFamily::Assembler ? "qasm32.so"
                                 : c.family == ToolFamily::Linker  ? "qlink32.so"
                                 : c.family == ToolFamily::Compiler ? "ncc80.so"
                                                                    : "nlib.so";
        const std::string entry = c.family == ToolFamily::Assembler ? "qasmdllentry"
                                  : c.family == ToolFamily::Linker  ? "qlinkdllentry"
                                  : c.family == ToolFamily::Compiler ? "ncc80dllentry"
                                                                     : "nlibdllentry";
        if (c.fake) program.link(file, fakes + "/" + c.fake);
        BuildRig rig(program.path().string());
        CompilerPendingText().Clear();
        int32_t errors = -1, warnings = -1;
        DllEntryArgs record{};
        record.errors = &errors;
        record.warnings = &warnings;
        const bool ok = CallToolLibrary({c.family, program.path().string(), file, entry, "nlib.dll"}, rig.context,
                                        {"tool", "x"}, record);
        EXPECT_FALSE(ok) << c.name;
        std::string box = c.boxText;
        if (const auto at = box.find('@'); at != std::string::npos) box.replace(at, 1, program.path().string());
        if (box.empty()) {
            EXPECT_TRUE(rig.ui.boxes.empty()) << c.name;
        } else {
            ASSERT_EQ(rig.ui.boxes.size(), 1u) << c.name;
            EXPECT_EQ(rig.ui.boxes[0].text, box) << c.name;
            EXPECT_EQ(rig.ui.boxes[0].icon, c.icon) << c.name;
        }
        if (c.errors > 0) {
            EXPECT_EQ(errors, c.errors) << c.name;
        }
        if (c.fake && std::string(c.fake) == "fake_fails.so") {
            EXPECT_EQ(errors, 0) << c.name;
        }
        std::string shown = c.buildText;
        if (const auto at = shown.find('@'); at != std::string::npos) shown.replace(at, 1, program.path().string());
        EXPECT_EQ(rig.output.BuildText(), shown) << c.name;
        CompilerPendingText().Clear();
    }
}

// A build step's run never reads as clean when it failed: a nonzero code without
// a counted error counts one, an earlier build's output never passes for this
// run's, and a run that answers success without writing its output counts one.
TEST(BuildToolRuns, AFailedRunCountsAnErrorAndNoEarlierOutputPassesForItsOwn) {
    const std::string fakes = FAKE_TOOLS_DIR;
    const struct {
        const char* name;
        const char* fake;
        bool earlier;          // an earlier build's output lies at the path
        bool folderAtOutput;   // a folder with a file in it lies there instead
        bool stopped;          // Stop Build before the run
        bool ok;
        int32_t errors;
        std::string pane;      // '@' stands for the output's path
        std::string output;    // what the path holds afterwards; empty: nothing
        bool recordKept;       // a build record lies beside the output afterwards
        bool folderAtRecord = false;  // a folder with a file in it lies where the record goes
    } cases[] = {
        // What the tool wrote before it failed is no output of a good run: it is built again.
        {"the output written, then a fatal code", "fake_writes_fails.so", true, false, false, false, 1,
         "/opt/nwb/tool -o@\ntool: a fatal error ended the run (exit code 15); counted as one error.\n",
         "written\n", false},
        // The output is good; without its record it is made again, and the pane says why, once.
        {"the record cannot be written", "fake_writes.so", true, false, false, true, 0,
         "/opt/nwb/tool -o@\n@.made: the build record cannot be written (Is a directory); @ will be made again "
         "at the next build.\n",
         "written\n", false, true},
        {"a fatal code, no error counted", "fake_fails.so", true, false, false, false, 1,
         "tool: a fatal error ended the run (exit code 15); counted as one error.\n", "", false},
        {"success without writing the output", "fake_echoes.so", true, false, false, false, 1,
         "/opt/nwb/tool -o@\n@: not written by tool; counted as one error.\n", "", false},
        {"success, the output written anew", "fake_writes.so", true, false, false, true, 0, "/opt/nwb/tool -o@\n",
         "written\n", true},
        {"stopped: the cancel is the build's word", "fake_fails.so", true, false, true, false, 0, "", "", false},
        // The tool did not run: nothing of the earlier build is touched, and a folder is no output made by a command.
        {"an earlier output that cannot be removed", "fake_echoes.so", false, true, false, false, 1,
         "@: the earlier build's file cannot be removed (Directory not empty); the tool did not run.\n", "folder",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder program("nwbprog"), project("nwbproj");
        program.link("qasm32.so", fakes + "/" + c.fake);
        const std::string output = project.folder() + "counter.o";
        if (c.earlier) std::ofstream(output) << "an earlier build's object\n";
        if (c.folderAtOutput) {
            std::filesystem::create_directory(output);
            std::ofstream(output + "/kept") << "the user's\n";
        }
        BuildRig rig(program.path().string());
        rig.stop = c.stopped ? 1 : 0;
        int32_t errors = 0, warnings = 0;
        DllEntryArgs record{};
        record.errors = &errors;
        record.warnings = &warnings;
        const ToolCall call{ToolFamily::Assembler, program.path().string(), "qasm32.so", "qasmdllentry", "qasm32.so"};
        // The record of an earlier run of another command, which no failed run may leave standing.
        const std::vector<std::string> args{"/opt/nwb/tool", "-o" + output};
        if (c.folderAtRecord) {
            std::filesystem::create_directory(BuildRecordPath(output));
            std::ofstream(BuildRecordPath(output) + "/kept") << "the user's\n";
        } else {
            std::ofstream(BuildRecordPath(output)) << "an earlier build's record\n";
        }
        const BuildJob job{{output}, {}, args};
        EXPECT_EQ(RunBuildTool(call, rig.context, job, record), c.ok);
        EXPECT_EQ(std::filesystem::is_regular_file(BuildRecordPath(output)), c.recordKept);
        // Only a run that succeeded and was recorded stands as the output's maker.
        EXPECT_EQ(CheckBuildRecord(job) == BuildRecordState::Current, c.ok && c.recordKept);
        if (c.folderAtRecord) {
            EXPECT_TRUE(std::filesystem::exists(BuildRecordPath(output) + "/kept"));
        }
        EXPECT_EQ(errors, c.errors);
        std::string pane = c.pane;
        for (std::size_t at; (at = pane.find('@')) != std::string::npos;) pane.replace(at, 1, output);
        EXPECT_EQ(rig.output.BuildText(), pane);
        EXPECT_TRUE(rig.ui.boxes.empty());
        if (c.output.empty()) {
            EXPECT_FALSE(std::filesystem::exists(output));
        } else if (c.output == "folder") {
            EXPECT_TRUE(std::filesystem::exists(output + "/kept"));
        } else {
            std::ifstream in(output);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.output);
        }
    }
}

// A tool whose input changes while it runs (the source saved during the
// assembly) leaves no record that passes for current: the inputs' stamps are
// taken before the run, so the next build makes the output again. The stand-in
// sends its arguments as a line, then writes its output; the Build pane's
// receiver rewrites the source as that line comes.
TEST(BuildToolRuns, AnInputChangedDuringTheRunLeavesNoCurrentRecord) {
    class SavingDuringTheRun : public test::RecordingOutput {
    public:
        explicit SavingDuringTheRun(std::string source) : source_(std::move(source)) {}
        void OutputBuild(const std::string& text) override {
            if (!saved_) std::ofstream(source_, std::ios::app) << "        ld a,2\n";
            saved_ = true;
            RecordingOutput::OutputBuild(text);
        }

    private:
        std::string source_;
        bool saved_ = false;
    };
    TempFolder program("nwbprog"), project("nwbproj");
    program.link("qasm32.so", std::string(FAKE_TOOLS_DIR) + "/fake_writes.so");
    const std::string source = project.folder() + "val.s";
    const std::string output = project.folder() + "val.o";
    std::ofstream(source) << "        ld a,1\n";
    SavingDuringTheRun saving(source);
    test::RecordingUi ui;
    std::atomic<int32_t> stop{0};
    const BuildContext context{program.path().string(), saving, ui, stop};
    int32_t errors = 0, warnings = 0;
    DllEntryArgs record{};
    record.errors = &errors;
    record.warnings = &warnings;
    const ToolCall call{ToolFamily::Assembler, program.path().string(), "qasm32.so", "qasmdllentry", "qasm32.so"};
    const BuildJob job{{output}, {source}, {"/opt/nwb/tool", "-o" + output, source}};
    ASSERT_TRUE(RunBuildTool(call, context, job, record));
    ASSERT_EQ(ReadAll(source), "        ld a,1\n        ld a,2\n");
    EXPECT_EQ(CheckBuildRecord(job), BuildRecordState::OtherInput);
}

}  // namespace
}  // namespace nwb
