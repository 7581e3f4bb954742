#include "ide/settings/compiler_pages.h"

#include <algorithm>
#include <sstream>

namespace nwb {

const std::array<const char*, kWarningChecks> kWarningSwitches = {
    "-W", "-Wstrict", "-Wansi", "-Wb", "-Wd", "-Wa", "-Wh", "-Wf", "-Wp", "-Wv", "-Wx"};

const std::array<const char*, kVelkOptimisationChecks> kVelkOptimisationSwitches = {
    "-Odloopinvariant", "-Odloopunroll", "-Odloopstrength", "-Odloopfuse",   "-Odtailrec",
    "-Oddeadobj",       "-Oddeadblock",  "-Oddeadcode",     "-Odblockmerge", "-Odchainflow",
    "-Odconstprop",     "-Odcopyprop",   "-Odcse",          "-Odstrength",   "-Odinliner"};

namespace {

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool holds(const std::vector<std::string>& list, const char* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

WarningChecks WarningChecksOf(const std::string& warnings) {
    WarningChecks checks{};
    // The plain box: "-W " anywhere, or the text "-W" or " -W".
    checks[kWarningMessagesCheck] = warnings.find("-W ") != std::string::npos || warnings == "-W" || warnings == " -W";
    const std::vector<std::string> list = words(warnings);
    for (int i = 1; i < kWarningChecks; ++i) checks[i] = holds(list, kWarningSwitches[i]);
    return checks;
}

OptimisationChecks OptimisationChecksOf(const std::string& optimisation) {
    OptimisationChecks checks{};
    // Found anywhere in the text, as the page ticks its boxes.
    for (int i = 0; i < kVelkOptimisationChecks; ++i)
        checks[i] = optimisation.find(kVelkOptimisationSwitches[i]) != std::string::npos;
    return checks;
}

template <class Record>
void CompilerPageState<Record>::SetOptions(const Record& record, const OptionList* supported, int projectLevel) {
    m_record = record;
    m_supported = supported;
    m_projectLevel = projectLevel;
}

template <class Record>
void CompilerPageState<Record>::SetProjectOptions(const Record& record, const OptionList* supported,
                                                  const OptionList* projectSwitches, int projectLevel) {
    SetOptions(record, supported, projectLevel);
    m_projectSwitches = projectSwitches;
}

template <class Record>
bool CompilerPageState<Record>::IsSupported(const std::string& item) const {
    return m_supported && std::find(m_supported->begin(), m_supported->end(), item) != m_supported->end();
}

template <class Record>
void CompilerPageState<Record>::ShowCategory() {
    m_record.warningChecks = WarningChecksOf(m_record.warnings);
    if constexpr (std::is_same_v<Record, VelkCompilerOptions>) {
        m_record.optimisationChecks = OptimisationChecksOf(m_record.optimisation);
        const std::string& model = m_record.memoryModel;
        // Without a model of the four the page selects the small one.
        if (model != "-Ml" && model != "-ML" && model != "-Ms" && model != "-MS") m_record.memoryModel = "-Ms";
    }
}

template class CompilerPageState<OrvoDCompilerOptions>;
template class CompilerPageState<OrvoBCompilerOptions>;
template class CompilerPageState<OrvoNCompilerOptions>;
template class CompilerPageState<DalenACompilerOptions>;
template class CompilerPageState<VelkCompilerOptions>;

}  // namespace nwb
