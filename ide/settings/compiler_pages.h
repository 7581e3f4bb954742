// The C compiler settings page: what its driver calls, and the one page core
// every family runs from its table (compiler_page_table.h). The core holds
// the page's copy of the record, the supported switches, project or file
// mode, the project's switches and the selected file's two delta lists; it
// fills a category (the rules that change the record when it is shown),
// answers each control's state, takes the controls' clicks and texts, and
// builds the option text: the project's switches in project mode, the file's
// deltas (written into its lists) in file mode. The widgets only show it.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ide/settings/compiler_options.h"
#include "ide/settings/compiler_page_table.h"

namespace nwb {

using OptionList = std::vector<std::string>;

// One control as the page shows it now.
struct CompilerControlState {
    int id = 0;
    CompilerControlKind kind = CompilerControlKind::Check;
    std::string caption;
    std::string group;  // empty: outside any group box
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    std::string text;  // an edit's text
    bool operator==(const CompilerControlState&) const = default;
};

// What "Set Default" asks of the main frame's linker defaults.
struct DefaultLinkerRequest {
    bool asksOverlay = false;  // OrvoB: the overlay choice dialog first, opened on `overlay`
    bool overlay = false;
    std::optional<std::string> option;  // Velk: the memory model
};

// What every compiler page offers whatever its record: the driver's calls
// and the widget's.
class CompilerPageBase {
public:
    virtual ~CompilerPageBase() = default;
    // The selected file's lists; while a file is shown its edits go there.
    virtual void SetFileSwitchLists(OptionList* additions, OptionList* removals) = 0;
    // Fills the current category from the page's record and builds the option text.
    virtual void ShowCategory() = 0;

    virtual const char* Caption() const = 0;
    virtual std::vector<CompilerCategoryRow> Categories() const = 0;
    virtual int Category() const = 0;
    // The combo's choice; outside the categories (no choice included) the first.
    virtual void SetCategory(int category) = 0;
    virtual std::vector<CompilerControlState> Controls() const = 0;
    // A check box or radio clicked (its new state); the option text is built again.
    virtual void Click(int id, bool checked) = 0;
    // An edit's text changed (leaving: it lost the focus); the option text is built again.
    virtual void EditText(int id, const std::string& text, bool leaving) = 0;
    // Why an edit's change from `before` to `after` is refused: a character or a length the
    // workspace could not give back (in file mode also the file's lines); none when it is kept.
    virtual std::optional<std::string> RefuseEdit(int id, const std::string& before,
                                                  const std::string& after) const = 0;
    // "<page> > <category> > <field>" of the edit a stored switch comes from; none for the others.
    virtual std::optional<std::string> SettingOfSwitch(const std::string& item) const = 0;
    virtual const std::string& OptionText() const = 0;
    virtual const char* Heading() const = 0;
    // The option text built again in the current mode (OK: brings a file's lists up to date).
    virtual void BuildOptionText() = 0;
    virtual DefaultLinkerRequest SetDefaultRequest() const = 0;
    // OrvoB: the overlay choice confirmed in the dialog.
    virtual void SetOverlayChoice(int overlay) = 0;
    // The include browser's folder joins the include text; the refusal when it cannot.
    virtual std::optional<std::string> AppendIncludeFolder(const std::string& folder) = 0;
    virtual const std::string& LastIncludeFolder() const = 0;
    // The widget showing the page hears of every ShowCategory (the tree's selections).
    virtual void SetShowListener(std::function<void()> listener) = 0;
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
// Whether a warnings text ticks box `index`: a substring search, except that
// "-W" needs "-W " or the whole text, and "-Wa" needs "-Wa " or the last
// `accuracyTail` characters of "-Wa" at the end.
bool WarningInText(const std::string& warnings, int index, std::size_t accuracyTail = 2);
// The check states a warnings text gives.
WarningChecks WarningChecksOf(const std::string& warnings);
// The warnings text of the check states: " -W", then the others, " -Wa" last.
std::string WarningsText(const WarningChecks& checks);
// The Velk optimisations the check boxes turn off, in the order of OptimisationChecks,
// which is the order the disabled-optimisation text takes them in.
extern const std::array<const char*, kVelkOptimisationChecks> kVelkOptimisationSwitches;
OptimisationChecks OptimisationChecksOf(const std::string& optimisation);

template <class Record>
class CompilerPageState : public CompilerPage<Record> {
public:
    using Table = CompilerFamilyTable<Record>;
    using Control = CompilerControl<Record>;

