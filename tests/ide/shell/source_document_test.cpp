#include "ide/shell/source_document.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/file_identity.h"
#include "common/file_size_limit.h"
#include "common/ordinary_user.h"
#include "common/scoped_variable.h"
#include "common/scratch_folder.h"
#include "fakes.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/shell_dialogs.h"
#include "platform/leftover_sweep.h"
#include "platform/outfile.h"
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
// the document modified under its old name, and says the real cause: "The file
// is read only." only for a file marked read-only, else the system's reason,
// naming the folder when no file could be made in it (Ctrl+S of a writable
// file there writes it in place: see the next test). The first rows fail
// whoever runs them; the folder rows only an ordinary user (the superuser
// ignores modes), run in a child that has become one.
TEST_F(SourceDocumentTest, ASaveThatCannotWriteKeepsTheOldFileAndSaysItsRealCause) {
    enum class How { Save, SaveAs };
    struct Case {
        const char* what;
        const char* folder;   // below the scratch folder, holding a.s ("old")
        How how;
        const char* target;   // the name saved to, in `folder` ("-" a plain file's folder)
        void (*spoil)(const fs::path& folder);
        const char* message;  // after "<target path>\n"; "@" stands for the folder
        bool ordinaryUser;
    };
    const Case cases[] = {
        {"a file marked read-only, saved under its name", "ro", How::Save, "a.s",
         [](const fs::path& f) { fs::permissions(f / "a.s", fs::perms::owner_read); }, "The file is read only.", false},
        {"no room on the disk", "full", How::Save, "a.s", [](const fs::path&) {}, "File too large", false},
        {"Save As into a plain file's \"folder\"", "plain", How::SaveAs, "-/b.s",
         [](const fs::path& f) { Spill(f / "-", "x"); }, "cannot create a file in @/-: Not a directory", false},
        {"Save As to a new name in an unwritable folder", "shut2", How::SaveAs, "b.s",
         [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec); },
         "cannot create a file in @: Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = scratch.path() / c.folder;
        fs::create_directory(folder);
        const fs::path file = folder / "a.s";
        Spill(file, "old\n");
        c.spoil(folder);
        const fs::path target = folder / c.target;
        const auto attempt = [&] {
            shelltest::ScriptedUi seenUi;
            shelltest::ScriptedShellDialogs seenDialogs;
            nwb::CNwbDoc doc(profile, seenUi, seenDialogs, scratch.path().string() + "/");
            if (!doc.OnOpenDocument(file.string())) return std::string("not opened");
            doc.SetPathName(file.string(), false);
            doc.GetEdit().SetLines({{"new", "\n"}});
            doc.SetModifiedFlag(true);
            if (c.how == How::SaveAs) {
                seenDialogs.answers.push_back(nwb::FileDialogResult{{target.parent_path().string(), target.filename().string()}, 2});
                doc.OnFileSaveAs();
            } else if (std::string(c.folder) == "full") {
                ScopedFileSizeLimit noRoom(0);
                if (!noRoom.ok()) return std::string("no file-size limit");
                doc.OnFileSave();
            } else {
                doc.DoSave(doc.GetPathName(), true);
            }
            std::string seen;
            for (const auto& box : seenUi.boxes) seen += box.text + "|";
            seen += doc.IsModified() ? "modified" : "saved";
            seen += doc.GetPathName() == file.string() ? " under its name" : " renamed";
            return seen;
        };
        const std::optional<std::string> seen = RunRow(c.ordinaryUser, scratch.path(), c.what, attempt);
        if (!seen) continue;
        std::string message = c.message;
        if (const size_t at = message.find('@'); at != std::string::npos) message.replace(at, 1, folder.string());
        EXPECT_EQ(*seen, target.string() + "\n" + message + "|modified under its name");
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(Slurp(file), "old\n");
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left.size(), std::string(c.folder) == "plain" ? 2u : 1u) << left.front();
    }
}

