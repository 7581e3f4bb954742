#include "ide/project/common_compiler.h"

#include <algorithm>
#include <array>

namespace nwb {

std::array<int32_t, NrCommonCompiler::kStateWords> NrCommonCompiler::StateWords() const {
    return {m_runErrors,  m_runWarnings,  m_runThird,  m_runFourth,
            m_errorTotal, m_warningTotal, m_thirdTotal, m_settingsChanged};
}

void NrCommonCompiler::CopyState(const NrCommonCompiler& other) {
    m_runErrors = other.m_runErrors;
    m_runWarnings = other.m_runWarnings;
    m_runThird = other.m_runThird;
    m_runFourth = other.m_runFourth;
    m_errorTotal = other.m_errorTotal;
    m_warningTotal = other.m_warningTotal;
    m_thirdTotal = other.m_thirdTotal;
    m_settingsChanged = other.m_settingsChanged;
}

bool NrCommonCompiler::IsSameState(const NrCommonCompiler& other) const {
    return StateWords() == other.StateWords();
}

bool NrCommonCompiler::IsDifferentState(const NrCommonCompiler& other) const {
    const auto mine = StateWords();
    const auto theirs = other.StateWords();
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (mine[i] == theirs[i]) return false;
    return true;
}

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
