// NrProject: the IDE's one open project. It holds the target, the names and
// folder of the project, its sources (twice: the file settings the workspace
// stores and the source nodes with their includes), web files, dependencies
// and every setting the workspace file keeps. Only the user-interface thread
// touches it. Paths are native (see project_paths.h).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ide/project/file_stamp.h"
#include "ide/project/frame_services.h"
#include "ide/project/records.h"
#include "ide/project/tool_drivers.h"
#include "ide/project/ui_services.h"

namespace nwb {

// What the open says of a project whose ranges were those an earlier version gave every new
// project of the chip: the file, then that they are now the chip's own `ranges`.
std::string BroughtForwardText(const std::string& path, const std::string& chip, const std::string& ranges);
// What the open says of a project whose start-up stack pointer SPL was the one an earlier version
// gave every new project of the chip: the file, the old value and the chip's own.
std::string BroughtForwardStackText(const std::string& path, const std::string& chip, uint32_t former, uint32_t own);

class NrMcuDatabase;
using OptionListPtr = std::shared_ptr<OptionList>;

// The four option lists of a source; null means the file has no such list.
// The file-settings entry and its source node share them.
struct SourceOptions {
    OptionListPtr ccAdd, ccSub, asmAdd, asmSub;
};

struct SRCFILEINFO {
    std::string path;  // relative to the project folder when the file lies under it
    SourceOptions options;
};

struct NrFile {
    uint8_t conversionNeeded = 0;
    std::string path;  // relative to the project folder when the file lies under it
    std::string fileName;
    std::string baseName;
    std::string folder;          // absolute
    std::string relativeFolder;  // folder without the project folder, or the whole folder
};

struct WNDSTATEINFO {
    std::string name;
    int32_t id = 0;
    int32_t open = 0;
    std::array<int32_t, 8> values{};
};
inline constexpr int kDebugWindows = 47;
using WindowStates = std::array<WNDSTATEINFO, kDebugWindows>;

struct OTPSETTINGS {
    static constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
    std::string device;
    std::string topmark;
    int32_t type = 0;
    int32_t options = 0;
    int32_t method = 0;
    int32_t size = 1;
    uint32_t address = kAllOnes;
    uint32_t serialNumber = kAllOnes;
    int32_t rep = 0;
};

enum ProjectType : int32_t { kProjectApp = 0, kProjectLib = 1, kProjectOtpOnly = 2 };
inline constexpr int kWatchTabs = 4;

// What the scans know of the files they have read and tested. A file's
// include names are kept with the file's stamp (size, modification and change
// time, file number) across scans and read again only when the stamp
// changed; each file is looked at once per pass. Whether a file exists is
// kept for one pass only.
struct ScanCache {
    using Stamp = FileStamp;
    struct Scan {
        bool readable = false;
        std::vector<std::string> names;  // include names in line order
        std::optional<Stamp> stamp;      // none: not a regular file when read
        uint64_t pass = 0;               // the pass that last looked at the file
        bool compatibilityMode = false;  // the assembler's switch the names were found with
        uint64_t checkedPass = 0;        // the pass that last asked Changed
        bool changed = false;            // its answer then
    };
    std::unordered_map<std::string, Scan> scans;
    std::unordered_map<std::string, bool> exists;
    uint64_t pass = 1;
    bool Exists(const std::string& path);
    // A new pass: every file is looked at again, existence asked again.
    void BeginPass() {
        ++pass;
        exists.clear();
    }
    // What a pass found of the files' existence goes with it.
    void EndPass() { exists.clear(); }
    // The file's names, read again unless its stamp is the one they were read at.
    const Scan& ScanOf(const std::string& path, bool compatibilityMode);
    // Whether the file is not the one its kept scan read (or has none); one look per pass.
    bool Changed(const std::string& path);
};

// What a source's scan needs of its project.
struct ScanContext {
    std::string projectFolder;
    bool compatibilityMode = false;
    ScanCache* cache = nullptr;
};

class NrSourceFileNode {
public:
    const std::string& GetPath() const { return path; }
    void SetFileName(const std::string& name) { fileName = name; }
    const SourceOptions& GetFileOptions() const { return options; }

