#include <gtest/gtest.h>

#include "ide/project/error.h"
#include "ide/shell/output_lines.h"

namespace {

using nwb::ParseBuildLine;
using nwb::ParseFindLine;

struct LineCase {
    const char* line;
    bool found;
    const char* file;
    int line0;
};

TEST(OutputLines, BuildLinePointsAtFileAndLine) {
    const LineCase cases[] = {
        // The assembler's own form, zero-padded number.
        {"/src/main.s: line 0012: QASM32-E0042 Error: undefined symbol", true, "/src/main.s", 11},
        // "line" inside the file name no longer wins over the real mark.
        {"/src/pipeline.c: line 7: syntax error", true, "/src/pipeline.c", 6},
        // Colons in a path stay in the file name.
        {"/mnt/a:b/x.s: line 3: QASM32-W0001 Warning: ", true, "/mnt/a:b/x.s", 2},
        // No ": line " mark: the first "line", file up to the last colon before it.
        {"/p/x.c:line 9: error", true, "/p/x.c", 8},
        {"x.c line 9: error", true, "", 8},
        // A mark without a number asks for line -1, which opens nothing.
        {"/src/a.s: line : oops", true, "/src/a.s", -1},
        {"nothing to see", false, "", 0},
        {"ends with line", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto loc = ParseBuildLine(c.line);
        ASSERT_EQ(loc.has_value(), c.found);
        if (!c.found) continue;
        EXPECT_EQ(loc->file, c.file);
        EXPECT_EQ(loc->line0, c.line0);
    }
}

TEST(OutputLines, FindLinePointsAtFileAndLine) {
    const LineCase cases[] = {
        {"/home/u/proj/main.c(120): x = 1;", true, "/home/u/proj/main.c", 119},
        // A "(" inside a folder name is not the mark.
        {"/home/u/copy (2)/main.c(7): if (a)", true, "/home/u/copy (2)/main.c", 6},
        {"/home/u/f(1)x/main.c(33): found", true, "/home/u/f(1)x/main.c", 32},
        {"main.c(abc): text", false, "", 0},
        {"main.c(12) text", false, "", 0},
        {"no mark", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto loc = ParseFindLine(c.line);
        ASSERT_EQ(loc.has_value(), c.found);
        if (!c.found) continue;
        EXPECT_EQ(loc->file, c.file);
        EXPECT_EQ(loc->line0, c.line0);
    }
}

TEST(OutputLines, RawCommandInputs) {
    struct Case {
        const char* input;
        std::vector<uint8_t> bytes;  // empty: invalid
    };
    const Case cases[] = {
        {"Tx>1", {}},
        {"Tx>1 2", {0x01, 0x02}},
        {"Tx>100 2", {}},
        {"Tx>12,34", {0x12, 0x34}},
        {"Tx>1234", {}},
        {"Tx>01 20 ", {0x01, 0x20}},
        {"Tx>01 20  ", {}},  // two blanks after the last number
        {"Tx>ff FE", {0xFF, 0xFE}},
        {"Tx>zz 01", {}},
        {"Tx>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto bytes = nwb::ParseRawCommand(c.input);
        if (c.bytes.empty()) {
            EXPECT_FALSE(bytes.has_value());
        } else {
            ASSERT_TRUE(bytes.has_value());
            EXPECT_EQ(*bytes, c.bytes);
        }
    }
}

TEST(OutputLines, RawCommandAnswers) {
    std::vector<std::vector<uint8_t>> sent;
    nwb::RawCommandSender ok = [&](const std::vector<uint8_t>& b) {
        sent.push_back(b);
        return std::vector<uint8_t>{0x06, 0x0A};
    };
    EXPECT_EQ(nwb::RawCommandAnswer("Tx>01 20", ok), "Rx>06 0a \nTx>");
    EXPECT_EQ(sent.size(), 1u);
    // Only the prompt: a new prompt, nothing sent.
    EXPECT_EQ(nwb::RawCommandAnswer("Tx>", ok), "Tx>");
    // Invalid: the usage text, nothing sent.
    EXPECT_EQ(nwb::RawCommandAnswer("Tx>1", ok), std::string("Rx>") + nwb::kRawUsage + "\nTx>");
    EXPECT_EQ(sent.size(), 1u);

    // A failed exchange and a missing connection answer with string 37's text.
    nwb::RawCommandSender failing = [](const std::vector<uint8_t>&) -> std::vector<uint8_t> {
        throw nwb::NrErrorHandling(37u);
    };
    EXPECT_EQ(nwb::RawCommandAnswer("Tx>01 02", failing), "Rx>Error Sending Command.\nTx>");
    EXPECT_EQ(nwb::RawCommandAnswer("Tx>01 02", nullptr), "Rx>Error Sending Command.\nTx>");
}

}  // namespace
