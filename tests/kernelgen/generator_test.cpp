// One run of the generator with a fake sheet and scripted questions: what
// is read before the sheet, what is written after it, and which answers
// stop where.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>

#include "common/ordinary_user.h"
#include "common/scratch_folder.h"
#include "kernelgen/generator.h"
#include "kernelgen/header_file.h"
#include "kernelgen/page_rules.h"
#include "kernelgen_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace kernelgen;

// Drives the kernel generator from start to finish with a profile parsed from this text, scripted
// answers in place of dialogs, a fake sheet in place of the pages, and real files in a scratch
// folder. A run may first load existing files into the sheet, then runs it, takes its values back,
// builds the kernel library list, writes both files and hands over the driver libraries. The tests
// stop that sequence at different points and check the result code, the questions asked, the
// files' bytes and the caller's two lists, which show how far the run got.
const char* kGenProfile =
    "[Kivo\\Libs]\nLib Path=/k\nThreads=t0,t1,t2,t3\nSemaphores=s0,s1,s2,s3\n"
    "[Kivo\\Libs\\Common]\nDefaultNDNPI=c.a\nDefaultNDPI=cpi.a\n";

// Records each question and notice in order and answers from the front of a queue, so a test can
// check both what was asked and when.
class ScriptedPrompts : public KernelPrompts {
public:
    bool AskYesNo(const std::string& text) override {
        asked.push_back(text);
        // A question with no scripted answer fails the test and counts as No; calling front() on
        // the empty queue would be undefined.
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void Show(const std::string& text, kernelgen::NoticeIcon) override { shown.push_back(text); }
    std::deque<bool> answers;
    std::vector<std::string> asked, shown;
};

// Stands in for the property pages: the setters keep what the generator loads, Run lets a test
// edit it as a user would, and GetValues hands the outcome back.
class FakeSheet : public KernelSheet {
public:
    void SetObjects(const SysGenValues& v) override {
        objectsSet = true;
        for (size_t k = 0; k < kKindCount; ++k) {
            values.enabled[k] = v.enabled[k];
            // A disabled kind keeps the count it already had, so the sheet's defaults survive for
            // kinds the header leaves off.
            if (v.enabled[k]) values.counts[k] = v.counts[k];
        }
        values.priorityInheritance = v.priorityInheritance;
    }
    void SetSystem(const SysGenValues& v) override {
        values.ticks = v.ticks;
        values.debug = v.debug;
    }
    void SetDrivers(const std::vector<std::string>& l, const DriverList& d) override {
        driversSet = true;
        libraries = l;
        drivers = d;
    }
    int Run() override {
        ran = true;
        // The hook runs after the setters and before GetValues, so its edits override loaded
        // values and reach the written files.
        if (onRun) onRun(*this);
        return result;
    }
    void GetValues(SysGenValues& v, DriverList& d, std::vector<std::string>& l) override {
        v = values;
        d = drivers;
        l = libraries;
    }
    // What the generator gets back when it loads nothing, as in wizard mode. The 9 matches the
    // default tick passed in the arguments.
    SysGenValues values = DefaultValues(9);
    DriverList drivers;
    std::vector<std::string> libraries;
    int result = kResultOk;
    bool ran = false, objectsSet = false, driversSet = false;
    std::function<void(FakeSheet&)> onRun;
};

class GeneratorRun : public testing::Test {
protected:
    GeneratorRun() { profile.Parse(kGenProfile); }
    // The exists flags are what the caller claims, not what is on disk, and some tests set them
    // against the real state on purpose. The list pointers refer to the fixture's own vectors, so
    // a run's changes to them can be checked afterwards.
    GeneratorArgs Args(int mode, bool header, bool device) {
        GeneratorArgs a;
        a.mode = mode;
        a.headerExists = header;
        a.deviceExists = device;
        a.headerPath = headerPath;
        a.devicePath = devicePath;
        a.driverLibraries = &driverLibs;
        a.kernelLibraries = &kernelLibs;
        a.defaultTick = 9;
        a.registryPath = "Kivo\\";
        return a;
    }
    int Run(GeneratorArgs a) {
        // Each call builds a new generator, but the sheet, prompts and lists belong to the fixture
        // and carry over unless a test resets them.
        KernelGenerator g(std::move(a), profile, prompts);
        return g.Run(sheet);
    }
    ScratchFolder scratch{"kggen"};
    std::string headerPath = (scratch.path() / "NrSysGen.h").string();
    std::string devicePath = (scratch.path() / "NrDevice.c").string();
    platform::MachineProfile profile;
    ScriptedPrompts prompts;
    FakeSheet sheet;
    // Marker values: finding "caller.lib" or "stale.a" after a run proves that list was not
    // touched.
    std::vector<std::string> driverLibs{"caller.lib"};
    std::vector<std::string> kernelLibs{"stale.a"};
};

TEST_F(GeneratorRun, WizardWritesBothFilesFreshWithoutReadingThem) {
    // Both files are unparsable and flagged as existing, so the absence of any question below
    // shows that wizard mode did not read them.
    kgtest::WriteFile(headerPath, "broken");
    kgtest::WriteFile(devicePath, "broken");
    sheet.result = kResultWizardFinish;
    sheet.onRun = [](FakeSheet& s) {
        s.drivers = {{"uart"}, {"h"}};
        s.libraries = {"new.lib"};
    };
    EXPECT_EQ(Run(Args(1, true, true)), kResultWizardFinish);
    EXPECT_FALSE(sheet.objectsSet);
    EXPECT_FALSE(sheet.driversSet);
    EXPECT_TRUE(prompts.asked.empty());
    // The second argument is the driver count, which must follow the one driver added in the
    // sheet, not the empty list it started with.
    EXPECT_EQ(kgtest::ReadFile(headerPath), HeaderText(DefaultValues(9), 1));
    EXPECT_EQ(kgtest::ReadFile(devicePath), DeviceText({{"uart"}, {"h"}}));
    EXPECT_EQ(driverLibs, std::vector<std::string>{"new.lib"});
    // The library path is joined to the first thread entry and the DefaultNDNPI entry. No
    // semaphore library appears with the default values.
    EXPECT_EQ(kernelLibs, (std::vector<std::string>{"/k/t0", "/k/c.a"}));
}

TEST_F(GeneratorRun, SheetModeReadsExistingFilesIntoThePages) {
    SysGenValues v = kgtest::AllOn();
    WriteHeader(headerPath, v, 1);
    WriteDevice(devicePath, {{"uart"}, {"h"}});
    // Cancelling keeps the run from writing, so the checks look purely at what was loaded into the
    // sheet.
    sheet.result = kResultCancel;
    EXPECT_EQ(Run(Args(0, true, true)), kResultCancel);
    EXPECT_TRUE(sheet.ran);
    EXPECT_EQ(sheet.values.counts, v.counts);
    EXPECT_EQ(sheet.values.ticks, v.ticks);
    EXPECT_TRUE(sheet.values.debug);
    EXPECT_EQ(sheet.drivers.names, std::vector<std::string>{"uart"});
    // The driver libraries come from the caller's list, not from either file.
    EXPECT_EQ(sheet.libraries, std::vector<std::string>{"caller.lib"});
    // Cancel: nothing changes.
    EXPECT_EQ(driverLibs, std::vector<std::string>{"caller.lib"});
    EXPECT_EQ(kernelLibs, std::vector<std::string>{"stale.a"});
}

TEST_F(GeneratorRun, OkRewritesKeepingTheUsersLines) {
    WriteHeader(headerPath, kgtest::AllOn(), 0);
    // The extra line lies after the last delimiter, so it survives a rewrite but would be lost if
    // the header were written fresh.
    kgtest::WriteFile(headerPath, kgtest::ReadFile(headerPath) + "// mine\r\n");
    WriteDevice(devicePath, {});
    sheet.onRun = [](FakeSheet& s) {
        s.values.enabled[kSemaphores] = s.values.priorityInheritance = true;
        s.values.debug = false;
    };
    EXPECT_EQ(Run(Args(0, true, true)), kResultOk);
    SysGenValues back;
    ASSERT_TRUE(ParseHeader(headerPath, back));
    EXPECT_TRUE(back.priorityInheritance);
    EXPECT_TRUE(kgtest::ReadFile(headerPath).ends_with("// mine\r\n"));
    // Priority inheritance without debug selects the second entry of each list, t1 and s1, and the
    // DefaultNDPI library instead of DefaultNDNPI.
    EXPECT_EQ(kernelLibs, (std::vector<std::string>{"/k/t1", "/k/s1", "/k/cpi.a"}));
}

// Files that cannot be parsed are asked about before the sheet opens, the header first. A No ends
// the run at once, so the sheet never runs and a broken header answered with No raises no device
// question.
TEST_F(GeneratorRun, PreParseQuestions) {
    struct Case {
        const char* name;
        bool headerBroken, deviceBroken, deviceMissing;
        std::deque<bool> answers;
        int result;
        std::vector<std::string> asked;
        bool ran;
    };
    const Case cases[] = {
        {"header_no", true, false, false, {false}, kResultCancel, {kHeaderParseQuestion}, false},
        {"header_yes_device_no",
         true,
         true,
         false,
         {true, false},
         kResultCancel,
         {kHeaderParseQuestion, kDeviceParseQuestion},
         false},
        {"both_yes", true, true, false, {true, true}, kResultOk, {kHeaderParseQuestion, kDeviceParseQuestion}, true},
        {"device_missing", false, false, true, {true}, kResultOk, {kDeviceParseQuestion}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Prompts and sheet start afresh in each row; otherwise questions and the ran flag from
        // the row before would leak into the comparisons.
        prompts = ScriptedPrompts{};
        prompts.answers = c.answers;
        sheet = FakeSheet{};
        // Removed every time, so the missing-device row does not find the file an earlier row
        // wrote.
        fs::remove(devicePath);
        kgtest::WriteFile(headerPath, c.headerBroken ? "broken" : HeaderText(kgtest::AllOn(), 0));
        if (!c.deviceMissing) kgtest::WriteFile(devicePath, c.deviceBroken ? "broken" : DeviceText({}));
        EXPECT_EQ(Run(Args(0, true, true)), c.result);
        EXPECT_EQ(prompts.asked, c.asked);
        EXPECT_EQ(sheet.ran, c.ran);
        if (c.deviceMissing) {
            // A device file that cannot be opened brings a notice as well as the question; one
            // that is merely broken brings the question alone.
            EXPECT_EQ(prompts.shown, std::vector<std::string>{kDeviceCannotOpen});
        }
        // A Yes writes the file fresh: no replace question follows.
        if (c.ran) {
            SysGenValues v;
            EXPECT_TRUE(ParseHeader(headerPath, v));
            DriverList d;
            EXPECT_EQ(ParseDevice(devicePath, d), DeviceParse::Ok);
        }
    }
}

TEST_F(GeneratorRun, MissingFilesReachTheReplaceQuestions) {
    // With both flags false nothing is read before the sheet. The rewrite then finds no file to
    // work on, and each Yes allows a fresh one to be written.
    prompts.answers = {true, true};
    EXPECT_EQ(Run(Args(0, false, false)), kResultOk);
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{kReplaceHeaderQuestion, kReplaceDeviceQuestion}));
    EXPECT_TRUE(fs::exists(headerPath));
    EXPECT_TRUE(fs::exists(devicePath));
}

