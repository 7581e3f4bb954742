// Interrupt vectors in one source: with absolute output the program's code
// goes around the vectors, where a link would put it, instead of under them;
// and a place that the source fills twice is said once, in either output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "common/vector_table.h"
#include "consolerun.h"

namespace {

using namespace vectortable;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

bool isLoadFile(const std::filesystem::path& p) {
    const std::string e = p.extension().string();
    return e == ".hex" || e == ".dat" || e == ".ihx" || e == ".pgm";
}

// Every load file of the folder read back: each must hold one value per
// address; their units together, by address.
std::map<std::uint32_t, std::uint32_t> readLoadFiles(unsigned unit) {
    std::map<std::uint32_t, std::uint32_t> all;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        if (!isLoadFile(e.path())) continue;
        const LoadImage image = loadImage(readFile(e.path()), unit);
        EXPECT_TRUE(image.writtenTwice.empty())
            << e.path().filename() << " writes " << std::hex << image.writtenTwice.front() << " twice";
        all.insert(image.units.begin(), image.units.end());
    }
    return all;
}

// The location column of the listing line whose source starts with `label`.
std::int64_t listedLocation(const std::string& listing, const std::string& label) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 36 && line.find(label) != std::string::npos && line.find('\t') > line.find(label))
            return std::stoll(line.substr(0, 8), nullptr, 16);
    return -1;
}

// Every processor that takes the directive, every address of its vectors
// filled (one name each), and more code than fits below the first vector:
// the load files hold each address once, the entries stand at the vectors,
// the code stands where the symbol file and the listing say. Each processor
// on its own, so that one that fails does not hide the rest.
void checkCodeAroundVectors(const Processor& p) {
    ScratchFolder folder("qasmvec");
    std::vector<const Vector*> filled;
    std::uint32_t lowest = 0xFFFFFFFFu;
    std::string source = "\t.global first, handler\n";
    for (const Vector& v : p.vectors) {
        if (std::any_of(filled.begin(), filled.end(), [&](const Vector* f) { return f->address == v.address; })) continue;
        filled.push_back(&v);
        lowest = std::min(lowest, v.address);
        source += std::string("\t.vector ") + v.name + " = " + (v.form == Form::Relative ? "40h" : "handler") + "\n";
    }
    const std::uint32_t units = lowest + 0x20;
    const char* data = p.unit == 2 ? ".word" : ".byte";
    source += std::string("\t.sect ") + p.codeSection + "\nfirst:\t" + data + " [" + std::to_string(units) +
              "] 0AAh\nhandler:\t" + data + " 0DDh\n";
    writeFile("main.s", source);
    const ConsoleRun r = runCommand(std::string(QASM_BIN) + " -q -p" + p.name + " -a -g -l -o main.s");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");

    const auto image = readLoadFiles(p.unit);
    const std::string sym = readFile("main.sym");
    const std::int64_t first = symbolValue(sym, "first"), handler = symbolValue(sym, "handler");
    ASSERT_GE(first, 0) << sym;
    ASSERT_EQ(handler, first + units) << sym;
    for (std::uint32_t a = static_cast<std::uint32_t>(first); a <= handler; ++a) {
        const auto at = image.find(a);
        ASSERT_NE(at, image.end()) << "no code at " << std::hex << a;
        ASSERT_EQ(at->second, a == handler ? 0xDDu : 0xAAu) << "at " << std::hex << a;
    }
    for (const Vector* v : filled) {
        const std::uint32_t target = v->form == Form::Relative ? 0x40 : static_cast<std::uint32_t>(handler);
        const std::vector<std::uint32_t> expected = entry(*v, p.unit, target);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto at = image.find(v->address + static_cast<std::uint32_t>(i));
            ASSERT_NE(at, image.end()) << v->name << ": nothing at " << std::hex << v->address + i;
            EXPECT_EQ(at->second, expected[i]) << v->name << " at " << std::hex << v->address + i;
        }
    }
    const std::string listing = readFile("main.lst");
    EXPECT_EQ(listedLocation(listing, "first:"), first) << listing;
    EXPECT_EQ(listedLocation(listing, "handler:"), handler) << listing;
}

TEST(AbsoluteVectors, CodeGoesAroundTheVectorsOfEveryProcessor) {
    for (const Processor& p : kProcessors) {
        SCOPED_TRACE(p.name);
        checkCodeAroundVectors(p);
    }
}

struct FilledTwice {
    const char* processor;
    const char* source;
    const char* objectWarning;    // the run's whole output making an object
    const char* absoluteWarning;  // with absolute output
    std::uint32_t address;        // where the load file must hold `kept`
    std::uint32_t kept;
};

