// Source-level queries over a loaded model: address and line both ways,
// valid lines and breakpoints, file ranges, functions and the scope walk.
#include <gtest/gtest.h>

#include <memory>

#include "coff/coff.h"
#include "fakes.h"
#include "ide/debug/debug_queries.h"
#include "ide/debug/processor_debuggers.h"
#include "sources.h"

namespace {

using namespace debugtest;

class Model : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile("prog.c", "/* the C source */\n");
        assemble("prog", kCModule, "OrvoN");
        assemble("a", kAsmFirst, "OrvoN");
        assemble("b", kAsmSecond, "OrvoN");
        auto comm = std::make_unique<FakeComm>();
        target = std::make_unique<nwb::NrNorvaneOrvoNDebugger>(host, std::move(comm));
        ASSERT_TRUE(target->Load(link({"prog.o", "a.o", "b.o"})));
    }
    std::string here(const std::string& name) const { return (folder.path() / name).string(); }

    ScratchFolder folder{"nvdebug"};
    FakeHost host;
    std::unique_ptr<nwb::NrNorvaneOrvoNDebugger> target;
};

TEST_F(Model, LineAndAddressAgreeForEveryLineEntry) {
    const struct {
        const char* file;
        uint32_t address;
        int line;
    } entries[] = {{"prog.c", 0, 10}, {"prog.c", 1, 11}, {"prog.c", 2, 13}, {"prog.c", 3, 14}, {"prog.c", 4, 20},
                   {"prog.c", 5, 21}, {"a.s", 6, 2},     {"a.s", 7, 3},     {"a.s", 8, 4},     {"b.s", 11, 3},
                   {"b.s", 12, 4}};
    for (const auto& e : entries) {
        SCOPED_TRACE(std::string(e.file) + ":" + std::to_string(e.line));
        std::string file;
        int line = 0;
        ASSERT_TRUE(target->LineFromAddress(e.address, file, line));
        EXPECT_EQ(file, here(e.file));
        EXPECT_EQ(line, e.line);
        uint32_t address = 99;
        ASSERT_TRUE(target->AddressFromLine(e.file, e.line, address));
        EXPECT_EQ(address, e.address);
    }
    std::string file;
    int line = 0;
    uint32_t address = 0;
    EXPECT_FALSE(target->LineFromAddress(9, file, line));         // inside an instruction
    EXPECT_FALSE(target->AddressFromLine("a.s", 5, address));     // past the last line
    EXPECT_FALSE(target->AddressFromLine("none.c", 1, address));  // no such module
    // The file is matched by name and extension, without case.
    EXPECT_TRUE(target->AddressFromLine("/elsewhere/PROG.C", 12, address));
    EXPECT_EQ(address, 2u);  // line 12 has no code: the next line's
}

