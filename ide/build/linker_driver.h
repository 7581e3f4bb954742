// The linker driver of the maker's tool chain: every linker switch and list
// of the project, their option list for the workspace and its parse, the
// thirteen settings pages' states, the command file and one link by
// qlink32.so in the process.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/build/build_context.h"
#include "ide/build/build_drivers.h"
#include "ide/build/build_record.h"
#include "ide/project/tool_drivers.h"
#include "ide/settings/linker_nodes.h"
#include "ide/settings/linker_pages.h"
#include "ide/settings/settings_sheet.h"

namespace nwb {

constexpr int kRadixHex = 0;
constexpr int kRadixDecimal = 1;
constexpr int kBoundsEnd = 0;
constexpr int kBoundsLength = 1;

struct LinkerSettings {
    int both = 0;  // hex and COFF
    int hex = 0;   // with both 0: hex only
    int debugInfo = 0;
    int mapFile = 0;
    int quiet = 0;
    int suppressWarnings = 0;
    int bankVectors = 0;
    int warningsAsErrors = 0;
    int radix = kRadixHex;
    int boundsMode = kBoundsEnd;
    uint32_t bankVector = 0;
    std::string libraries;  // entries separated by commas
    std::array<LnkList<LnkOrderNode>, kLnkMaxSpaces> orders;
    LnkList<LnkAssignNode> assignments;
    LnkList<LnkBankNode> banks;
    LnkList<LnkBankAreaNode> bankAreas;
    LnkList<LnkRangeNode> ranges;
    LnkList<LnkSymbolNode> symbols;
    LnkList<LnkCopyNode> copies;
    LnkList<LnkLocateNode> locates;
    LnkList<LnkGroupNode> groups;
    LnkList<LnkNoloadNode> noloads;
};

// Field for field, in order.
bool SameSettings(const LinkerSettings& a, const LinkerSettings& b);

// A file of the project as the link's inputs see it.
struct LinkFile {
    std::string path;      // as the project stores it
    std::string fileName;  // with its extension
    std::string baseName;
};

// What one link writes and reads besides the driver's settings.
struct LinkJob {
    const TARGETINFO* target = nullptr;
    std::string projectFolder;
    std::string projectName;
    std::vector<LinkFile> files;                          // in the project's order
    std::vector<std::vector<std::string>> appLibraries;   // per application package with libraries
    std::vector<std::string> loadFiles;                   // what the link writes, named by its record
};

// "Linker > <page>": where the user sets what the option item of `letter` holds; "Linker" for none.
std::string LinkerPlaceOfOption(char letter);

class NrLinker : public NrCommonLinker, public BuildLinker, public CategoryPageSource {
public:
    explicit NrLinker(const BuildContext& context);

    // The workspace's side.
    void SetDefaults() override;
    void SetDebugDefaults() override;
    std::optional<std::string> ParseOptionString(const std::string& item, NrProject& project) override;
    void ParseOption(int* success, int* done, const char* token, NrProject& project) override;
    bool NamesMissingSpace(const std::string& item, const TARGETINFO& target) const override;
    RangeReview ReviewRanges(TARGETINFO& target, const TARGETINFO& defaults) const override;
    OptionList BuildOptionList(NrProject& project) override;
    std::string GetOptionText() override { return settings_.libraries; }
    bool IsHexOutput() override { return settings_.hex != 0; }
    bool IsBothOutputs() override { return settings_.both != 0; }

    // The same over a target record; ParseItem answers false when an option
    // failed, and then gives that option's letter in `failed`.
    bool ParseItem(const std::string& item, TARGETINFO& target, char* failed = nullptr);
    void ParseOption(int* success, int* done, const char* token, TARGETINFO& target);
    OptionList BuildOptionList(const TARGETINFO& target);
    void SetOptionText(const std::string& text) override { settings_.libraries = text; }
    bool CompilesSources() override { return false; }
    void AddProcessorDefaults(uint32_t /*registerFileLength*/, TARGETINFO& /*target*/) override {}

    // The settings pages.
    int SettingsToPages(const TARGETINFO& target) override;
    std::optional<UnkeptSetting> FirstUnkeptSetting() const override;
    void PagesToSettings(TARGETINFO& target) override;
    LinkerPages& Pages() { return pages_; }
    // The page of the category chosen last joins the sheet.
    void AddPropertyPages(CSettingsSheet& sheet) override;
    void AddCategoryPage(const std::string& category, CSettingsSheet& sheet) override;

    // A link: the command file, then qlink32.so. True when the linker ran and returned 0;
    // a link that did not run counts one error.
    // The command file of a link that succeeded stays beside the load file as
    // the record of that link; a failed link removes it.
    bool Link(NrProject& project) override;
    bool RunLinker(const LinkJob& job);
    static std::string CommandFilePath(const LinkJob& job);
    LinkJob JobOf(NrProject& project) const;
    // The command file the link would write now is not the one on disk, or
    // the load files are not those its last good link wrote (their record
    // beside the first, build_record.h).
    bool LinkJobChanged(NrProject& project) const override;
    bool HasLinkInputs(NrProject& project) const override;
    // The command file, the load files and their record, the map and the symbol file, as set now.
    void AddBuiltFiles(NrProject& project, BuiltFiles& files) override;
    void AddBuiltFiles(const LinkJob& job, BuiltFiles& files) const;

    LinkerSettings& Settings() { return settings_; }
    const LinkerSettings& Settings() const { return settings_; }
    void SetRadix(int radix) { settings_.radix = radix; }
    void SetBoundsMode(int mode) { settings_.boundsMode = mode; }
    void SetOverlaySupport(int support) { overlaySupport_ = support; }
    int OverlaySupport() const { return overlaySupport_; }
    int IsSettingsModified() const override { return settingsChanged_; }
    void SetSettingsChanged(int changed) override { settingsChanged_ = changed; }
    int32_t Errors() const override { return errors_; }
    int32_t Warnings() const override { return warnings_; }
    const LnkSymbolNode* GetSymbolDefinitions() const { return settings_.symbols.Head(); }

private:
    bool LinkNotRun(const std::string& text, MsgIcon icon);
    std::vector<std::string> LinkArguments(const std::string& commandFile) const;
    // What the record beside the load file names: the load files, the command file, the arguments.
    BuildJob RecordedJob(const LinkJob& job) const;

    const BuildContext& context_;
    OptionList options_;
    int32_t errors_ = 0;
    int32_t warnings_ = 0;
    int settingsChanged_ = 0;
    int overlaySupport_ = 0;
    LinkerSettings settings_;
    LinkerPages pages_;
};

}  // namespace nwb
