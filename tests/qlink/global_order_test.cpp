// The place of `.global` changes no value: a name declared global before an
// absolute definition later in the source takes every operator an absolute
// value takes, as it does with the declaration after the definition. Each
// field is read back from the load file of both routes (qasm and qlink, and
// qasm -a) and compared with the operator applied to the symbol file's value.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fieldrun.h"

// Named: the test files of this program share one unit when built together.
namespace globalorder {

using namespace fieldrun;
using qlinktest::symbolValue;

// An operator applied to "tgt", and the value it names for a value of tgt;
// 32-bit arithmetic that wraps, a truth 1 or 0.
struct Operation {
    const char* text;
    std::function<std::uint32_t(std::uint32_t)> value;
};

std::uint32_t truth(bool b) { return b ? 1 : 0; }
std::uint32_t negative(std::uint32_t t) { return 0u - t; }

const std::vector<Operation> kOperations = {
    {"-tgt", [](std::uint32_t t) { return negative(t); }},
    {"~tgt", [](std::uint32_t t) { return ~t; }},
    {"!tgt", [](std::uint32_t t) { return truth(t == 0); }},
    {"+tgt", [](std::uint32_t t) { return t; }},
    {"HIGH tgt", [](std::uint32_t t) { return t >> 8 & 0xFF; }},
    {"LOW tgt", [](std::uint32_t t) { return t & 0xFF; }},
    {">tgt", [](std::uint32_t t) { return t >> 8 & 0xFF; }},
    {"<tgt", [](std::uint32_t t) { return t & 0xFF; }},
    {"HIGH16 (tgt*100h)", [](std::uint32_t t) { return t * 0x100 >> 16; }},
    {"LOW16 (tgt*100h)", [](std::uint32_t t) { return t * 0x100 & 0xFFFF; }},
    {"tgt+5", [](std::uint32_t t) { return t + 5; }},
    {"7000h+tgt", [](std::uint32_t t) { return 0x7000 + t; }},
    {"tgt-5", [](std::uint32_t t) { return t - 5; }},
    {"7000h-tgt", [](std::uint32_t t) { return 0x7000 - t; }},
    {"tgt*2", [](std::uint32_t t) { return t * 2; }},
    {"3*tgt", [](std::uint32_t t) { return 3 * t; }},
    {"tgt/3", [](std::uint32_t t) { return t / 3; }},
    {"70000h/tgt", [](std::uint32_t t) { return 0x70000 / t; }},
    {"tgt%7", [](std::uint32_t t) { return t % 7; }},
    {"70000h%tgt", [](std::uint32_t t) { return 0x70000 % t; }},
    {"tgt**2", [](std::uint32_t t) { return t * t; }},
    {"2**(tgt>>6)", [](std::uint32_t t) { return 1u << (t >> 6); }},
    {"tgt>>8", [](std::uint32_t t) { return t >> 8; }},
    {"tgt SHR 4", [](std::uint32_t t) { return t >> 4; }},
    {"tgt<<4", [](std::uint32_t t) { return t << 4; }},
    {"tgt SHL 1", [](std::uint32_t t) { return t << 1; }},
    {"-tgt>>2", [](std::uint32_t t) { return ~(~negative(t) >> 2); }},
    {"tgt&0FFh", [](std::uint32_t t) { return t & 0xFF; }},
    {"0F0Fh&tgt", [](std::uint32_t t) { return 0xF0F & t; }},
    {"tgt|8001h", [](std::uint32_t t) { return t | 0x8001; }},
    {"tgt^0FFFFh", [](std::uint32_t t) { return t ^ 0xFFFF; }},
    {"tgt&&1", [](std::uint32_t t) { return truth(t != 0); }},
    {"tgt||0", [](std::uint32_t t) { return truth(t != 0); }},
    {"tgt^^1", [](std::uint32_t t) { return truth(t == 0); }},
    {"tgt==234h", [](std::uint32_t t) { return truth(t == 0x234); }},
    {"tgt=235h", [](std::uint32_t t) { return truth(t == 0x235); }},
    {"tgt!=234h", [](std::uint32_t t) { return truth(t != 0x234); }},
    {"tgt<300h", [](std::uint32_t t) { return truth(t < 0x300); }},
    {"tgt>300h", [](std::uint32_t t) { return truth(t > 0x300); }},
    {"tgt<=234h", [](std::uint32_t t) { return truth(t <= 0x234); }},
    {"tgt>=235h", [](std::uint32_t t) { return truth(t >= 0x235); }},
    {"(tgt-200h)*(tgt+1)", [](std::uint32_t t) { return (t - 0x200) * (t + 1); }},
};

// How "tgt" is defined, after every use: a label in an absolute section, or
// an equate.
struct Definition {
    const char* name;
    std::string (*text)(const Chip&);
};
const Definition kDefinitions[] = {
    {"a label of an absolute section",
     [](const Chip& m) {
         return std::string("        .define tsec, space=") + m.space + ", org=234h\n        .sect tsec\ntgt:" + dataOf(m);
     }},
    {"an equate", [](const Chip&) { return std::string("tgt     .equ 234h\n"); }},
};

std::string programOf(const Chip& m, const Definition& d, bool globalFirst) {
    std::string s = m.prelude;
    if (globalFirst) s += "        .global tgt\n";
    s += std::string("        ") + m.code + "\nsite:\n";
    for (const Operation& o : kOperations) s += std::string("        .long ") + o.text + "\n";
    s += d.text(m);
    if (!globalFirst) s += "        .global tgt\n";
    return s + "        .global site\n";
}

TEST(GlobalOrder, AGlobalBeforeALaterAbsoluteDefinitionChangesNoValue) {
    for (const char* processor : {"OrvoB", "Velk", "OrvoN", "DalenA", "DalenB", "Tolq"}) {
        const Chip& m = chip(processor);
        for (const Definition& d : kDefinitions)
            for (const bool globalFirst : {true, false})
                for (const Route route : {Route::Link, Route::AbsoluteAssembly}) {
                    SCOPED_TRACE(std::string(processor) + ", tgt " + d.name + ", .global " +
                                 (globalFirst ? "before" : "after") + " it, " + nameOf(route));
                    Folder f;
                    Built b;
                    const std::string main = programOf(m, d, globalFirst);
                    ASSERT_TRUE(build(f, m, main, Target::AbsoluteSection, route, &b)) << main;
                    const std::uint32_t tgt = symbolValue(b.symbols, "tgt");
                    EXPECT_EQ(tgt, 0x234u);
                    std::uint32_t at = symbolValue(b.symbols, "site");
                    for (const Operation& o : kOperations) {
                        std::uint64_t value = 0;
                        EXPECT_TRUE(dataFieldIn(b.units, m, 32, at, &value)) << o.text << ": nothing at " << std::hex << at;
                        EXPECT_EQ(value, o.value(tgt)) << o.text << " at " << std::hex << at;
                        at += fieldUnits(m, 32);
                    }
                }
    }
}

}  // namespace globalorder