// A save keeps what the file is: its other hard-linked name shows the new
// text, another user's file stays theirs with its group and mode, and a
// writable file in a folder the user cannot write (directly or through a link
// to it) is saved where it is; the next save asks nothing. With no room the
// save fails first, and the old text stays byte for byte, the document
// modified. Rows that need modes or owners run as an ordinary user, the owner
// set after the tree is given to that user.
TEST_F(SourceDocumentTest, ASaveKeepsTheFilesOtherNamesItsOwnerAndItsPlace) {
    constexpr uid_t kOtherOwner = 4242;
    struct Case {
        const char* what;
        const char* path;       // the name opened and saved, below the scratch folder
        const char* real;       // the file it names
        const char* otherName;  // another name of the file, or null
        bool otherOwner;
        void (*setup)(const fs::path& root);  // before the tree is the ordinary user's
        void (*shut)(const fs::path& root);   // after
        bool ordinaryUser;
    };
    const Case cases[] = {
        {"a second hard link", "hl/a.s", "hl/a.s", "hl/b.s", false,
         [](const fs::path& r) { fs::create_hard_link(r / "hl/a.s", r / "hl/b.s"); }, [](const fs::path&) {}, false},
        {"another user's file, writable through its group", "og/a.s", "og/a.s", nullptr, true,
         [](const fs::path&) {}, [](const fs::path&) {}, true},
        {"Ctrl+S in an unwritable folder", "shut/a.s", "shut/a.s", nullptr, false, [](const fs::path&) {},
         [](const fs::path& r) { ::chmod((r / "shut").c_str(), 0555); }, true},
        {"an unwritable folder reached through a link", "via/a.s", "ro2/a.s", nullptr, false,
         [](const fs::path& r) { fs::create_directory_symlink("ro2", r / "via"); },
         [](const fs::path& r) { ::chmod((r / "ro2").c_str(), 0555); }, true},
    };
    const fs::path root = scratch.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path real = root / c.real;
        fs::create_directories(real.parent_path());
        Spill(real, "old\n");
        ::chmod(real.c_str(), 0664);
        c.setup(root);
        if (c.ordinaryUser) GiveToOrdinaryUser(root);
        if (c.otherOwner) {
            const auto ids = ordinary_user::Target();
            if (::geteuid() != 0 || !ids) {
                std::cout << "skipped, giving a file to another user needs the superuser: " << c.what << "\n";
                continue;
            }
            ASSERT_EQ(::chown(real.c_str(), kOtherOwner, ids->gid), 0);
        }
        c.shut(root);
        const std::string before = FileIdentity(real.string());
        const fs::path path = root / c.path;
        const auto attempt = [&] {
            shelltest::ScriptedUi seenUi;
            shelltest::ScriptedShellDialogs seenDialogs;
            nwb::CNwbDoc doc(profile, seenUi, seenDialogs, root.string() + "/");
            if (!doc.OnOpenDocument(path.string())) return std::string("not opened");
            doc.SetPathName(path.string(), false);
            doc.GetEdit().SetLines({{"new text", "\n"}});
            doc.SetModifiedFlag(true);
            std::string seen;
            {
                // Room for the old text's copy, not for the new text.
                ScopedFileSizeLimit noRoom(4);
                if (!noRoom.ok()) return std::string("no file-size limit");
                seen += doc.DoSave(doc.GetPathName(), true) ? "saved" : "not saved";
            }
            for (const auto& box : seenUi.boxes) seen += "|" + box.text;
            seen += std::string("|") + (doc.IsModified() ? "modified" : "clean") + "|" + Slurp(path);
            seenUi.boxes.clear();
            seen += std::string("|") + (doc.DoSave(doc.GetPathName(), true) ? "saved" : "not saved");
            seen += std::string("|") + (doc.DoSave(doc.GetPathName(), true) ? "saved" : "not saved");
            seen += "|" + std::to_string(seenUi.boxes.size()) + " boxes";
            return seen;
        };
        // The superuser's rows keep their copies' records in a state folder of the test's (the
        // ordinary user is given one of its own).
        const std::optional<std::string> seen = c.ordinaryUser ? AsOrdinaryUser(attempt) : [&] {
            const ScopedVariable state("XDG_STATE_HOME", (scratch.path() / "state").string());
            return std::optional<std::string>(attempt());
        }();
        if (!seen) {
            std::cout << "skipped, no ordinary user to run as: " << c.what << "\n";
            continue;
        }
        EXPECT_EQ(*seen, "not saved|" + path.string() + "\nFile too large|modified|old\n|saved|saved|0 boxes");
        EXPECT_EQ(Slurp(real), "new text\n");
        if (c.otherName) {
            EXPECT_EQ(Slurp(root / c.otherName), "new text\n");
        }
        EXPECT_EQ(FileIdentity(real.string()), before);
        EXPECT_NE(before.find("mode 0664"), std::string::npos) << before;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(real.parent_path())) left.push_back(e.path().filename().string());
        EXPECT_EQ(left.size(), c.otherName ? 2u : 1u) << left.front();
        ::chmod(real.parent_path().c_str(), 0755);
    }
}

// A save killed at a fixed point of its write (the writer's test hook, in a
// child): the source is its old text whole, and what the save left is found
// by the next start and removed, nothing named.
TEST_F(SourceDocumentTest, ASaveKilledHalfWayLeavesTheSourceWholeAndNothingForTheNextStart) {
    const fs::path folder = scratch.path() / "killed";
    fs::create_directory(folder);
    const fs::path file = folder / "big.s";
    const std::string old = std::string(5000, ';') + "\n";
    Spill(file, old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(platform::kKillAtByteVariable, "3000", 1);
        nwb::CNwbDoc doc(profile, ui, dialogs, scratch.path().string() + "/");
        if (doc.OnOpenDocument(file.string())) {
            doc.SetPathName(file.string(), false);
            doc.GetEdit().SetLines({{std::string(8000, 'x'), "\n"}});
            doc.SetModifiedFlag(true);
            doc.DoSave(doc.GetPathName(), true);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(Slurp(file), old);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left.size(), 2u);
    EXPECT_TRUE(platform::clearWriteLeftovers(folder.string()).empty());
    left.clear();
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"big.s"});
}

