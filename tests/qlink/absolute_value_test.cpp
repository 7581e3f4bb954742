// Absolute values that reach a data field only through the linker: a define
// of the command file, or a global .equ of another module. A value that fits
// the field as a signed or an unsigned number links and the field holds it,
// negative ones included; one past either edge is said. On byte chips of
// both byte orders and on chips of 16-bit units, whose check of a field's
// lower edge holds for a relocatable value too.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fieldrun.h"

// Named: the test files of this program share one unit when built together.
namespace absolutevalues {

using namespace fieldrun;

struct Field {
    const char* directive;
    unsigned bits;
    std::int64_t min, max;  // its signed and unsigned edges
};

const Field kFields[] = {
    {".byte", 8, -0x80, 0xFF},
    {".word", 16, -0x8000, 0xFFFF},
    {".trio", 24, -0x800000, 0xFFFFFF},
    {".long", 32, -0x80000000LL, 0xFFFFFFFFLL},
};

enum class Source { Define, Equ };

// The values tried in a field: both edges, one past each (a 32-bit symbol
// holds no value past a .long's), and small negatives.
std::vector<std::int64_t> valuesFor(const Field& f) {
    std::vector<std::int64_t> v{f.min, f.max, -1, -2};
    if (f.bits < 32) v.insert(v.end(), {f.min - 1, f.max + 1});
    return v;
}

// A define as the Symbol Definition page writes it, in hex with "%": a
// negative value with its sign in front.
std::string defineText(std::int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%%%llX", v < 0 ? "-" : "", static_cast<unsigned long long>(v < 0 ? -v : v));
    return buf;
}

bool fits(const Field& f, std::int64_t v) { return v >= f.min && v <= f.max; }

TEST(AbsoluteValues, FitTheirFieldSignedOrUnsignedWhateverTheirSource) {
    for (const char* chipName : {"OrvoB", "Velk", "DalenA", "DalenB"}) {
        const Chip& m = chip(chipName);
        const std::string p = std::string("-p") + m.processor;
        for (const Field& field : kFields) {
            Folder f;
            f.writeText("main.s", m.prelude + std::string("        .global site\n        .extern neg\n        ") + m.code +
                                      "\nsite:   " + field.directive + " neg\n");
            RunResult r = assemble(f, {p, "-q", "-omain.o", "main.s"});
            ASSERT_EQ(r.exitCode, 0) << r.out;
            for (const std::int64_t value : valuesFor(field)) {
                for (const Source source : {Source::Define, Source::Equ}) {
                    SCOPED_TRACE(std::string(chipName) + " " + field.directive + " " + std::to_string(value) +
                                 (source == Source::Define ? " by a define" : " by a global .equ"));
                    std::string commands = "main.o\n";
                    if (source == Source::Define) {
                        commands += "define neg = " + defineText(value) + "\n";
                    } else {
                        f.writeText("equ.s", m.prelude + std::string("        .global neg\nneg     .equ ") +
                                                 std::to_string(value) + "\n");
                        r = assemble(f, {p, "-q", "-oequ.o", "equ.s"});
                        ASSERT_EQ(r.exitCode, 0) << r.out;
                        commands += "equ.o\n";
                    }
                    f.writeText("main.lnk", commands + m.ranges);
                    for (const char* ext : kLoadExtensions) std::filesystem::remove(f.path(std::string("out") + ext));
                    // The defines through the tool library as the IDE runs it,
                    // the .equ values through the linker's own run.
                    const std::vector<std::string> args{"-q", "-a", "-g", "-o", "out", "main.lnk"};
                    r = source == Source::Define ? linkThroughLibrary(f, args) : f.linkHere(args);
                    if (!fits(field, value)) {
                        EXPECT_NE(r.out.find("using 'neg'"), std::string::npos) << "not said:\n" << r.out;
                        continue;
                    }
                    if (r.exitCode != 0 || !r.out.empty()) {
                        ADD_FAILURE() << "fits, yet: " << r.out;
                        continue;
                    }
                    const auto units = loadedUnits(f, "out", m.unit);
                    std::uint64_t held = 0;
                    ASSERT_TRUE(dataFieldIn(units, m, field.bits, qlinktest::symbolValue(f.text("out.sym"), "site"), &held));
                    const std::uint64_t mask = field.bits == 32 ? 0xFFFFFFFFull : (std::uint64_t{1} << field.bits) - 1;
                    EXPECT_EQ(held, static_cast<std::uint64_t>(value) & mask);
                }
            }
        }
    }
}

TEST(AbsoluteValues, ALabelDifferenceBelowAWordIsRefusedOnEveryChipByBothRoutes) {
    // `site` lies at 0: site-8000h is the lowest value a .word takes.
    const struct {
        const char* expression;
        bool fits;
    } cases[] = {{"site-8000h", true}, {"site-8001h", false}, {"site-9000h", false}};
    for (const char* chipName : {"OrvoB", "Velk", "DalenA", "DalenB"}) {
        const Chip& m = chip(chipName);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(chipName) + " .word " + c.expression);
            Folder f;
            f.writeText("main.s", m.prelude + std::string("        .global site\n        ") + m.code + "\nsite:   .word " +
                                      c.expression + "\n");
            RunResult r = assemble(f, {std::string("-p") + m.processor, "-q", "-omain.o", "main.s"});
            ASSERT_EQ(r.exitCode, 0) << r.out;
            f.writeText("main.lnk", std::string("main.o\n") + m.ranges);
            r = f.linkHere({"-q", "-a", "-o", "out", "main.lnk"});
            EXPECT_EQ(r.exitCode, c.fits ? 0 : 1) << r.out;
            EXPECT_EQ(qlinktest::codes(r.out), c.fits ? "" : "E0007") << r.out;
            // Assembled straight into load files, where `site` lies at 0 too: refused alike.
            r = assemble(f, {std::string("-p") + m.processor, "-q", "-a", "-oabs", "main.s"});
            EXPECT_EQ(r.exitCode, c.fits ? 0 : 1) << r.out;
            EXPECT_EQ(r.out.find("QASM-E0069") != std::string::npos, !c.fits) << r.out;
        }
    }
}

}  // namespace absolutevalues
