// Whole assembler runs with the Dalen-family modules bound in the way the
// console program binds them, and the words a statement left in its section
// (16-bit units, stored low byte first) written as "9805 0005".
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "orvoe2e/orvorun.h"

extern "C" std::int32_t miEntryDalenA(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryMirrix(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenF(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryVelk(std::int32_t request, MachineInterface* mi);

namespace dalentest {

using orvoe2e::RunResult;

// 16-bit units from little-endian bytes, as "0000 9805".
inline std::string words(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char t[8];
        std::snprintf(t, sizeof t, "%04X", bytes[i] | (bytes[i + 1] << 8));
        if (!out.empty()) out += ' ';
        out += t;
    }
    return out;
}

// One statement of a case table: the source line, the words it leaves and
// the numbered messages of the run ("E58 W4", "" when none).
struct WordCase {
    const char* source;
    const char* words;
    const char* messages;
};

class DalenRun : public orvoe2e::OrvoRun {
protected:
    void SetUp() override {
        orvoe2e::OrvoRun::SetUp();
        g_staticModuleEntries = kModules;
    }
    static constexpr ModuleEntry kModules[kModuleSlots] = {nullptr, nullptr, miEntryVelk, miEntryDalenF, miEntryDalenA, miEntryMirrix};

    // Assembles each case alone (with `prologue` before it) for `processor`
    // and checks the section's words, the messages, the exit code and that
    // an object is written only without errors.
    void runCases(const char* processor, const WordCase* cases, std::size_t count, const std::string& prologue = "",
                  const char* section = "code") {
        for (std::size_t i = 0; i < count; ++i) {
            const WordCase& c = cases[i];
            SCOPED_TRACE(std::string(processor) + ": " + c.source);
            const RunResult r = assemble(prologue + "\t" + c.source + "\n", {std::string("-p") + processor});
            EXPECT_EQ(r.codes(), c.messages) << output();
            EXPECT_EQ(words(r.image(section)), c.words);
            const bool clean = r.codes().find('E') == std::string::npos;
            EXPECT_EQ(r.exitCode, clean ? 0 : 1);
            EXPECT_EQ(r.haveObject, clean);
        }
    }
};

}  // namespace dalentest