TEST_F(SourceDocumentTest, TheChangeCheckFindsAChangeOnceEvenWithinTheSameSecondOrBackInTime) {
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
    // A time set back is a change.
    setTimes(900, 0);
    EXPECT_TRUE(doc->IsChangedOnDisk());
    EXPECT_FALSE(doc->IsChangedOnDisk());
    // Another file of the same size and time renamed over it.
    const fs::path renamed = scratch.path() / "c.s.new";
    Spill(renamed, "y\n");
    timespec same[2] = {{900, 0}, {900, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, renamed.c_str(), same, 0), 0);
    fs::rename(renamed, file);
    EXPECT_TRUE(doc->IsChangedOnDisk());
    EXPECT_FALSE(doc->IsChangedOnDisk());
    // A file that is gone counts as unchanged; one that comes back is a change.
    fs::remove(file);
    EXPECT_FALSE(doc->IsChangedOnDisk());
    Spill(file, "x\n");
    EXPECT_TRUE(doc->IsChangedOnDisk());
}

// Another program wrote the file after it was read: every save asks, also
// after the change check saw the change (the reload question answered No)
// and on the close path; the answer decides what is written.
TEST_F(SourceDocumentTest, ASaveOverAFileChangedOutsideAsksAndTheAnswerDecides) {
    enum class Path { Save, SaveAfterTheCheckSawIt, SaveModifiedAtClose };
    struct Case {
        const char* name;
        Path path;
        nwb::MsgAnswer answer;
        bool saved;
        const char* file;   // then in c.s
        const char* other;  // in other.s ("" none)
    } cases[] = {
        {"cancel", Path::Save, nwb::MsgAnswer::Cancel, false, "theirs\n", ""},
        {"closing the box", Path::Save, nwb::MsgAnswer::Ok, false, "theirs\n", ""},
        {"write over", Path::Save, nwb::MsgAnswer::WriteOver, true, "ours\n", ""},
        {"save as", Path::Save, nwb::MsgAnswer::SaveAs, true, "theirs\n", "ours\n"},
        {"reload", Path::Save, nwb::MsgAnswer::Reload, true, "theirs\n", ""},
        {"seen by the check, then cancel", Path::SaveAfterTheCheckSawIt, nwb::MsgAnswer::Cancel, false, "theirs\n", ""},
        {"at close, cancel", Path::SaveModifiedAtClose, nwb::MsgAnswer::Cancel, false, "theirs\n", ""},
        {"at close, write over", Path::SaveModifiedAtClose, nwb::MsgAnswer::WriteOver, true, "ours\n", ""},
    };
    const fs::path file = scratch.path() / "c.s";
    const fs::path other = scratch.path() / "other.s";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(other);
        Spill(file, "mine\n");
        auto doc = Doc();
        ASSERT_TRUE(doc->OnOpenDocument(file.string()));
        doc->SetPathName(file.string(), false);
        int reloads = 0;
        doc->reloadFromDisk = [&] {
            ++reloads;
            return doc->OnOpenDocument(doc->GetPathName());
        };
        doc->GetEdit().SetLines({{"ours", "\n"}});
        doc->SetModifiedFlag(true);
        Spill(file, "theirs\n");
        timespec t[2] = {{1, 0}, {1, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), t, 0), 0);
        ui.boxes.clear();
        ui.answers = {c.answer};
        dialogs.answers = {Pick("other.s", 0)};
        bool saved = false;
        switch (c.path) {
        case Path::Save:
            saved = doc->DoSave(doc->GetPathName(), true);
            break;
        case Path::SaveAfterTheCheckSawIt:
            EXPECT_TRUE(doc->IsChangedOnDisk());
            saved = doc->DoSave(doc->GetPathName(), true);
            break;
        case Path::SaveModifiedAtClose:
            ui.answers.push_front(nwb::MsgAnswer::Yes);
            saved = doc->SaveModified();
            break;
        }
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(Slurp(file), c.file);
        EXPECT_EQ(fs::exists(other) ? Slurp(other) : std::string(), c.other);
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes.back().buttons, nwb::MsgButtons::ReloadWriteOverSaveAsCancel);
        EXPECT_EQ(ui.boxes.back().text, file.string() + "\n\n" + nwb::res::LoadString(nwb::res::IDS_FILE_CHANGED_BEFORE_SAVE));
        EXPECT_EQ(reloads, c.answer == nwb::MsgAnswer::Reload ? 1 : 0);
        EXPECT_EQ(doc->IsModified(), !c.saved);
        if (c.answer == nwb::MsgAnswer::Reload) {
            EXPECT_EQ(doc->GetEdit().Lines().front().text, "theirs");
        }
        // What was written or kept is the file the document knows now: the next save asks nothing.
        if (c.saved) {
            ui.boxes.clear();
            EXPECT_TRUE(doc->DoSave(doc->GetPathName(), true));
            EXPECT_TRUE(ui.boxes.empty());
        }
        // Nothing at the path any more: nothing to write over, the save writes.
        if (!c.saved) {
            fs::remove(file);
            ui.boxes.clear();
            EXPECT_TRUE(doc->DoSave(doc->GetPathName(), true));
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_EQ(Slurp(file), "ours\n");
        }
    }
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