TEST_F(GeneratorRun, NoToTheHeaderQuestionStopsAfterTheKernelList) {
    prompts.answers = {false};
    sheet.libraries = {"chosen.lib"};
    EXPECT_EQ(Run(Args(0, false, false)), kResultCancel);
    // The kernel list is already replaced when the header question is asked, while the driver
    // libraries wait until both files are written. A No therefore changes the first and not the
    // second.
    EXPECT_EQ(kernelLibs, (std::vector<std::string>{"/k/t0", "/k/c.a"}));
    EXPECT_EQ(driverLibs, std::vector<std::string>{"caller.lib"});
    EXPECT_FALSE(fs::exists(headerPath));
    EXPECT_FALSE(fs::exists(devicePath));
}

TEST_F(GeneratorRun, NoToTheDeviceQuestionLeavesBothFilesAndTheLibraries) {
    // This header has valid delimiters, so it can be rewritten without a question even though the
    // caller says it does not exist.
    WriteHeader(headerPath, kgtest::AllOn(), 0);
    const std::string oldHeader = kgtest::ReadFile(headerPath);
    prompts.answers = {false};
    sheet.libraries = {"chosen.lib"};
    EXPECT_EQ(Run(Args(0, false, false)), kResultCancel);
    EXPECT_EQ(prompts.asked, std::vector<std::string>{kReplaceDeviceQuestion});
    // The sheet held default values, unlike this header, so a header written before the device
    // question and left in place would show here.
    EXPECT_EQ(kgtest::ReadFile(headerPath), oldHeader);
    EXPECT_EQ(driverLibs, std::vector<std::string>{"caller.lib"});
    EXPECT_FALSE(fs::exists(devicePath));
}

