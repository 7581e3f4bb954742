// The build-tool drivers as the project model sees them: the option slots of
// compiler, assembler, linker and librarian, and the frame's factories that
// create them for a target. The build integration supplies the real drivers;
// NullToolDrivers, which makes none, serves the tools and tests that build nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/project/built_files.h"
#include "ide/project/common_compiler.h"
#include "ide/project/records.h"

namespace nwb {

class NrProject;
class NrSourceFileNode;
class CSettingsSheet;

// What the project's settings sheet asks of a driver with pages of its own:
// its pages join the sheet, load from its settings and, after OK, go back.
class ToolSettingsPages {
public:
    virtual ~ToolSettingsPages() = default;
    virtual void AddPropertyPages(CSettingsSheet& sheet) = 0;
    virtual int SettingsToPages(const TARGETINFO& target) = 0;
    virtual void PagesToSettings(TARGETINFO& target) = 0;
};

// The project chip's address map: fills `map` (chip, family and address
// ranges); false when the database has none.
using AddressMapSource = std::function<bool(TARGETINFO& map)>;

class NrCommonAssembler {
public:
    virtual ~NrCommonAssembler() = default;
    virtual void SetDefaults() = 0;
    virtual void SetDebugDefaults() = 0;
    virtual void ParseOptionString(const std::string& text) = 0;
    virtual void ParseOption(int* success, int* stop, const char* token) = 0;
    virtual OptionList BuildOptionList() = 0;
    // Include folders separated by ";" or ",".
    virtual std::string GetIncludePath() = 0;
    virtual bool IsAbsoluteOutput() = 0;
    virtual bool IsCompatibilityMode() = 0;
    // The long forms of relative jumps across pages (the object page's switch); an assembler
    // without that switch leaves it.
    virtual void SetPageTransformJumps(int value) = 0;
    // What the record of the file the assembly of `node` writes says: Changed
    // (no record of it, a damaged one, another command, its input or the file
    // changed since) has the out-of-date test build the node; NotKept for a
    // file the build does not assemble and for a driver that keeps no record.
    virtual OutputRecord OutputRecordOf(const TARGETINFO& target, const std::string& projectFolder,
                                        const NrSourceFileNode& node) = 0;
    // Appends the files the next build's assemblies of the project's sources write.
    virtual void AddBuiltFiles(const NrProject& project, BuiltFiles& files) = 0;
};

// A setting the workspace's option item cannot carry.
struct UnkeptSetting {
    std::string field;  // "Symbol Definition value"
    char character;
};

// What a look at a project's address ranges against the chip's memories found.
struct RangeReview {
    enum class Outcome {
        Sound,           // nothing to say
        BroughtForward,  // ranges an earlier version gave every new project of the chip became the chip's defaults
        Shared,          // two ranges of one memory share addresses
    };
    Outcome outcome = Outcome::Sound;
    // Shared: the spaces of the two ranges.
    std::string first, second;
};

class NrCommonLinker {
public:
    virtual ~NrCommonLinker() = default;
    virtual void SetDefaults() = 0;
    virtual void SetDebugDefaults() = 0;
    // Reads one option item of the workspace into the settings. None when it
    // was read whole; else where the user sets what it held ("Linker > Ranges"),
    // so that the reader can say which item it could not read.
    virtual std::optional<std::string> ParseOptionString(const std::string& text, NrProject& project) = 0;
    virtual void ParseOption(int* success, int* stop, const char* token, NrProject& project) = 0;
    // Whether the item is a range of an address space the target lacks (neither
    // its own nor one the linker maps to its own): read, it would set nothing,
    // so the workspace keeps it as it stands.
    virtual bool NamesMissingSpace(const std::string& item, const TARGETINFO& target) const = 0;
    virtual OptionList BuildOptionList(NrProject& project) = 0;
    // Extra input files, separated by commas.
    virtual std::string GetOptionText() = 0;
    virtual bool IsHexOutput() = 0;
    virtual bool IsBothOutputs() = 0;
    // The link run compiles the project's sources itself (the Xtensa tool chain): no object file
    // stands for a source, which is then out of date when newer than the program.
    virtual bool CompilesSources() = 0;
    // The library text whole; the per-device defaults and the wizard set it.
    virtual void SetOptionText(const std::string& text) = 0;
    // The processor's own linker defaults over those of the settings file,
    // from the chip's register-file length; none for most processors.
    virtual void AddProcessorDefaults(uint32_t registerFileLength, TARGETINFO& target) = 0;
    // Loads the settings pages from the settings and the target.
    virtual int SettingsToPages(const TARGETINFO& target) = 0;
    // The first setting its option item would not give back as it stands: the
    // setting as the user knows it and the character; none when every one would.
    virtual std::optional<UnkeptSetting> FirstUnkeptSetting() const = 0;
    // True when the link this project would run now differs from the last one
    // that succeeded, as the driver keeps it on disk (one that keeps none
    // answers false and leaves the decision to the files' times).
    virtual bool LinkJobChanged(NrProject& project) const = 0;
    // The link of this project would read at least one object or library; an
    // application without one has nothing to link.
    virtual bool HasLinkInputs(NrProject& project) const = 0;
    // Appends the files the next link of the project writes, as its settings stand now.
    virtual void AddBuiltFiles(NrProject& project, BuiltFiles& files) = 0;
    // The target's ranges against the memories of its chip: ranges that are, whole, what an
    // earlier version's defaults gave every new project of the chip become `defaults` (the
    // chip's own, from the device rows); else two ranges whose spaces are one memory and that
    // share addresses are named. A linker that knows no such memories finds nothing.
    virtual RangeReview ReviewRanges(TARGETINFO& target, const TARGETINFO& defaults) const = 0;
};

class NrCommonArchiver {
public:
    virtual ~NrCommonArchiver() = default;
    // What a stored option list is read over: the list names every option that is on, so an
    // option it leaves out is off, whatever the defaults hold.
    virtual void RestoreDefaults() = 0;
    virtual void SetDefaults() = 0;
    virtual void ParseOption(int* success, int* stop, const char* token) = 0;
    virtual OptionList BuildOptionList() = 0;
    // The library of this project was not made by the command the build would
    // run now from the objects as they are now.
    virtual bool OutputCommandChanged(const TARGETINFO& target, const std::string& projectFolder,
                                      const std::string& projectName, const std::list<NrSourceFileNode>& sources) = 0;
    // Appends the files the next librarian run of the project writes.
    virtual void AddBuiltFiles(const NrProject& project, BuiltFiles& files) = 0;
};

// The frame's driver slots. Each Create function replaces the driver of its
// kind with the one the target's tool family and processor code call for.
class ToolDrivers {
public:
    virtual ~ToolDrivers() = default;

