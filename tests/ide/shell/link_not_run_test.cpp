// A link whose command file cannot be made or cannot carry a setting never
// runs: the build's summary counts it as an error (so Go does not download
// the old program), the reason is said, and no partial command file stays.
// The rows that need file modes run as an ordinary user.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "build_rig.h"
#include "common/ordinary_user.h"
#include "ide/res/commands.h"

namespace linknotrun {
namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;
using buildtest::ReadFile;
using buildtest::Rig;

constexpr char kField = '\x1e';
constexpr char kRow = '\x1d';

struct Row {
    const char* name;
    bool needsModes;                // reachable only where modes are checked
    std::function<void(Rig&)> set;  // after a first build, with the load file removed
    std::string box;                // '@' stands for the command file's path, '#' for its folder
    bool failed;                    // the summary counts the link as one error
    std::string commandFile;        // afterwards: "-" absent, "/" a folder, kKept the good link's, else its content
};

// The command file a good link keeps as its record.
const std::string kKept = "kept";
const std::string kCommandFileHeader = "; NWB Generated Linker Command File\n";

const std::string kCreateFailed = "Failed creation of link command file.";
const std::string kRefusedQuote =
    "Object/Library modules: the link command file cannot carry a double quote (\"); the linker did not run.";
const std::string kRefusedFeed =
    "Object/Library modules: the link command file cannot carry a line feed; the linker did not run.";

std::vector<Row> Rows() {
    auto modules = [](const std::string& text) {
        return [text](Rig& rig) { rig.frame->Build().Tools().GetLinker()->SetOptionText(text); };
    };
    return {
        {"control", false, [](Rig&) {}, "", false, kKept},
        {"project folder of mode 555", true, [](Rig& rig) { ::chmod(rig.projectFolder.c_str(), 0555); },
         kCreateFailed + "\n@: cannot create a file in #: Permission denied", true, "-"},
        {"old command file of mode 444", true,
         [](Rig& rig) {
             const std::string path = rig.projectFolder + "demo.cmd";
             std::ofstream(path) << "; old\n";
             ::chmod(path.c_str(), 0444);
         },
         kCreateFailed + "\n@: Permission denied", true, "; old\n"},
        {"a quote in the module edit", false, modules("x\".lib"), kRefusedQuote, true, "-"},
        {"a line break in the module edit", false, modules("first.o\nsecond.o"), kRefusedFeed, true, "-"},
        {"a folder at the command file's path", false,
         [](Rig& rig) { fs::create_directory(rig.projectFolder + "demo.cmd"); }, kCreateFailed + "\n@: Is a directory",
         true, "/"},
    };
}

// Puts the project back as the first build left it, but for the load file.
void Restore(Rig& rig) {
    ::chmod(rig.projectFolder.c_str(), 0755);
    const std::string cmd = rig.projectFolder + "demo.cmd";
    ::chmod(cmd.c_str(), 0644);
    fs::remove_all(cmd);
    fs::remove(rig.projectFolder + "demo.ld");
    rig.frame->Build().Tools().GetLinker()->SetOptionText("");
    rig.ui.boxes.clear();
}

// The rows through one headless frame, one after another from the same built project:
// what the Build pane says after "Linking...", the boxes, the command file, whether a
// load file exists and the linker's error count.
std::string RunRows(const std::vector<const Row*>& rows) {
    Rig rig;
    rig.NewProject();
    rig.AddSample("counter.s");
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    std::string all;
    for (const Row* row : rows) {
        Restore(rig);
        row->set(rig);
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        const std::string pane = rig.BuildPane();
        const std::size_t linking = pane.find("Linking...\n");
        std::string boxes;
        for (const std::string& b : rig.BoxTexts()) boxes += b + "|";
        const std::string cmd = rig.projectFolder + "demo.cmd";
        const std::string command = fs::is_directory(cmd) ? "/" : fs::exists(cmd) ? ReadFile(cmd) : "-";
        std::ostringstream out;
        out << (linking == std::string::npos ? pane : pane.substr(linking)) << kField << boxes << kField << command
            << kField << rig.Exists("demo.ld") << kField << rig.frame->Build().GetLinkerErrorCount() << kField
            << rig.projectFolder;
        all += out.str() + kRow;
    }
    Restore(rig);  // so the scratch folder can go
    return all;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

void Check(const Row& row, const std::string& outcome) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> f = Split(outcome, kField);
    ASSERT_EQ(f.size(), 6u) << outcome;
    const std::string folder = f[5];
    std::string box = row.box;
    if (const std::size_t at = box.find('@'); at != std::string::npos) box.replace(at, 1, folder + "demo.cmd");
    if (const std::size_t at = box.find('#'); at != std::string::npos)
        box.replace(at, 1, folder.substr(0, folder.size() - 1));
    // The Build pane keeps the reason above the summary.
    const std::string expectedPane = row.failed ? "Linking...\n" + box + "\n\ndemo.ld - 1 error(s), 0 warning(s)\n"
                                                : "Linking...\n\ndemo.ld - 0 error(s), 0 warning(s)\n";
    EXPECT_EQ(f[0], expectedPane);
    EXPECT_EQ(f[1], row.box.empty() ? "" : box + "|");
    if (row.commandFile == kKept) {
        EXPECT_EQ(f[2].rfind(kCommandFileHeader, 0), 0u) << f[2];
    } else {
        EXPECT_EQ(f[2], row.commandFile);
    }
    EXPECT_EQ(f[3], row.failed ? "0" : "1");  // no load file but the one a real link makes
    EXPECT_EQ(f[4], row.failed ? "1" : "0");  // what Go asks before it downloads
}

void CheckAll(const std::vector<const Row*>& rows, const std::string& outcomes) {
    const std::vector<std::string> each = Split(outcomes, kRow);
    ASSERT_EQ(each.size(), rows.size() + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) Check(*rows[i], each[i]);
}

TEST(LinkNotRun, EveryRowAsAnOrdinaryUser) {
    const std::vector<Row> rows = Rows();
    std::vector<const Row*> all;
    for (const Row& row : rows) all.push_back(&row);
    const testuser::Run run = testuser::RunAsOrdinaryUser(
        [&all] { return RunRows(all); }, {NV_BIN_DIR "/qlink32.so", NV_SAMPLES_DIR "/counter.s", NV_DEVICEDB_SCHEMA_SQL,
                                          NV_DEVICEDB_ROWS_SQL, NV_PROJECT_FIXTURE_SQL});
    if (run.kind == testuser::Run::NoUser) GTEST_SKIP() << run.text;
    ASSERT_EQ(run.kind, testuser::Run::Ran) << run.text;
    CheckAll(all, run.text);
}

// The rows that need no file modes, as whoever runs the tests (root in CI).
TEST(LinkNotRun, TheRowsWithoutFileModesAsThisUser) {
    const std::vector<Row> rows = Rows();
    std::vector<const Row*> some;
    for (const Row& row : rows)
        if (!row.needsModes) some.push_back(&row);
    CheckAll(some, RunRows(some));
}

}  // namespace
}  // namespace linknotrun
