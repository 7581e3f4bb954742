// The qlib command line: usage text, usage errors, option handling.
#include <gtest/gtest.h>

#include "qlibrunner.h"

namespace {

using qlibtest::banner;
using qlibtest::usageLine;
using qlibtest::Workspace;

TEST(QlibUsage, QuestionMarkPrintsBannerAndUsage) {
    Workspace ws;
    for (const char* arg : {"-?", "-?x"}) {
        qlibtest::RunResult r = ws.run({arg, "lib.a"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, banner() + usageLine());
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(ws.exists("lib.a"));
}

TEST(QlibUsage, UsageErrorsPrintBannerMessageAndUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-a", "-a", "lib.a"}, "Option 'a' repeated."},
        {{"-q", "-t", "lib.a", "-q"}, "Option 'q' repeated."},
        {{"-t", "-s", "lib.a"}, "Option 's' invalid with option 't'."},
        {{"-s", "-t", "lib.a"}, "Option 't' invalid with option 's'."},
        {{"-k", "lib.a"}, "Invalid option 'k'"},
        {{"-A", "lib.a"}, "Invalid option 'A'"},  // options are case-sensitive
        {{"-=", "lib.a"}, "Invalid option '='"},
        {{"-\x01", "lib.a"}, "Invalid option ' '"},
        {{"-\xE9", "lib.a"}, "Invalid option ' '"},
        {{"-", "lib.a"}, "Invalid option ' '"},
        {{"-t"}, "No source file specified."},
        {{}, "No source file specified."},
        // The banner comes even with -q.
        {{"-q", "-z", "lib.a"}, "Invalid option 'z'"},
        {{"-q"}, "No source file specified."},
    };
    Workspace ws;
    for (const Case& c : cases) {
        qlibtest::RunResult r = ws.run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_EQ(r.out, banner() + c.message + "\n" + usageLine());
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(ws.exists("lib.a"));
}

TEST(QlibUsage, OnlyTheSecondCharacterOfAnOptionCounts) {
    Workspace ws;
    // -ta lists only (-t has priority, and the a is not read): no library is made.
    qlibtest::RunResult r = ws.run({"-ta", "lib.a"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(ws.exists("lib.a"));
    // -xa sets only -x, so a later -a is no repetition and adds.
    ws.write("m.o", qlibtest::ByteVec(30, 7));
    r = ws.run({"-xa", "-a", "lib.a", "m.o"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(ws.exists("lib.a"));
}

TEST(QlibUsage, QuietDropsTheBanner) {
    Workspace ws;
    qlibtest::RunResult r = ws.run({"lib.a", "-q", "-t"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "Member name        Size Symbols Date\n"
              "---------------- ------ ------- ------------------------\n");
    r = ws.run({"lib.a"});  // no operation: banner only
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, banner());
    EXPECT_FALSE(ws.exists("lib.a"));
}

}  // namespace
