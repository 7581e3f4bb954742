#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ide/project/workspace_format.h"
#include "ide/project/workspace_probe.h"
#include "ide/res/commands.h"
#include "ide/shell/nwb_app.h"
#include "project_frame.h"
#include "common/file_text.h"
#include "common/killed_save.h"
#include "platform/leftover_names.h"

namespace {

namespace fs = std::filesystem;
using nwb::MsgAnswer;
using nwb::MsgButtons;
using nwb::MsgIcon;
using shelltest::ProjectFrameTest;

using OpenSequence = ProjectFrameTest;

// The whole log is compared, so a step that is added, left out or moved fails the test, even when
// the project ends up in the same state.
TEST_F(OpenSequence, StepsInOrderAndTheFrameFollowsTheProject) {
    const std::string path = MakeWorkspace("demo", {"main.s", "util.s"});
    Start();
    debug.target = true;
    ASSERT_TRUE(frame->OpenProject(path));
    // The text after << is evaluated only when the check fails, that is when a box exists, so
    // boxes[0] is not read from an empty list.
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text;
    const shelltest::CallLog want = {"debug: otp reset",   "recent: " + path,        "view: project",
                                     "view: sources",      "view: dependencies",     "debug: restore windows",
                                     "debug: load layout " + path};
    EXPECT_EQ(log, want);
    EXPECT_EQ(view.title, path);
    EXPECT_EQ(view.sources, (std::vector<std::string>{"main.s", "util.s"}));
    EXPECT_EQ(frame->GetProjectFolder(), projects);
    // The process itself changes into the project's folder. current_path() gives no slash at the
    // end while projects has one, so it is added before comparing.
    EXPECT_EQ(fs::current_path().string() + "/", projects);
    // Opening a project points every file dialog at its folder, stored without the closing slash,
    // and selects the first filter.
    for (int slot = 0; slot < nwb::kFileDlgCount; ++slot) {
        EXPECT_EQ(commands().FileDialogState(slot).folder, projects.substr(0, projects.size() - 1));
        EXPECT_EQ(commands().FileDialogState(slot).filterIndex, 0);
    }
    // The chip record and the emulator's values come from the database.
    EXPECT_EQ(frame->GetChipInfo().EmulatorName, kSimulator);
    EXPECT_EQ(frame->GetChipInfo().AddressMode, 1);  // OrvoN's address mode
    EXPECT_EQ(commands().GetMaxBreakpoints(), 64);
    EXPECT_EQ(commands().GetDebugMenu().menuId, 9);
    // A simulator (id 200 and up) sets the simulator flag; the connection takes the address mode.
    EXPECT_TRUE(commands().IsSimulator());
    EXPECT_EQ(commands().GetConnectionSettings().addressMode, 1);
    EXPECT_EQ(commands().GetSettingsSheetGeneration(), 1);
    // The order counts here too: the tools are made as compiler, assembler, linker, archiver.
    EXPECT_EQ(tools->made, (std::vector<std::string>{"compiler", "assembler", "linker", "archiver"}));
}

// A missing workspace, and one refused part way for a line over the bound after its breakpoints:
// the failure text, no project, the breakpoints read so far dropped, the folder as it was.
TEST_F(OpenSequence, AWorkspaceThatCannotBeReadShowsTheFailureText) {
    // This starts as a valid workspace; the block below appends to it, so reading gets past the
    // target and the source list before it meets the line that is refused.
    const std::string refused = MakeWorkspace("refused", {"a.s"});
    {
        // The inner braces close the stream, which puts the appended text on disk before the frame
        // reads the file.
        std::ofstream out(refused, std::ios::app);
        // One breakpoint comes first so that there is something to drop. The value of NAME is then
        // 10 << 20 = 10,485,760 characters long, all on one line.
        out << "[BREAKPOINT SETTINGS]\n#begin\nFILENAME = a.s\nLINE = 1\nADDRESS = 0x00000010\n#end\n\n"
            << "[WATCH SETTINGS]\n#begin\nNAME = " << std::string(10u << 20, 'w') << "\n#end\n";
    }
    Start();
    // Both paths go through the same frame, so the second failure also shows that the first left
    // nothing behind that changes the outcome.
    for (const std::string& path : {projects + "none.nws", refused}) {
        SCOPED_TRACE(path);
        ui.boxes.clear();
        log.clear();
        // Names and sizes of the folder's entries are taken before and after the attempt. A
        // refused open that creates, removes or resizes a file shows up as a difference.
        std::vector<std::pair<std::string, std::uintmax_t>> before;
        for (const auto& e : std::filesystem::directory_iterator(projects))
            before.emplace_back(e.path().string(), e.file_size());
        EXPECT_FALSE(frame->OpenProject(path));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Project  " + path + " could not be opened."});
        EXPECT_FALSE(frame->IsProjectOpen());
        EXPECT_EQ(frame->GetProjectFolder(), "");
        // The entry is searched for instead of being expected last, so the test does not fix where
        // in the failure path the breakpoint files are deleted.
        EXPECT_NE(std::find(log.begin(), log.end(), "debug: delete breakpoint files"), log.end());
        std::vector<std::pair<std::string, std::uintmax_t>> after;
        for (const auto& e : std::filesystem::directory_iterator(projects))
            after.emplace_back(e.path().string(), e.file_size());
        // A directory iterator promises no order, so both lists are sorted before they are
        // compared.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
    }
}

// What saves killed half way left beside the project's files is cleared when
// it opens, in its folder and in its sources' folders: a temporary left half
// written goes; newer content than its file and the kept earlier content of a
// file written in place stay, named in one box.
TEST_F(OpenSequence, WhatKilledSavesLeftIsClearedOrNamedAtOpen) {
    fs::create_directories(projects + "sub");
    const std::string path = MakeWorkspace("demo", {"main.s", "sub/other.s"});
    // The two temporaries differ in two ways set up below: half gets mode 0, while newer keeps its
    // ordinary mode and gets a later time than the file it belongs to. The first is expected to go
    // and the second to stay.
    const std::string half = projects + "nvo000001.main.s.nvnew";
    const std::string newer = projects + "sub/nvo000002.other.s.nvnew";
    // The unnamed stream is destroyed at the end of the statement, so the content is on disk
    // before the next step looks at the file.
    std::ofstream(half) << "; main.s, half";
    std::ofstream(newer) << "; other.s, whole and new\n";
    // The name of a kept copy carries a key computed from the source's full path, so the test has
    // to build it with the same platform::fileKey or the copy would not be matched to sub/other.s.
    const std::string copy =
        projects + "sub/nvk000003." + platform::fileKey(projects + "sub/other.s") + ".other.s.nvold";
    std::ofstream(copy) << "; other.s, as it was\n";
    ::chmod(half.c_str(), 0);
    struct stat file {};
    ASSERT_EQ(::stat((projects + "sub/other.s").c_str(), &file), 0);
    // Both files were written moments apart, so their own times are no firm ground for "newer".
    // The temporary is set 100 seconds past the source's modification time, for example 1000
    // becomes 1100; the two entries are access time and modification time.
    const timespec later[2] = {{file.st_mtim.tv_sec + 100, 0}, {file.st_mtim.tv_sec + 100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, newer.c_str(), later, 0), 0);
    Start();
    ASSERT_TRUE(frame->OpenProject(path));
    EXPECT_FALSE(fs::exists(half));
    EXPECT_TRUE(fs::exists(newer));
    EXPECT_TRUE(fs::exists(copy));
    // Both findings share one box, the file written in place first and the newer temporary second.
    // The removed temporary is not mentioned.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              projects + "sub/other.s: a save that did not end may have left it part written; its "
                              "earlier content is kept in " + copy + "; a save of the file may remove it.\n" +
                              newer + ": content for " + projects + "sub/other.s" +
                              " from a save that did not end, newer than the file; kept for you to look at.\n"});
}