    void GetOptions(Record& out) const override { out = record_; }
    void SetOptions(const Record& record, const OptionList* supported, int projectLevel) override;
    void SetProjectOptions(const Record& record, const OptionList* supported, const OptionList* projectSwitches,
                           int projectLevel) override;
    void SetFileSwitchLists(OptionList* additions, OptionList* removals) override {
        additions_ = additions;
        removals_ = removals;
    }
    void ShowCategory() override;

    const char* Caption() const override { return Family().caption; }
    std::vector<CompilerCategoryRow> Categories() const override { return Family().categories; }
    int Category() const override { return category_; }
    void SetCategory(int category) override;
    std::vector<CompilerControlState> Controls() const override;
    void Click(int id, bool checked) override;
    void EditText(int id, const std::string& text, bool leaving) override;
    std::optional<std::string> RefuseEdit(int id, const std::string& before, const std::string& after) const override;
    std::optional<std::string> SettingOfSwitch(const std::string& item) const override;
    const std::string& OptionText() const override { return optionText_; }
    const char* Heading() const override { return projectLevel_ ? kProjectOptionsHeading : kSourceOptionsHeading; }
    void BuildOptionText() override;
    DefaultLinkerRequest SetDefaultRequest() const override;
    void SetOverlayChoice(int overlay) override;
    std::optional<std::string> AppendIncludeFolder(const std::string& folder) override;
    const std::string& LastIncludeFolder() const override { return lastInclude_; }
    void SetShowListener(std::function<void()> listener) override { listener_ = std::move(listener); }

    // The record as the switch list the drivers build from it.
    void BuildSwitchList(OptionList& out) const;

    static const Table& Family() { return FamilyTable(static_cast<const Record*>(nullptr)); }
    Record& GetRecord() { return record_; }
    const Record& GetRecord() const { return record_; }
    const OptionList* Supported() const { return supported_; }
    bool IsSupported(const std::string& item) const;
    int ProjectLevel() const { return projectLevel_; }
    const OptionList* ProjectSwitches() const { return projectSwitches_; }
    OptionList* Additions() const { return additions_; }
    OptionList* Removals() const { return removals_; }
    // Velk: 1 for VelkPlus, which offers no large memory model.
    void SetVelkPlus(int variant) { velkPlus_ = variant; }
    int IsVelkPlus() const { return velkPlus_; }
    bool LargeModelsEnabled() const { return velkPlus_ != 1; }

private:
    bool Supports(const char* item) const { return !item || IsSupported(item); }
    bool NeedMet(const Control& c) const;
    bool Enabled(const Control& c) const;
    bool Matches(const Control& c) const;
    // The radio of `group` that shows set in the current category; null: none.
    const Control* ChosenRadio(const std::string& group) const;
    bool Checked(const Control& c) const;
    const Control* Find(int id) const;
    // The rules that change the record when the current category is shown.
    void Fill();
    // Members whose control lost its condition go off (the C source without debug information,
    // the static frame without a small model).
    void ClearUnmet();
    void ShowProjectOptions();
    void ShowSourceOptions();
    // A file's deltas against the project: the switches of `own` the project lacks, and
    // the project's that `own` lacks.
    void FileDeltas(const OptionList& own, OptionList& additions, OptionList& removals) const;
    // In file mode: the refusal when `c` taking `text` would make a line of the file's
    // deltas longer than a workspace line leaves room for.
    std::optional<std::string> RefuseFileLines(const Control& c, const std::string& text) const;

    Record record_{};
    const OptionList* supported_ = nullptr;
    int projectLevel_ = 1;
    const OptionList* projectSwitches_ = nullptr;
    OptionList* additions_ = nullptr;
    OptionList* removals_ = nullptr;
    int category_ = 0;
    int velkPlus_ = 0;
    std::string optionText_;
    std::string lastInclude_;
    std::function<void()> listener_;
};

extern template class CompilerPageState<OrvoDCompilerOptions>;
extern template class CompilerPageState<OrvoBCompilerOptions>;
extern template class CompilerPageState<OrvoNCompilerOptions>;
extern template class CompilerPageState<DalenACompilerOptions>;
extern template class CompilerPageState<VelkCompilerOptions>;

}  // namespace nwb
