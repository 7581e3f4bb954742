// The C compiler drivers of the maker's tool chain: the part they share
// (the supported-switch list, one compile through the family's compiler
// library) and one driver per processor family with its option record, its
// settings page and the conversions between record, switch list and
// option text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ide/build/build_context.h"
#include "ide/build/build_paths.h"
#include "ide/build/build_record.h"
#include "ide/project/common_compiler.h"
#include "ide/project/project.h"
#include "ide/settings/compiler_options.h"
#include "ide/settings/compiler_pages.h"

namespace nwb {

// One source's own switches: additions first, removals second; either may be null.
struct FileSwitchDeltas {
    const OptionList* additions = nullptr;
    const OptionList* removals = nullptr;
};

class NrNorvaneCompiler : public NrCommonCompiler {
public:
    explicit NrNorvaneCompiler(const BuildContext& context) : context_(context) {}

    int CompileFile(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                    const std::string& baseName, const SourceOptions& options,
                    const std::vector<APPSINFO>& applications, const std::vector<std::string>& includes) override;
    // Appends one compile's switches to `args`, which holds the program name.
    virtual void GetFinalSwitchList(OptionList& args, const FileSwitchDeltas& deltas, const std::string& source) = 0;
    // One run; the counters are the run's (fourth, errors, warnings, third).
    virtual int RunCompiler(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                            const std::string& baseName, const SourceOptions& options, int32_t* fourth,
                            int32_t* errors, int32_t* warnings, int32_t* third,
                            const std::vector<APPSINFO>& applications, const std::vector<std::string>& includes);

    // Refills the supported-switch list from the "[SWITCHES]" sections of
    // the settings file named like `settingsPath`: the tool chain's
    // "config" copy, else the one in the program folder.
    void ReadSwitchConfig(const std::string& settingsPath);
    const OptionList& GetSupportedSwitches() const { return supported_; }
    void SetSupportedSwitches(OptionList switches) { supported_ = std::move(switches); }
    bool IsSupported(const std::string& item) const;

    // The installed tool chain's folder; empty when none is installed.
    void SetToolchainFolder(std::string folder) { toolchainFolder_ = std::move(folder); }
    const std::string& GetToolchainFolder() const { return toolchainFolder_; }

    // Where a run takes its compiler from: the library's folder and file,
    // the program name of the vector and the include option (maybe empty).
    struct CompilerLocation {
        std::string folder;
        std::string library;
        std::string program;
        std::string includeOption;
    };
    CompilerLocation LocateCompiler(const std::string& compilerLibrary) const;

    // What a compile of `source` runs: where, the argument vector, and the file it writes.
    struct CompileCommand {
        CompilerLocation where;
        OptionList args;
        std::string output;
        // What the run makes from what, for its build record: the source and the files it includes.
        BuildJob Job(const std::string& projectFolder, const std::string& source,
                     const std::vector<std::string>& includes) const {
            BuildJob job{{output}, {InFolder(source, projectFolder)}, args};
            job.includesFrom = job.inputs.size();
            job.inputs.insert(job.inputs.end(), includes.begin(), includes.end());
            return job;
        }
    };
    CompileCommand CommandOf(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                             const std::string& baseName, const SourceOptions& options);
    OutputRecord OutputRecordOf(const TARGETINFO& target, const std::string& projectFolder,
                                const NrSourceFileNode& node) override;
    // The assembly text of each source the build compiles, and its record.
    void AddBuiltFiles(const NrProject& project, BuiltFiles& files) override;
    // The assembly text a compile of `baseName` writes: "<folder><base>.s".
    static std::string OutputOf(const std::string& projectFolder, const std::string& baseName);

protected:
    const BuildContext& context_;
    OptionList supported_;
    std::string toolchainFolder_;
};

// The sheet binding every family shares: the record, the page, and the
// moves between the page, the record and the sheet's lists.
template <class Record>
class NrNorvaneCompilerWithRecord : public NrNorvaneCompiler {
public:
    explicit NrNorvaneCompilerWithRecord(const BuildContext& context) : NrNorvaneCompiler(context) {
        SetPlainDefaults(options_);
    }

    // The record's conversions, the same for every family (compiler_switches.h).
    void BuildSwitchList(OptionList* list) override;
    void SetDefaults() override;
    void SetDebugDefaults() override;
    void ParseOptionString(const std::string& text, OptionList& list) override;
    void ParseSwitchList(const OptionList& switches) override;