// Opening a second project closes the first through the same questions as the close command, and
// the answer decides whether the open goes on at all.
TEST_F(OpenSequence, OpeningWhileOpenAsksTheCloseQuestionsFirst) {
    const std::string first = MakeWorkspace("first", {"a.s"});
    const std::string second = MakeWorkspace("second", {"b.s"});
    Start();
    ASSERT_TRUE(frame->OpenProject(first));
    // The project has to count as modified, otherwise there is no save question and nothing to
    // cancel.
    project().SetModified(1);
    ui.answers = {MsgAnswer::Cancel};
    EXPECT_FALSE(frame->OpenProject(second));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, Text(nwb::res::IDS_SAVE_CHANGES_PREFIX) + "first" +
                                    Text(nwb::res::IDS_SAVE_CHANGES_SUFFIX));
    EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::YesNoCancel);
    // Cancel keeps the old project and opens nothing.
    EXPECT_TRUE(frame->IsProjectOpen());
    EXPECT_EQ(project().GetWorkspacePath(), first);
    EXPECT_EQ(view.sources, std::vector<std::string>{"a.s"});

    // Cancel left the first project modified, so the same question comes again; No drops its
    // changes and lets the second open go ahead.
    ui.answers = {MsgAnswer::No};
    EXPECT_TRUE(frame->OpenProject(second));
    EXPECT_EQ(project().GetWorkspacePath(), second);
    EXPECT_EQ(view.sources, std::vector<std::string>{"b.s"});
    // The cancelled attempt leaves no entry of its own: the list holds one for each open that went
    // through.
    EXPECT_EQ(recent, (std::vector<std::string>{first, second}));
}

using CloseProject = ProjectFrameTest;

// Each row sets up an open document, a modified project or both, gives the answers in the order
// they are used, and states what must be left afterwards.
TEST_F(CloseProject, QuestionsAndTheirAnswers) {
    const std::string path = MakeWorkspace("demo", {"main.s"});
    struct Case {
        const char* name;
        bool document, modified;
        std::vector<MsgAnswer> answers;
        bool closed;
        size_t docsLeft;
        bool saved;  // the workspace was written
    } cases[] = {
        {"nothing to ask", false, false, {}, true, 0, false},
        {"documents: Yes closes them", true, false, {MsgAnswer::Yes}, true, 0, false},
        {"documents: No keeps them", true, false, {MsgAnswer::No}, true, 1, false},
        {"documents: Cancel", true, false, {MsgAnswer::Cancel}, false, 1, false},
        // The file written here stands for another program's change: the save asks before writing over it.
        {"save: Yes, Write Over writes", false, true, {MsgAnswer::Yes, MsgAnswer::WriteOver}, true, 0, true},
        {"save: No drops the changes", false, true, {MsgAnswer::No}, true, 0, false},
        {"save: Cancel", false, true, {MsgAnswer::Cancel}, false, 0, false},
        {"both: No, then Cancel", true, true, {MsgAnswer::No, MsgAnswer::Cancel}, false, 1, false},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(frame->OpenProject(path));
        docs.docs.clear();
        docs.active = -1;
        if (c.document) {
            docs.docs = {{projects + "main.s"}};
            docs.active = 0;
        }
        project().SetModified(c.modified ? 1 : 0);
        // The valid content is kept aside, since the next line destroys it on disk while the
        // project stays open in memory.
        const auto before = ReadAll(path);
        // This serves two ends: the save finds a file it did not write and has to ask, and any
        // write by the save is visible because the content is no longer "stale".
        std::ofstream(path, std::ios::trunc) << "stale";
        ui.boxes.clear();
        ui.answers.assign(c.answers.begin(), c.answers.end());
        log.clear();

        EXPECT_EQ(commands().CloseProject(), c.closed);
        // The expected boxes are built from the row: first the documents question, then the save
        // question, then the question about the changed file. In the row "both: No, then Cancel"
        // this gives two boxes, since No to the first question does not stop the close.
        std::vector<std::string> want;
        if (c.document) want.push_back(Text(nwb::res::IDS_CLOSE_ALL_DOCUMENTS));
        // answers[0] belongs to the documents question only when a document is open, so c.document
        // is tested first. A Cancel there ends the close before the save question is reached.
        if (c.modified && !(c.document && c.answers[0] == MsgAnswer::Cancel))
            want.push_back(Text(nwb::res::IDS_SAVE_CHANGES_PREFIX) + "demo" + Text(nwb::res::IDS_SAVE_CHANGES_SUFFIX));
        if (c.saved) want.push_back(path + nwb::kProjectChangedBeforeSave + nwb::kProjectReloadWhileClosing);
        EXPECT_EQ(BoxTexts(), want);
        EXPECT_EQ(frame->IsProjectOpen(), !c.closed);
        EXPECT_EQ(docs.docs.size(), c.docsLeft);
        // This works both ways: a row with saved set must have replaced the content, and any other
        // row must have left "stale" untouched.
        EXPECT_EQ(ReadAll(path) != "stale", c.saved);
        if (c.closed) {
            EXPECT_EQ(view.title, "");
            EXPECT_EQ(log.back(), "debug: destroy windows");
            EXPECT_TRUE(project().GetFileSettings().empty());
        }
        // The valid workspace is put back so that the next row can open it.
        std::ofstream(path, std::ios::trunc) << before;
        // A cancelled close leaves the project open. Clearing the modified state and the active
        // document removes both reasons to ask, so this second close needs no answers.
        if (!c.closed) {
            project().SetModified(0);
            docs.active = -1;
            ASSERT_TRUE(commands().CloseProject());
        }
    }
}

