// The Xtensa linker driver: the few settings of the outside linker, their
// option items (kept in the workspace and passed on the link's command
// line), their read-back, the one settings page, and the link run, which
// hands the outside compiler driver every source and object of the project
// through NrXtensa.so: the sources are compiled and linked in one run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ide/build/build_context.h"
#include "ide/build/build_drivers.h"
#include "ide/project/tool_drivers.h"
#include "ide/settings/xtensa_pages.h"

namespace nwb {

class OptionTokens;

// The tool-option items in their order: "-g", "-Xlinker -Map " (followed by
// "<base>.map" as one shell word when `baseName` is not empty), the additional
// libraries with ';' and ',' turned into blanks, the library directories behind
// " -B" with ';' and ',' turned into " -B". Empty settings give no item.
std::vector<std::string> XtensaLinkerItems(const XtensaLinkerOptions& options, const std::string& baseName);

// One project file as the link sees it.
struct XtensaLinkFile {
    std::string path;  // as the project stores it
};

// What one link hands the bridge besides the settings.
struct XtensaLinkJob {
    std::string projectFolder;
    std::string projectName;
    std::vector<std::string> compileSwitches;  // the compiler's, without "-c"
    std::vector<XtensaLinkFile> files;         // in the project's order
};

class NrXtensaLinker : public NrCommonLinker, public BuildLinker {
public:
    explicit NrXtensaLinker(const BuildContext& context) : context_(context) {}

    // The workspace's side.
    void SetDefaults() override { SetDebugDefaults(); }
    void SetDebugDefaults() override { options_ = XtensaLinkerOptions{}; }
    // The outside linker lays the chip out from its own script: the project holds no ranges to review.
    RangeReview ReviewRanges(TARGETINFO&, const TARGETINFO&) const override { return {}; }
    std::optional<std::string> ParseOptionString(const std::string& item, NrProject& project) override;
    void ParseOption(int* success, int* done, const char* token, NrProject& project) override;
    // Its options name no address spaces.
    bool NamesMissingSpace(const std::string&, const TARGETINFO&) const override { return false; }
    OptionList BuildOptionList(NrProject&) override { return XtensaLinkerItems(options_, ""); }
    std::string GetOptionText() override { return libraries_; }
    void SetOptionText(const std::string& text) override { libraries_ = text; }
    bool IsHexOutput() override { return false; }
    bool IsBothOutputs() override { return false; }
    bool CompilesSources() override { return true; }
    void AddProcessorDefaults(uint32_t, TARGETINFO&) override {}

    // The item's read-back without a project (the parse needs none).
    void ParseItem(const std::string& item);

    // The settings page.
    int SettingsToPages(const TARGETINFO& target) override;
    std::optional<UnkeptSetting> FirstUnkeptSetting() const override;
    void PagesToSettings(TARGETINFO& target) override;
    void AddPropertyPages(CSettingsSheet& sheet) override;
    NrXTPropLinker& GetPage() { return page_; }

    // A link.
    bool Link(NrProject& project) override;
    bool RunLinker(const XtensaLinkJob& job);
    // The vector RunLinker hands the entry (the count excludes the final null): each file name
    // (output, sources and objects, the project's libraries one by one) one shell word.
    std::vector<std::string> LinkArguments(const XtensaLinkJob& job) const;
    static XtensaLinkJob JobOf(NrProject& project);
    // The Xtensa link keeps no record of its last run: the files' times decide.
    bool LinkJobChanged(NrProject&) const override { return false; }
    bool HasLinkInputs(NrProject& project) const override;
    // The program, the map while it is on and the listing the compile switches ask for, in the project folder.
    void AddBuiltFiles(NrProject& project, BuiltFiles& files) override;

    int32_t Errors() const override { return errors_; }
    int32_t Warnings() const override { return warnings_; }
    int IsSettingsModified() const override { return settingsChanged_; }
    void SetSettingsChanged(int changed) override { settingsChanged_ = changed; }

    XtensaLinkerOptions& Options() { return options_; }
    const XtensaLinkerOptions& Options() const { return options_; }

private:
    void ParseToken(int* success, int* done, const std::string& token);

    const BuildContext& context_;
    XtensaLinkerOptions options_;
    NrXTPropLinker page_;
    std::string libraries_;  // the library list, entries separated by commas
    int32_t errors_ = 0;
    int32_t warnings_ = 0;
    int settingsChanged_ = 0;
    // The item being parsed and its tokens, while ParseOptionString runs.
    const std::string* item_ = nullptr;
    OptionTokens* tokens_ = nullptr;
};

}  // namespace nwb
