// The C compiler settings page as its driver sees it, and the page state
// that holds what the page shows: its copy of the record, the supported
// switches, project or file level, the project's switches and the selected
// file's two delta lists. The widgets build on the state.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "ide/settings/compiler_options.h"

namespace nwb {

using OptionList = std::vector<std::string>;

// What every compiler page offers whatever its record.
class CompilerPageBase {
public:
    virtual ~CompilerPageBase() = default;
    // The selected file's lists; while a file is shown its edits go there.
    virtual void SetFileSwitchLists(OptionList* additions, OptionList* removals) = 0;
    // Shows the current category filled from the page's record.
    virtual void ShowCategory() = 0;
};

template <class Record>
class CompilerPage : public CompilerPageBase {
public:
    // Copies the page's record out.
    virtual void GetOptions(Record& out) const = 0;
    // Copies the record in and keeps the supported switches and the level (1 project, 0 one file).
    virtual void SetOptions(const Record& record, const OptionList* supported, int projectLevel) = 0;
    // As SetOptions, and keeps the project's switches the file is compared with.
    virtual void SetProjectOptions(const Record& record, const OptionList* supported, const OptionList* projectSwitches,
                                   int projectLevel) = 0;
};

// The option-text headings.
inline constexpr const char* kProjectOptionsHeading = "Project Options:";
inline constexpr const char* kSourceOptionsHeading = "Source Options:";

// The warning switches of the check boxes, in the order of WarningChecks.
extern const std::array<const char*, kWarningChecks> kWarningSwitches;
// The check states a warnings text gives.
WarningChecks WarningChecksOf(const std::string& warnings);
// The Velk optimisations the check boxes turn off, in the order of OptimisationChecks.
extern const std::array<const char*, kVelkOptimisationChecks> kVelkOptimisationSwitches;
OptimisationChecks OptimisationChecksOf(const std::string& optimisation);

template <class Record>
class CompilerPageState : public CompilerPage<Record> {
public:
    void GetOptions(Record& out) const override { out = m_record; }
    void SetOptions(const Record& record, const OptionList* supported, int projectLevel) override;
    void SetProjectOptions(const Record& record, const OptionList* supported, const OptionList* projectSwitches,
                           int projectLevel) override;
    void SetFileSwitchLists(OptionList* additions, OptionList* removals) override {
        m_additions = additions;
        m_removals = removals;
    }
    void ShowCategory() override;

    Record& GetRecord() { return m_record; }
    const Record& GetRecord() const { return m_record; }
    const OptionList* Supported() const { return m_supported; }
    bool IsSupported(const std::string& item) const;
    int ProjectLevel() const { return m_projectLevel; }
    const OptionList* ProjectSwitches() const { return m_projectSwitches; }
    OptionList* Additions() const { return m_additions; }
    OptionList* Removals() const { return m_removals; }
    int Category() const { return m_category; }
    void SetCategory(int category) { m_category = category; }
    const char* Heading() const { return m_projectLevel ? kProjectOptionsHeading : kSourceOptionsHeading; }
    // Velk: 1 for VelkPlus, which offers no large memory model.
    void SetVelkPlus(int variant) { m_velkPlus = variant; }
    int IsVelkPlus() const { return m_velkPlus; }
    bool LargeModelsEnabled() const { return m_velkPlus != 1; }

private:
    Record m_record{};
    const OptionList* m_supported = nullptr;
    int m_projectLevel = 1;
    const OptionList* m_projectSwitches = nullptr;
    OptionList* m_additions = nullptr;
    OptionList* m_removals = nullptr;
    int m_category = 0;
    int m_velkPlus = 0;
};

extern template class CompilerPageState<OrvoDCompilerOptions>;
extern template class CompilerPageState<OrvoBCompilerOptions>;
extern template class CompilerPageState<OrvoNCompilerOptions>;
extern template class CompilerPageState<DalenACompilerOptions>;
extern template class CompilerPageState<VelkCompilerOptions>;

}  // namespace nwb
