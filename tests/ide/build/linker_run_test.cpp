// Links through the real qlink32.so, and the failures around the command file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "build_fixture.h"
#include "ide/build/linker_driver.h"
#include "linker_fixture.h"

namespace nwb {
namespace {

namespace fs = std::filesystem;

struct LinkRig : test::BuildRig {
    test::TempFolder project{"nwblink"};
    NrLinker linker{context};
    TARGETINFO target;
    LinkJob job;
    explicit LinkRig(std::string programFolder = NV_BIN_DIR) : BuildRig(std::move(programFolder)) {
        job.target = &target;
        job.projectFolder = project.folder();
        job.projectName = "demo";
    }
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
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        args.insert(args.begin(), "qasm");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv((std::string(NV_BIN_DIR) + "/qasm").c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LinkerRun, TheSampleLinksThroughTheLibrary) {
    LinkRig rig;
    fs::copy_file(fs::path(NV_SAMPLES_DIR) / "counter.s", rig.file("counter.s"));
    ASSERT_EQ(assemble(rig.project.path(), {"-q", "-g", "-pOrvoN", "-ocounter.o", "counter.s"}), 0);
    rig.linker.SetDebugDefaults();
    rig.job.files = {{rig.file("counter.s").string(), "counter.s", "counter"}};
    EXPECT_TRUE(rig.linkOnWorker()) << rig.output.BuildText();
    EXPECT_EQ(rig.linker.Errors(), 0);
    for (const char* name : {"demo.ld", "demo.hex", "demo.map"}) EXPECT_TRUE(fs::exists(rig.file(name))) << name;
    EXPECT_FALSE(fs::exists(rig.file("demo.cmd")));
    EXPECT_FALSE(rig.output.tool.empty());
    EXPECT_EQ(rig.output.tool.front(), "; NWB Generated Linker Command File\n");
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
        for (const char* item : items) ASSERT_TRUE(rig.linker.ParseItem(item, t)) << item;
        rig.linker.SetRadix(radix);
        rig.job.files = {{rig.file("main.s").string(), "main.s", "main"}};
        EXPECT_TRUE(rig.linkOnWorker()) << rig.output.BuildText();
        EXPECT_EQ(rig.linker.Errors(), 0) << rig.output.BuildText();
        for (const char* name : {"demo.ld", "demo.hex", "demo.map"}) EXPECT_TRUE(fs::exists(rig.file(name))) << name;
        EXPECT_FALSE(fs::exists(rig.file("demo.cmd")));
        std::string echoed;
        for (const auto& line : rig.output.tool) echoed += line;
        for (const char* line : {"Bankvector %8\n", "Order .text,strings\n", "Locate boot %8000\n", "Bank bank2 W %3000\n",
                                 "Noload scratch\n", "Copy init ROM\n", "Group all = strings,init\n", "-W\n"})
            EXPECT_NE(echoed.find(line), std::string::npos) << line;
        EXPECT_NE(echoed.find(radix == kRadixHex ? "Bankarea W,ROM,%1000,%1000\n" : "Bankarea W,ROM,4096,4096\n"),
                  std::string::npos);
    }
}

TEST(LinkerRun, AnUncreatableCommandFileFailsTheLinkWithoutRunningIt) {
    LinkRig rig("/nonexistent");  // the linker would not load either: 61249 comes first
    rig.job.projectFolder = rig.project.folder() + "gone/";
    EXPECT_FALSE(rig.linkOnWorker());
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "Failed creation of link command file.");
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Information);
}

TEST(LinkerRun, AFailedWriteIsShownOnceAndTheFileIsLeft) {
    LinkRig rig("/nonexistent");  // a linker run would show "not found"
    rig.project.link("demo.cmd", "/dev/full");
    EXPECT_FALSE(rig.linkOnWorker());
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "Failed writing linker command file.");
    EXPECT_TRUE(fs::is_symlink(rig.file("demo.cmd")));
}

TEST(LinkerRun, AQuoteInAFileNameFailsLikeAWriteAndTheLinkerDoesNotRun) {
    LinkRig rig("/nonexistent");
    rig.job.files = {{rig.project.folder() + "a\"b.o", "a\"b.o", "a\"b"}};
    EXPECT_FALSE(rig.linkOnWorker());
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "Failed writing linker command file.");
    EXPECT_TRUE(fs::exists(rig.file("demo.cmd")));
}

TEST(LinkerRun, AMissingLinkerFailsTheLinkAndRemovesTheCommandFile) {
    LinkRig rig("/nonexistent");
    EXPECT_FALSE(rig.linkOnWorker());
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "qlink32.so not found.");
    EXPECT_FALSE(fs::exists(rig.file("demo.cmd")));
}

}  // namespace
}  // namespace nwb
