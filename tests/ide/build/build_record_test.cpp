// The record beside an output of what made it: Build builds an output again
// unless its record names the command it would run now, the inputs as the run
// read them and the file as that run left it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/file_text.h"
#include "common/scratch_folder.h"
#include "ide/build/build_record.h"

namespace nwb {
namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The record of `job` as a run that began now would write it; true when written.
bool Record(const BuildJob& job) {
    const std::optional<std::vector<FileStamp>> inputs = StampInputs(job);
    return inputs && !WriteBuildRecord(job, *inputs);
}

BuildJob JobOf(const std::string& output, std::vector<std::string> command, std::vector<std::string> inputs = {}) {
    return BuildJob{{output}, std::move(inputs), std::move(command)};
}

TEST(BuildRecord, OnlyTheRecordedCommandOfTheFileAsItWasMadeIsCurrent) {
    const std::vector<std::string> made{"/opt/nwb/qasm", "-o/p/val.o", "-d", "VAL=1", "/p/val.s"};
    // The source beside the output: "val.s".
    auto sourceOf = [](const std::string& o) { return o.substr(0, o.size() - 1) + "s"; };
    auto setTime = [](const std::string& path, std::chrono::seconds by) {
        fs::last_write_time(path, fs::last_write_time(path) + by);
    };
    const struct {
        const char* name;
        std::function<void(const std::string& output)> change;  // after the record was written
        std::vector<std::string> now;                            // the command the build would run now
        BuildRecordState state;
    } cases[] = {
        {"the same command", [](const std::string&) {}, made, BuildRecordState::Current},
        {"no record (a project from before records)",
         [](const std::string& o) { fs::remove(BuildRecordPath(o)); }, made, BuildRecordState::Missing},
        {"no output", [](const std::string& o) { fs::remove(o); }, made, BuildRecordState::Missing},
        {"another value", [](const std::string&) {},
         {"/opt/nwb/qasm", "-o/p/val.o", "-d", "VAL=2", "/p/val.s"}, BuildRecordState::OtherCommand},
        {"the same bytes split otherwise", [](const std::string&) {},
         {"/opt/nwb/qasm", "-o/p/val.o", "-dVAL=1", "/p/val.s"}, BuildRecordState::OtherCommand},
        {"one argument more", [](const std::string&) {},
         {"/opt/nwb/qasm", "-o/p/val.o", "-d", "VAL=1", "-g", "/p/val.s"}, BuildRecordState::OtherCommand},
        {"the output written since by something else",
         [](const std::string& o) { Write(o, "another object, longer than the first\n"); }, made,
         BuildRecordState::OtherOutput},
        {"the output's time changed since",
         [](const std::string& o) {
             fs::last_write_time(o, fs::last_write_time(o) + std::chrono::seconds(1));
         },
         made, BuildRecordState::OtherOutput},
        {"garbage", [](const std::string& o) { Write(BuildRecordPath(o), "not a record\n"); }, made,
         BuildRecordState::Damaged},
        {"empty", [](const std::string& o) { Write(BuildRecordPath(o), ""); }, made, BuildRecordState::Damaged},
        {"cut short",
         [](const std::string& o) {
             const std::string text = ReadAll(BuildRecordPath(o));
             Write(BuildRecordPath(o), text.substr(0, text.size() - 4));
         },
         made, BuildRecordState::Damaged},
        {"bytes after its end",
         [](const std::string& o) { std::ofstream(BuildRecordPath(o), std::ios::app) << "x"; }, made,
         BuildRecordState::Damaged},
        {"a length past the end",
         [](const std::string& o) {
             std::string text = ReadAll(BuildRecordPath(o));
             text.replace(text.rfind("\n8 ") + 1, 1, "99");
             Write(BuildRecordPath(o), text);
         },
         made, BuildRecordState::Damaged},
        // The source is the input the run read: another file there, whatever its time, is not.
        {"the source set back in time (a copy from a backup)",
         [&](const std::string& o) { setTime(sourceOf(o), -std::chrono::hours(24)); }, made,
         BuildRecordState::OtherInput},
        {"the source rewritten, its size and time put back",
         [&](const std::string& o) {
             const auto time = fs::last_write_time(sourceOf(o));
             Write(sourceOf(o), "  ld a,2\n");
             fs::last_write_time(sourceOf(o), time + std::chrono::nanoseconds(1));
         },
         made, BuildRecordState::OtherInput},
        {"the source gone", [&](const std::string& o) { fs::remove(sourceOf(o)); }, made,
         BuildRecordState::OtherInput},
        {"a folder in its place",
         [](const std::string& o) {
             fs::remove(BuildRecordPath(o));
             fs::create_directory(BuildRecordPath(o));
         },
         made, BuildRecordState::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch("nwbrec");
        const std::string output = (scratch.path() / "val.o").string();
        Write(sourceOf(output), "  ld a,1\n");
        Write(output, "object\n");
        ASSERT_TRUE(Record(JobOf(output, made, {sourceOf(output)})));
        EXPECT_EQ(CheckBuildRecord(JobOf(output, made, {sourceOf(output)})), BuildRecordState::Current);
        c.change(output);
        EXPECT_EQ(CheckBuildRecord(JobOf(output, c.now, {sourceOf(output)})), c.state);
    }
}

// Any byte of an argument comes back as it was: a line end or a blank in a
// value is no separator of the record.
TEST(BuildRecord, ArgumentsComeBackByteForByte) {
    ScratchFolder scratch("nwbrec");
    const std::string output = (scratch.path() / "demo.lib").string();
    Write(output, "library\n");
    const std::vector<std::string> made{"qlib32", "", "a b", "line\nend", "12 x", std::string("\0\xff", 2), "caf\xc3\xa9"};
    ASSERT_TRUE(Record(JobOf(output, made)));
    EXPECT_EQ(CheckBuildRecord(JobOf(output, made)), BuildRecordState::Current);
    std::vector<std::string> other = made;
    other[3] = "line";
    other.insert(other.begin() + 4, "end");
    EXPECT_EQ(CheckBuildRecord(JobOf(output, other)), BuildRecordState::OtherCommand);
}

// What the tool is handed beside its command line is part of what made the output; a record
// from before it was kept names none, so an output of a run that is handed something is made
// once more and is current from then on.
TEST(BuildRecord, TheGivenPartGoesWithTheCommandAndARecordWithoutItIsDamaged) {
    ScratchFolder scratch("nwbrec");
    const std::string output = (scratch.path() / "val.o").string();
    Write(output, "object\n");
    const std::vector<std::string> command{"qasm", "-pOrvoNB", "val.s"};
    const auto given = [&](std::vector<std::string> items) {
        BuildJob job = JobOf(output, command);
        job.given = std::move(items);
        return job;
    };
    const std::string chip = "[OrvoNB]\nCATEGORY = OrvoN\nRANGE = ROM %0 , %20000\n\n";
    ASSERT_TRUE(Record(given({chip})));
    EXPECT_EQ(CheckBuildRecord(given({chip})), BuildRecordState::Current);
    EXPECT_EQ(CheckBuildRecord(given({"[OrvoNB]\nCATEGORY = OrvoN\nRANGE = ROM %0 , %40000\n\n"})),
              BuildRecordState::OtherCommand);
    EXPECT_EQ(CheckBuildRecord(given({})), BuildRecordState::OtherCommand);

    // A record that ends with its command lacks its given part: no record of this form.
    ASSERT_TRUE(Record(given({})));
    std::string text;
    {
        std::ifstream in(BuildRecordPath(output), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_TRUE(text.ends_with("\n0\n")) << text;
    text.resize(text.size() - 2);
    Write(BuildRecordPath(output), text);
    EXPECT_EQ(CheckBuildRecord(given({})), BuildRecordState::Damaged);
}

// A record is written whole or not at all, and never for an output that is not there.
TEST(BuildRecord, NoRecordWithoutItsOutputAndNoneLeftHalfWritten) {
    ScratchFolder scratch("nwbrec");
    const std::string output = (scratch.path() / "val.o").string();
    EXPECT_FALSE(Record(JobOf(output, {"qasm"})));
    EXPECT_FALSE(fs::exists(BuildRecordPath(output)));
    Write(output, "object\n");
    // An input that is not there: the run read something else, which no record may name.
    EXPECT_FALSE(Record(JobOf(output, {"qasm"}, {output + ".missing.s"})));
    EXPECT_FALSE(fs::exists(BuildRecordPath(output)));
    ASSERT_TRUE(Record(JobOf(output, {"qasm", "-d", "VAL=1"})));
    // Only the record is in the folder: the temporary name is gone.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"val.o", "val.o.made"}));
    RemoveBuildRecord(output);
    EXPECT_EQ(CheckBuildRecord(JobOf(output, {"qasm", "-d", "VAL=1"})), BuildRecordState::Missing);
}

// A source's includes are the project scan's: one that is gone is recorded as
// gone, so the output is current until the file is there again (and the other
// way round), and is not built at every build.
TEST(BuildRecord, AnIncludeThatIsGoneIsRecordedAsGone) {
    const fs::path folder = fs::temp_directory_path() / ("nwb-record-gone-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string output = (folder / "val.o").string(), source = (folder / "val.s").string();
    const std::string include = (folder / "defs.inc").string();
    Write(output, "object\n");
    Write(source, "include \"defs.inc\"\n");
    BuildJob job = JobOf(output, {"qasm", source}, {source, include});
    job.includesFrom = 1;
    ASSERT_TRUE(Record(job));
    EXPECT_EQ(CheckBuildRecord(job), BuildRecordState::Current);
    Write(include, "VAL equ 1\n");
    EXPECT_EQ(CheckBuildRecord(job), BuildRecordState::OtherInput);
    ASSERT_TRUE(Record(job));
    EXPECT_EQ(CheckBuildRecord(job), BuildRecordState::Current);
    fs::remove(include);
    EXPECT_EQ(CheckBuildRecord(job), BuildRecordState::OtherInput);
    // The source itself is no include: without it there is no record.
    fs::remove(source);
    EXPECT_FALSE(Record(job));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace nwb

namespace nwb {
namespace {

// A record that cannot be written names the output that stands in its way: one missing is
// called missing, one that is there but no regular file is called so.
TEST(BuildRecord, AnOutputWithoutAStampIsNamedMissingOrNoRegularFile) {
    ScratchFolder scratch("nwbrec");
    const std::string load = (scratch.path() / "demo.hex").string();
    const std::string absolute = (scratch.path() / "demo.ld").string();
    Write(absolute, "absolute\n");
    const BuildJob job{{absolute, load}, {}, {"qlink", "demo.cmd"}};
    EXPECT_EQ(WriteBuildRecord(job, {}), load + " is missing");
    fs::create_directory(load);
    EXPECT_EQ(WriteBuildRecord(job, {}), load + " is no regular file");
    EXPECT_FALSE(fs::exists(BuildRecordPath(absolute)));
}

}  // namespace
}  // namespace nwb
