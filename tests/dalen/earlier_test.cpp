// qasmoldalena.so through a host of the earlier interface layout: the DalenA
// table assembles to the same words, and the earlier A-operand rule refuses
// a symbol that is no register with error 95.
#include "dalen/dalena_cases.h"
#include "common/earlierhost.h"

namespace dalentest {
namespace {

class EarlierInterface : public DalenRun {
protected:
    void SetUp() override {
        DalenRun::SetUp();
        ASSERT_TRUE(earlierhost::load(QASMOLDALENA_SO));
        g_staticModuleEntries = kEarlier;
    }
    void TearDown() override {
        earlierhost::unload();
        DalenRun::TearDown();
    }
    static constexpr ModuleEntry kEarlier[kModuleSlots] = {nullptr, nullptr, nullptr, nullptr, earlierhost::entry};
};

TEST_F(EarlierInterface, DalenATableGivesTheSameWords) {
    // Every tenth line of the table: all patterns, the immediates, the errors.
    std::vector<WordCase> part;
    for (std::size_t i = 0; i < std::size(kDalenACases); i += 10) part.push_back(kDalenACases[i]);
    runCases("DalenA", part.data(), part.size());
}

TEST_F(EarlierInterface, AOperandTakesRegistersOnly) {
    const WordCase cases[] = {
        {"ABS acc", "9007", ""},
        {"ABS val", "9007", "E95"},
        {"ADD val,#1", "8000", "E95"},
    };
    runCases("DalenA", cases, std::size(cases), "acc\t.equ A\nval\t.equ 5\n");
}

}  // namespace
}  // namespace dalentest
