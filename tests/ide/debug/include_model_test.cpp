// The lines of include files through the linker into the debug model: two
// modules, each with code from include files (one file included by both), an
// object of one file only beside them; every address of the listings answers
// with its own file and line, both ways, and no file's line names the code of
// another file that shares its number.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/listing_places.h"
#include "fakes.h"
#include "ide/debug/processor_debuggers.h"

namespace {

using listingtest::ListedStatement;
using listingtest::Place;

class IncludeModel : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile("shared.inc", "; shared\nshared: nop\n        nop\n        ret\n");
        writeFile("first.inc", "; first\n; more\nhelp1:  inc a\n        inc a\n        ret\n");
        writeFile("second.inc", "help2:  dec a\n        ret\n");
        Assemble("a", "        .text\n"
                      "start:  call help1\n"
                      "        call shared\n"
                      "loop:   jp loop\n"
                      "        .include \"first.inc\"\n"
                      "        .include \"shared.inc\"\n");
        Assemble("b", "        .text\n"
                      "        .include \"second.inc\"\n"
                      "        .global twice\n"
                      "twice:  nop\n"
                      "        ret\n");
        Assemble("c", "        .text\n"
                      "        .global third\n"
                      "third:  nop\n"
                      "        ret\n");
        target = std::make_unique<nwb::NrNorvaneOrvoNDebugger>(host, std::make_unique<FakeComm>());
        ASSERT_TRUE(target->Load(link({"a.o", "b.o", "c.o"})));
    }
    // Assembled with a listing; its statements moved to where the link puts the module (the
    // modules' code follows each other in link order).
    void Assemble(const std::string& name, const std::string& source) {
        writeFile(name + ".s", source);
        ASSERT_EQ(std::system((std::string(QASM_PATH) + " -pOrvoN -g -l -o " + name + ".s > " + name + ".log 2>&1").c_str()), 0);
        uint32_t end = base;
        for (ListedStatement s : listingtest::ReadListedStatements(name + ".lst", name + ".s")) {
            s.address += base;
            end = std::max(end, s.address + static_cast<uint32_t>(s.units));
            listed.push_back(s);
        }
        base = end;
    }
    std::string here(const std::string& name) const { return (std::filesystem::current_path() / name).string(); }

    ScratchFolder folder{"nvdebug"};
    FakeHost host;
    std::unique_ptr<nwb::NrNorvaneOrvoNDebugger> target;
    std::vector<ListedStatement> listed;
    uint32_t base = 0;
};

TEST_F(IncludeModel, EveryListedAddressAnswersWithItsOwnFileAndLine) {
    ASSERT_FALSE(listed.empty());
    for (const ListedStatement& s : listed) {
        SCOPED_TRACE(s.place.first + ":" + std::to_string(s.place.second));
        std::string file;
        int line = 0;
        ASSERT_TRUE(target->LineFromAddress(s.address, file, line));
        EXPECT_EQ(file, here(s.place.first));
        EXPECT_EQ(line, s.place.second);
        EXPECT_EQ(target->GetSourceFile(s.address), here(s.place.first));
        uint32_t address = 0;
        ASSERT_TRUE(target->AddressFromLine(s.place.first, s.place.second, address));
        EXPECT_EQ(address, s.address);
        EXPECT_TRUE(target->HasDebugInfo(s.place.first));
    }
    // A file the program has no line of.
    EXPECT_FALSE(target->HasDebugInfo("macros.inc"));
    uint32_t address = 0;
    EXPECT_FALSE(target->AddressFromLine("macros.inc", 2, address));
    // a.s has code on lines 2 to 4 only; its line 5 (the include) moves to nothing of first.inc.
    EXPECT_FALSE(target->AddressFromLine("a.s", 5, address));
}

TEST_F(IncludeModel, BreakpointsResolveInTheirOwnFile) {
    nwb::BREAKPOINTFILE a;
    a.file = here("a.s");
    a.breakpoints.push_back({3, nwb::kBreakpointNew, 0, 0});  // call shared; first.inc's line 3 holds code too
    nwb::BREAKPOINTFILE inc;
    inc.file = here("first.inc");
    inc.breakpoints.push_back({4, nwb::kBreakpointNew, 0, 0});
    inc.breakpoints.push_back({1, nwb::kBreakpointNew, 0, 0});  // a comment line: moves to line 3
    int moved = 0;
    nwb::BREAKPOINTFILE* entry = &a;
    target->ResolveBreakpoints(0, &entry, &moved);
    EXPECT_EQ(moved, 0);
    entry = &inc;
    target->ResolveBreakpoints(0, &entry, &moved);
    EXPECT_EQ(moved, 1);
    auto at = [&](const Place& p) {
        for (const ListedStatement& s : listed)
            if (s.place == p) return s.address;
        ADD_FAILURE() << p.first << " " << p.second;
        return 0u;
    };
    EXPECT_EQ(a.breakpoints[0].address, at({"a.s", 3}));
    EXPECT_EQ(inc.breakpoints[0].address, at({"first.inc", 4}));
    EXPECT_EQ(inc.breakpoints[1].line, 3);
    EXPECT_EQ(inc.breakpoints[1].address, at({"first.inc", 3}));
}

}  // namespace
