// The project object: defaults, target, names and the settings it holds.
#include "ide/project/project.h"

#include <unistd.h>

#include <cctype>

#include "ide/project/mcu_database.h"
#include "ide/project/project_paths.h"
#include "ide/project/sqlite_store.h"
#include "ide/project/text_lines.h"

namespace nwb {
namespace {

constexpr const char* kDefaultTarget = "DalenA";
constexpr const char* kDefaultFolder = "/";
constexpr const char* kDefaultComPort = "COM1";
constexpr const char* kDefaultBaudRate = "57600";
constexpr int32_t kDefaultOverrideSize = 4096;
constexpr const char* kRomRange = "ROM";
constexpr const char* kXDataRange = "XDATA";
constexpr uint32_t kXDataSpan = 0x10000;
constexpr const char* kReadOnlyText = "\nThis project is read-olnly.\nYour changes will not be saved.";
constexpr const char* kLoadExtension = ".ld";
constexpr const char* kLibraryExtension = ".lib";
constexpr int32_t kFormatIhx = 4;
constexpr int32_t kFormatPgmLow = 5;
constexpr int32_t kFormatPgmHigh = 6;

}  // namespace

NrProject::NrProject(NrMcuDatabase& database, FrameServices& frame, ToolDrivers& tools, UiServices& ui)
    : db_(database), frame_(frame), tools_(tools), ui_(ui) {
    // SetDefaults leaves the type and the version fields alone, so they get their first values
    // here.
    SetDefaults();
    projectVersion_ = 0;
    projectType_ = kProjectApp;
    currentVersion_ = 0;
    lastCompatibleVersion_ = 0;
}

NrProject::~NrProject() = default;

// Names the default chip but leaves target_ empty; the chip's address ranges arrive only when
// SetTarget asks the database.
void NrProject::SetDefaults() {
    target_.Clear();
    targetName_ = kDefaultTarget;
    emulatorName_.clear();
    // Stays nonzero until IsOutOfDate resets it and counts anew.
    outOfDateCount_ = 1;
    workspacePath_.clear();
    projectName_.clear();
    fileTitle_.clear();
    projectFolder_ = std::string(kDefaultFolder);
    compileNeeded_ = 0;
    linkNeeded_ = 0;
    comPort_ = kDefaultComPort;
    baudRate_ = kDefaultBaudRate;
    otp_ = OTPSETTINGS{};
    watch_.clear();
    for (auto& tab : watchTabs_) tab.clear();
    for (auto& w : windows_) w.open = 0;
    overrideStatus_ = 0;
    overrideSize_ = kDefaultOverrideSize;
    padValue_ = 0;
    padMode_ = 0;
    kivoLibraries_.clear();
    driverLibraries_.clear();
    usesKivo_ = 0;
    keptC_ = keptAsm_ = keptLnk_ = keptLib_ = KeptValues{};
    missingSpaceRanges_.clear();
    pendingOverrideEnd_.reset();
}

// Empties the lists that SetDefaults does not touch, then falls back to it for the remaining
// settings.
void NrProject::Clear() {
    sources_.clear();
    // The cached scan results describe the sources just dropped, so they go with them.
    scanCache_ = ScanCache{};
    scannedWith_.clear();
    fileSettings_.clear();
    dependencies_.clear();
    webFiles_.clear();
    cOptions_.clear();
    secondOptions_.clear();
    SetDefaults();
    FreeApplications();
}

// Replaces the target record by what the database holds for the chip, then decides whether the ROM
// size override carries over. The return value is that of the database lookup alone.
bool NrProject::SetTarget(const std::string& chipIn, const std::string& familyIn, const std::string& emulatorIn) {
    // The arguments may be the project's own members, which Clear empties.
    const std::string chip = chipIn, family = familyIn, emulator = emulatorIn;
    target_.Clear();
    // Ranges kept for a space the former target lacked are no longer the user's layout.
    missingSpaceRanges_.clear();
    target_.chipId = chip;
    target_.familyName = family;
    emulatorName_ = emulator;
    std::string familyName = family;
    const bool ok = db_.GetAddressSpaces(target_, target_.addressSpaceNames, familyName);
    // Taken from the target record and not from the argument, so that a family filled in by the
    // lookup is kept when the caller passed none.
    familyName_ = target_.familyName;
    // The override must follow the lookup because it edits the address ranges of the new target.
    // It survives a change of chip only if the new one is romless; otherwise it is switched off,
    // though overrideSize_ keeps its number.
    if (overrideStatus_ != 0 && target_.romless != 0)
        SetRomSizeOverride(static_cast<uint32_t>(overrideSize_));
    else
        overrideStatus_ = 0;
    return ok;
}

// ROM and XDATA share a span of 0x10000: a size of 4096 makes ROM 0x1000 long and XDATA 0xF000.
// Only the lengths change, not the start addresses. The size must not exceed the span, since the
// subtraction is unsigned.
void NrProject::SetRomSizeOverride(uint32_t size) {
    for (ADDRRANGE* r = target_.addressRanges.get(); r; r = r->next.get()) {
        if (EqualNoCase(r->name, kRomRange)) r->length = size;
        if (EqualNoCase(r->name, kXDataRange)) r->length = kXDataSpan - size;
    }
    overrideSize_ = static_cast<int32_t>(size);
    overrideStatus_ = 1;
}

// The end is exclusive: a ROM range starting at 0 with length 0x1000 gives 0x1000. A target
// without a ROM range gives 0.
uint32_t NrProject::GetRomEnd() const {
    for (const ADDRRANGE* r = target_.addressRanges.get(); r; r = r->next.get())
        if (EqualNoCase(r->name, kRomRange)) return r->start + r->length;
    return 0;
}

// Formats other than the three tested here, including the value of a cleared target, count as
// plain ".hex".
std::string NrProject::HexExtension() const {
    if (target_.outputFormat == kFormatIhx) return ".ihx";
    if (target_.outputFormat == kFormatPgmLow || target_.outputFormat == kFormatPgmHigh) return ".pgm";
    return ".hex";
}

// Remembers the answer in loadFileExtension_, so without a linker driver the last known extension
// is returned. When both outputs are made, the ".ld" file is the one reported.
std::string NrProject::GetLoadFileExtension() {
    if (NrCommonLinker* linker = tools_.GetLinker()) {
        if (linker->IsBothOutputs())
            loadFileExtension_ = kLoadExtension;
        else if (linker->IsHexOutput())
            loadFileExtension_ = HexExtension();
        else
            loadFileExtension_ = kLoadExtension;
    }
    return loadFileExtension_;
}

// The order matters to IsOutOfDate, which takes the first entry as the load file and the second as
// the hex file. With both outputs asked for, hexOutput has no effect.
std::vector<std::string> NrProject::LoadFiles(bool hexOutput, bool bothOutputs) const {
    const std::string base = projectFolder_ + projectName_;
    if (bothOutputs) return {base + kLoadExtension, base + HexExtension()};
    return {base + (hexOutput ? HexExtension() : std::string(kLoadExtension))};
}

std::string NrProject::LibraryFile(const std::string& folder, const std::string& name) {
    return folder + name + kLibraryExtension;
}

// Collects from each driver the files it would make, in the order compile, assemble, then link or
// archive. Project types other than application and library give an empty result, and a missing
// driver adds nothing.
BuiltFiles NrProject::NextBuildFiles() {
    BuiltFiles files;
    if (projectType_ != kProjectApp && projectType_ != kProjectLib) return files;
    if (NrCommonCompiler* compiler = tools_.GetCompiler()) compiler->AddBuiltFiles(*this, files);
    if (NrCommonAssembler* assembler = tools_.GetAssembler()) assembler->AddBuiltFiles(*this, files);
    if (projectType_ == kProjectApp) {
        if (NrCommonLinker* linker = tools_.GetLinker()) linker->AddBuiltFiles(*this, files);
    } else if (NrCommonArchiver* archiver = tools_.GetArchiver()) {
        archiver->AddBuiltFiles(*this, files);
    }
    return files;
}

// Derives all four name members from one absolute path, so that they cannot disagree.
void NrProject::SetProjectFile(const std::string& given) {
    // Named in a dialog, the path is recorded and written in its normal spelling.
    const std::string path = ppath::Absolute(given, {});
    workspacePath_ = path;
    projectName_ = ppath::BaseName(path);
    fileTitle_ = ppath::FileName(path);
    projectFolder_ = ppath::Folder(path);
}

std::string NrProject::PathFolder(const std::string& path) { return ppath::Folder(path); }
std::string NrProject::PathFileName(const std::string& path) { return ppath::FileName(path); }
std::string NrProject::PathBaseName(const std::string& path) { return ppath::BaseName(path); }
std::string NrProject::PathExtension(const std::string& path) { return ppath::Extension(path); }

// A name that already has a folder is returned unchanged. A bare name becomes the path of the
// first source node with that file name, or stays bare when there is none.
void NrProject::ResolveSourcePath(std::string& out, const std::string& name) const {
    out = name;
    if (!ppath::Folder(name).empty()) return;
    for (const auto& node : sources_) {
        if (node.fileName == name) {
            out = node.path;
            return;
        }
    }
}

// A workspace file that does not exist yet counts as writable. For a read-only one the user may go
// on, and only Cancel gives false.
bool NrProject::ConfirmWritable() {
    if (!ppath::FileExists(workspacePath_) || ::access(workspacePath_.c_str(), W_OK) == 0) return true;
    return ui_.MessageBox(workspacePath_ + kReadOnlyText, MsgIcon::Warning, MsgButtons::OkCancel) !=
           MsgAnswer::Cancel;
}

void NrProject::SetFileSettings(const std::vector<SRCFILEINFO>& list,
                                const std::array<const OptionList*, 2>* options) {
    // A null array keeps both option lists, and a null entry keeps just the list it stands for.
    if (options) {
        if ((*options)[0]) cOptions_ = *(*options)[0];
        if ((*options)[1]) secondOptions_ = *(*options)[1];
    }
    // Each option list is copied in depth, so later edits by the caller do not reach the project;
    // a null list stays null.
    auto copy = [](const OptionListPtr& p) { return p ? std::make_shared<OptionList>(*p) : nullptr; };
    // The list passed in must not be fileSettings_ itself, which is refilled while the list is
    // being read.
    FreeFileSettings();
    for (const auto& entry : list) {
        SRCFILEINFO e;
        e.path = entry.path;
        e.options = {copy(entry.options.ccAdd), copy(entry.options.ccSub), copy(entry.options.asmAdd),
                     copy(entry.options.asmSub)};
        fileSettings_.push_back(std::move(e));
    }
    // Source nodes are rebuilt only after the new settings are complete, in the same order as in
    // ReadPmf.
    FreeSourceNodes();
    BuildSourceNodes();
}

}  // namespace nwb