    // Rebuilds the include folders from the project's C options and this file's lists.
    void CollectIncludeFolders(const OptionList& cOptions);
    // Rebuilds the include list; files that cannot be read go to `unreadable`.
    void ScanDependencies(const std::vector<std::string>& folders, std::vector<std::string>& unreadable,
                          const ScanContext& context);
    // Reads one file and adds its includes; 0 or -1.
    int ScanIncludes(const std::string& file, const std::vector<std::string>& folders, const ScanContext& context);
    void AddInclude(const std::string& name, const std::vector<std::string>& folders, const ScanContext& context);
    std::optional<std::string> ResolveInclude(const std::string& name, const std::vector<std::string>& folders,
                                              const ScanContext& context) const;

    std::vector<std::string> includes;  // absolute paths, in the order found
    uint8_t buildNeeded = 0;
    std::string path;  // absolute
    std::string fileName;
    std::string baseName;
    SourceOptions options;
    std::vector<std::string> includeFolders;
    std::string folder;          // absolute, with its trailing separator
    std::string relativeFolder;  // without the project folder; the whole folder outside it
};

// Include names of a text, as the include scanner finds them line by line.
void FindIncludeNames(std::istream& in, bool compatibilityMode, std::vector<std::string>& names);

// The values of an option section or option line kept as read while the
// driver that would parse them is missing.
struct KeptValues {
    bool present = false;
    std::vector<std::string> values;
};

class NrProject {
public:
    NrProject(NrMcuDatabase& database, FrameServices& frame, ToolDrivers& tools, UiServices& ui);
    ~NrProject();
    NrProject(const NrProject&) = delete;
    NrProject& operator=(const NrProject&) = delete;

    // ---- lifetime ----
    void SetDefaults();
    void Clear();

    // ---- target ----
    bool SetTarget(const std::string& chip, const std::string& family, const std::string& emulator);
    void SetEmulatorName(const std::string& name) { emulatorName_ = name; }
    void SetRomSizeOverride(uint32_t size);
    uint32_t GetRomEnd() const;
    std::string GetLoadFileExtension();
    // The files a link of this application writes: the load file first, and
    // with both outputs the hex file (hexOutput and bothOutputs as the linker answers them).
    std::vector<std::string> LoadFiles(bool hexOutput, bool bothOutputs) const;
    // The library a librarian run writes for the project in `folder` named `name`.
    static std::string LibraryFile(const std::string& folder, const std::string& name);
    // Every file the project's next build writes, by its kind, as its drivers
    // name them now: the compiles and assemblies of its sources, then an
    // application's link or a library project's librarian run; nothing for a
    // project that only programs.
    BuiltFiles NextBuildFiles();
    const TARGETINFO& GetTarget() const { return target_; }
    // The linker's option items set the target's address spaces.
    TARGETINFO& GetTarget() { return target_; }

    // ---- names and paths ----
    void SetProjectFile(const std::string& path);
    void ResolveSourcePath(std::string& out, const std::string& name) const;
    bool ConfirmWritable();

    // ---- workspace file ----
    int ReadWorkspace(const std::string& given, bool debugDefaults);
    bool WriteWorkspace();
    // Follows the workspace path when WriteWorkspace failed (a full disk, a
    // file-size limit, a folder that is gone); the old file is as it was.
    static constexpr const char* kNotWrittenText = ": cannot be written";
    // Follows the reason when the move the user said Yes to at open cannot be written.
    static constexpr const char* kMoveNotSavedText =
        "\nThe project is open in its new folder, but the move is not saved in the project file.";
    // Why the last WriteWorkspace or WriteSettings failed, as the save says it: the path,
    // kNotWrittenText and the system's reason; or, for a value no workspace line can
    // keep, the path, the key, its section and the character (the file system is not the cause).
    const std::string& WriteFailureText() const { return writeFailure_; }
    // Names the setting an option item of key `key` comes from as the user finds it
    // ("Assembler > Preprocessor > Include Path"); none when it cannot tell.
    using SettingNamer = std::function<std::optional<std::string>(const std::string& key, const std::string& item)>;
    // A save that cannot write an option item names its setting through `namer`
    // rather than the item's key and section. Kept while projects come and go.
    void SetSettingNamer(SettingNamer namer) { settingNamer_ = std::move(namer); }
    bool WriteSettings();
    // Fills the project from an older ".pmf" project without writing anything.
    void ReadPmf(std::istream& in);
    // The linker section's reader, also used for per-device defaults. Each item
    // the linker driver could not read goes to `unread` as "<where it is set>: <item>".
    bool ReadLinkerSettings(std::istream& in, bool debugDefaults, std::vector<std::string>* unread = nullptr);

