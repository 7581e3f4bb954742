#include "ide/shell/source_document.h"

#include <gtest/gtest.h>

#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_size_limit.h"
#include "common/scratch_folder.h"
#include "fakes.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/shell_dialogs.h"
#include "platform/profile_store.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spill(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class SourceDocumentTest : public ::testing::Test {
protected:
    SourceDocumentTest() : scratch("nwb-doc-"), profile((scratch.path() / "nwb.ini").string()) {
        nwb::WriteEditorDefaults(profile);
    }
    std::unique_ptr<nwb::CNwbDoc> Doc() {
        return std::make_unique<nwb::CNwbDoc>(profile, ui, dialogs, scratch.path().string() + "/");
    }
    nwb::FileDialogResult Pick(const std::string& name, int filter) {
        return nwb::FileDialogResult{{scratch.path().string(), name}, filter};
    }
    ScratchFolder scratch;
    platform::ProfileStore profile;
    shelltest::ScriptedUi ui;
    shelltest::ScriptedShellDialogs dialogs;
};

TEST_F(SourceDocumentTest, TheExtensionChoosesTheLanguage) {
    struct Case {
        const char* name;
        int treatH;  // -1: absent
        const char* section;
        int assembly;
    } cases[] = {
        {"module.H", -1, nwb::kCFilesSection, 0}, {"module.H", 0, nwb::kCFilesSection, 0},
        {"module.h", 1, nwb::kAsmFilesSection, 1}, {"prog.S", 0, nwb::kAsmFilesSection, 1},
        {"prog.INC", 0, nwb::kAsmFilesSection, 1}, {"main.cxx", 0, nwb::kCFilesSection, 0},
        {"notes.txt", 0, nwb::kDefaultFilesSection, 1},  // keeps the flag it had
    };
    for (const Case& c : cases) {
        if (c.treatH < 0)
            profile.DeleteKey("Editor", "TreatHFileAsASM");
        else
            profile.WriteInt("Editor", "TreatHFileAsASM", c.treatH);
        auto doc = Doc();
        doc->GetEdit().bAssembly_ = 1;
        Spill(scratch.path() / c.name, "x\n");
        ASSERT_TRUE(doc->OnOpenDocument((scratch.path() / c.name).string())) << c.name;
        EXPECT_EQ(doc->GetSection(), c.section) << c.name;
        EXPECT_EQ(doc->GetEdit().bAssembly_, c.assembly) << c.name;
        EXPECT_EQ(doc->GetFileName(), c.name);
    }
}

TEST_F(SourceDocumentTest, SaveAsFilterGivesTheExtension) {
    struct Case {
        const char* typed;
        int filter;
        const char* saved;
    } cases[] = {{"test", nwb::kCFilterIndex, "test.c"}, {"test", 0, "test.asm"}, {"test", 2, "test.asm"},
                 {"test.txt", nwb::kCFilterIndex, "test.txt"}};
    for (const Case& c : cases) {
        auto doc = Doc();
        doc->OnNewDocument();
        doc->SetPathName((scratch.path() / "Untitled one").string(), false);
        doc->GetEdit().SetLines({{"nop", "\n"}});
        std::vector<std::string> recent;
        doc->addToRecent = [&](const std::string& p) { recent.push_back(p); };
        dialogs.answers.push_back(Pick(c.typed, c.filter));
        doc->OnFileSaveAs();
        EXPECT_EQ(Slurp(scratch.path() / c.saved), "nop\n") << c.saved;
        EXPECT_EQ(doc->GetPathName(), (scratch.path() / c.saved).string());
        EXPECT_EQ(recent, std::vector<std::string>{doc->GetPathName()});
        fs::remove(scratch.path() / c.saved);
    }
    // The dialog starts on the last accepted filter, as a save dialog.
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_TRUE(dialogs.requests.back().save);
    EXPECT_EQ(dialogs.requests.back().filterIndex, 2);
    EXPECT_EQ(dialogs.requests.back().filters.size(), 3u);
}

TEST_F(SourceDocumentTest, SaveOfAnUntitledDocumentProposesTheTitleCutAtTheFirstBlank) {
    auto doc = Doc();
    doc->OnNewDocument();
    doc->SetTitle("first draft#2");
    EXPECT_FALSE(doc->DoSave("", true));  // cancelled
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests.back().initialName, "first.asm");
    EXPECT_TRUE(doc->GetPathName().empty());
}