// Closing while a build runs: after the build question the workers are
// stopped and waited for before the project they read is cleared.
TEST_F(CloseProject, WaitsForTheBuildWorkersBeforeClearing) {
    const std::string path = MakeWorkspace("demo", {"main.s"});
    Start();
    ASSERT_TRUE(frame->OpenProject(path));
    // The worker thread writes this and the test thread reads it, hence the atomic. It starts at
    // 0, the value the worker would also store if the project had been cleared too early.
    std::atomic<size_t> seenSources{0};
    frame->StartWorker(nwb::Worker::CompileProject, [&] {
        while (frame->StopBuildFlag() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The worker lingers after the stop flag is set. A close that only raised the flag and
        // went on would most likely clear the project within these 20 ms, and the worker would
        // then count 0 sources.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        seenSources = frame->GetProject().GetFileSettings().size();
    });
    ui.answers = {MsgAnswer::Ok};
    EXPECT_TRUE(commands().CloseProject());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(nwb::res::IDS_BUILD_IN_PROGRESS)});
    EXPECT_FALSE(frame->IsBuildRunning());
    EXPECT_EQ(seenSources, 1u);  // the worker still saw the project
}

using SaveCommands = ProjectFrameTest;

// A plain save collects the contents of the watch windows into the project, while Save All writes
// the lists the frame already holds. The values differ at each stage, so it is clear which source
// was used.
TEST_F(SaveCommands, SaveTakesTheWatchWindowsSaveAllTheLastSavedTabs) {
    const std::string path = MakeWorkspace("demo", {"main.s"});
    Start();
    ASSERT_TRUE(frame->OpenProject(path));
    // These are the contents the open watch windows report. SaveProject has to fetch them, as
    // nothing else in the test hands them to the project.
    debug.watchDialog = std::vector<std::string>{"counter", "flags"};
    debug.cWatch = std::array<std::vector<std::string>, nwb::kWatchTabs>{{{"x"}, {}, {}, {"y"}}};
    project().SetModified(1);
    ASSERT_TRUE(commands().SaveProject());
    EXPECT_FALSE(project().IsModified());
    std::vector<std::string> watch;
    project().GetWatchList(watch);
    EXPECT_EQ(watch, (std::vector<std::string>{"counter", "flags"}));

    // Save All: the frame's lists as they are; the C watch tabs stay as last saved.
    debug.watchDialog = std::vector<std::string>{"ignored"};
    // The live tabs now differ from what was saved. If Save All asked the windows, tab 0 would
    // read "changed" instead of "x" below.
    debug.cWatch = std::array<std::vector<std::string>, nwb::kWatchTabs>{{{"changed"}, {}, {}, {}}};
    commands().WatchList() = {"typed"};
    // The second value marks the document as modified, which is what gets it saved.
    docs.docs = {{projects + "main.s", true}};
    commands().OnSaveAll();
    EXPECT_EQ(docs.saved, std::vector<std::string>{projects + "main.s"});
    // The list is emptied before it is filled again, so the check does not depend on whether
    // GetWatchList replaces or appends.
    watch.clear();
    project().GetWatchList(watch);
    EXPECT_EQ(watch, std::vector<std::string>{"typed"});
    std::array<std::vector<std::string>, nwb::kWatchTabs> tabs;
    project().GetWatchTabs(tabs);
    EXPECT_EQ(tabs[0], std::vector<std::string>{"x"});
    EXPECT_EQ(tabs[3], std::vector<std::string>{"y"});

    // What was written reads back.
    ASSERT_TRUE(commands().CloseProject());
    // Closing and opening again forces the lists to come from the file, so this covers writing and
    // reading together.
    ASSERT_TRUE(frame->OpenProject(path));
    EXPECT_EQ(commands().GetWatchList(), std::vector<std::string>{"typed"});
    EXPECT_EQ(commands().GetWatchTabs()[3], std::vector<std::string>{"y"});
}

// Save All is useful without a project too: modified documents are written, and no workspace with
// a default name may appear as a side effect.
TEST_F(SaveCommands, SaveAllWithoutAProjectSavesOnlyTheDocuments) {
    Start();
    // Only a.s is marked modified, so only a.s may be in the saved list.
    docs.docs = {{projects + "a.s", true}, {projects + "b.s", false}};
    docs.active = 0;
    EXPECT_TRUE(frame->QueryCommand(nwb::res::ID_FILE_SAVE_ALL).enabled);
    EXPECT_TRUE(frame->OnCommand(nwb::res::ID_FILE_SAVE_ALL));
    EXPECT_EQ(docs.saved, std::vector<std::string>{projects + "a.s"});
    EXPECT_FALSE(fs::exists(projects + "noname.nws"));
    EXPECT_TRUE(ui.boxes.empty());
    // Both documents are still in the list; the missing active document alone turns the command
    // off.
    docs.active = -1;
    EXPECT_FALSE(frame->QueryCommand(nwb::res::ID_FILE_SAVE_ALL).enabled);
}

