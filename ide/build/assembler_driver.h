// The assembler driver of the maker's tool chain: the project's assembler
// settings, their option list for the workspace, the four settings pages'
// states, and one assembly run of qasm32.so in the process. The Xtensa
// driver keeps nothing and assembles nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ide/build/build_context.h"
#include "ide/build/build_drivers.h"
#include "ide/build/build_record.h"
#include "ide/project/tool_drivers.h"
#include "ide/settings/assembler_pages.h"
#include "ide/settings/settings_sheet.h"

namespace nwb {

struct AssemblerSwitches {
    int absoluteOutput = 0;  // -a
    int crossReference = 0;  // -x
    int debugInfo = 0;       // -g
    int transformJumps = 0;  // -J
    int listingFile = 0;     // -l
    int quiet = 0;           // -q
    int suppressWarnings = 0;  // -w
    int symbolTable = 0;       // -t
    int warningsAsErrors = 0;  // -W
    int compatibility = 0;     // -P
    std::string symbols;       // -d
    std::string includePath;   // -I, folders separated by commas

    bool operator==(const AssemblerSwitches&) const = default;
};

class NrAssembler : public NrCommonAssembler,
                    public BuildAssembler,
                    public CategoryPageSource,
                    public ToolSettingsPages {
public:
    explicit NrAssembler(const BuildContext& context);

    // The workspace's side.
    void SetDefaults() override;
    void SetDebugDefaults() override;
    void ParseOptionString(const std::string& item) override;
    void ParseOption(int* success, int* done, const char* token) override;
    OptionList BuildOptionList() override;
    std::string GetIncludePath() override { return settings_.includePath; }
    bool IsAbsoluteOutput() override { return settings_.absoluteOutput != 0; }
    bool IsCompatibilityMode() override { return settings_.compatibility != 0; }
    // The parse's result: false when an option of the item failed.
    bool ParseItem(const std::string& item);

    // The settings pages.
    int SettingsToPages();
    void PagesToSettings();
    AssemblerPages& Pages() { return pages_; }
    // The page of the category chosen last joins the sheet.
    void AddPropertyPages(CSettingsSheet& sheet) override;
    // The sheet's calls; the assembler's pages need no target.
    int SettingsToPages(const TARGETINFO&) override { return SettingsToPages(); }
    void PagesToSettings(TARGETINFO&) override { PagesToSettings(); }
    void AddCategoryPage(const std::string& category, CSettingsSheet& sheet) override;
    void SetPageTransformJumps(int value) override { pages_.object.transformJumps = value; }

    // A run.
    bool AssembleFile(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                      const std::string& baseName, const std::vector<std::string>& includes) override;
    // The argument vector of a run; element 0 is the console assembler beside the program.
    std::vector<std::string> BuildArguments(const TARGETINFO& target, const std::string& projectFolder,
                                            const std::string& source, const std::string& baseName) const {
        return BuildArguments(target, projectFolder, source, baseName, compilerOutput_);
    }
    // The same for an input that is (1) or is not (0) the compiler's output.
    std::vector<std::string> BuildArguments(const TARGETINFO& target, const std::string& projectFolder,
                                            const std::string& source, const std::string& baseName,
                                            int fromCompiler) const;
    // What one assembly is: the files it writes, its inputs (the source or the compiler's output, then the
    // files it includes) and its arguments.
    BuildJob JobOf(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                   const std::string& baseName, int fromCompiler, const std::vector<std::string>& includes) const;
    OutputRecord OutputRecordOf(const TARGETINFO& target, const std::string& projectFolder,
                                const NrSourceFileNode& node) override;
    // The file a run writes: the object, or the load file with absolute output.
    std::string OutputPath(const TARGETINFO& target, const std::string& projectFolder,
                           const std::string& baseName) const override;
    // The listing a run writes while the listing switch is on.
    static std::string ListingPath(const std::string& projectFolder, const std::string& baseName);
    void AddBuiltFiles(const NrProject& project, BuiltFiles& files) override;
    // Appends the files the assembly of `source` (as a run is given it) writes.
    void AddBuiltFiles(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                       const std::string& baseName, BuiltFiles& files) const;
    void ResetCounters() override;

    AssemblerSwitches& Settings() { return settings_; }
    const AssemblerSwitches& Settings() const { return settings_; }
    int IsSettingsModified() const override { return settingsChanged_; }
    void SetSettingsChanged(int changed) override { settingsChanged_ = changed; }
    void SetCompilerOutput(int mark) override { compilerOutput_ = mark; }
    int IsCompilerOutput() const { return compilerOutput_; }
    void SetAuxiliaryFlag(int value) { auxiliary_ = value; }
    const AssemblerRunCounts& LastRun() const override { return run_; }
    int32_t ErrorTotal() const override { return errorTotal_; }
    int32_t WarningTotal() const override { return warningTotal_; }
    int32_t StatementTotal() const { return statementTotal_; }

private:
    // The files the assembly of `source` writes, as the assembler names them: the object, or the
    // load files and the symbol file of absolute output (the record goes beside the first).
    BuiltFiles WrittenFiles(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                            const std::string& baseName) const;
    bool RunAssembler(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                      const std::string& baseName, const std::vector<std::string>& includes,
                      AssemblerRunCounts& counts);

    const BuildContext& context_;
    OptionList options_;
    AssemblerSwitches settings_;
    AssemblerPages pages_;
    int32_t errorTotal_ = 0;
    int32_t warningTotal_ = 0;
    int32_t statementTotal_ = 0;
    int settingsChanged_ = 0;
    int compilerOutput_ = 1;
    int auxiliary_ = 0;
    AssemblerRunCounts run_;
};

class NrXtensaAssembler : public NrCommonAssembler, public BuildAssembler {
public:
    void SetDefaults() override {}
    void SetDebugDefaults() override {}
    void ParseOptionString(const std::string&) override {}
    void ParseOption(int*, int*, const char*) override {}
    OptionList BuildOptionList() override { return {}; }
    std::string GetIncludePath() override { return {}; }
    bool IsAbsoluteOutput() override { return false; }
    bool IsCompatibilityMode() override { return false; }
    // The Xtensa tool chain has no jump forms to choose.
    void SetPageTransformJumps(int) override {}
    // Xtensa sources are compiled by the link run: nothing is assembled.
    OutputRecord OutputRecordOf(const TARGETINFO&, const std::string&, const NrSourceFileNode&) override {
        return OutputRecord::NotKept;
    }
    bool AssembleFile(const TARGETINFO&, const std::string&, const std::string&, const std::string&,
                      const std::vector<std::string>&) override {
        return false;
    }
    std::string OutputPath(const TARGETINFO&, const std::string&, const std::string&) const override { return {}; }
    void AddBuiltFiles(const NrProject&, BuiltFiles&) override {}
    void SetCompilerOutput(int) override {}
    void ResetCounters() override {}
    int32_t ErrorTotal() const override { return 0; }
    int32_t WarningTotal() const override { return 0; }
    const AssemblerRunCounts& LastRun() const override { return run_; }
    int IsSettingsModified() const override { return 0; }
    void SetSettingsChanged(int) override {}

private:
    AssemblerRunCounts run_;
};

}  // namespace nwb