// A file whose mode lets nobody write it is read-only to every user, the
// superuser included.
TEST_F(SourceDocumentTest, ReadOnlyFilesOfferSaveAsAndCancelKeepsTheDocumentModified) {
    const fs::path file = scratch.path() / "ro.s";
    Spill(file, "old\n");
    auto doc = Doc();
    ASSERT_TRUE(doc->OnOpenDocument(file.string()));
    doc->SetPathName(file.string(), false);
    fs::permissions(file, fs::perms::owner_read);
    doc->GetEdit().SetLines({{"new", "\n"}});
    doc->SetModifiedFlag(true);
    ui.answers = {nwb::MsgAnswer::Cancel};
    doc->OnFileSave();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, file.string() + "\n\nThis file is read-only. You must save to a different filename.");
    EXPECT_EQ(ui.boxes[0].buttons, nwb::MsgButtons::OkCancel);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(dialogs.requests.empty());
    // OK goes on to Save As.
    ui.answers = {nwb::MsgAnswer::Ok};
    dialogs.answers.push_back(Pick("copy.s", 0));
    doc->OnFileSave();
    EXPECT_EQ(Slurp(scratch.path() / "copy.s"), "new\n");
    EXPECT_EQ(Slurp(file), "old\n");
    EXPECT_FALSE(doc->IsModified());
}

// A save that cannot write leaves the old file and only it in its folder, and
// the document modified: the folder may not be written (which does not stop
// the superuser), or the write itself fails (which stops every user).
TEST_F(SourceDocumentTest, ASaveThatCannotWriteKeepsTheOldFile) {
    enum class Cause { UnwritableFolder, FailingWrite };
    for (Cause cause : {Cause::UnwritableFolder, Cause::FailingWrite}) {
        SCOPED_TRACE(cause == Cause::UnwritableFolder ? "unwritable folder" : "failing write");
        if (cause == Cause::UnwritableFolder && ::geteuid() == 0) continue;
        ui.boxes.clear();
        const fs::path folder = scratch.path() / (cause == Cause::UnwritableFolder ? "shut" : "full");
        fs::create_directory(folder);
        const fs::path file = folder / "a.s";
        Spill(file, "old\n");
        auto doc = Doc();
        ASSERT_TRUE(doc->OnOpenDocument(file.string()));
        doc->SetPathName(file.string(), false);
        doc->GetEdit().SetLines({{"new", "\n"}});
        doc->SetModifiedFlag(true);
        if (cause == Cause::UnwritableFolder) {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            doc->OnFileSave();
            fs::permissions(folder, fs::perms::owner_all);
        } else {
            ScopedFileSizeLimit noRoom(0);
            ASSERT_TRUE(noRoom.ok());
            doc->OnFileSave();
        }
        EXPECT_EQ(Slurp(file), "old\n");
        EXPECT_TRUE(doc->IsModified());
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

TEST_F(SourceDocumentTest, TheChangeCheckFindsAChangeOnceEvenWithinTheSameSecond) {
    const fs::path file = scratch.path() / "c.s";
    Spill(file, "x\n");
    auto setTimes = [&](long sec, long nsec) {
        timespec t[2] = {{sec, nsec}, {sec, nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), t, 0), 0);
    };
    setTimes(1000, 100);
    auto doc = Doc();
    ASSERT_TRUE(doc->OnOpenDocument(file.string()));
    doc->SetPathName(file.string(), false);
    EXPECT_FALSE(doc->IsChangedOnDisk());
    setTimes(1000, 100);
    EXPECT_FALSE(doc->IsChangedOnDisk());
    // Written again in the same second.
    timespec t[2] = {{1000, 100}, {1000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), t, 0), 0);
    EXPECT_TRUE(doc->IsChangedOnDisk());
    EXPECT_FALSE(doc->IsChangedOnDisk());
    // A file that is gone counts as unchanged.
    fs::remove(file);
    EXPECT_FALSE(doc->IsChangedOnDisk());
}

TEST_F(SourceDocumentTest, SaveModifiedAsksYesNoCancel) {
    const fs::path file = scratch.path() / "m.s";
    Spill(file, "a\n");
    auto doc = Doc();
    ASSERT_TRUE(doc->OnOpenDocument(file.string()));
    doc->SetPathName(file.string(), false);
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(ui.boxes.empty());
    doc->SetModifiedFlag(true);
    doc->GetEdit().SetLines({{"b", "\n"}});
    ui.answers = {nwb::MsgAnswer::Cancel, nwb::MsgAnswer::No, nwb::MsgAnswer::Yes};
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(Slurp(file), "a\n");
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(Slurp(file), "b\n");
    EXPECT_EQ(ui.boxes[0].text, "Save changes to " + file.string() + "?");
}

}  // namespace