TEST_F(Model, NextValidLineAndBreakpoints) {
    const struct {
        int line, next;
    } lines[] = {{1, 10}, {10, 10}, {12, 13}, {15, 20}, {21, 21}, {40, 21}};
    for (const auto& l : lines) EXPECT_EQ(target->NextValidLine("prog.c", l.line), l.next) << l.line;
    EXPECT_EQ(target->NextValidLine("none.c", 7), 7);

    nwb::BREAKPOINTFILE entry;
    entry.file = here("prog.c");
    entry.breakpoints = {{11, nwb::kBreakpointNew, 0, 0},  // a line with code
                         {12, nwb::kBreakpointNew, 1, 0},  // a comment line: moves on
                         {30, nwb::kBreakpointNew, 0, 0},  // below the last line: moves up
                         {12, nwb::kBreakpointSet, 0, 0}}; // not new: left alone in mode 0
    nwb::BREAKPOINTFILE* p = &entry;
    int moved = 0;
    target->ResolveBreakpoints(0, &p, &moved);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(entry.breakpoints[0].line, 11);
    EXPECT_EQ(entry.breakpoints[0].address, 1u);
    EXPECT_EQ(entry.breakpoints[1].line, 13);
    EXPECT_EQ(entry.breakpoints[1].address, 2u);
    EXPECT_EQ(entry.breakpoints[1].setInTarget, 1);
    EXPECT_EQ(entry.breakpoints[1].state, nwb::kBreakpointNew);
    EXPECT_EQ(entry.breakpoints[2].line, 21);
    EXPECT_EQ(entry.breakpoints[3].line, 12);
    EXPECT_EQ(host.markers, (std::vector<std::tuple<std::string, int, int>>{{here("prog.c"), 12, 13},
                                                                            {here("prog.c"), 30, 21}}));
    // Mode 1 (a session's start) takes the set ones and the new ones, a new one set before the
    // program was read included; an exact line moves nothing, a deleted one is left alone.
    entry.breakpoints = {{13, nwb::kBreakpointSet, 0, 0}, {11, nwb::kBreakpointNew, 0, 0},
                         {0, nwb::kBreakpointDeleted, 0, 7}};
    target->ResolveBreakpoints(1, &p, &moved);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(entry.breakpoints[0].address, 2u);
    EXPECT_EQ(entry.breakpoints[1].address, 1u);
    EXPECT_EQ(entry.breakpoints[2].address, 7u);
}

TEST_F(Model, FilesFunctionsAndRanges) {
    const struct {
        uint32_t address;
        const char* file;
        bool prologue;
    } cases[] = {{0, "prog.c", true}, {1, "prog.c", false}, {4, "prog.c", true}, {5, "prog.c", false},
                 {6, "a.s", false},   {12, "b.s", false},   {13, "", false},     {500, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(target->GetSourceFile(c.address), *c.file ? here(c.file) : "");
        EXPECT_EQ(target->IsInPrologue(c.address), c.prologue);
    }
    uint32_t start = 0, end = 0, endLine = 0;
    ASSERT_TRUE(target->GetFunctionRange(2, &start, &end, &endLine));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 4u);
    EXPECT_EQ(endLine, 3u);
    EXPECT_FALSE(target->GetFunctionRange(7, &start, &end, &endLine));
    EXPECT_EQ(target->GetSectionStart(".text"), 0);
    EXPECT_EQ(target->GetSectionEnd(".text"), 13);
    EXPECT_EQ(target->GetSectionStart(".data"), 13);  // no lines: the section's own bounds
    EXPECT_EQ(target->GetSectionEnd(".data"), 15);
    EXPECT_EQ(target->GetSectionStart(".none"), -1);

    std::string file;
    int line = 0;
    ASSERT_TRUE(target->FindSourceLine(2, file, line));  // C modules only
    EXPECT_EQ(line, 13);
    EXPECT_FALSE(target->FindSourceLine(7, file, line));

    std::string path = here("prog.c");
    ASSERT_TRUE(target->FindFunctionLine(path, "_helper", &line));
    EXPECT_EQ(line, 20);
    EXPECT_FALSE(target->FindFunctionLine(path, "_none", &line));

    auto files = target->GetFileList();
    ASSERT_EQ(files->size(), 3u);
    EXPECT_EQ((*files)[0].functions, (std::vector<std::string>{"_main", "_helper"}));
    EXPECT_TRUE((*files)[1].functions.empty());

    std::vector<std::string> functions;
    target->GetFunctionList(&functions);
    std::sort(functions.begin(), functions.end());
    EXPECT_EQ(functions, (std::vector<std::string>{"_g", "_main", "twice"}));
    char type = 0, cls = 0;
    int value = 0, number = 0, flags = 0;
    std::string section;
    ASSERT_TRUE(target->GetSymbolInfo("_main", &type, &cls, &value, &number, &section, &flags));
    EXPECT_EQ(type, 36);
    EXPECT_EQ(cls, 8);  // a function: its section's class
    EXPECT_EQ(section, ".text");
    ASSERT_TRUE(target->GetSymbolInfo("_g", &type, &cls, &value, &number, &section, &flags));
    EXPECT_EQ(cls, coff::kClassExternal);
    EXPECT_EQ(value, 13);
    EXPECT_FALSE(target->GetSymbolInfo("_nothing", &type, &cls, &value, &number, &section, &flags));
    EXPECT_TRUE(target->HasLineInfo());
}

