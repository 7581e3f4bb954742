// Every instruction form of both Orvo sets, from the case table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qasm/modules/orvob/bytetext.h"
#include "qasm/modules/orvob/fakecore.h"
#include "qasm/modules/orvob/orvob_cases.h"
#include "qasm/modules/orvob/suffix_cases.h"

namespace {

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
    EXPECT_GT(ran, 300);
}

TEST(OrvoForms, EveryOrvoNFormEncodes) { runCases('N'); }
TEST(OrvoForms, EveryOrvoBFormEncodes) { runCases('B'); }

// Each suffix spelling gives the prefix byte of its two parts, the missing
// part taken from ADL mode.
TEST(OrvoForms, EverySuffixSpellingSelectsItsPrefix) {
    for (const SuffixCase& s : kSuffixCases) {
        for (bool adl : {false, true}) {
            FakeCore core(5);
            FakeResult r = core.assemble(std::string("LD") + s.suffix + " HL,1234h", adl);
            SCOPED_TRACE(std::string(s.suffix) + (adl ? " ADL on" : " ADL off"));
            EXPECT_EQ(hex(r.bytes), loadHl1234(adl ? s.adlOn : s.adlOff));
            EXPECT_TRUE(r.messages.empty()) << joined(r.messages);
        }
    }
}

}  // namespace