    // ---- files and dependencies ----
    // 1 added, 0 already in the project, kFileRefused when the workspace
    // cannot hold its name (a box says so and nothing changes).
    static constexpr int kFileRefused = -1;
    int AddFile(std::string& path);
    // AddFile of each path in turn (each refused one said in its own box), with
    // the file settings rebuilt and the added sources scanned once for all: the
    // other sources' include lists stay as they are. AddFile's answer per path.
    std::vector<int> AddFiles(std::vector<std::string>& paths);
    int AddSourceFile(std::string& path);
    // AddFile refuses a source that would build the object of one in the
    // project (the same base name in another folder), naming both.
    // Every such pair of a stored project, once, naming both files.
    void SaySameObjectPairs();
    // What a build cannot take, one Build pane line each, each counted as an
    // error: a source whose name the link command file cannot carry, a second
    // source of one object (naming both). Empty when the build may run.
    std::vector<std::string> BuildRefusals() const;
    int AddWebFile(const std::string& path);
    int RemoveFile(const std::string& path);
    // RemoveFile of each; the dependency list is rebuilt once from the
    // remaining sources' include lists. The number of files removed.
    int RemoveFiles(const std::vector<std::string>& paths);
    int RemoveSourceFile(const std::string& path);
    int RemoveWebFile(const std::string& path);
    void UpdateDependencies(bool quiet);
    void SetIncludePaths(const std::string& text);
    void BuildSourceNodes();
    void FreeSourceNodes() { sources_.clear(); }
    void FreeFileSettings() { fileSettings_.clear(); }
    void RebuildFileSettings(bool absolute);
    void RebuildDependencyList(bool absolute);
    bool IsDependency(const std::string& name) const;
    void MoveProject(const std::string& newFolder);
    void SetFileSettings(const std::vector<SRCFILEINFO>& list, const std::array<const OptionList*, 2>* options);

    // ---- out-of-date test ----
    bool IsOutOfDate(bool hexOutput, bool absoluteAssembly, bool bothOutputs);
    // Scans again every source whose file or one of whose includes is not the
    // one last scanned (all of them when the search folders changed), so that
    // the include lists the build records name are the files' own; the
    // dependency list follows, no source leaves. The out-of-date test runs it first.
    void RescanChangedSources();