// The project file replaced by another program with something no project can
// be read from (in a folder named with non-ASCII letters): Reload, from the
// check at focus and from the save's question, says why and leaves the project
// open as it stands; the save's question comes again, and Write Over writes it
// wherever a file can be written.
TEST_F(SaveCommands, ReloadOfAnUnreadableProjectFileKeepsTheProjectAndItsQuestion) {
    const std::string folder = projects + "Prüfstand Äöü/";
    fs::create_directories(folder);
    // Replaces the whole file with exactly these bytes. Binary mode and truncation keep anything
    // from the former content or a newline conversion out of it.
    const auto spill = [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    };
    // Each row says how the file is damaged, which reason the failure text must give and whether a
    // file can be written at the path afterwards. The garbage row passes its length, 20, because
    // the text holds zero bytes that would otherwise end it early, and it splits the literal after
    // \x7f because the E that follows would be read as a further hex digit.
    const struct {
        const char* name;
        std::function<void(const std::string&)> damage;
        std::string why;
        bool writable;
    } cases[] = {
        {"garbage",
         [&](const std::string& path) { spill(path, std::string("\x7f" "ELF\x02\x01\x01\0\0\xff\xfe garbage\n", 20)); },
         nwb::kWorkspaceNoProjectText, true},
        {"cut short inside its target",
         [&](const std::string& path) {
             std::string text = ReadAll(path);
             const size_t target = text.find(nwb::wsf::kMcuTarget);
             // A fatal check inside a lambda leaves only the lambda. The caller therefore wraps
             // the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
             ASSERT_NE(target, std::string::npos);
             // The file is cut five bytes after the marker begins: with the marker at offset 300,
             // 305 bytes remain. The start of the file is still a proper workspace, unlike in the
             // garbage row.
             text.resize(target + 5);
             spill(path, text);
         },
         nwb::kWorkspaceNoProjectText, true},
        {"empty", [&](const std::string& path) { spill(path, ""); }, nwb::kWorkspaceEmptyText, true},
        {"a folder",
         [](const std::string& path) {
             // The file has to go first, because a directory cannot be created under a name that a
             // file holds.
             fs::remove(path);
             fs::create_directory(path);
         },
         std::strerror(EISDIR), false},
    };
    Start();
    std::ofstream(folder + "extra.s") << "\tnop\n";
    // The project in memory has three sources while the file on disk was written with two. The
    // third one shows whose version is in force at each step.
    const std::vector<std::string> ours = {"main.s", "util.s", "extra.s"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = shelltest::WriteTestWorkspace(ui, program, folder, "demo", {"main.s", "util.s"});
        ASSERT_TRUE(frame->OpenProject(path));
        // This addition is never saved before the damage, so the project has changes that a failed
        // reload could lose. It also serves as the mark to look for in the file after Write Over.
        ASSERT_TRUE(commands().AddFileToProject(folder + "extra.s", true));
        ASSERT_NO_FATAL_FAILURE(c.damage(path));
        const std::string failed = path + nwb::kProjectReloadFailed + c.why + nwb::kProjectReloadFailedTail;

        // At focus: Yes, open it again from their file.
        ui.boxes.clear();
        ui.answers = {MsgAnswer::Yes};
        frame->CheckDocumentsOnDisk();
        // One box for the question and one for the reason the reload failed; the project must come
        // through both unchanged.
        ASSERT_EQ(ui.boxes.size(), 2u);
        EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(ui.boxes[1].text, failed);
        EXPECT_TRUE(frame->IsProjectOpen());
        EXPECT_EQ(view.sources, ours);
        EXPECT_EQ(project().GetFileSettings().size(), 3u);
        EXPECT_TRUE(project().IsModified());

        // The save asks; Reload says why again, and the question stands: Write Over.
        ui.boxes.clear();
        // Used in turn: Reload for the question, Ok for the failure text, Write Over for the
        // question when it comes back.
        ui.answers = {MsgAnswer::Reload, MsgAnswer::Ok, MsgAnswer::WriteOver};
        const bool saved = commands().SaveProject();
        // At least three, because the folder row adds a fourth box for the failed write. The exact
        // number is checked in each branch below.
        ASSERT_GE(ui.boxes.size(), 3u);
        EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::ReloadWriteOverCancel);
        EXPECT_EQ(ui.boxes[1].text, failed);
        EXPECT_EQ(ui.boxes[2].buttons, MsgButtons::ReloadWriteOverCancel);
        // The repeated question must be the same as the first, so a failed reload does not change
        // what the user is asked.
        EXPECT_EQ(ui.boxes[2].text, ui.boxes[0].text);
        EXPECT_TRUE(frame->IsProjectOpen());
        EXPECT_EQ(view.sources, ours);
        if (c.writable) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(ui.boxes.size(), 3u);
            // Finding extra.s in the file proves that the version in memory was written, not
            // merely that the path became writable.
            EXPECT_NE(ReadAll(path).find("extra.s"), std::string::npos);
            EXPECT_FALSE(project().IsModified());
        } else {
            // Nothing can be written over a folder: said, and the changes are kept.
            EXPECT_FALSE(saved);
            ASSERT_EQ(ui.boxes.size(), 4u);
            EXPECT_EQ(ui.boxes[3].text, project().WriteFailureText());
            EXPECT_TRUE(project().IsModified());
        }
        // In the folder row the changes are still unsaved at this point; dropping them lets the
        // project close without a question.
        project().SetModified(0);
        ASSERT_TRUE(commands().CloseProject());
        // remove_all takes a file or a folder alike, so the path is free for the next row
        // whichever kind of damage was done.
        fs::remove_all(path);
    }
}

