// Links through the real qlink32.so, and the failures around the command file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "build_fixture.h"
#include "ide/build/linker_driver.h"
#include "ide/project/families.h"
#include "linker_fixture.h"

namespace nwb {
namespace {

namespace fs = std::filesystem;

// Each test builds its own rig, so each has its own project folder, linker state and recorded
// output. The program folder decides whether the linker library can be found: tests pass
// "/nonexistent" to make loading fail.
struct LinkRig : test::BuildRig {
    test::TempFolder project{"nwblink"};
    NrLinker linker{context};
    TARGETINFO target;
    LinkJob job;
    explicit LinkRig(std::string programFolder = NV_BIN_DIR) : BuildRig(std::move(programFolder)) {
        // The job keeps a pointer to this rig's own target, so a test may change `target` after
        // construction and the link sees it. A copied rig would still point into the old one.
        job.target = &target;
        job.projectFolder = project.folder();
        job.projectName = "demo";
    }
    // Runs the link on a second thread and waits for it. `ok` is written there and read after the
    // join, so the result and the rig's recordings can be read without a lock.
    bool linkOnWorker() {
        bool ok = false;
        std::thread worker([&] { ok = linker.RunLinker(job); });
        worker.join();
        return ok;
    }
    fs::path file(const std::string& name) const { return project.path() / name; }
};

// Runs the console assembler in `folder`; its exit status.
int assemble(const fs::path& folder, std::vector<std::string> args) {
    // The child leaves through `_exit`, so it doesn't run the test program's exit handlers or
    // flush its copied buffers a second time.
    const pid_t child = ::fork();
    if (child == 0) {
        // The arguments use names relative to the project folder, so the child has to be in it
        // first. 127 reports a failed chdir as well as a failed exec.
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        args.insert(args.begin(), "qasm");
        // The pointers borrow the strings in `args`, so they are taken after the insert above,
        // which may move those strings. The list must end in a null pointer for `execv`.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv((std::string(NV_BIN_DIR) + "/qasm").c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status; -1 keeps such an end from comparing equal to
    // 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The OrvoN sample assembled in the project folder and linked with a new project's settings.
void linkCounterSample(LinkRig& rig) {
    fs::copy_file(fs::path(NV_SAMPLES_DIR) / "counter.s", rig.file("counter.s"));
    // A failed ASSERT returns from this helper alone, not from the test that called it. That is
    // why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(assemble(rig.project.path(), {"-q", "-g", "-pOrvoN", "-ocounter.o", "counter.s"}), 0);
    rig.linker.SetDebugDefaults();
    // The entry names the source by full path, file name and stem. The object, counter.o, was put
    // beside it by the step above.
    rig.job.files = {{rig.file("counter.s").string(), "counter.s", "counter"}};
    ASSERT_TRUE(rig.linkOnWorker()) << rig.output.BuildText();
}

TEST(LinkerRun, TheSampleLinksThroughTheLibrary) {
    LinkRig rig;
    ASSERT_NO_FATAL_FAILURE(linkCounterSample(rig));
    EXPECT_EQ(rig.linker.Errors(), 0);
    for (const char* name : {"demo.ld", "demo.hex", "demo.map"}) EXPECT_TRUE(fs::exists(rig.file(name))) << name;
    // Guards `front()` below, and also makes the last comparison mean something: a missing
    // demo.cmd would read as an empty string, which can't equal a non-empty echo.
    ASSERT_FALSE(rig.output.tool.empty());
    EXPECT_EQ(rig.output.tool.front(), "; NWB Generated Linker Command File\n");
    // The command file of a good link stays as its record: what was echoed.
    std::string echoed;
    // The recorded strings carry their own line ends, so they are joined with nothing between them
    // to compare byte for byte with the file.
    for (const auto& line : rig.output.tool) echoed += line;
    std::ifstream kept(rig.file("demo.cmd"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), echoed);
}

// The linker's echo is its command file: those lines, saved as they were shown and given to the
// console linker in the project folder, link the same load file the IDE's link wrote.
TEST(LinkerRun, TheEchoedCommandFileLinksTheSameLoadFileThroughTheConsoleLinker) {
    LinkRig rig;
    ASSERT_NO_FATAL_FAILURE(linkCounterSample(rig));
    std::string echoed;
    for (const auto& line : rig.output.tool) echoed += line;
    // A file that can't be opened reads as an empty string, so the first result is checked for
    // content. Otherwise two missing files would compare as equal.
    auto read = [&](const char* name) {
        std::ifstream in(rig.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string ideHex = read("demo.hex");
    ASSERT_FALSE(ideHex.empty());
    // The first link's results go away before the second link, so the final comparison can't pass
    // on a leftover demo.hex.
    for (const char* name : {"demo.hex", "demo.ld", "demo.map"}) fs::remove(rig.file(name));
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // before the child process starts.
    std::ofstream(rig.file("echoed.cmd"), std::ios::binary) << echoed;

    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(rig.project.path().c_str()) != 0) ::_exit(127);
        const std::string program = std::string(NV_BIN_DIR) + "/qlink";
        ::execl(program.c_str(), "qlink", "-q", "echoed.cmd", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status has a meaning only if the child ended by itself, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read("demo.hex"), ideHex);
}

// Every file a link writes is among those the driver names before it runs,
// for processors whose hex link writes one file, two, or one of another kind:
// the command file, both kinds of load file, the record, the map, the symbol file.
TEST(LinkerRun, EveryFileALinkWritesIsNamedBeforeItRuns) {
    const struct {
        int processorCode;
        const char* processor;
        fs::path source;
        std::vector<const char*> hex;  // the hex kinds its link writes
    } families[] = {
        {kProcessorOrvoN, "OrvoN", fs::path(NV_SAMPLES_DIR) / "counter.s", {"demo.hex"}},
        {kProcessorVelk, "Velk", fs::path(NV_SAMPLES_DIR) / "velk/bcdsum.s", {"demo.hex", "demo.dat"}},
        {kProcessorDalenA, "DalenA", fs::path(NV_SAMPLES_DIR) / "scale.s", {"demo.ihx"}},
    };
    for (const auto& family : families) {
        SCOPED_TRACE(family.processor);
        LinkRig rig;
        // For velk/bcdsum.s the name is bcdsum.s and the base bcdsum. The source is copied flat
        // into the project folder, and its object becomes bcdsum.o.
        const std::string name = family.source.filename().string(), base = family.source.stem().string();
        fs::copy_file(family.source, rig.file(name));
        ASSERT_EQ(assemble(rig.project.path(), {"-q", "-g", std::string("-p") + family.processor, "-o" + base + ".o", name}), 0);
        rig.target.familyId = family.processorCode;
        rig.linker.SetDebugDefaults();
        rig.linker.Settings().both = 1;
        rig.linker.Settings().mapFile = 1;
        rig.linker.Settings().debugInfo = 1;
        rig.job.files = {{rig.file(name).string(), name, base}};
        // The same two load files are given for each processor, though DalenA's link writes
        // demo.ihx and Velk's adds demo.dat. Those further names have to come from the driver.
        rig.job.loadFiles = {rig.file("demo.ld").string(), rig.file("demo.hex").string()};
        BuiltFiles named;
        // Asked before the link, while none of its results exist, so the list can't be drawn from
        // what lies in the folder.
        rig.linker.AddBuiltFiles(rig.job, named);
        ASSERT_TRUE(rig.linkOnWorker()) << rig.output.BuildText();

        std::set<std::string> listed;
        for (const BuiltFile& file : named) listed.insert(file.path);
        std::set<std::string> written;
        // Whatever is in the folder apart from the two inputs, the source and its object, counts
        // as written by the link.
        for (const auto& entry : fs::directory_iterator(rig.project.path()))
            if (entry.path().filename() != name && entry.path().filename() != base + ".o") written.insert(entry.path().string());
        for (const char* file : {"demo.cmd", "demo.ld", "demo.map", "demo.sym"})
            EXPECT_EQ(written.count(rig.file(file).string()), 1u) << file;
        for (const char* file : family.hex) EXPECT_EQ(written.count(rig.file(file).string()), 1u) << file;
        // The check goes one way: a written file must be named, but a named file need not have
        // been written. The presence checks above keep this loop from passing on an empty set.
        for (const std::string& path : written) EXPECT_EQ(listed.count(path), 1u) << path << " is not named";
    }
}

// An OrvoB program with a section for every directive of the command file.
constexpr const char* kBankedSource =
    "        .global start, far, near\n"
    "        .extern STACK\n"
    "        .text\n"
    "start:  nop\n"
    "        call far\n"
    "        call near\n"
    "        ld hl,STACK\n"
    "        ret\n"
    "        .sect \"vectors\"\n"
    "        .word start\n"
    "        .sect \"boot\"\n"
    "        nop\n"
    "        .sect \"strings\"\n"
    "        .byte 1,2\n"
    "        .sect \"init\"\n"
    "        .byte 3\n"
    "        .sect \"table\"\n"
    "        .byte 4\n"
    "        .sect \"scratch\"\n"
    "        .byte 0\n"
    "        .sect \"bank1\"\n"
    "far:    ret\n"
    "        .sect \"bank2\"\n"
    "near:   ret\n";

TEST(LinkerRun, EveryKindOfLineLinksThroughTheLibrary) {
    for (int radix : {kRadixHex, kRadixDecimal}) {
        LinkRig rig;
        std::ofstream(rig.file("main.s")) << kBankedSource;
        ASSERT_EQ(assemble(rig.project.path(), {"-q", "-g", "-pOrvoB", "-omain.o", "main.s"}), 0);
        test::setSpaces(rig.target, {{"ROM", 0, 0x10000}});
        TARGETINFO& t = rig.target;
        // Through the option items, as the workspace hands them over.
        const char* items[] = {
            " -Z -g -m -q -w -W -v", " -V '%8'", " -A vectors ROM", " -A boot ROM", " -A strings ROM", " -A init ROM",
            " -A table ROM", " -A scratch ROM", " -A bank1 ROM", " -A bank2 ROM", " -R vectors %0 : %FF",
            " -d STACK = '%FFF0'", " -l boot '8000h'", " -G all = 'strings,init'", " -N 'scratch'",
            " -c table ROM @ '%9000'", " -c init ROM @ ''", " -o ROM .text,strings", " -B W ROM %1000 , %1000",
            " -b bank1 W @ ''", " -b bank2 W @ '3000'",
        };
        rig.linker.SetDefaults();
        // The items build on each other: ROM comes from the spaces set above, and the bank items
        // refer to the area W that `-B` defines before them.
        for (const char* item : items) ASSERT_TRUE(rig.linker.ParseItem(item, t)) << item;
        rig.linker.SetRadix(radix);
        rig.job.files = {{rig.file("main.s").string(), "main.s", "main"}};
        EXPECT_TRUE(rig.linkOnWorker()) << rig.output.BuildText();
        EXPECT_EQ(rig.linker.Errors(), 0) << rig.output.BuildText();
        for (const char* name : {"demo.ld", "demo.hex", "demo.map"}) EXPECT_TRUE(fs::exists(rig.file(name))) << name;
        EXPECT_TRUE(fs::exists(rig.file("demo.cmd")));
        std::string echoed;
        for (const auto& line : rig.output.tool) echoed += line;
        // These lines are the same in both passes. The addresses '8000h' and '3000' both come out
        // with a percent sign, as %8000 and %3000, and the empty address of init adds nothing
        // after ROM.
        for (const char* line : {"Bankvector %8\n", "Order .text,strings\n", "Locate boot %8000\n", "Bank bank2 W %3000\n",
                                 "Noload scratch\n", "Copy init ROM\n", "Group all = strings,init\n", "-W\n"})
            EXPECT_NE(echoed.find(line), std::string::npos) << line;
        // The bank area is the line checked here that follows the radix: %1000 is 16 * 16 * 16 =
        // 4096, so the decimal pass shows 4096 for both numbers.
        EXPECT_NE(echoed.find(radix == kRadixHex ? "Bankarea W,ROM,%1000,%1000\n" : "Bankarea W,ROM,4096,4096\n"),
                  std::string::npos);
    }
}

// A link that did not run counts one error and says why, in a box and in the Build pane.
TEST(LinkerRun, ACommandFileThatCannotBeWrittenFailsTheLinkWithOneError) {
    const struct {
        const char* name;
        std::function<void(LinkRig&)> set;
        std::string box;  // '@' stands for the command file's path, '#' for its folder
        MsgIcon icon;
        bool symlinkStays;
    } cases[] = {
        {"a folder that is gone", [](LinkRig& r) { r.job.projectFolder = r.project.folder() + "gone/"; },
         "Failed creation of link command file.\n@: cannot create a file in #: No such file or directory", MsgIcon::Information, false},
        {"a folder at the file's path", [](LinkRig& r) { fs::create_directory(r.file("demo.cmd")); },
         "Failed creation of link command file.\n@: Is a directory", MsgIcon::Information, false},
        {"a full device behind the file", [](LinkRig& r) { r.project.link("demo.cmd", "/dev/full"); },
         "Failed writing linker command file.\n@: No space left on device", MsgIcon::None, true},
        {"a quote in a file name",
         [](LinkRig& r) {
             // The quote is in the job's file list alone; no such file is created, as the link is
             // refused for the name itself.
             r.job.files = {{r.project.folder() + "a\"b.o", "a\"b.o", "a\"b"}};
         },
         "Project files: the link command file cannot carry a double quote (\"); the linker did not run.",
         MsgIcon::Warning, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig rig("/nonexistent");  // the linker would not load either: the command file's failure comes first
        c.set(rig);
        EXPECT_FALSE(rig.linkOnWorker());
        EXPECT_EQ(rig.linker.Errors(), 1);
        std::string box = c.box;
        // Taken after `set`, since the first case moves the project folder. There '@' becomes the
        // path of demo.cmd inside gone/ and '#' becomes that folder without its final slash.
        const std::string path = NrLinker::CommandFilePath(rig.job);
        if (const auto at = box.find('@'); at != std::string::npos) box.replace(at, 1, path);
        if (const auto at = box.find('#'); at != std::string::npos)
            box.replace(at, 1, fs::path(path).parent_path().string());
        // Exactly one box is expected, and the test stops here otherwise, because the next lines
        // index it.
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_EQ(rig.ui.boxes[0].text, box);
        EXPECT_EQ(rig.ui.boxes[0].icon, c.icon);
        EXPECT_EQ(rig.output.BuildText(), box + "\n");
        // `is_symlink` looks at the link itself, so this shows that the failed write left the
        // user's link in place.
        EXPECT_EQ(fs::is_symlink(rig.file("demo.cmd")), c.symlinkStays);
        // This check follows links. It holds for a missing file, for a folder, and for the link to
        // /dev/full, which leads to a device.
        EXPECT_FALSE(fs::is_regular_file(rig.file("demo.cmd")));  // no partial file
    }
}

// The project folder is usable here, so the run gets past the command file and fails at loading
// the library.
TEST(LinkerRun, AMissingLinkerFailsTheLinkAndRemovesTheCommandFile) {
    LinkRig rig("/nonexistent");
    EXPECT_FALSE(rig.linkOnWorker());
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "qlink32.so not found.");
    EXPECT_EQ(rig.linker.Errors(), 1);
    // A good link keeps demo.cmd as its record; a link that did not run must leave none behind.
    EXPECT_FALSE(fs::exists(rig.file("demo.cmd")));
}

}  // namespace
}  // namespace nwb
