// The librarian on objects the assembler wrote: the archive holds them
// unchanged, indexes their public labels and gives them back on extraction.
#include <gtest/gtest.h>

#include "qlibrunner.h"

namespace {

using qlibtest::banner;
using qlibtest::CheckedArchive;
using qlibtest::checkArchive;
using qlibtest::RunResult;
using qlibtest::Workspace;

// Assembles two small sources, archives the resulting objects with qlib and compares what comes
// back with the files on disk. The setup leaves both objects in the workspace with fixed dates,
// and each test then builds its own prog.lib from them. Archive contents are judged by parsing the
// library separately from qlib, and the listing by its exact text.
class QlibOnAssemblerObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // "name::" makes a public label in the alternative syntax (-P).
        ws.writeText("first.s", "start::\t.byte 1, 2, 3\nhidden:\t.byte 4\nloop::\t.byte 5\n");
        ws.writeText("second.s", "other::\t.byte 9\n");
        for (const char* source : {"first.s", "second.s"}) {
            RunResult r = ws.runProgram(QASM_PATH, {"-P", "-pOrvoN", "-o", source});
            ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        }
        // Set after assembling, which gives the files the current time. The dates are one day
        // apart and appear in the member header and the listing; qlib runs with TZ=UTC0, so
        // 1000000000 prints as Sun Sep  9 01:46:40 2001 on every machine.
        ws.setDate("first.o", 1000000000);
        ws.setDate("second.o", 1000086400);
    }
    Workspace ws;
};

TEST_F(QlibOnAssemblerObjects, AddIndexesPublicLabelsAndKeepsTheObjects) {
    RunResult r = ws.run({"-a", "prog.lib", "first.o", "second.o"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, banner());
    const CheckedArchive a = checkArchive(ws.read("prog.lib"));
    ASSERT_EQ(a.problem, "");
    ASSERT_EQ(a.members.size(), 2u);
    EXPECT_EQ(a.members[0].bytes, ws.read("first.o"));
    EXPECT_EQ(a.members[1].bytes, ws.read("second.o"));
    EXPECT_EQ(a.members[0].rawHeader, qlibtest::expectedMemberHeader("first.o", 1000000000, ws.read("first.o").size()));
    // Public labels only, in symbol-table order, each pointing at its member.
    EXPECT_EQ(a.names, (std::vector<std::string>{"start", "loop", "other"}));
    // Index offsets point at a member's header, not at its data. The first offset is expected
    // twice because first.o defines two public labels, start and loop.
    const auto first = static_cast<std::uint32_t>(a.members[0].headerOffset);
    const auto second = static_cast<std::uint32_t>(a.members[1].headerOffset);
    EXPECT_EQ(a.offsets, (std::vector<std::uint32_t>{first, first, second}));

    r = ws.run({"-t", "prog.lib"});
    ASSERT_EQ(r.exitCode, 0);
    // Sizes come from the files, so a change in the assembler's output doesn't break the listing
    // check. They are right-aligned in six columns: 412 gets three spaces in front. The padding
    // holds for sizes of up to six digits.
    const std::string sizeA = std::to_string(ws.read("first.o").size());
    const std::string sizeB = std::to_string(ws.read("second.o").size());
    EXPECT_EQ(r.out, banner() +
                         "Member name        Size Symbols Date\n"
                         "---------------- ------ ------- ------------------------\n"
                         "first.o          " + std::string(6 - sizeA.size(), ' ') + sizeA +
                         "       2 Sun Sep  9 01:46:40 2001\n"
                         "second.o         " + std::string(6 - sizeB.size(), ' ') + sizeB +
                         "       1 Mon Sep 10 01:46:40 2001\n");
}

TEST_F(QlibOnAssemblerObjects, ExtractGivesBackTheAssemblerOutput) {
    ASSERT_EQ(ws.run({"-a", "prog.lib", "first.o", "second.o"}).exitCode, 0);
    const auto original = ws.read("second.o");
    // With the file gone, the comparison below can pass only if the extraction wrote it again.
    ASSERT_TRUE(std::filesystem::remove(ws.path("second.o")));
    RunResult r = ws.run({"-x", "prog.lib", "second.o"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ws.read("second.o"), original);
    // Replacing with a fresh assembly keeps one member of that name.
    ASSERT_EQ(ws.runProgram(QASM_PATH, {"-P", "-pOrvoN", "-o", "second.s"}).exitCode, 0);
    ASSERT_EQ(ws.run({"-r", "prog.lib", "second.o"}).exitCode, 0);
    // Appending instead of replacing would give three members here.
    EXPECT_EQ(checkArchive(ws.read("prog.lib")).members.size(), 2u);
}

}  // namespace
