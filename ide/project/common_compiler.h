// The C compiler driver as the project model, the build and the settings
// sheet see it: the counters of one compile and of a build, the
// settings-changed word, the sheet's lists, the option separator, the state
// comparison and the merge of a file's own switches into the project's.
// Everything that knows a compiler's options lies in the subclasses.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/project/built_files.h"
#include "ide/project/output_record.h"
#include "ide/project/records.h"

namespace nwb {

using OptionList = std::vector<std::string>;
class NrProject;
struct SourceOptions;
struct SRCFILEINFO;
class NrSourceFileNode;
class CompilerPageBase;
class NrXTPropCompiler;

// The project-settings sheet as a compiler driver sees it: it takes the page
// (the Xtensa compiler's has a form of its own).
class CompilerSettingsSheet {
public:
    virtual ~CompilerSettingsSheet() = default;
    virtual void AddPage(CompilerPageBase& page) = 0;
    virtual void AddPage(NrXTPropCompiler& page) = 0;
};

class NrCommonCompiler {
public:
    static constexpr char kDefaultSeparator = ',';

    NrCommonCompiler() = default;
    NrCommonCompiler(const NrCommonCompiler&) = delete;
    NrCommonCompiler& operator=(const NrCommonCompiler&) = delete;
    virtual ~NrCommonCompiler() = default;

    virtual void AddPropertyPages(CompilerSettingsSheet& sheet) = 0;
    // One source: 1 when the compiler ran and reported success, else 0.
    // `includes` are the files the source pulls in as the project's scan
    // found them; the run's record names them with the source.
    virtual int CompileFile(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                            const std::string& baseName, const SourceOptions& options,
                            const std::vector<APPSINFO>& applications, const std::vector<std::string>& includes) = 0;
    // What the record of the file the compile of `node` writes says: Changed
    // (no record, a damaged one, another command, the source or the file
    // changed since) has the out-of-date test build the node; NotKept for a
    // file the build does not compile and for a driver that keeps no record.
    virtual OutputRecord OutputRecordOf(const TARGETINFO& target, const std::string& projectFolder,
                                        const NrSourceFileNode& node) = 0;
    // Appends the files the next build's compiles of the project's sources write.
    virtual void AddBuiltFiles(const NrProject& project, BuiltFiles& files) = 0;
    // Empties the list, then appends the record's switches.
    virtual void BuildSwitchList(OptionList* list) = 0;
    virtual void SetDefaults() = 0;
    virtual void PagesToSettings() = 0;
    virtual int SettingsToPages() = 0;
    virtual void SetDebugDefaults() = 0;

    // The state: run errors, run warnings, the run's third and fourth
    // counters, the errors, warnings and third totals, settings changed.
    virtual void CopyState(const NrCommonCompiler& other);
    virtual bool IsSameState(const NrCommonCompiler& other) const;
    // True only when every one of the eight words differs.
    virtual bool IsDifferentState(const NrCommonCompiler& other) const;
    void SetSettingsChanged(int32_t changed) { settingsChanged_ = changed; }
    int32_t IsSettingsChanged() const { return settingsChanged_; }

    virtual std::string* GetIncludeDirs() = 0;
    virtual void SetIncludeDirs(std::string text) = 0;
    virtual void GetExtraOptions(std::string& text) { text.clear(); }
    virtual void SetPresetOptions() {}
    // The sheet's tree selected the project (flag nonzero) or the source at
    // `position` of the sheet's per-file list.
    virtual void SelectSettingsItem(int position, int projectFlag) = 0;
    // The sheet's copies; they stay the sheet's.
    void SetFileSettingsList(std::vector<SRCFILEINFO>* files, OptionList* projectSwitches) {
        sheetFiles_ = files;
        sheetSwitches_ = projectSwitches;
    }
    // Appends the switches an option text holds to `list`.
    virtual void ParseOptionString(const std::string& text, OptionList& list) = 0;
    void SetProjectSwitchList(OptionList* list) { projectSwitches_ = list; }
    void SetSeparator(char separator) { separator_ = separator; }
    // Merges the switches into the record; callers reset it first.
    virtual void ParseSwitchList(const OptionList& switches) = 0;
    // The project's switches less the removals, then the additions the
    // project lacks. Any input may be null.
    virtual void MergeFileSwitches(const OptionList* project, const OptionList* additions, const OptionList* removals,
                                   OptionList& result);

    int32_t GetErrorCount() const { return errorTotal_; }
    int32_t GetWarningCount() const { return warningTotal_; }
    int32_t GetThirdCount() const { return thirdTotal_; }
    int32_t GetRunErrors() const { return runErrors_; }
    int32_t GetRunWarnings() const { return runWarnings_; }
    // The build commands zero these before a build.
    void ResetTotals() {
        errorTotal_ = 0;
        warningTotal_ = 0;
        thirdTotal_ = 0;
    }
    char GetSeparator() const { return separator_; }
    OptionList* GetProjectSwitchList() const { return projectSwitches_; }

    static constexpr int kStateWords = 8;
    std::array<int32_t, kStateWords> StateWords() const;

protected:
    int32_t runErrors_ = 0;
    int32_t runWarnings_ = 0;
    int32_t runThird_ = 0;
    int32_t runFourth_ = 0;
    int32_t errorTotal_ = 0;
    int32_t warningTotal_ = 0;
    int32_t thirdTotal_ = 0;
    int32_t settingsChanged_ = 0;
    int sheetSelection_ = 0;  // 0 project, else the selected source's position counted from 1
    OptionList* sheetSwitches_ = nullptr;
    std::vector<SRCFILEINFO>* sheetFiles_ = nullptr;
    OptionList* projectSwitches_ = nullptr;
    char separator_ = kDefaultSeparator;
};

}  // namespace nwb
