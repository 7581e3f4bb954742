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

class NrAssembler : public NrCommonAssembler, public BuildAssembler, public CategoryPageSource {
public:
    explicit NrAssembler(const BuildContext& context);

    // The workspace's side.
    void SetDefaults() override;
    void SetDebugDefaults() override;
    void ParseOptionString(const std::string& item) override;
    void ParseOption(int* success, int* done, const char* token) override;
    OptionList BuildOptionList() override;
    std::string GetIncludePath() override { return m_settings.includePath; }
    bool IsAbsoluteOutput() override { return m_settings.absoluteOutput != 0; }
    bool IsCompatibilityMode() override { return m_settings.compatibility != 0; }
    // The parse's result: false when an option of the item failed.
    bool ParseItem(const std::string& item);

    // The settings pages.
    int SettingsToPages();
    void PagesToSettings();
    AssemblerPages& Pages() { return m_pages; }
    // The page of the category chosen last joins the sheet.
    void AddPropertyPages(CSettingsSheet& sheet);
    void AddCategoryPage(const std::string& category, CSettingsSheet& sheet) override;
    void SetPageTransformJumps(int value) { m_pages.object.transformJumps = value; }

    // A run.
    bool AssembleFile(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                      const std::string& baseName) override;
    // The argument vector of a run; element 0 is the console assembler beside the program.
    std::vector<std::string> BuildArguments(const TARGETINFO& target, const std::string& projectFolder,
                                            const std::string& source, const std::string& baseName) const;
    void ResetCounters() override;

    AssemblerSwitches& Settings() { return m_settings; }
    const AssemblerSwitches& Settings() const { return m_settings; }
    int IsSettingsModified() const override { return m_settingsChanged; }
    void SetSettingsChanged(int changed) override { m_settingsChanged = changed; }
    void SetCompilerOutput(int mark) override { m_compilerOutput = mark; }
    int IsCompilerOutput() const { return m_compilerOutput; }
    void SetAuxiliaryFlag(int value) { m_auxiliary = value; }
    const AssemblerRunCounts& LastRun() const override { return m_run; }
    int32_t ErrorTotal() const override { return m_errorTotal; }
    int32_t WarningTotal() const override { return m_warningTotal; }
    int32_t StatementTotal() const { return m_statementTotal; }

private:
    bool RunAssembler(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                      const std::string& baseName, AssemblerRunCounts& counts);

    const BuildContext& m_context;
    OptionList m_options;
    AssemblerSwitches m_settings;
    AssemblerPages m_pages;
    int32_t m_errorTotal = 0;
    int32_t m_warningTotal = 0;
    int32_t m_statementTotal = 0;
    int m_settingsChanged = 0;
    int m_compilerOutput = 1;
    int m_auxiliary = 0;
    AssemblerRunCounts m_run;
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
    // Xtensa sources are compiled by the link run: nothing is assembled.
    bool AssembleFile(const TARGETINFO&, const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    void SetCompilerOutput(int) override {}
    void ResetCounters() override {}
    int32_t ErrorTotal() const override { return 0; }
    int32_t WarningTotal() const override { return 0; }
    const AssemblerRunCounts& LastRun() const override { return m_run; }
    int IsSettingsModified() const override { return 0; }
    void SetSettingsChanged(int) override {}

private:
    AssemblerRunCounts m_run;
};

}  // namespace nwb