// A place filled twice within one source is said once, at the statement
// that fills it again, naming the vector or section and the address; the
// load file keeps the last value. Sections over each other are the linker's
// to say in an object; with absolute output the assembler says it.
TEST(AbsoluteVectors, APlaceFilledTwiceIsSaidOnce) {
    const std::vector<FilledTwice> cases = {
        {"Velk", "\t.vector irq0 = 1234h\n\t.vector irq0 = 5678h\n",
         "main.s: line 0002: QASM-W0001 Warning: Vector 'irq0' at 00000000 filled again; the last value is kept\n",
         "main.s: line 0002: QASM-W0001 Warning: Vector 'irq0' at 00000000 filled again; the last value is kept\n", 0, 0x56},
        {"Velk+", "\t.vector irq0 = 1234h\n\t.vector t0 = 5678h\n\t.vector irq5 = 1h\n\t.vector t2 = 2h\n",
         "main.s: line 0002: QASM-W0001 Warning: Vector 't0' at 00000002 fills the place of vector 'irq0'; the last value is kept\n"
         "main.s: line 0004: QASM-W0001 Warning: Vector 't2' at 0000000C fills the place of vector 'irq5'; the last value is kept\n",
         "main.s: line 0002: QASM-W0001 Warning: Vector 't0' at 00000002 fills the place of vector 'irq0'; the last value is kept\n"
         "main.s: line 0004: QASM-W0001 Warning: Vector 't2' at 0000000C fills the place of vector 'irq5'; the last value is kept\n",
         2, 0x56},
        {"Velk", "\t.vector reset = 1234h\n\t.vector reset = 5678h\n",
         "main.s: line 0002: QASM-W0001 Warning: Vector 'reset' at 0000000C filled again; the last value is kept\n",
         "main.s: line 0002: QASM-W0001 Warning: Vector 'reset' at 0000000C filled again; the last value is kept\n", 13, 0x56},
        // Data into the vector's own section over its entry.
        {"DalenB", "\t.vector int0 = 1234h\n\t.sect .vector\n\t.org 2\n\t.word 0AAAAh, 0BBBBh\n",
         "main.s: line 0004: QASM-W0001 Warning: Section '.vector' at 00000002 fills the place of vector 'int0'; the last value is kept\n",
         "main.s: line 0004: QASM-W0001 Warning: Section '.vector' at 00000002 fills the place of vector 'int0'; the last value is kept\n",
         2, 0xAAAA},
        // An origin back over data of its own section.
        {"Velk", "\t.define fixed, org=100h\n\t.sect fixed\n\t.byte 1, 2, 3\n\t.org 101h\n\t.byte 9\n",
         "main.s: line 0005: QASM-W0001 Warning: Section 'fixed' at 00000101 filled again; the last value is kept\n",
         "main.s: line 0005: QASM-W0001 Warning: Section 'fixed' at 00000101 filled again; the last value is kept\n", 0x101, 9},
        // A section of the source's own over a vector.
        {"Velk", "\t.define fixed, org=0Bh\n\t.sect fixed\n\t.byte 1, 2, 3\n\t.vector reset = 5678h\n", "",
         "main.s: line 0004: QASM-W0001 Warning: Vector 'reset' at 0000000C fills the place of section 'fixed'; the load file "
         "holds both values\n",
         0xB, 1},
        // Different vectors, and reserved space written later: nothing to say.
        {"Velk+", "\t.vector irq0 = 1234h\n\t.vector irq1 = 5678h\n\t.vector wrap = 10h\n\t.define r, org=200h\n\t.sect r\n"
                  "\t.blkb 4\n\t.org 200h\n\t.byte 7\n",
         "", "", 0x200, 7},
    };
    for (const FilledTwice& c : cases) {
        SCOPED_TRACE(std::string(c.processor) + "\n" + c.source);
        ScratchFolder folder("qasmfill");
        writeFile("main.s", c.source);
        const ConsoleRun object = runCommand(std::string(QASM_BIN) + " -q -p" + c.processor + " -o main.s");
        EXPECT_EQ(object.code, 0);
        EXPECT_EQ(object.out, c.objectWarning);
        const ConsoleRun absolute = runCommand(std::string(QASM_BIN) + " -q -p" + c.processor + " -a -o main.s");
        EXPECT_EQ(absolute.code, 0);
        EXPECT_EQ(absolute.out, c.absoluteWarning);
        const unsigned unit = std::string(c.processor) == "DalenB" ? 2 : 1;
        const auto image = [&] {
            std::map<std::uint32_t, std::uint32_t> all;
            for (const auto& e : std::filesystem::directory_iterator("."))
                if (isLoadFile(e.path())) {
                    const LoadImage one = loadImage(readFile(e.path()), unit);
                    all.insert(one.units.begin(), one.units.end());
                }
            return all;
        }();
        const auto at = image.find(c.address);
        ASSERT_NE(at, image.end());
        EXPECT_EQ(at->second, c.kept);
    }
}

}  // namespace