    // ---- settings held for other parts ----
    void SetWindowStates(const WindowStates& states) { windows_ = states; }
    void GetWindowStates(WindowStates& states) const { states = windows_; }
    void SetWatchList(const std::vector<std::string>& list) { watch_ = list; }
    void GetWatchList(std::vector<std::string>& list) const { list.insert(list.end(), watch_.begin(), watch_.end()); }
    void SetWatchTabs(const std::array<std::vector<std::string>, kWatchTabs>& tabs) { watchTabs_ = tabs; }
    void GetWatchTabs(std::array<std::vector<std::string>, kWatchTabs>& tabs) const { tabs = watchTabs_; }
    void SetDebugSettings(uint16_t value, int32_t pad) { padValue_ = value, padMode_ = pad; }
    void GetDebugSettings(uint16_t& value, int32_t& pad) const { value = padValue_, pad = padMode_; }
    void SetKivoLibraries(const std::vector<std::string>& l) { kivoLibraries_ = l; }
    const std::vector<std::string>& GetKivoLibraries() const { return kivoLibraries_; }
    void SetDeviceDriverLibraries(const std::vector<std::string>& l) { driverLibraries_ = l; }
    const std::vector<std::string>& GetDeviceDriverLibraries() const { return driverLibraries_; }
    void SetUsesKivo(int32_t uses) { usesKivo_ = uses; }
    int32_t UsesKivo() const { return usesKivo_; }
    void SetProjectType(int32_t type) { projectType_ = type; }
    int32_t GetProjectType() const { return projectType_; }
    void SetModified(int32_t modified) { modified_ = modified; }
    int32_t IsModified() const { return modified_; }
    void SetOtpSettings(const OTPSETTINGS& otp) { otp_ = otp; }
    const OTPSETTINGS& GetOtpSettings() const { return otp_; }
    void SetComSettings(const std::string& port, const std::string& baud) { comPort_ = port, baudRate_ = baud; }
    const std::string& GetComPort() const { return comPort_; }
    const std::string& GetBaudRate() const { return baudRate_; }
    void SetOverride(int32_t status, int32_t size) { overrideStatus_ = status, overrideSize_ = size; }
    int32_t GetOverrideStatus() const { return overrideStatus_; }
    int32_t GetOverrideSize() const { return overrideSize_; }

    // ---- getters ----
    const std::string& GetTargetName() const { return targetName_; }
    const std::string& GetFamilyName() const { return familyName_; }
    const std::string& GetEmulatorName() const { return emulatorName_; }
    const std::string& GetWorkspacePath() const { return workspacePath_; }
    const std::string& GetProjectName() const { return projectName_; }
    const std::string& GetFileTitle() const { return fileTitle_; }
    const std::string& GetProjectFolder() const { return projectFolder_; }
    const std::string& GetObjectExtension() const { return objectExtension_; }
    int32_t GetOutOfDateCount() const { return outOfDateCount_; }
    bool IsCompileNeeded() const { return compileNeeded_ != 0; }
    bool IsLinkNeeded() const { return linkNeeded_ != 0; }
    int32_t GetProjectVersion() const { return projectVersion_; }
    const std::list<NrSourceFileNode>& GetSourceFileNodes() const { return sources_; }
    const std::vector<NrFile>& GetWebFiles() const { return webFiles_; }
    const std::vector<SRCFILEINFO>& GetFileSettings() const { return fileSettings_; }
    const std::vector<std::string>& GetDependencies() const { return dependencies_; }
    const std::vector<std::string>& GetIncludePaths() const { return includeFolders_; }
    OptionList* GetCOptionList() { return &cOptions_; }
    OptionList* GetSecondOptionList() { return &secondOptions_; }
    const std::vector<APPSINFO>& GetApplications() const { return applications_; }
    std::vector<APPSINFO>& Applications() { return applications_; }
    void FreeApplications() { applications_.clear(); }

    // Path helpers (split as the path splitter does).
    static std::string PathFolder(const std::string& path);
    static std::string PathFileName(const std::string& path);
    static std::string PathBaseName(const std::string& path);
    static std::string PathExtension(const std::string& path);

private:
    friend class WorkspaceReader;
    friend class WorkspaceWriter;
    friend class PmfImport;