// Another program writes the project file again while the question about its
// first change stands: Write Over answered to the first is not taken for the
// second, which is asked about in turn.
TEST_F(SaveCommands, AProjectFileChangedAgainWhileItsQuestionStandsIsAskedAgain) {
    const std::string path = MakeWorkspace("demo", {"main.s"});
    std::ofstream(projects + "extra.s") << "\tnop\n";
    Start();
    // The two turns share the first answer and differ in the second, which alone must decide
    // whether the file is written.
    for (const MsgAnswer second : {MsgAnswer::WriteOver, MsgAnswer::Cancel}) {
        SCOPED_TRACE(second == MsgAnswer::WriteOver ? "Write Over, Write Over" : "Write Over, Cancel");
        ASSERT_TRUE(frame->OpenProject(path));
        ASSERT_TRUE(commands().AddFileToProject(projects + "extra.s", true));
        // This is the text the file will hold after the append on the next line. It is kept so
        // that the Cancel turn can check that nothing of theirs was lost.
        const std::string theirs = ReadAll(path) + "; their first change\n";
        std::ofstream(path, std::ios::app) << "; their first change\n";
        ui.boxes.clear();
        ui.answers = {MsgAnswer::WriteOver, second};
        // While the first question is shown, the other program writes once more.
        ui.onBox = [&](const std::string&) {
            // The box is already in the list when this is called, so a size of 1 means the first
            // question. Without the test every question would bring another change, and Write Over
            // would never meet the file it was asked about.
            if (ui.boxes.size() == 1) std::ofstream(path, std::ios::app) << "; their second change\n";
        };
        const bool saved = commands().SaveProject();
        // The hook is taken off so that boxes shown in later steps do not write to the file.
        ui.onBox = nullptr;
        ASSERT_EQ(ui.boxes.size(), 2u);
        for (const auto& box : ui.boxes) {
            EXPECT_EQ(box.buttons, MsgButtons::ReloadWriteOverCancel);
            // rfind with position 0 can match only at the start, so this tests that the text
            // begins with the path and the notice, and leaves the rest of the wording open.
            EXPECT_EQ(box.text.rfind(path + nwb::kProjectChangedBeforeSave, 0), 0u) << box.text;
        }
        EXPECT_EQ(saved, second == MsgAnswer::WriteOver);
        if (second == MsgAnswer::WriteOver) {
            EXPECT_NE(ReadAll(path).find("extra.s"), std::string::npos);
        } else {
            // After Cancel the file must be exactly the other program's text, with both of its
            // changes and nothing from this project.
            EXPECT_EQ(ReadAll(path), theirs + "; their second change\n");
            EXPECT_TRUE(project().IsModified());
        }
        project().SetModified(0);
        ASSERT_TRUE(commands().CloseProject());
        // By now the file holds either the added source or the foreign lines, so the next turn
        // gets a fresh workspace.
        MakeWorkspace("demo", {"main.s"});
    }
}

// The project's port is kept when it is in the list of ports that can be opened; otherwise the
// first of the list is taken. In the second row ttyUSB3 is not listed, so ttyS0 wins over ttyUSB0
// by its place alone.
TEST(SerialPortChoice, ProjectPortKeptOnlyWhenItCanBeOpened) {
    struct Case {
        const char* project;
        std::vector<std::string> openable;
        const char* want;
    } cases[] = {
        {"/dev/ttyUSB0", {"/dev/ttyS0", "/dev/ttyUSB0"}, "/dev/ttyUSB0"},
        {"/dev/ttyUSB3", {"/dev/ttyS0", "/dev/ttyUSB0"}, "/dev/ttyS0"},
        {"/dev/ttyUSB3", {}, ""},
        {"", {"/dev/ttyACM0"}, "/dev/ttyACM0"},
    };
    for (const auto& c : cases) EXPECT_EQ(nwb::ChooseSerialPort(c.project, c.openable), c.want) << c.project;
}

}  // namespace

namespace {

using FileCommands = ProjectFrameTest;

// Reduces a dialog request to its filter descriptions in their order, so tests compare which
// entries are offered and where, but not the patterns behind them.
std::vector<std::string> Descriptions(const nwb::FileDialogRequest& r) {
    std::vector<std::string> d;
    for (const auto& f : r.filters) d.push_back(f.description);
    return d;
}

// Three things shape the filter list: the project type, whether the target names a C compiler, and
// the extra file types from the ini file. The compiler adds a combined source entry and one for C
// files in an application project.
TEST_F(FileCommands, AddFilesFiltersFollowTheProjectKindAndTheCompiler) {
    struct Case {
        const char* name;
        int32_t type;
        bool compiler;
        std::vector<std::string> want;
        const char* extension;
    } cases[] = {
        {"application", nwb::kProjectApp, false,
         {"Assembly Files(*.asm, *.s)", "Lib Files(*.lib)", "Web Pages", "Docs", "All Files(*.*)"}, "asm"},
        {"application with a C compiler", nwb::kProjectApp, true,
         {"Source Files(*.asm, *.s, *.c)", "Assembly Files(*.asm, *.s)", "C Files(*.c)", "Lib Files(*.lib)",
          "Web Pages", "Docs", "All Files(*.*)"},
         "asm"},
        {"OTP only", nwb::kProjectOtpOnly, true,
         {"HEX Files(*.hex)", "IHX Files(*.ihx)", "BIN Files(*.bin)", "LD Files(*.ld)", "Binary Files(*.obj)",
          "Binary Files Files(*.o)", "All Files(*.*)"},
         "hex"},
    };
    // Written before Start(), so the settings are in place when the frame comes up. The dialog
    // shows these entries by the name before the bracket: "Web Pages(*.htm;*.html)" is listed as
    // "Web Pages".
    std::ofstream(program + "nwb.ini") << "[FILE TYPES]\nWEB=Web Pages(*.htm;*.html)\nOTHER=Docs(*.txt)\n";
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(frame->OpenProject(MakeWorkspace(std::string("k") + std::to_string(c.type), {}, c.type)));
        // The shipped OrvoN row names a compiler; a target of a family without one is the other case.
        project().GetTarget().compilerLibrary = c.compiler ? "nccorvon.so" : "";
        shellDialogs.requests.clear();
        // No file is picked in this test; what matters is the request the command hands to the
        // dialog.
        commands().OnAddFiles();
        ASSERT_EQ(shellDialogs.requests.size(), 1u);
        const auto& r = shellDialogs.requests[0];
        EXPECT_EQ(Descriptions(r), c.want);
        EXPECT_EQ(r.defaultExtension, c.extension);
        EXPECT_EQ(r.title, "Add Files into Project");
        EXPECT_EQ(r.okText, "Add");
        EXPECT_TRUE(r.multiSelect && r.addAll && r.mustExist);
        // Add New offers the same without the library entries.
        shellDialogs.requests.clear();
        commands().OnAddNewFile();
        ASSERT_EQ(shellDialogs.requests.size(), 1u);
        // The list expected for Add New is derived from the one for Add Files. For the OTP row the
        // two "Binary Files" entries fall away and five of seven remain; "BIN Files(*.bin)" stays
        // because the search minds upper and lower case.
        std::vector<std::string> withoutLibraries;
        for (const auto& d : c.want)
            if (d.find("Lib Files") == std::string::npos && d.find("Binary Files") == std::string::npos)
                withoutLibraries.push_back(d);
        EXPECT_EQ(Descriptions(shellDialogs.requests[0]), withoutLibraries);
        // Add New may name a file that does not exist yet, so the dialog must not insist on one.
        EXPECT_FALSE(shellDialogs.requests[0].mustExist);
    }
}

