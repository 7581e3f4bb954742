// Every instruction form of DalenB, PavoJ and DalenC, one statement per run
// through the real core: the words it leaves and its numbered messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qasm/modules/dalenc/dalenc_cases.h"
#include "qasm/modules/dalenc/dalencrun.h"

namespace dalenctest {
namespace {

// Any letter other than B or P selects DalenC, so a new target needs its own case here.
const char* targetName(char target) {
    switch (target) {
    case 'B': return "DalenB";
    case 'P': return "PavoJ";
    default: return "DalenC";
    }
}

// Pads to four uppercase hex digits, so 20h becomes "0020", the form compared with the run's text.
std::string word(unsigned w) {
    char t[16];
    std::snprintf(t, sizeof t, "%04X", w);
    return t;
}

class DalenCases : public DalenRun {
protected:
    void check(char target, const std::string& statement, const std::string& words, const std::string& messages) {
        // Table loops reach the same expectations for many rows, so the trace tells which target
        // and statement failed.
        SCOPED_TRACE(std::string(targetName(target)) + ": " + statement);
        const RunResult r = assemble(targetName(target), "\t" + statement + "\n");
        EXPECT_EQ(r.codes(), messages) << output();
        EXPECT_EQ(r.text(), words);
        // Judged from the expected messages, not the actual ones: an 'E' anywhere in them demands
        // exit code 1 and no object, while other messages still demand 0 and an object.
        const bool clean = messages.find('E') == std::string::npos;
        EXPECT_EQ(r.exitCode, clean ? 0 : 1);
        EXPECT_EQ(r.haveObject, clean);
    }

    void runTable(char target) {
        // The targets field is a string of target letters, so one case can serve several targets.
        for (const DalenCase& c : kCases)
            if (std::strchr(c.targets, target)) check(target, c.source, c.words, c.messages);
    }
};

TEST_F(DalenCases, DalenCForms) { runTable('C'); }
TEST_F(DalenCases, DalenBForms) { runTable('B'); }
TEST_F(DalenCases, PavoJRunsTheDalenBSet) { runTable('P'); }

TEST_F(DalenCases, EveryOperandLessRow) {
    for (const BaseRow& row : kDalenBPlain) check('B', row.mnemonic, word(row.base), "");
    for (const BaseRow& row : kDalenCPlain) check('C', row.mnemonic, word(row.base), "");
}

TEST_F(DalenCases, EveryMemoryOperandRow) {
    // A direct address, and "*-" with AR2: (1 | 8) << 4 | 2 | 8.
    for (const BaseRow& row : kDalenBMemory) {
        // OR equals adding the operand only while the base's low byte is clear: 2000h would give
        // "2020" here and "209A" below.
        check('B', std::string(row.mnemonic) + " 20h", word(row.base | 0x20), "");
        check('B', std::string(row.mnemonic) + " *-,AR2", word(row.base | 0x9A), "");
    }
    for (const BaseRow& row : kDalenCMemory) {
        check('C', std::string(row.mnemonic) + " 20h", word(row.base | 0x20), "");
        check('C', std::string(row.mnemonic) + " *-,AR2", word(row.base | 0x9A), "");
    }
}

}  // namespace
}  // namespace dalenctest