    void AddPropertyPages(CompilerSettingsSheet& sheet) override { sheet.AddPage(*page_); }
    void PagesToSettings() override;
    int SettingsToPages() override;
    void SelectSettingsItem(int position, int projectFlag) override;
    std::string* GetIncludeDirs() override { return &options_.includeDirs; }
    void SetIncludeDirs(std::string text) override { options_.includeDirs = std::move(text); }

    Record& GetOptions() { return options_; }
    const Record& GetOptions() const { return options_; }
    CompilerPageState<Record>& GetPageState() { return pageState_; }
    // The page the driver talks to; its own page state until another is set.
    void UsePage(CompilerPage<Record>& page) { page_ = &page; }
    CompilerPage<Record>& GetPage() { return *page_; }
    int GetSheetSelection() const { return sheetSelection_; }
    // The record copied and compared whole, as the settings sheet's OK and Cancel do.
    void CopyOptions(const NrNorvaneCompilerWithRecord& other) { options_ = other.options_; }
    bool OptionsEqual(const NrNorvaneCompilerWithRecord& other) const { return options_ == other.options_; }
    bool OptionsDiffer(const NrNorvaneCompilerWithRecord& other) const { return !OptionsEqual(other); }

protected:
    Record options_{};
    CompilerPageState<Record> pageState_;
    CompilerPage<Record>* page_ = &pageState_;
};

extern template class NrNorvaneCompilerWithRecord<OrvoDCompilerOptions>;
extern template class NrNorvaneCompilerWithRecord<OrvoBCompilerOptions>;
extern template class NrNorvaneCompilerWithRecord<OrvoNCompilerOptions>;
extern template class NrNorvaneCompilerWithRecord<DalenACompilerOptions>;
extern template class NrNorvaneCompilerWithRecord<VelkCompilerOptions>;

class NrNorvaneCompilerOrvoD : public NrNorvaneCompilerWithRecord<OrvoDCompilerOptions> {
public:
    explicit NrNorvaneCompilerOrvoD(const BuildContext& context);
    void SetPresetOptions() override;
    void GetFinalSwitchList(OptionList& args, const FileSwitchDeltas& deltas, const std::string& source) override;
};

// Velk (variant 0) and VelkPlus (variant 1).
class NrNorvaneCompilerVelk : public NrNorvaneCompilerWithRecord<VelkCompilerOptions> {
public:
    static constexpr int kVelk = 0;
    static constexpr int kVelkPlus = 1;

    NrNorvaneCompilerVelk(const BuildContext& context, int variant);
    void GetExtraOptions(std::string& text) override { text = options_.memoryModel; }
    // The record's model as the chip reads the list (velk_memory_models.h), both ways.
    void ParseSwitchList(const OptionList& switches) override;
    void BuildSwitchList(OptionList* list) override;
    void GetFinalSwitchList(OptionList& args, const FileSwitchDeltas& deltas, const std::string& source) override;
    int GetVariant() const { return variant_; }

private:
    bool VelkPlus() const { return variant_ == kVelkPlus; }
    int variant_;
};

class NrNorvaneCompilerDalenA : public NrNorvaneCompilerWithRecord<DalenACompilerOptions> {
public:
    explicit NrNorvaneCompilerDalenA(const BuildContext& context);
    // Built from the project's switches merged with the file's deltas, read
    // into a record of its own and written in the DalenA compiler's order.
    void GetFinalSwitchList(OptionList& args, const FileSwitchDeltas& deltas, const std::string& source) override;
};

class NrNorvaneCompilerORVON : public NrNorvaneCompilerWithRecord<OrvoNCompilerOptions> {
public:
    explicit NrNorvaneCompilerORVON(const BuildContext& context);
    void GetFinalSwitchList(OptionList& args, const FileSwitchDeltas& deltas, const std::string& source) override;
};

// The OrvoB driver keeps its own namespace.
namespace NORVANE_ {

class NrNorvaneCompilerOrvoB : public NrNorvaneCompilerWithRecord<OrvoBCompilerOptions> {
public:
    explicit NrNorvaneCompilerOrvoB(const BuildContext& context);
    void GetFinalSwitchList(OptionList& args, const FileSwitchDeltas& deltas, const std::string& source) override;
};

}  // namespace NORVANE_

}  // namespace nwb