// A file that cannot be written is said with its cause, and the run ends as a cancel with both
// files byte for byte as they were and the driver libraries untouched, whichever of the two it
// is (writable files in a folder that takes no new file are written in place). File modes bind only an ordinary user (the superuser ignores them): those rows run in a
// child that has become one.
TEST_F(GeneratorRun, AFileThatCannotBeWrittenLeavesBothFilesAsTheyWere) {
    // ReadOnly takes write permission from the file itself, Folder puts a directory at its path,
    // and ShutProjectFolder takes write permission from the folder around both files.
    enum class Blocker { ReadOnly, Folder, ShutProjectFolder };
    const struct {
        const char* name;
        bool header;  // else the device file
        Blocker blocker;
        // 0 rewrites the existing files between their delimiters, 1 is the wizard, which writes
        // them whole.
        int mode;
        const char* reason;  // "@" stands for the project folder; none: both written in place
    } cases[] = {
        {"read-only header, rewritten", true, Blocker::ReadOnly, 0, kReadOnlyFileReason},
        {"read-only header, written fresh", true, Blocker::ReadOnly, 1, kReadOnlyFileReason},
        {"folder at the header's path, rewritten", true, Blocker::Folder, 0, "Is a directory"},
        {"folder at the header's path, written fresh", true, Blocker::Folder, 1, "Is a directory"},
        {"read-only device file, rewritten", false, Blocker::ReadOnly, 0, kReadOnlyFileReason},
        {"read-only device file, written fresh", false, Blocker::ReadOnly, 1, kReadOnlyFileReason},
        {"folder at the device file's path, rewritten", false, Blocker::Folder, 0, "Is a directory"},
        {"folder at the device file's path, written fresh", false, Blocker::Folder, 1, "Is a directory"},
        // Both files are writable: a folder that takes no new file keeps them where they are.
        {"unwritable project folder, rewritten", true, Blocker::ShutProjectFolder, 0, nullptr},
        {"unwritable project folder, written fresh", true, Blocker::ShutProjectFolder, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(scratch.path(), fs::perms::owner_all);
        // An earlier row may have left a directory with a file inside at either path, which a
        // plain remove would refuse to delete.
        fs::remove_all(headerPath);
        fs::remove_all(devicePath);
        WriteHeader(headerPath, kgtest::AllOn(), 0);
        kgtest::WriteFile(headerPath, kgtest::ReadFile(headerPath) + "// mine\r\n");
        WriteDevice(devicePath, {{"old"}, {"h"}});
        const std::string blocked = c.header ? headerPath : devicePath;
        const std::string other = c.header ? devicePath : headerPath;
        const std::string keptBlocked = kgtest::ReadFile(blocked), keptOther = kgtest::ReadFile(other);
        if (c.blocker == Blocker::Folder) {
            fs::remove(blocked);
            fs::create_directory(blocked);
            // Content inside the directory makes it possible to check that a failed write did not
            // clear it away.
            kgtest::WriteFile((fs::path(blocked) / "inside").string(), "the user's");
        } else if (c.blocker == Blocker::ReadOnly) {
            fs::permissions(blocked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        // Rows that succeed replace this list, so it is reset before every attempt.
        driverLibs = {"caller.lib"};
        sheet.onRun = [](FakeSheet& s) {
            s.libraries = {"chosen.lib"};
            s.drivers = {{"new"}, {"h2"}};
        };
        sheet.result = c.mode ? kResultWizardFinish : kResultOk;
        // Everything to be checked is packed into one string, because a row may run in a child
        // process whose changes to the prompts and lists never reach this one. The parts are the
        // result code, each notice and the first driver library, joined by "|".
        const auto attempt = [&] {
            prompts = ScriptedPrompts{};
            // A folder reads as a broken file: its replace question comes first, and Yes tries to replace it.
            if (c.mode == 0 && c.blocker == Blocker::Folder) prompts.answers = {true};
            std::string seen = std::to_string(Run(Args(c.mode, true, true)));
            for (const std::string& shown : prompts.shown) seen += "|" + shown;
            return seen + "|" + driverLibs.front();
        };
        const bool shut = c.blocker == Blocker::ShutProjectFolder;
        // Read and execute still let the run list the folder and open its files, but no new entry
        // can be created in it.
        if (shut) fs::permissions(scratch.path(), fs::perms::owner_read | fs::perms::owner_exec);
        // The first argument is true for the rows that depend on file modes; a directory in the
        // way blocks any user.
        const std::optional<std::string> seen = RunRow(c.blocker != Blocker::Folder, scratch.path(), c.name, attempt);
        // Write access comes back before any check or early continue, so the next row can clear
        // the folder.
        fs::permissions(scratch.path(), fs::perms::owner_all);
        if (!seen) continue;
        // Without a reason the row must succeed: the finishing code, no notice, the chosen
        // library, both files changed and no temporary beside them.
        if (c.reason == nullptr) {
            EXPECT_EQ(*seen, std::to_string(c.mode ? kResultWizardFinish : kResultOk) + "|chosen.lib");
            EXPECT_NE(kgtest::ReadFile(blocked), keptBlocked);
            EXPECT_NE(kgtest::ReadFile(other), keptOther);
            for (const auto& e : fs::directory_iterator(scratch.path()))
                EXPECT_TRUE(e.path() == headerPath || e.path() == devicePath) << e.path();
            continue;
        }
        std::string reason = c.reason;
        if (const size_t at = reason.find('@'); at != std::string::npos) reason.replace(at, 1, scratch.path().string());
        // A folder at the device file's path is first a file that cannot be read.
        const std::string before = !c.header && c.mode == 0 && c.blocker == Blocker::Folder
                                       ? std::string(kDeviceCannotOpen) + "|"
                                       : std::string();
        // For the read-only header in mode 0 this is the cancel code, one notice made of the
        // message, the header's path and the reason on a new line, then "caller.lib". The script
        // holds no answers there, so a replace question would fail the row.
        EXPECT_EQ(*seen, std::to_string(kResultCancel) + "|" + before + kCannotWrite + blocked + "\n" + reason +
                             "|caller.lib");
        if (c.blocker == Blocker::Folder) {
            EXPECT_EQ(kgtest::ReadFile((fs::path(blocked) / "inside").string()), "the user's");
        } else {
            EXPECT_EQ(kgtest::ReadFile(blocked), keptBlocked);
        }
        // The other file could have been written, so this proves that a failure on one leaves no
        // half-finished pair.
        EXPECT_EQ(kgtest::ReadFile(other), keptOther);
        for (const auto& e : fs::directory_iterator(scratch.path()))
            EXPECT_TRUE(e.path() == headerPath || e.path() == devicePath) << e.path();
        fs::permissions(blocked, fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST_F(GeneratorRun, BackAndCancelWriteNothing) {
    // Both results leave the sheet without finishing, so they come back unchanged and even the
    // kernel list keeps its old entry.
    for (int result : {kResultWizardBack, kResultCancel}) {
        sheet.result = result;
        EXPECT_EQ(Run(Args(1, false, false)), result);
        EXPECT_FALSE(fs::exists(headerPath));
        EXPECT_FALSE(fs::exists(devicePath));
        EXPECT_EQ(kernelLibs, std::vector<std::string>{"stale.a"});
    }
}

TEST_F(GeneratorRun, RegistryMessagesWithoutTheKernelStillWriteTheFiles) {
    // Parsing an empty text leaves the profile without the library entries the fixture loaded.
    profile.Parse("");
    sheet.result = kResultWizardFinish;
    EXPECT_EQ(Run(Args(1, false, false)), kResultWizardFinish);
    // Both notices are shown in one run, so the first does not end it. The kernel list keeps its
    // old entry, but the files do not depend on the libraries and are still written.
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{kLibsMissing, kLibPathMissing}));
    EXPECT_EQ(kernelLibs, std::vector<std::string>{"stale.a"});
    EXPECT_TRUE(fs::exists(headerPath));
    EXPECT_TRUE(fs::exists(devicePath));
}

}  // namespace
