// Interrupt vectors from source to load file: every processor that takes the
// VECTOR directive, each of its vector names, with a label and with a number,
// assembled by qasm and linked by qlink with the ranges a new project of the
// chip has. The entry must stand at the vector's address in its form (a jump
// at a reset origin, a relative branch or a plain address elsewhere), and the
// program's code around it must be where the symbol file says.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "qlinkrun.h"

namespace {

using qlinktest::Folder;
using qlinktest::RunResult;

enum class Form { Plain, Jump, Relative };

struct Vector {
    const char* name;
    std::uint32_t address;  // in the space's units
    Form form;
};

struct Processor {
    const char* name;
    const char* ranges;       // the linker commands a new project writes ("" where no chip has it)
    const char* codeSection;  // a section of the processor's code space
    unsigned unit;            // bytes per address of that space
    const char* loadFile;     // the file that receives that space
    std::vector<Vector> vectors;
};

const std::vector<Vector> kVelkVectors = {{"irq0", 0, Form::Plain}, {"irq1", 2, Form::Plain},  {"irq2", 4, Form::Plain},
                                          {"irq3", 6, Form::Plain}, {"irq4", 8, Form::Plain},  {"irq5", 10, Form::Plain},
                                          {"reset", 12, Form::Jump}};
const std::vector<Vector> kVelkPlusVectors = {
    {"wrap", 0, Form::Relative}, {"irq0", 2, Form::Plain},  {"t0", 2, Form::Plain},    {"irq1", 4, Form::Plain},
    {"int0", 4, Form::Plain},    {"irq2", 6, Form::Plain},  {"t1", 6, Form::Plain},    {"irq3", 8, Form::Plain},
    {"int1", 8, Form::Plain},    {"irq4", 10, Form::Plain}, {"int2", 10, Form::Plain}, {"irq5", 12, Form::Plain},
    {"t2", 12, Form::Plain},     {"reset", 32, Form::Jump}};
std::vector<Vector> dalenBVectors(Form form) {
    return {{"reset", 0, form},  {"int0", 2, form},    {"int1", 4, form},  {"int2", 6, form},  {"tint0", 8, form},
            {"tint1", 0xA, form}, {"tsint", 0xC, form}, {"cdcint", 0xE, form}, {"hpint", 0x10, form}, {"bkint", 0x26, form}};
}

const std::vector<Processor> kProcessors = {
    {"Velk", "range ROM %0,%1000\n", "code", 1, "out.hex", kVelkVectors},
    {"VelkRa", "", "code", 1, "out.hex", kVelkVectors},
    {"VelkRe", "", "code", 1, "out.hex", kVelkVectors},
    {"DalenD", "", "code", 1, "out.ihx", kVelkVectors},
    {"Velk+", "range ROM %0,%10000\n", "code", 1, "out.hex", kVelkPlusVectors},
    {"VelkMini", "", "code", 1, "out.hex", kVelkPlusVectors},
    {"DalenA", "range ROM %0,%1000\n", ".text", 2, "out.ihx",
     {{"reset", 0xFFC, Form::Plain}, {"int2", 0xFFD, Form::Plain}, {"int1", 0xFFE, Form::Plain}, {"int0", 0xFFF, Form::Plain}}},
    {"DalenF", "", ".text", 2, "out.pgm",
     {{"reset", 0x3FC, Form::Plain}, {"int2", 0x3FD, Form::Plain}, {"int1", 0x3FE, Form::Plain}, {"int0", 0x3FF, Form::Plain},
      {"break", 0xFFFB, Form::Plain}}},
    {"DalenB", "", ".text", 2, "out.pgm", dalenBVectors(Form::Plain)},
    {"PavoJ", "", ".text", 2, "out.pgm", dalenBVectors(Form::Plain)},
    {"DalenC", "", ".text", 2, "out.pgm", dalenBVectors(Form::Jump)},
};

// The units of an Intel hex file by unit address (words read high byte first).
std::map<std::uint32_t, std::uint32_t> loadUnits(const std::string& text, unsigned unit) {
    std::map<std::uint32_t, std::uint32_t> units;
    std::uint32_t upper = 0;
    std::size_t at = 0;
    while ((at = text.find(':', at)) != std::string::npos) {
        auto byteAt = [&](std::size_t i) { return static_cast<std::uint32_t>(std::stoul(text.substr(at + 1 + 2 * i, 2), nullptr, 16)); };
        const std::uint32_t count = byteAt(0);
        const std::uint32_t address = byteAt(1) << 8 | byteAt(2);
        const std::uint32_t type = byteAt(3);
        if (type == 4) upper = byteAt(4) << 8 | byteAt(5);
        if (type == 0) {
            for (std::uint32_t i = 0; i < count / unit; ++i) {
                std::uint32_t value = 0;
                for (unsigned b = 0; b < unit; ++b) value = value << 8 | byteAt(4 + i * unit + b);
                units[(upper << 16) + address + i] = value;
            }
        }
        ++at;
    }
    return units;
}

// The entry the vector must hold, unit by unit, for a target address.
std::vector<std::uint32_t> entry(const Vector& v, unsigned unit, std::uint32_t target) {
    if (unit == 2) {
        if (v.form == Form::Jump) return {0xB180, target};
        return {target};
    }
    switch (v.form) {
    case Form::Jump: return {0x8D, target >> 8 & 0xFF, target & 0xFF};
    case Form::Relative: return {0x8B, (target - (v.address + 2)) & 0xFF};
    case Form::Plain: break;
    }
    return {target >> 8 & 0xFF, target & 0xFF};
}

// A symbol's value from the linker's symbol file ("name X value").
std::uint32_t symbolValue(const std::string& symFile, const std::string& name) {
    for (const std::string& line : qlinktest::linesWith(symFile, name + " "))
        if (line.rfind(name + " ", 0) == 0) return static_cast<std::uint32_t>(std::stoul(line.substr(line.size() - 9), nullptr, 16));
    ADD_FAILURE() << name << " not in\n" << symFile;
    return 0;
}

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
    const auto units = loadUnits(f.text(p.loadFile), p.unit);
    const std::uint32_t handler = symbolValue(f.text("out.sym"), "handler");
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

}  // namespace
