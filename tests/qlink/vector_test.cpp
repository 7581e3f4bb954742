// Interrupt vectors from source to load file: every processor that takes the
// VECTOR directive, each of its vector names, with a label and with a number,
// assembled by qasm and linked by qlink with the ranges a new project of the
// chip has. The entry must stand at the vector's address in its form (a jump
// at a reset origin, a relative branch or a plain address elsewhere), and the
// program's code around it must be where the symbol file says.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "common/vector_table.h"
#include "qlinkrun.h"

namespace {

using qlinktest::Folder;
using qlinktest::RunResult;

using namespace vectortable;

// One row: a vector of a processor given a label in the program's code, three units past its
// start, or a number.
struct Row {
    const Processor* processor;
    const Vector* vector;
    bool label;
};

std::vector<Row> allRows() {
    std::vector<Row> rows;
    for (const Processor& p : kProcessors)
        for (const Vector& v : p.vectors)
            for (const bool label : {true, false}) rows.push_back({&p, &v, label});
    return rows;
}

void checkRow(const Row& row) {
    const Processor& p = *row.processor;
    const Vector& v = *row.vector;
    const bool label = row.label;
    SCOPED_TRACE(std::string(p.name) + " " + v.name + (label ? " = handler" : " = number"));
    const std::uint32_t number = v.form == Form::Relative ? 0x40 : 0x0123;
    const char* data = p.unit == 2 ? ".word" : ".byte";
    Folder f;
    const std::string source = std::string("        .global handler\n        .vector ") + v.name + " = " +
                               (label ? std::string("handler") : std::to_string(number)) + "\n        .sect " +
                               p.codeSection + "\n        " + data + " 0AAh, 0BBh, 0CCh\nhandler: " + data +
                               " 0DDh\n";
    f.assemble("main", source, (std::string("-p") + p.name).c_str());
    f.writeText("main.lnk", std::string("main.o\n") + p.ranges);
    // The program only passes its arguments to the linker in this process and prints its texts: a
    // processor's first row links with the program as a user runs it, the others here.
    const std::vector<std::string> args = {"-q", "-a", "-g", "-o", "out", "main.lnk"};
    const RunResult r = &v == &p.vectors.front() && label ? f.link(args) : f.linkHere(args);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "");
    const LoadImage image = vectortable::loadImage(f.text(p.loadFile), p.unit);
    EXPECT_TRUE(image.writtenTwice.empty());
    const auto& units = image.units;
    const std::int64_t handlerValue = vectortable::symbolValue(f.text("out.sym"), "handler");
    ASSERT_GE(handlerValue, 0) << f.text("out.sym");
    const auto handler = static_cast<std::uint32_t>(handlerValue);
    const std::uint32_t target = label ? handler : number;
    const std::vector<std::uint32_t> expected = entry(v, p.unit, target);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto found = units.find(v.address + static_cast<std::uint32_t>(i));
        ASSERT_NE(found, units.end()) << "nothing at " << std::hex << v.address + i;
        EXPECT_EQ(found->second, expected[i]) << "at " << std::hex << v.address + i;
    }
    // The code stands where its symbol says, beside the vector and not over it.
    const auto code = units.find(handler);
    ASSERT_NE(code, units.end()) << "no code at " << std::hex << handler;
    EXPECT_EQ(code->second, 0xDDu) << std::hex << handler;
    EXPECT_TRUE(handler + 1 <= v.address || handler >= v.address + expected.size()) << std::hex << handler;
}

// Each row assembles and links, two tool runs of a good part of a processor second each under the
// sanitizers: the rows go in parts, each a test program run of its own, so that they can run side
// by side. Part k takes every kParts-th row from row k on.
template <std::size_t K>
using Part = std::integral_constant<std::size_t, K>;
constexpr std::size_t kParts = 4;  // as many as the parts listed
using Parts = ::testing::Types<Part<0>, Part<1>, Part<2>, Part<3>>;
template <typename P>
class Vectors : public ::testing::Test {};
TYPED_TEST_SUITE(Vectors, Parts);

TYPED_TEST(Vectors, EveryVectorOfEveryProcessorLinksToItsAddress) {
    const std::vector<Row> rows = allRows();
    for (std::size_t i = TypeParam::value; i < rows.size(); i += kParts) checkRow(rows[i]);
}

// A section that holds several vectors is said once per cause, naming its
// stretches, not once per vector: outside the range a project gives the
// space, and over the same vectors of another module.
TEST(Vectors, ASectionOfSeveralVectorsIsSaidOnceNamingItsStretches) {
    struct Case {
        const char* processor;
        const char* vectors;
        const char* ranges;
        bool twoModules;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"DalenB", "reset int0 int1 bkint", "range PROG %100,%1000\n", false,
         "QLINK-W0004 Warning: Absolute section '.vector' outside range of 'PROG' at 00000000, 00000002, 00000004, 00000026\n"},
        {"DalenC", "reset int0", "range PROG %100,%1000\n", false,
         "QLINK-W0004 Warning: Absolute section '.vector' outside range of 'PROG' at 00000000-00000003\n"},
        {"PavoJ", "reset int0 int1 int2 tint0 tint1", "", true,
         "QLINK-W0003 Warning: Absolute section '.vector' overlaps allocation in 'PROG' at 00000000, 00000002, 00000004, 00000006 and 2 more\n"},
        {"DalenB", "reset int0 int1 int2 tint0 tint1 tsint cdcint hpint bkint", "", true,
         "QLINK-W0003 Warning: Absolute section '.vector' overlaps allocation in 'PROG' at 00000000, 00000002, 00000004, 00000006 and 6 more\n"},
        {"DalenA", "reset int2 int1 int0", "range ROM %0,%FFB\n", false,
         "QLINK-W0004 Warning: Absolute section '$VectorC' outside range of 'ROM' at 00000FFC-00000FFF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.processor) + " " + c.vectors);
        Folder f;
        std::string source;
        std::istringstream names(c.vectors);
        for (std::string name; names >> name;) source += "\t.vector " + name + " = 10h\n";
        f.assemble("a", source, (std::string("-p") + c.processor).c_str());
        std::string commands = "a.o\n";
        if (c.twoModules) {
            f.assemble("b", source, (std::string("-p") + c.processor).c_str());
            commands += "b.o\n";
        }
        f.writeText("main.lnk", commands + c.ranges);
        const RunResult r = f.link({"-q", "-a", "-o", "out", "main.lnk"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, c.said);
    }
}

}  // namespace
