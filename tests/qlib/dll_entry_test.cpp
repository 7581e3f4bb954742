// qlib32.so as the IDE's library build calls it: the same library as the
// console qlib writes for the same command line, its texts through the
// record's callback with CR LF line ends, a failed run counted as one error,
// the host's cancel honoured, and a second run in the same loaded library
// writing the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/tool_run.h"
#include "qlibrunner.h"

namespace {

using qlibtest::RunResult;
using qlibtest::Workspace;

constexpr const char* kEntry = "qlib32dllentry";
constexpr const char* kProgram = "/opt/ide/qlib";  // element 0, as the IDE names it

class Qlib32 : public ::testing::Test {
protected:
    void SetUp() override {
        ws.writeText("blink.s", "blink::\t.byte 1, 2\nled::\t.byte 3\n");
        ws.writeText("delay.s", "delay::\t.byte 9\n");
        for (const char* source : {"blink.s", "delay.s"}) {
            RunResult r = ws.runProgram(QASM_PATH, {"-P", "-pOrvoN", "-o", source});
            ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        }
        ws.setDate("blink.o", 1000000000);
        ws.setDate("delay.o", 1000086400);
        ASSERT_NO_FATAL_FAILURE(openToolLibrary(library, QLIB32_PATH, kEntry));
    }
    // One call with the counters reset; the entry's result.
    int Call(std::vector<std::string> args) {
        record = DllEntryArgs{};
        errors = warnings = -1;
        record.errors = &errors;
        record.warnings = &warnings;
        run.clear();
        return callTool(library, kProgram, std::move(args), record, &run);
    }
    std::string At(const char* name) const { return ws.path(name).string(); }

    Workspace ws;
    toolhost::ToolLibrary library;
    CollectingRun run;
    DllEntryArgs record{};
    std::int32_t errors = -1, warnings = -1;
};

TEST_F(Qlib32, BuildsTheConsoleLibraryAndASecondRunTheSameBytes) {
    // The IDE's command line: quiet, the library, the objects by full path.
    ASSERT_EQ(Call({"-a", "-q", At("ide.lib"), At("blink.o"), At("delay.o")}), 0) << run.text;
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(warnings, 0);
    EXPECT_EQ(run.text, "");
    ASSERT_EQ(ws.run({"-a", "-q", "console.lib", "blink.o", "delay.o"}).exitCode, 0);
    const auto first = ws.read("ide.lib");
    EXPECT_EQ(first, ws.read("console.lib"));

    // The same loaded library again, as a second build in one process.
    std::filesystem::remove(ws.path("ide.lib"));
    ASSERT_EQ(Call({"-a", "-q", At("ide.lib"), At("blink.o"), At("delay.o")}), 0) << run.text;
    EXPECT_EQ(ws.read("ide.lib"), first);
    EXPECT_TRUE(ws.leftovers().empty());

    // Loaded afresh, as the IDE does for every run.
    std::filesystem::remove(ws.path("ide.lib"));
    library.close();
    ASSERT_NO_FATAL_FAILURE(openToolLibrary(library, QLIB32_PATH, kEntry));
    ASSERT_EQ(Call({"-a", "-q", At("ide.lib"), At("blink.o"), At("delay.o")}), 0) << run.text;
    EXPECT_EQ(ws.read("ide.lib"), first);
}

TEST_F(Qlib32, TextsReachTheHostWithCrLfLineEnds) {
    // Not quiet, with the symbol index printed: the banner, then a line per symbol.
    ASSERT_EQ(Call({"-a", "-s", At("ide.lib"), At("blink.o"), At("delay.o")}), 0);
    EXPECT_EQ(run.text, "Norvane Archiver Version D1.00.\r\n"
                        "Symbol defined: 'blink'\r\n"
                        "Symbol defined: 'led'\r\n"
                        "Symbol defined: 'delay'\r\n");
    // The listing the IDE asks for after a build.
    ASSERT_EQ(Call({"-t", "-q", At("ide.lib")}), 0);
    ASSERT_EQ(run.pieces.size(), 3u) << run.text;
    EXPECT_EQ(run.pieces[0], "Member name        Size Symbols Date\r\n"
                             "---------------- ------ ------- ------------------------\r\n");
    EXPECT_EQ(run.pieces[1].rfind("blink.o  ", 0), 0u) << run.pieces[1];
    EXPECT_EQ(run.pieces[2].rfind("delay.o  ", 0), 0u) << run.pieces[2];
    EXPECT_EQ(run.pieces[2].substr(run.pieces[2].size() - 2), "\r\n");
}

TEST_F(Qlib32, AFailedOrCancelledRunCountsOneErrorAndLeavesNoLibrary) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool cancel;
        std::string message;
    } cases[] = {
        {"missing object", {"-a", "-q", At("ide.lib"), At("blink.o"), At("gone.o")}, false,
         "Cannot access filename '" + At("gone.o") + "'\r\n"},
        {"cancelled", {"-a", "-q", At("ide.lib"), At("blink.o"), At("delay.o")}, true,
         "Librarian cancelled by user\r\n"},
        {"usage error", {"-a", "-a", At("ide.lib")}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run.cancelAnswer = c.cancel;
        EXPECT_EQ(Call(c.args), 2);
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(warnings, 0);
        if (!c.message.empty()) {
            EXPECT_EQ(run.text, c.message);
        }
        EXPECT_FALSE(ws.exists("ide.lib"));
        EXPECT_TRUE(ws.leftovers().empty());
    }
    // A run after them is clean again.
    run.cancelAnswer = false;
    EXPECT_EQ(Call({"-a", "-q", At("ide.lib"), At("blink.o")}), 0);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(ws.exists("ide.lib"));
}

}  // namespace
