// A host that loads qasm32.so by file name and runs it through its entry.
#include <signal.h>

#include <utility>

#include "asmfixture.h"
#include "toollibrary.h"

namespace {

struct Host {
    static std::vector<std::string>& texts() {
        static std::vector<std::string> t;
        return t;
    }
    static int& cancelAfterPolls() {
        static int n = -1;
        return n;
    }
    static std::vector<std::pair<int, int>>& polls() {  // (pass, lines) at each poll
        static std::vector<std::pair<int, int>> p;
        return p;
    }
    static std::int32_t pass, lines, errors, warnings;
    static void output(const char* text) { texts().push_back(text); }
    static std::int32_t cancel() {
        polls().emplace_back(pass, lines);
        return cancelAfterPolls() >= 0 && static_cast<int>(polls().size()) > cancelAfterPolls() ? 1 : 0;
    }
};
std::int32_t Host::pass, Host::lines, Host::errors, Host::warnings;

void markingHandler(int) {}

class LibraryEntry : public AsmRunTest {
protected:
    void SetUp() override {
        AsmRunTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(library_.open());
        Host::texts().clear();
        Host::polls().clear();
        Host::cancelAfterPolls() = -1;
        Host::pass = Host::lines = Host::errors = Host::warnings = -7;
    }
    void TearDown() override {
        library_.close();
        AsmRunTest::TearDown();
    }
    int call(std::vector<std::string> args, bool withCallbacks = true) {
        DllEntryArgs rec{};
        if (withCallbacks) {
            rec.cancel = Host::cancel;
            rec.output = Host::output;
            rec.errors = &Host::errors;
            rec.warnings = &Host::warnings;
            rec.lines = &Host::lines;
            rec.pass = &Host::pass;
        }
        return library_.call("/opt/norvane/bin/qasm32", std::move(args), rec);
    }
    std::string joined() const {
        std::string all;
        for (auto& t : Host::texts()) all += t;
        return all;
    }
    ToolLibraryLoader library_;
};

TEST_F(LibraryEntry, TextsArriveOneMessageAtATimeWithCrLf) {
    write("bad.s", "x:\nx:\n");
    EXPECT_EQ(call({"bad.s"}), 1);
    ASSERT_EQ(Host::texts().size(), 2u);
    EXPECT_EQ(Host::texts()[0], "Norvane Macro Assembler Version K2.14.\r\n");
    EXPECT_EQ(Host::texts()[1], "bad.s: line 0002: QASM-E0011 Error: Label 'x' is already defined\r\n");
    EXPECT_EQ(Host::errors, 1);
    EXPECT_EQ(Host::warnings, 0);
    EXPECT_EQ(Host::lines, 2);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(LibraryEntry, UsageGoesThroughTheCallbackWithExitCode2) {
    EXPECT_EQ(call({}), 2);
    EXPECT_EQ(joined(), "Norvane Macro Assembler Version K2.14.\r\nNo source file specified.\r\n" +
                            [] {
                                std::string u = kUsage;
                                u.insert(u.size() - 1, "\r");
                                return u;
                            }());
}

TEST_F(LibraryEntry, CountersAndPassAreWrittenAtEachPoll) {
    std::string src;
    for (int i = 0; i < 300; ++i) src += "l" + std::to_string(i) + ":\n";
    write("s.s", src);
    EXPECT_EQ(call({"-q", "s.s"}), 0);
    // Pass 1 polls at multiples of 2048 statements, pass 2 at multiples of 128.
    const std::vector<std::pair<int, int>> expected = {{2, 128}, {2, 256}};
    EXPECT_EQ(Host::polls(), expected);
    EXPECT_EQ(Host::lines, 300);
}

TEST_F(LibraryEntry, CancelEndsTheRunWithFatalOneAndCode15) {
    std::string src;
    for (int i = 0; i < 1000; ++i) src += "l" + std::to_string(i) + ":\n";
    write("s.s", src);
    Host::cancelAfterPolls() = 0;
    EXPECT_EQ(call({"-q", "s.s"}), 15);
    EXPECT_EQ(joined(), "s.s: line 0128: QASM-F0001 Fatal: Assembly cancelled by user\r\n");
    EXPECT_EQ(Host::errors, 1);
    EXPECT_EQ(Host::pass, 2);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(LibraryEntry, AbsentCallbacksAndCountersAreTolerated) {
    write("s.s", "x:\nx:\n");
    EXPECT_EQ(call({"s.s"}, false), 1);
}

TEST_F(LibraryEntry, HostSignalHandlersAreLeftAsTheyWere) {
    struct sigaction mine {}, before {}, after {};
    mine.sa_handler = markingHandler;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &mine, &before), 0);
    write("s.s", "x:\n");
    EXPECT_EQ(call({"-q", "s.s"}), 0);
    ASSERT_EQ(sigaction(SIGINT, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, markingHandler);
}

}  // namespace