    void CreateCompiler(const TARGETINFO& target) { compiler_ = MakeCompiler(target); }
    void CreateAssembler(const TARGETINFO& target) { assembler_ = MakeAssembler(target); }
    void CreateLinker(const TARGETINFO& target) { linker_ = MakeLinker(target); }
    void CreateArchiver(const TARGETINFO& target) { archiver_ = MakeArchiver(target); }
    virtual void CreateDebugger(const TARGETINFO& target) = 0;

    NrCommonCompiler* GetCompiler() const { return compiler_.get(); }
    NrCommonAssembler* GetAssembler() const { return assembler_.get(); }
    NrCommonLinker* GetLinker() const { return linker_.get(); }
    NrCommonArchiver* GetArchiver() const { return archiver_.get(); }

    // The settings sheet's questions: the drivers' own pages (null when the
    // slot's driver has none), and where the linker's memory page takes its
    // default rows from (only the maker's linker has the page).
    virtual ToolSettingsPages* AssemblerPages() const = 0;
    virtual ToolSettingsPages* LinkerPages() const = 0;
    virtual ToolSettingsPages* ArchiverPages() const = 0;
    virtual void SetLinkerAddressMap(AddressMapSource source) = 0;

protected:
    // Null when the target has no driver of the kind.
    virtual std::unique_ptr<NrCommonCompiler> MakeCompiler(const TARGETINFO& target) = 0;
    virtual std::unique_ptr<NrCommonAssembler> MakeAssembler(const TARGETINFO& target) = 0;
    virtual std::unique_ptr<NrCommonLinker> MakeLinker(const TARGETINFO& target) = 0;
    virtual std::unique_ptr<NrCommonArchiver> MakeArchiver(const TARGETINFO& target) = 0;

private:
    std::unique_ptr<NrCommonCompiler> compiler_;
    std::unique_ptr<NrCommonAssembler> assembler_;
    std::unique_ptr<NrCommonLinker> linker_;
    std::unique_ptr<NrCommonArchiver> archiver_;
};

// Slots that stay empty for every target: a project model without build tools or debug target.
class NullToolDrivers final : public ToolDrivers {
public:
    void CreateDebugger(const TARGETINFO&) override {}
    ToolSettingsPages* AssemblerPages() const override { return nullptr; }
    ToolSettingsPages* LinkerPages() const override { return nullptr; }
    ToolSettingsPages* ArchiverPages() const override { return nullptr; }
    void SetLinkerAddressMap(AddressMapSource) override {}

protected:
    std::unique_ptr<NrCommonCompiler> MakeCompiler(const TARGETINFO&) override { return nullptr; }
    std::unique_ptr<NrCommonAssembler> MakeAssembler(const TARGETINFO&) override { return nullptr; }
    std::unique_ptr<NrCommonLinker> MakeLinker(const TARGETINFO&) override { return nullptr; }
    std::unique_ptr<NrCommonArchiver> MakeArchiver(const TARGETINFO&) override { return nullptr; }
};

}  // namespace nwb
