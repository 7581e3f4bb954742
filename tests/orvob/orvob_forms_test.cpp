// Every instruction form of both Orvo sets, from the case table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "orvob/fakecore.h"
#include "orvob/orvob_cases.h"

namespace {

// Gives two upper-case digits per byte with single spaces between, the spelling the expected
// strings use: bytes 21h and 0Ah become "21 0A", and no bytes become an empty string.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        char t[4];
        std::snprintf(t, sizeof t, "%02X", b);
        if (!out.empty()) out += ' ';
        out += t;
    }
    return out;
}

std::string joined(const std::vector<std::string>& messages) {
    std::string out;
    // The separator is chosen while out is still unchanged, so the first message gets none.
    for (const auto& m : messages) out += (out.empty() ? "" : " ") + m;
    return out;
}

// Runs the table's cases whose targets string contains the given letter. Each case gets a new
// core, so a mode or message left by one cannot reach the next.
void runCases(char target) {
    int ran = 0;
    for (const OrvoCase& c : kOrvoCases) {
        if (!std::strchr(c.targets, target)) continue;
        FakeCore core(target == 'N' ? 5 : 4);
        FakeResult r = core.assemble(c.source, c.adl);
        SCOPED_TRACE(std::string(1, target) + (c.adl ? " ADL " : " ") + c.source);
        EXPECT_EQ(hex(r.bytes), c.bytes);
        EXPECT_EQ(joined(r.messages), c.messages);
        EXPECT_TRUE(core.sizesAgree) << "pass 1 and pass 2 sizes differ";
        ++ran;
    }
    // Without this floor, a filter that matched nothing would let the test pass with no case
    // checked.
    EXPECT_GT(ran, 300);
}

TEST(OrvoForms, EveryOrvoNFormEncodes) { runCases('N'); }
TEST(OrvoForms, EveryOrvoBFormEncodes) { runCases('B'); }

// Each suffix spelling gives the prefix byte of its two parts, the missing
// part taken from ADL mode.
TEST(OrvoForms, EverySuffixSpellingSelectsItsPrefix) {
    struct S {
        const char* suffix;
        const char* adlOff;
        const char* adlOn;
    };
    const S kSuffixes[] = {
        {".il", "52", "5B"},   {".il.l", "5B", "5B"}, {".il.s", "52", "52"}, {".ill", "5B", "5B"},
        {".ils", "52", "52"},  {".is", "40", "49"},   {".is.l", "49", "49"}, {".is.s", "40", "40"},
        {".isl", "49", "49"},  {".iss", "40", "40"},  {".l", "49", "5B"},    {".l.il", "5B", "5B"},
        {".l.is", "49", "49"}, {".lil", "5B", "5B"},  {".lis", "49", "49"},  {".s", "40", "52"},
        {".s.il", "52", "52"}, {".s.is", "40", "40"}, {".sil", "52", "52"},  {".sis", "40", "40"},
    };
    for (const S& s : kSuffixes) {
        for (bool adl : {false, true}) {
            FakeCore core(5);
            FakeResult r = core.assemble(std::string("LD") + s.suffix + " HL,1234h", adl);
            const std::string prefix = adl ? s.adlOn : s.adlOff;
            // Prefixes 52 and 5B widen the immediate from two bytes to three, low byte first: ".s"
            // gives "40 21 34 12" with ADL off and "52 21 34 12 00" with it on.
            const bool longField = prefix == "52" || prefix == "5B";
            SCOPED_TRACE(std::string(s.suffix) + (adl ? " ADL on" : " ADL off"));
            EXPECT_EQ(hex(r.bytes), prefix + (longField ? " 21 34 12 00" : " 21 34 12"));
            EXPECT_TRUE(r.messages.empty()) << joined(r.messages);
        }
    }
}

}  // namespace