TEST_F(Model, ScopeWalkFromBlockToGlobals) {
    const struct {
        const char* name;
        uint32_t pc;
        int64_t frameBase;
        bool found;
        int32_t value;
    } cases[] = {
        {"_i", 2, 100, true, 106},     // block local at its frame offset
        {"_i", 1, 100, false, 0},      // outside the block
        {"_n", 1, 100, true, 104},     // parameter
        {"_p", 3, 200, true, 200},     // local
        {"_g", 5, 100, true, 13},      // global from another function
        {"_helper", 1, 0, true, 4},    // module static
        {"_n", 5, 100, false, 0},      // another function's parameter
        {"_n", 1, -1, false, 0},       // no frame
        {"_g", 13, 0, false, 0},       // the PC has no source file
        {"twice", 7, 0, true, 11},     // asm module: globals
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " @" + std::to_string(c.pc));
        const nwb::SymbolLookup r = target->FindLocalSymbol(c.name, c.pc, c.frameBase);
        EXPECT_EQ(r.found, c.found);
        if (c.found) {
            EXPECT_EQ(r.symbol.value, c.value);
        }
    }
}

TEST_F(Model, ClearAndReloadReplaceTheModel) {
    target->ClearDebugInfo();
    std::string file;
    int line = 0;
    EXPECT_FALSE(target->LineFromAddress(1, file, line));
    EXPECT_FALSE(target->HasLineInfo());
    EXPECT_EQ(target->GetSourceFile(1), "");
    ASSERT_TRUE(target->Load(here("prog.ld")));
    EXPECT_TRUE(target->LineFromAddress(1, file, line));
}

// The line map over records as the reader makes them: where entries of two
// modules share an address the last module with a match answers; within one
// module its first entry at the address does.
TEST(LineMap, AnAddressOfTwoModulesAnswersFromTheLastModule) {
    nwb::LineEntry a3{nullptr, 0x14, 9}, a2{&a3, 0x10, 6}, a1{&a2, 0x10, 5}, aHead{&a1, 0, 0};
    nwb::LineEntry b2{nullptr, 0x20, 8}, b1{&b2, 0x10, 7}, bHead{&b1, 0, 0};
    nwb::DebugModule second{};
    second.path = "/p/two.s";
    second.lines[1] = {&bHead, &b2};
    nwb::DebugModule first{};
    first.next = &second;
    first.path = "/p/one.s";
    first.lines[1] = {&aHead, &a3};
    nwb::ModuleListHolder modules{&first, nullptr};
    nwb::DebugModel model;
    model.Set(&modules, nullptr, nullptr, nullptr, 1);
    const struct {
        uint32_t address;
        const char* file;
        int line;
    } rows[] = {
        {0x10, "/p/two.s", 7},  // both modules: the later one
        {0x14, "/p/one.s", 9},
        {0x20, "/p/two.s", 8},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.address);
        std::string file;
        int line = 0;
        ASSERT_TRUE(model.LineFromAddress(r.address, file, line));
        EXPECT_EQ(file, r.file);
        EXPECT_EQ(line, r.line);
    }
    std::string file;
    int line = 0;
    EXPECT_FALSE(model.LineFromAddress(0x12, file, line));
    // Only module one: its first entry at the address.
    first.next = nullptr;
    model.Set(&modules, nullptr, nullptr, nullptr, 1);
    ASSERT_TRUE(model.LineFromAddress(0x10, file, line));
    EXPECT_EQ(file, "/p/one.s");
    EXPECT_EQ(line, 5);
}

}  // namespace
