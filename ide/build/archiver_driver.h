// The librarian driver of the maker's tool chain: three options kept in the
// workspace, and one library build by the librarian library the target names
// (none is part of this system, so a target without one reports it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ide/build/build_context.h"
#include "ide/project/project.h"
#include "ide/project/tool_drivers.h"
#include "ide/settings/librarian_page.h"
#include "ide/settings/settings_sheet.h"

namespace nwb {

struct ArchiverOptions {
    int symbolIndex = 0;   // -s
    int listContents = 0;  // -t after a successful build
    int verbose = 0;       // 0 adds -q

    bool operator==(const ArchiverOptions&) const = default;
};

// The counts of the librarian's runs.
struct ArchiverCounts {
    int32_t runErrors = 0;
    int32_t runWarnings = 0;
    int32_t errorsTotal = 0;
    int32_t warningsTotal = 0;
};

class NrNorvaneArchiver : public NrCommonArchiver, public ToolSettingsPages {
public:
    explicit NrNorvaneArchiver(const BuildContext& context) : context_(context) {}

    // The workspace's side.
    // A stored list names "-q" when the librarian runs quietly: one without it shows the version.
    void RestoreDefaults() override { options_ = {0, 0, 1}; }
    void SetDefaults() override { options_ = {}; }
    void ParseOption(int* success, int* stop, const char* token) override;
    OptionList BuildOptionList() override;

    // Runs the librarian over the project's objects; totals grow by the run's counts.
    bool BuildLibrary(const TARGETINFO& target, const std::string& projectFolder, const std::string& projectName,
                      const std::list<NrSourceFileNode>& sources);
    // The object files a library of these sources holds, in project order.
    static std::vector<std::string> ObjectFiles(const std::string& projectFolder,
                                                const std::list<NrSourceFileNode>& sources);
    // The program the build's line names: the console librarian beside the library, so that
    // the echoed line runs as shown.
    std::string ProgramPath(const TARGETINFO& target) const;
    // The build's argument vector (the program first, then the switches,
    // the library and the objects).
    std::vector<std::string> BuildArguments(const std::string& program, const std::string& library,
                                            const std::vector<std::string>& objects) const;
    bool OutputCommandChanged(const TARGETINFO& target, const std::string& projectFolder,
                              const std::string& projectName, const std::list<NrSourceFileNode>& sources) override;
    // The library and its record.
    void AddBuiltFiles(const NrProject& project, BuiltFiles& files) override;

    void CopyState(const NrNorvaneArchiver& other);
    bool IsSameState(const NrNorvaneArchiver& other) const;
    bool IsDifferentState(const NrNorvaneArchiver& other) const;
    void CopyOptions(const NrNorvaneArchiver& other) { options_ = other.options_; }
    bool OptionsEqual(const NrNorvaneArchiver& other) const { return options_ == other.options_; }
    bool OptionsDiffer(const NrNorvaneArchiver& other) const;

    // The settings page: added to the sheet, loaded before it shows, taken
    // back after OK (which marks the settings changed).
    void AddPropertyPages(CSettingsSheet& sheet) override;
    int SettingsToPages();
    void PagesToSettings();
    // The sheet's calls; the librarian's page needs no target.
    int SettingsToPages(const TARGETINFO&) override { return SettingsToPages(); }
    void PagesToSettings(TARGETINFO&) override { PagesToSettings(); }
    LibrarianPage& Page() { return page_; }

    void SetSettingsChanged(int value) { settingsChanged_ = value; }
    int IsSettingsChanged() const { return settingsChanged_; }
    ArchiverOptions& Options() { return options_; }
    ArchiverCounts& Counts() { return counts_; }
    const ArchiverCounts& Counts() const { return counts_; }

private:
    bool RunArchiver(const TARGETINFO& target, const std::string& projectFolder, const std::string& projectName,
                     const std::list<NrSourceFileNode>& sources);

    const BuildContext& context_;
    ArchiverCounts counts_;
    int settingsChanged_ = 0;
    ArchiverOptions options_;
    OptionList optionList_;
    LibrarianPage page_;
};

}  // namespace nwb
