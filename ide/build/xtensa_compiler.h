// The Xtensa compiler driver: the project's Xtensa compiler options, their
// switches for the outside compiler (which the Xtensa link run compiles the
// sources with), their stored form in the project's C switch list, and one
// compile of one file through NrXtensa.so. A build compiles nothing here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ide/build/build_context.h"
#include "ide/project/common_compiler.h"
#include "ide/settings/xtensa_pages.h"
#include "toolhost/xtensa_bridge.h"

namespace nwb {

// The record's switches for the outside compiler, in the record's order:
// "-O<level>" always, the flags, the listing switch (with "=<base>.lst", the
// name one shell word, when `baseName` is not empty), one "-D" item and one
// "-I" item with each ',' and ';' turned into " -D" or " -I", the extra
// switches trimmed.
std::vector<std::string> XtensaCompileSwitches(const XtensaCompilerOptions& options, const std::string& baseName);
// The listing those switches have the outside compiler write, "<base>.lst"
// (in the current folder); empty when the listing is off or `baseName` is.
std::string XtensaListingFile(const XtensaCompilerOptions& options, const std::string& baseName);

// The record as the project's C switch list keeps it, one item a workspace
// line: the switches above for the levels and flags, and the three texts
// whole in double quotes behind "-D", "-I" and "-X" (a quote inside doubled),
// so that their separators and blanks survive.
std::vector<std::string> XtensaStoredOptions(const XtensaCompilerOptions& options);
// The items of a stored list whose lines were joined with ',' (the
// workspace reader's form); commas inside quotes and the listing switch's
// own comma do not split.
void SplitXtensaOptionText(const std::string& text, std::vector<std::string>& items);
// Merges stored items into the record; unknown items are ignored.
void ReadXtensaOptions(const std::vector<std::string>& items, XtensaCompilerOptions& options);

class NrXtensaCompiler : public NrCommonCompiler {
public:
    explicit NrXtensaCompiler(const BuildContext& context);

    void AddPropertyPages(CompilerSettingsSheet& sheet) override { sheet.AddPage(page_); }
    // The link run compiles the sources; a build's compile step succeeds at once.
    int CompileFile(const TARGETINFO&, const std::string&, const std::string&, const std::string&, const SourceOptions&,
                    const std::vector<APPSINFO>&, const std::vector<std::string>&) override {
        return 1;
    }
    // No object stands for an Xtensa source (the link run compiles it): the files' times decide.
    OutputRecord OutputRecordOf(const TARGETINFO&, const std::string&, const NrSourceFileNode&) override {
        return OutputRecord::NotKept;
    }
    // A build's compile step writes nothing (the link run's files are the linker's).
    void AddBuiltFiles(const NrProject&, BuiltFiles&) override {}
    void BuildSwitchList(OptionList* list) override;
    void SetDefaults() override { SetDebugDefaults(); }
    void PagesToSettings() override;
    int SettingsToPages() override;
    void SetDebugDefaults() override { options_ = XtensaCompilerOptions{}; }
    std::string* GetIncludeDirs() override { return &options_.includeDirs; }
    void SetIncludeDirs(std::string text) override { options_.includeDirs = std::move(text); }
    // One record for the project: a file's selection changes nothing.
    void SelectSettingsItem(int, int) override {}
    void ParseOptionString(const std::string& text, OptionList& list) override { SplitXtensaOptionText(text, list); }
    void ParseSwitchList(const OptionList& switches) override { ReadXtensaOptions(switches, options_); }

    // One compile of `source` through the bridge; the counters are the run's
    // (fourth, errors, warnings, third). 1 when the entry ran and returned 0.
    int RunCompiler(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                    const std::string& baseName, int32_t* fourth, int32_t* errors, int32_t* warnings, int32_t* third);
    // The vector RunCompiler hands the entry; the source is one shell word.
    std::vector<std::string> CompileArguments(const TARGETINFO& target, const std::string& source,
                                              const std::string& baseName) const;

    XtensaCompilerOptions& GetOptions() { return options_; }
    const XtensaCompilerOptions& GetOptions() const { return options_; }
    NrXTPropCompiler& GetPage() { return page_; }

private:
    const BuildContext& context_;
    XtensaCompilerOptions options_;
    NrXTPropCompiler page_;
};

}  // namespace nwb