    std::string HexExtension() const;
    struct SourceIndex;
    SourceIndex IndexSources() const;
    bool IsWebPath(const std::string& path) const;
    // One file of AddFiles; `added` gets the new source nodes.
    int AddOne(std::string& path, SourceIndex& index, std::vector<NrSourceFileNode*>& added);
    NrSourceFileNode NodeOf(const std::string& path) const;
    std::vector<std::pair<const NrSourceFileNode*, const NrSourceFileNode*>> SameObjectPairs() const;
    static std::string UnlinkableText(const std::string& path, char refused);
    // Removes every source that is among `dependencies` (in their list form).
    void DropIncludedSources(const std::unordered_set<std::string>& dependencies, bool absolute);
    SRCFILEINFO FileSettingOf(const NrSourceFileNode& node, bool absolute) const;
    // The entries of the new last nodes; every entry again when the list is not the others' already.
    void AppendFileSettings(const std::vector<NrSourceFileNode*>& added);
    // Scans the new sources only and adds their includes to the dependency list.
    void ScanAdded(const std::vector<NrSourceFileNode*>& added);
    ScanContext BeginScan();
    // What the search folders of a scan come from, as one text.
    std::string ScanSettings(const ScanContext& context) const;
    // Fills the dependency list from the include lists; the entries, as a set.
    std::unordered_set<std::string> ListDependencies(bool absolute);
    void ScanNode(NrSourceFileNode& node, const ScanContext& context, std::vector<std::string>& unreadable);
    // What the compiler's and the assembler's records of the node's outputs say together.
    OutputRecord SourceRecordOf(const NrSourceFileNode& node);
    // The form a file takes in the dependency list.
    std::string DependencyForm(const std::string& path, bool absolute) const;
    void ApplyPendingOverride();
    // Says the kept ranges of spaces the target lacks, with the target's spaces.
    void SayMissingSpaceRanges(const std::string& path);
    // Brings ranges an earlier version's defaults gave the chip forward to the chip's own, or
    // says two ranges that share addresses of one memory, each with what to set.
    void ReviewRanges(const std::string& path);
    // Says a start-up stack pointer the reader brought forward from an earlier version's default.
    void SayBroughtForwardStack(const std::string& path);
    // Fills the project from an older ".pmf" stream and writes its workspace.
    void ImportPmf(std::istream& in);

    NrMcuDatabase& db_;
    FrameServices& frame_;
    ToolDrivers& tools_;
    UiServices& ui_;

    TARGETINFO target_;
    std::string targetName_;
    std::string familyName_;
    std::string emulatorName_;
    int32_t outOfDateCount_ = 1;
    uint8_t compileNeeded_ = 0;
    uint8_t linkNeeded_ = 0;
    int32_t modified_ = 0;
    std::list<NrSourceFileNode> sources_;
    std::vector<NrFile> webFiles_;
    std::string workspacePath_;
    std::string writeFailure_;
    SettingNamer settingNamer_;
    std::string projectName_;
    std::string fileTitle_;
    std::string projectFolder_;
    std::string objectExtension_;
    std::string loadFileExtension_;
    std::string comPort_;
    std::string baudRate_;
    std::vector<std::string> includeFolders_;
    std::vector<SRCFILEINFO> fileSettings_;
    OptionList cOptions_;
    OptionList secondOptions_;
    std::vector<std::string> dependencies_;
    ScanCache scanCache_;
    std::string scannedWith_;  // ScanSettings of the last scan of every source
    std::vector<APPSINFO> applications_;
    WindowStates windows_;
    OTPSETTINGS otp_;
    std::vector<std::string> watch_;
    std::array<std::vector<std::string>, kWatchTabs> watchTabs_;
    uint16_t padValue_ = 0;
    int32_t padMode_ = 0;
    int32_t overrideStatus_ = 0;
    int32_t overrideSize_ = 0;
    int32_t currentVersion_ = 0;
    int32_t lastCompatibleVersion_ = 0;
    int32_t projectVersion_ = 0;
    int32_t projectType_ = kProjectApp;
    int32_t usesKivo_ = 0;
    std::vector<std::string> driverLibraries_;
    std::vector<std::string> kivoLibraries_;

    // Option sections read while their driver was missing, written back in place.
    KeptValues keptC_, keptAsm_, keptLnk_, keptLib_;
    // Linker range lines naming an address space the target lacks, as they were
    // read (the whole line): said at open, written back as they stand beside the
    // target's ranges until the linker settings are read again or the target changes.
    std::vector<std::string> missingSpaceRanges_;
    // The ROM end of "[OVERRIDE SETTINGS]" until the target is known.
    std::optional<uint32_t> pendingOverrideEnd_;
    // The start-up SPL the file held when it was an earlier version's default, brought forward
    // to the chip's own on reading, until said.
    std::optional<uint32_t> broughtForwardSpl_;
};

}  // namespace nwb