// One selection mixes regular files, a folder, a missing name and a FIFO, to show that the good
// ones are added even though others are turned down.
TEST_F(FileCommands, AddFilesAddsThePickedRegularFilesAndRemembersTheFolder) {
    const std::string path = MakeWorkspace("demo", {"main.s"});
    Start();
    ASSERT_TRUE(frame->OpenProject(path));
    fs::create_directories(projects + "lib/sub");
    std::ofstream(projects + "lib/a.s") << "";
    std::ofstream(projects + "lib/b.s") << "";
    // A FIFO exists and has a source's extension, so testing the name or mere existence would let
    // it through.
    ASSERT_EQ(::mkfifo((projects + "lib/pipe.s").c_str(), 0644), 0);
    // "&Add All" picked the sub-folder too; an entry that is no file (gone since, a FIFO) is said.
    shellDialogs.answers.push_back(
        nwb::FileDialogResult{{projects + "lib", "a.s", "sub", "b.s", "gone.s", "pipe.s"}, 1});
    // The count is taken after the project is open, so the check below sees only the refreshes
    // caused by adding.
    const int shows = view.shows;
    ui.boxes.clear();
    commands().OnAddFiles();
    EXPECT_EQ(view.shows, shows + 1);  // one refresh for all files
    // Sources are listed relative to the project's folder, in the order picked. The folder "sub"
    // is passed over without being named in the box, unlike the missing file and the FIFO.
    EXPECT_EQ(view.sources, (std::vector<std::string>{"main.s", "lib/a.s", "lib/b.s"}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "These are not regular files; they were not added to the project:\n" + projects +
                                    "lib/gone.s\n" + projects + "lib/pipe.s");
    EXPECT_TRUE(project().IsModified());
    EXPECT_EQ(commands().FileDialogState(nwb::kFileDlgAddFiles).folder, projects + "lib");
    EXPECT_EQ(commands().FileDialogState(nwb::kFileDlgAddFiles).filterIndex, 1);
    // The next dialog starts there.
    commands().OnAddFiles();
    // The folder and filter of the last accepted selection are offered again, which shows that the
    // stored state is really used and not only kept.
    EXPECT_EQ(shellDialogs.requests.back().folder, projects + "lib");
    EXPECT_EQ(shellDialogs.requests.back().filterIndex, 1);
}

// A name the link command file cannot carry (DEL, a control byte but the tab) is refused with
// a box naming the file and the byte; a tab, a grave accent, "été.s" and a 200-byte name are taken.
TEST_F(FileCommands, AddFilesRefusesANameTheLinkCannotCarryNamingTheFileAndTheByte) {
    Start();
    ASSERT_TRUE(frame->OpenProject(MakeWorkspace("demo", {"main.s"})));
    // Three control characters in the middle of otherwise ordinary names. The dot after each
    // escape ends it, as a dot is not a hex digit.
    const std::vector<std::string> refused{"del\x7f.s", "one\x01.s", "unit\x1f.s"};
    // "\t" in the first name is a tab followed by "here.s". The third is written as UTF-8 bytes,
    // so bytes above 0x7F must pass. The last has 198 + 2 = 200 bytes.
    const std::vector<std::string> taken{"tab\there.s", "grave`.s", "\xc3\xa9t\xc3\xa9.s", std::string(198, 'n') + ".s"};
    // The first entry of a dialog result is the folder, without its closing slash; the file names
    // follow it.
    std::vector<std::string> picked{projects.substr(0, projects.size() - 1)};
    // The refused names are picked before the good ones, so the test also shows that a refusal
    // does not end the loop over the rest.
    for (const auto* list : {&refused, &taken})
        for (const std::string& name : *list) {
            std::ofstream(projects + name) << "; " << name << "\n";
            picked.push_back(name);
        }
    shellDialogs.answers.push_back(nwb::FileDialogResult{picked, 0});
    ui.boxes.clear();
    commands().OnAddFiles();
    std::vector<std::string> sources{"main.s"};
    sources.insert(sources.end(), taken.begin(), taken.end());
    EXPECT_EQ(view.sources, sources);
    // The byte as the box prints it, with two upper-case hex digits. The list runs parallel to
    // refused, and the loop below pairs them by index.
    const std::vector<std::string> bytes{"0x7F", "0x01", "0x1F"};
    ASSERT_EQ(ui.boxes.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_EQ(ui.boxes[i].text, "This file cannot be added to the project: its name holds the character " + bytes[i] +
                                        ", which the link command file cannot carry.\n\n" + projects + refused[i]);
}

// An OTP-only project holds a single image, so Add Files is offered until it has one and Add New
// is not offered at all. An application project has neither limit, but both commands are off while
// a build runs.
TEST_F(FileCommands, OtpOnlyProjectsTakeFilesOnlyWhileEmpty) {
    Start();
    using nwb::res::ID_PROJECT_ADD_FILES;
    using nwb::res::ID_PROJECT_ADD_NEW;
    EXPECT_FALSE(frame->QueryCommand(ID_PROJECT_ADD_FILES).enabled);  // no project
    ASSERT_TRUE(frame->OpenProject(MakeWorkspace("otp", {}, nwb::kProjectOtpOnly)));
    EXPECT_TRUE(frame->QueryCommand(ID_PROJECT_ADD_FILES).enabled);
    EXPECT_FALSE(frame->QueryCommand(ID_PROJECT_ADD_NEW).enabled);
    std::ofstream(projects + "image.hex") << ":00000001FF\n";
    shellDialogs.answers.push_back(nwb::FileDialogResult{{projects.substr(0, projects.size() - 1), "image.hex"}, 0});
    frame->OnCommand(ID_PROJECT_ADD_FILES);
    EXPECT_EQ(view.sources, std::vector<std::string>{"image.hex"});
    // One file is enough to turn the command off; the same query was enabled just before the image
    // was added.
    EXPECT_FALSE(frame->QueryCommand(ID_PROJECT_ADD_FILES).enabled);

    ASSERT_TRUE(frame->OpenProject(MakeWorkspace("app", {"main.s"})));
    EXPECT_TRUE(frame->QueryCommand(ID_PROJECT_ADD_FILES).enabled);
    EXPECT_TRUE(frame->QueryCommand(ID_PROJECT_ADD_NEW).enabled);
    // Not while a build runs.
    std::atomic<bool> release{false};
    // The worker does nothing but wait for release, which keeps a build running for as long as the
    // two queries below need.
    frame->StartWorker(nwb::Worker::Link, [&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_FALSE(frame->QueryCommand(ID_PROJECT_ADD_FILES).enabled);
    EXPECT_FALSE(frame->QueryCommand(ID_PROJECT_ADD_NEW).enabled);
    // The flag has to be set before the wait, or the worker would loop on and the wait would never
    // end. The wait itself matters because the worker refers to a local variable of this test.
    release = true;
    frame->WaitForWorkers({nwb::Worker::Link});
}

// Add New takes a name whether the file exists or not: an existing file is opened and added with
// its content untouched, a missing one is first created empty.
TEST_F(FileCommands, AddNewCreatesOnlyMissingFilesThenOpensAndAddsThem) {
    const std::string path = MakeWorkspace("demo", {"main.s"});
    Start();
    ASSERT_TRUE(frame->OpenProject(path));
    std::ofstream(projects + "kept.s") << "keep me\n";
    const std::string folder = projects.substr(0, projects.size() - 1);
    // Three answers for three calls: a file that exists, one that does not, and one in a folder
    // that does not exist, so that creating it must fail.
    shellDialogs.answers = {nwb::FileDialogResult{{folder, "kept.s"}, 0}, nwb::FileDialogResult{{folder, "new.s"}, 1},
                            nwb::FileDialogResult{{folder, "nofolder/x.s"}, 0}};
    commands().OnAddNewFile();
    commands().OnAddNewFile();
    EXPECT_EQ(ReadAll(projects + "kept.s"), "keep me\n");
    ASSERT_TRUE(fs::exists(projects + "new.s"));
    EXPECT_EQ(fs::file_size(projects + "new.s"), 0u);
    EXPECT_EQ(docs.opened, (std::vector<std::string>{projects + "kept.s", projects + "new.s"}));
    EXPECT_EQ(view.sources, (std::vector<std::string>{"main.s", "kept.s", "new.s"}));
    EXPECT_EQ(commands().FileDialogState(nwb::kFileDlgAddNew).folder, folder);
    // The filter index is that of the second answer, the last one used so far; the first answer
    // had 0.
    EXPECT_EQ(commands().FileDialogState(nwb::kFileDlgAddNew).filterIndex, 1);
    EXPECT_TRUE(ui.boxes.empty());
    // A file that cannot be created is neither opened nor added.
    commands().OnAddNewFile();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Failed reading file"});
    // Still the two documents and three sources from before, so the failure stopped the command
    // ahead of both steps.
    EXPECT_EQ(docs.opened.size(), 2u);
    EXPECT_EQ(view.sources.size(), 3u);
}

TEST_F(FileCommands, DeleteRemovesTheSelectedFilesOnlyFromTheFileView) {
    const std::string path = MakeWorkspace("demo", {"a.s", "b.s", "c.s"});
    Start();
    ASSERT_TRUE(frame->OpenProject(path));
    using nwb::res::ID_EDIT_DELETE;
    using nwb::res::ID_PROJECT_REMOVE;
    // The rows build on one another and must stay in this order, because without a focused window
    // Remove keeps its last state. Row four follows a disabled state and gives false; the last row
    // follows an enabled one and gives true, although nothing is selected.
    struct Case {
        nwb::FocusOwner focus;
        std::vector<std::string> selected;
        bool remove, del;
    } cases[] = {
        {nwb::FocusOwner::FileView, {"a.s"}, true, true},
        {nwb::FocusOwner::FileView, {}, false, false},
        {nwb::FocusOwner::Other, {"a.s"}, false, false},
        // No window holds the focus: Remove keeps its last state, Delete is off.
        {nwb::FocusOwner::None, {"a.s"}, false, false},
        {nwb::FocusOwner::FileView, {"a.s"}, true, true},
        {nwb::FocusOwner::None, {}, true, false},
    };
    for (const auto& c : cases) {
        window.focus = c.focus;
        view.selected = c.selected;
        EXPECT_EQ(frame->QueryCommand(ID_PROJECT_REMOVE).enabled, c.remove);
        EXPECT_EQ(frame->QueryCommand(ID_EDIT_DELETE).enabled, c.del);
    }
    // The selection holds entries that are not sources of the project between and after real ones.
    // They are passed over, and a.s and c.s still go.
    view.selected = {"a.s", "", "c.s", "notinproject.s"};
    EXPECT_TRUE(frame->OnCommand(ID_EDIT_DELETE));
    EXPECT_EQ(view.sources, std::vector<std::string>{"b.s"});
    EXPECT_TRUE(project().IsModified());
    EXPECT_TRUE(fs::exists(projects + "a.s"));  // removed from the project, not from the disk
}

TEST_F(FileCommands, UpdateAllDependenciesWritesItsProgressToTheBuildPane) {
    const std::string path = MakeWorkspace("demo", {"main.s"});
    Start();
    ASSERT_TRUE(frame->OpenProject(path));
    std::ofstream(projects + "regs.inc") << "; registers\n";
    // Replaces the content of main.s with a single include line, so regs.inc is the one dependency
    // the scan can find.
    std::ofstream(projects + "main.s") << "\tinclude \"regs.inc\"\n";
    // Earlier text in the pane must be gone afterwards, which shows that the command clears the
    // pane before it writes its progress.
    frame->OutputBuild("old text\n");
    // A modified document is open, because the command has to save it first: the scan would
    // otherwise miss what is only in the editor.
    docs.docs = {{projects + "main.s", true}};
    EXPECT_TRUE(frame->QueryCommand(nwb::res::ID_BUILD_UPDATE_DEPENDENCIES).enabled);
    EXPECT_TRUE(frame->OnCommand(nwb::res::ID_BUILD_UPDATE_DEPENDENCIES));
    EXPECT_EQ(BuildPane(), "Updating Dependencies...\ndone.\n");
    EXPECT_EQ(docs.saved, std::vector<std::string>{projects + "main.s"});
    EXPECT_EQ(project().GetDependencies(), std::vector<std::string>{"regs.inc"});
    // An OTP-only project has no sources to scan.
    project().SetProjectType(nwb::kProjectOtpOnly);
    EXPECT_FALSE(frame->QueryCommand(nwb::res::ID_BUILD_UPDATE_DEPENDENCIES).enabled);
}

// A source opened on its own after saves of it were killed, by each way a
// file opens (File > Open, the command line, a build message or the debugger,
// the recent files): what they left for it is cleared (a temporary never whole)
// or named (the earlier text of the source written in place and cut) before its
// document opens; what was left for another file of the folder is not this
// open's. A file already open is only brought forward: nothing is said again.
TEST_F(FileCommands, EveryWayASourceOpensClearsOrNamesWhatKilledSavesOfItLeftFirst) {
    // 5001 bytes of known text. It is compared with the kept copy at the end, so a shortened or
    // mixed copy would be noticed.
    const std::string old = std::string(5000, ';') + "\n";
    const auto killedSave = [](const std::string& path) { return KilledSave(path, std::string(8000, 'x')); };
    // Lists a folder's names in sorted order, so two listings can be compared although the
    // directory is read in no fixed order.
    const auto names = [](const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(folder)) found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    // The boxes said by the time the document's open began.
    struct WatchedDocuments : shelltest::FakeDocuments {
        std::function<void()> onOpen;
        bool Open(const std::string& path) override {
            if (onOpen) onOpen();
            return shelltest::FakeDocuments::Open(path);
        }
    };
    Start();
    WatchedDocuments watched;
    size_t boxesAtOpen = 0;
    watched.onOpen = [&] { boxesAtOpen = ui.boxes.size(); };
    frame->SetDocuments(&watched);
    nwb::CNwbApp app(profile);
    struct Way {
        const char* what;
        std::function<void(const std::string& folder, const std::string& name)> open;
    };
    const Way ways[] = {
        {"File > Open",
         [&](const std::string& folder, const std::string& name) {
             shellDialogs.answers = {nwb::FileDialogResult{{folder, name}, 0}};
             frame->OnCommand(nwb::res::ID_FILE_OPEN);
         }},
        {"the command line, a build message, the debugger",
         [&](const std::string& folder, const std::string& name) {
             std::string given = folder + name;
             frame->OpenSourceFile(given);
         }},
        {"the recent files",
         [&](const std::string& folder, const std::string& name) {
             // The path is added right before the command for the first recent file is run, so
             // that entry is the one opened.
             app.GetRecentFiles().Add(folder + name);
             app.OnOpenRecentFile(nwb::res::ID_FILE_MRU_FILE1, frame->Documents());
         }},
    };
    // Each way gets a folder of its own, alone0 to alone2, so leftovers made for one are not found
    // by the next.
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const std::string folder = projects + "alone" + std::to_string(n++) + "/";
        fs::create_directories(folder);
        std::ofstream(folder + "big.s") << old;
        std::ofstream(folder + "other.s") << old;
        ASSERT_TRUE(killedSave(folder + "big.s"));    // a temporary cut
        ASSERT_TRUE(killedSave(folder + "other.s"));  // the same, for another file
        // A second name for the same file. Putting a new file in place of big.s would leave
        // alias.s with the old text, so the next save has to write into the existing file.
        ASSERT_EQ(::link((folder + "big.s").c_str(), (folder + "alias.s").c_str()), 0);
        ASSERT_TRUE(killedSave(folder + "big.s"));  // written in place, cut, its old text kept beside it
        const std::vector<std::string> before = names(folder);
        // The three names big.s, other.s and alias.s, one temporary for each of big.s and other.s,
        // and the kept copy of big.s.
        ASSERT_EQ(before.size(), 6u);
        std::string copy, otherTemp;
        for (const std::string& name : before) {
            // copy is stored as a full path because the box names it that way, while otherTemp
            // stays a bare name for the folder listing.
            if (name.find(".big.s.nvold") != std::string::npos) copy = folder + name;
            if (name.find(".other.s.nvnew") != std::string::npos) otherTemp = name;
        }
        // Needed before going on: taking the substring below from an empty copy would throw.
        ASSERT_FALSE(copy.empty());
        ui.boxes.clear();
        boxesAtOpen = 0;
        watched.openable[folder + "big.s"] = true;
        way.open(folder, "big.s");
        const std::vector<std::string> said{folder + "big.s: a save that did not end may have left it part written; its "
                                                     "earlier content is kept in " + copy +
                                            "; a save of the file may remove it.\n"};
        EXPECT_EQ(BoxTexts(), said);
        // The count was taken when the document's open began, so 1 means the box came first; 0
        // would mean it was shown only afterwards.
        EXPECT_EQ(boxesAtOpen, 1u);
        ASSERT_EQ(watched.docs.size(), 1u);
        // One entry fewer than before: the temporary of big.s is gone, while that of other.s
        // stays. The names are written in sorted order, as names() returns them.
        const std::vector<std::string> after{"alias.s", "big.s", copy.substr(folder.size()), otherTemp, "other.s"};
        EXPECT_EQ(names(folder), after);
        EXPECT_EQ(ReadAll(copy), old);
        // Open already: brought forward, nothing said again.
        ui.boxes.clear();
        way.open(folder, "big.s");
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(names(folder), after);
        // The next way must start without an open document, or it would only bring one forward and
        // the check for one document would prove nothing.
        watched.docs.clear();
    }
}

TEST_F(FileCommands, OpenFileRemembersItsFolderAndReportsAFailedOpen) {
    Start();
    shellDialogs.answers = {nwb::FileDialogResult{{"/data/src/", "a.c"}, 2}, nwb::FileDialogResult{{"/data", "b.c"}, 0}};
    docs.openable["/data/src/a.c"] = true;
    frame->OnCommand(nwb::res::ID_FILE_OPEN);
    EXPECT_TRUE(ui.boxes.empty());
    // The answer gave "/data/src/"; the folder is remembered without the closing slash.
    EXPECT_EQ(commands().FileDialogState(nwb::kFileDlgOpen).folder, "/data/src");
    EXPECT_EQ(commands().FileDialogState(nwb::kFileDlgOpen).filterIndex, 2);
    EXPECT_EQ(shellDialogs.requests[0].filters.size(), 9u);
    EXPECT_EQ(shellDialogs.requests[0].title, "Open");
    frame->OnCommand(nwb::res::ID_FILE_OPEN);
    // The second dialog starts in the folder the first one ended in, before its own answer is
    // applied.
    EXPECT_EQ(shellDialogs.requests[1].folder, "/data/src");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Failed reading file"});
}

}  // namespace
