/*
 * Copies and compares the state of compiler drivers and merges switch lists. Both comparisons read
 * the array from StateWords, while CopyState assigns field by field, so a word added to the state
 * belongs in both.
 */
#include "ide/project/common_compiler.h"

#include <algorithm>
#include <array>

namespace nwb {

std::array<int32_t, NrCommonCompiler::kStateWords> NrCommonCompiler::StateWords() const {
    return {runErrors_,  runWarnings_,  runThird_,  runFourth_,
            errorTotal_, warningTotal_, thirdTotal_, settingsChanged_};
}

void NrCommonCompiler::CopyState(const NrCommonCompiler& other) {
    runErrors_ = other.runErrors_;
    runWarnings_ = other.runWarnings_;
    runThird_ = other.runThird_;
    runFourth_ = other.runFourth_;
    errorTotal_ = other.errorTotal_;
    warningTotal_ = other.warningTotal_;
    thirdTotal_ = other.thirdTotal_;
    settingsChanged_ = other.settingsChanged_;
}

bool NrCommonCompiler::IsSameState(const NrCommonCompiler& other) const {
    return StateWords() == other.StateWords();
}

// Not the opposite of IsSameState: when some words match and others differ, both answer false.
bool NrCommonCompiler::IsDifferentState(const NrCommonCompiler& other) const {
    const auto mine = StateWords();
    const auto theirs = other.StateWords();
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (mine[i] == theirs[i]) return false;
    return true;
}

// Appends to result without emptying it, and a removal erases only the first match. Additions are
// checked against the project's list, not result, so a removed project switch does not return:
// project -a -b, removals -b, additions -b -c give -a -c.
void NrCommonCompiler::MergeFileSwitches(const OptionList* project, const OptionList* additions,
                                         const OptionList* removals, OptionList& result) {
    if (project) result.insert(result.end(), project->begin(), project->end());
    if (removals)
        for (const std::string& r : *removals) {
            const auto it = std::find(result.begin(), result.end(), r);
            if (it != result.end()) result.erase(it);
        }
    if (additions)
        for (const std::string& a : *additions)
            if (!project || std::find(project->begin(), project->end(), a) == project->end()) result.push_back(a);
}

}  // namespace nwb
