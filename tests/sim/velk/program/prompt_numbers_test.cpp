// Every numeric prompt of the console and its menus against numbers at, one
// past and far past 32 bits, in each radix the prompt reads: a number is
// taken as typed or refused with the prompt's own message, never wrapped to
// another address or value.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <vector>

#include "common/scratch_folder.h"
#include "sim/velk/program/sim_fixture.h"

namespace velk::test {
namespace {

const char* const kRefused = nullptr;

struct Row {
    std::string typed;
    const char* effect;  // what the prompt's state reads afterwards; kRefused: left as it was
};

struct Prompt {
    const char* name;
    std::string before;  // input lines up to the prompt
    std::string after;   // input lines after the number
    const char* refusal;
    std::function<std::string(ScriptedSim&)> effect;
    std::string untouched;  // the effect when the number is refused
    std::vector<Row> rows;
};

std::string Hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

// Program memory bytes that differ from the erased FFh, as "address=value".
std::string Written(ScriptedSim& s) {
    std::string out;
    for (unsigned a = 0; a < 0x10000; ++a)
        if (s.sim.Core().ProgramMemory()[a] != 0xFF) out += (out.empty() ? "" : " ") + Hex(a) + "=" + Hex(s.sim.Core().ProgramMemory()[a]);
    return out;
}

std::string Breakpoints(ScriptedSim& s) {
    std::string out;
    uint32_t address = 0;
    for (uint32_t i = 0; s.sim.Core().Breakpoints().At(i, address); ++i)
        out += (out.empty() ? "" : " ") + Hex(address) + ":" + Hex(s.sim.Core().Breakpoints().SkipCount(address));
    return out;
}

std::string DumpPoints(ScriptedSim& s) {
    std::string out;
    for (const DumpPoint& p : s.sim.Profiler().DumpPoints())
        out += (out.empty() ? "" : " ") + Hex(p.address) + ":" + Hex(p.skipCount);
    return out;
}

// The addresses of the lines the console showed, as the pattern finds them.
std::string Shown(ScriptedSim& s, const char* pattern) {
    const std::string text = s.Text();
    const std::regex line(pattern);
    std::string out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        out += (out.empty() ? "" : " ") + (*it)[1].str();
    return out;
}

std::string Numbers(const std::vector<uint32_t>& values) {
    std::string out;
    for (uint32_t v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
}

// Negative hexadecimal numbers a field of `typed`'s value refuses: the value
// negated (as 32 bits it would name the field's top, FD00h for 300h), and
// numbers whose 32-bit two's complement is the value itself or 0.
std::vector<Row> NegativeHexRows(const std::string& typed) {
    const unsigned value = std::stoul(typed, nullptr, 16);
    return {{"-" + typed, kRefused},
            {"-0x" + typed, kRefused},
            {"-1", kRefused},
            {"-" + Hex(0u - value), kRefused},
            {"-100000000", kRefused},
            {"-1" + Hex(0u - value), kRefused}};
}

std::vector<Row> Joined(std::vector<Row> rows, const std::vector<Row>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// The hexadecimal rows every 16-bit address prompt shares: the plain value
// (300h here), the field's top, numbers past 32 bits whose low bits name
// 300h or 0, and the negative numbers.
std::vector<Row> AddressRows(const char* taken) {
    return Joined({{"300", taken},
                   {"0x300", taken},
                   {"FFFFFFFF", kRefused},
                   {"100000000", kRefused},
                   {"100000300", kRefused},
                   {"0x100000300", kRefused},
                   {"0X100000300", kRefused},
                   {"FFFFFFFF00000300", kRefused},
                   {"123456789ABCDEF0123456780300", kRefused}},
                  NegativeHexRows("300"));
}

// A decimal field of 32 unsigned bits: every value up to its top as typed.
std::vector<Row> TimeRows() {
    return {{"100", "100"},
            {"2147483647", "2147483647"},
            {"2147483648", "2147483648"},
            {"4294967295", "4294967295"},
            {"4294967296", kRefused},
            {"4294967298", kRefused},
            {"99999999999999999999999", kRefused},
            {"-1", kRefused},
            {"-100", kRefused},
            {"-4294967196", kRefused},  // 100 as 32 bits
            {"-4294967296", kRefused},
            {"-99999999999999999999999", kRefused}};
}

const std::string kProfilerUa = "J\nP\nM\nU\n";

std::vector<Prompt> Prompts() {
    const auto reg30 = [](ScriptedSim& s) { return Hex(s.sim.Core().RegisterFile()[0x30]); };
    const auto pc = [](ScriptedSim& s) { return Hex(s.sim.Core().Pc()); };
    const char* memoryLine = "\n\t([0-9A-F]{4}) : ";
    const char* listingLine = "BYTE [0-9A-F]{2} AT ([0-9A-F]{4})";
    return {
        {"A register address", "A\n", "5A\n", "\nERROR : Invalid register address", reg30, "0",
         Joined({{"30", "5A"}, {"0x30", "5A"}, {"FFFFFFFF", kRefused}, {"100000000", kRefused},
                 {"100000030", kRefused}, {"0x100000030", kRefused}, {"FFFFFFFF00000030", kRefused}},
                NegativeHexRows("30"))},
        {"A register value", "A\n30\n", "", "\nERROR : Invalid Data", reg30, "0",
         Joined({{"A5", "A5"}, {"0XA5", "A5"}, {"FFFFFFFF", kRefused}, {"100000000", kRefused},
                 {"1000000A5", kRefused}, {"FFFFFFFF000000A5", kRefused}},
                NegativeHexRows("A5"))},
        {"B breakpoint address", "B\n", "3\n", "\nERROR : breakpoint address out of range", Breakpoints, "",
         AddressRows("300:3")},
        {"B skip count", "B\n300\n", "", "\nERROR : Count value is out of range", Breakpoints, "",
         Joined({{"3", "300:3"}, {"FFFF", "300:FFFF"}, {"0xFFFF", "300:FFFF"}, {"FFFFFFFF", kRefused},
                 {"100000000", kRefused}, {"100000003", kRefused}, {"FFFFFFFF00000003", kRefused}},
                NegativeHexRows("3"))},
        {"C breakpoint address", "B\n300\n0\nC\n", "", "\nERROR : Address is out of range", Breakpoints, "300:0",
         AddressRows("")},
        {"D start address", "D\n", "4\n", "\nERROR : Invalid Address. Address is out of range",
         [=](ScriptedSim& s) { return Shown(s, memoryLine); }, "", AddressRows("0300")},
        {"D byte count", "D\n300\n", "", "\nERROR : Invalid Data",
         [=](ScriptedSim& s) { return Shown(s, memoryLine); }, "",
         Joined({{"8", "0300 0304"}, {"0x8", "0300 0304"}, {"FFFFFFFF", kRefused}, {"100000000", kRefused},
                 {"100000008", kRefused}, {"FFFFFFFF00000008", kRefused}},
                NegativeHexRows("8"))},
        {"F start address", "F\n", "2\nAA\n", "\nERROR : Invalid Address. Address is out of range.", Written, "",
         AddressRows("300=AA 301=AA")},
        // FFFFFFFF bytes from 300h would wrap the end check round to 2FFh
        // and fill for billions of writes.
        {"F byte count", "F\n300\n", "AA\n", "\nERROR : Invalid Address. Address is out of range.", Written, "",
         Joined({{"2", "300=AA 301=AA"}, {"0x2", "300=AA 301=AA"}, {"FFFFFFFF", kRefused}, {"100000000", kRefused},
                 {"100000002", kRefused}, {"FFFFFFFF00000002", kRefused}},
                NegativeHexRows("2"))},
        {"F fill value", "F\n300\n2\n", "", "\nERROR : Value is out of range", Written, "",
         Joined({{"AA", "300=AA 301=AA"}, {"0xAA", "300=AA 301=AA"}, {"FFFFFFFF", kRefused},
                 {"100000000", kRefused}, {"1000000AA", kRefused}, {"FFFFFFFF000000AA", kRefused}},
                NegativeHexRows("AA"))},
        // HALT at 300h: a run from there stops after it; a refused G leaves the PC at 40h.
        {"G start address", "P\n40\nM\n300\n7F\nG\n", "", "\nERROR : Address is out of range", pc, "40",
         AddressRows("301")},
        {"M address", "M\n", "5A\n", "\nERROR : Invalid Address. Address is out of range", Written, "",
         AddressRows("300=5A")},
        {"M value", "M\n300\n", "", "\nERROR : Invalid Data. Data is out of range", Written, "",
         Joined({{"5", "300=5"}, {"0x5", "300=5"}, {"FFFFFFFF", kRefused}, {"100000000", kRefused},
                 {"100000005", kRefused}, {"FFFFFFFF00000005", kRefused}},
                NegativeHexRows("5"))},
        {"P new PC", "P\n40\nP\n", "", "\nERROR : Address is out of range", pc, "40", AddressRows("300")},
        // The listing's address is taken modulo 10000h; a number past 32 bits or
        // below 0 is no address.
        {"U start address", "U\n", "1\n", "\nERROR : Invalid Address ",
         [=](ScriptedSim& s) { return Shown(s, listingLine); }, "",
         Joined({{"300", "0300"}, {"0x300", "0300"}, {"10300", "0300"}, {"FFFFFFFF", "FFFF"},
                 {"100000000", kRefused}, {"100000300", kRefused}, {"0x100000300", kRefused},
                 {"FFFFFFFF00000300", kRefused}},
                NegativeHexRows("300"))},
        {"U instruction count", "U\n300\n", "", "\nERROR : value is out of range",
         [=](ScriptedSim& s) { return Shown(s, listingLine); }, "",
         {{"2", "0300 0301"}, {"2147483647", kRefused}, {"2147483648", kRefused}, {"4294967295", kRefused},
          {"4294967296", kRefused}, {"4294967298", kRefused}, {"99999999999999999999999", kRefused},
          {"-2", kRefused}, {"-4294967294", kRefused}, {"-99999999999999999999999", kRefused}}},
        {"profiler dump point address", kProfilerUa + "B\n", "3\n", "\nERROR : Dump point address out of range",
         DumpPoints, "", AddressRows("300:3")},
        {"profiler dump point skip count", kProfilerUa + "B\n300\n", "", "\nERROR : Count value is out of range",
         DumpPoints, "",
         Joined({{"3", "300:3"}, {"0xFFFF", "300:FFFF"}, {"FFFFFFFF", kRefused}, {"100000000", kRefused},
                 {"100000003", kRefused}, {"FFFFFFFF00000003", kRefused}},
                NegativeHexRows("3"))},
        {"profiler dump point to clear", kProfilerUa + "B\n300\n0\nC\n", "", "\nERROR : Address is out of range",
         DumpPoints, "300:0", AddressRows("")},
        {"VCD dump on", "J\nV\nE\n", "", "\nInvalid Value",
         [](ScriptedSim& s) { return Numbers(s.sim.Vcd().PendingStarts()); }, "", TimeRows()},
        {"VCD dump off", "J\nV\nD\n", "", "\nInvalid Value",
         [](ScriptedSim& s) { return Numbers(s.sim.Vcd().PendingStops()); }, "", TimeRows()},
        {"VCD dump all", "J\nV\nA\n", "", "\nInvalid Value",
         [](ScriptedSim& s) { return std::to_string(s.sim.Vcd().DumpAllPeriod()); }, "0", TimeRows()},
        // The size limit is a signed field.
        {"VCD file limit", "J\nV\nR\n", "", "\nInvalid Value",
         [](ScriptedSim& s) { return std::to_string(s.sim.Vcd().Limit()); }, std::to_string(kDefaultVcdLimit),
         {{"1000", "1000"}, {"-5", "-5"}, {"2147483647", "2147483647"}, {"2147483648", kRefused},
          {"4294967295", kRefused}, {"4294967296", kRefused}, {"99999999999999999999999", kRefused},
          {"-2147483648", "-2147483648"}, {"-2147483649", kRefused}, {"-4294966296", kRefused},
          {"-99999999999999999999999", kRefused}}},
    };
}

TEST(VelkPromptNumbers, EveryPromptTakesTheNumberTypedOrRefusesIt) {
    ScratchFolder folder("velkprompt");  // the profiler and dumps may write files here
    for (const Prompt& p : Prompts()) {
        for (const Row& r : p.rows) {
            SCOPED_TRACE(std::string(p.name) + " <- " + r.typed);
            // The script ends after the prompt's lines: the end of input ends the console.
            ScriptedSim s(p.before + r.typed + "\n" + p.after);
            ASSERT_EQ(s.sim.Disassembler().Load(FAKE_DISASM_PATH), 1);
            s.sim.MenuLoop();
            const std::string text = s.Text();
            if (r.effect == kRefused) {
                EXPECT_NE(text.find(p.refusal), std::string::npos) << text;
                EXPECT_EQ(p.effect(s), p.untouched);
            } else {
                EXPECT_EQ(text.find(p.refusal), std::string::npos) << text;
                EXPECT_EQ(p.effect(s), r.effect);
            }
        }
    }
}

// The reader keeps what the C conversions read from a number of 32 bits:
// blanks, a sign, "0x", digits up to the first other character.
TEST(VelkPromptNumbers, ReadsAsTheCConversionsWithin32Bits) {
    const char* const texts[] = {"0",     "1F",  " \t7",  "+12", "-0",   "0x",    "0xg", "0X1fz", "12 34",
                                 "7FFFFFFF", "ffffffff", "-1", "-0x10", "  +0x7fffffff", "x1", "+", "- 1", "", "g"};
    for (const char* t : texts) {
        SCOPED_TRACE(std::string("[") + t + "]");
        unsigned c = 0;
        int64_t typed = 0;
        const bool read = ScanHex(t, typed);
        ASSERT_EQ(read, std::sscanf(t, "%X", &c) == 1);
        if (read) {
            EXPECT_EQ(static_cast<uint32_t>(typed), c);
        }
        int d = 0;
        const bool readInt = ScanInt(t, typed);
        ASSERT_EQ(readInt, std::sscanf(t, "%d", &d) == 1);
        if (readInt && typed >= INT32_MIN && typed <= INT32_MAX) {
            EXPECT_EQ(typed, d);
        }
    }
    int64_t typed = 0;
    ASSERT_TRUE(ScanHex("100000005", typed));
    EXPECT_EQ(typed, 0x100000005);
    ASSERT_TRUE(ScanInt("-4294967298", typed));
    EXPECT_EQ(typed, -4294967298);
    ASSERT_TRUE(ScanHex("FFFFFFFFFFFFFFFFFFFFFFFF", typed));
    EXPECT_EQ(typed, kTypedNumberCap);
}

}  // namespace
}  // namespace velk::test
