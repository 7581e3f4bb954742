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
constexpr int32_t kFormatIhx = 4;
constexpr int32_t kFormatPgmLow = 5;
constexpr int32_t kFormatPgmHigh = 6;

}  // namespace

NrProject::NrProject(NrMcuDatabase& database, FrameServices& frame, ToolDrivers& tools, UiServices& ui)
    : m_db(database), m_frame(frame), m_tools(tools), m_ui(ui) {
    SetDefaults();
    m_projectVersion = 0;
    m_projectType = kProjectApp;
    m_currentVersion = 0;
    m_lastCompatibleVersion = 0;
}

NrProject::~NrProject() = default;

void NrProject::SetDefaults() {
    m_target.Clear();
    m_targetName = kDefaultTarget;
    m_emulatorName.clear();
    m_outOfDateCount = 1;
    m_workspacePath.clear();
    m_projectName.clear();
    m_fileTitle.clear();
    m_projectFolder = std::string(kDefaultFolder);
    m_compileNeeded = 0;
    m_linkNeeded = 0;
    m_comPort = kDefaultComPort;
    m_baudRate = kDefaultBaudRate;
    m_otp = OTPSETTINGS{};
    m_watch.clear();
    for (auto& tab : m_watchTabs) tab.clear();
    for (auto& w : m_windows) w.open = 0;
    m_overrideStatus = 0;
    m_overrideSize = kDefaultOverrideSize;
    m_padValue = 0;
    m_padMode = 0;
    m_kivoLibraries.clear();
    m_driverLibraries.clear();
    m_usesKivo = 0;
    m_keptC = m_keptAsm = m_keptLnk = m_keptLib = KeptValues{};
    m_pendingOverrideEnd.reset();
}

void NrProject::Clear() {
    m_sources.clear();
    m_fileSettings.clear();
    m_dependencies.clear();
    m_webFiles.clear();
    m_cOptions.clear();
    m_secondOptions.clear();
    SetDefaults();
    FreeApplications();
}

bool NrProject::SetTarget(const std::string& chipIn, const std::string& familyIn, const std::string& emulatorIn) {
    // The arguments may be the project's own members, which Clear empties.
    const std::string chip = chipIn, family = familyIn, emulator = emulatorIn;
    m_target.Clear();
    m_target.chipId = chip;
    m_target.familyName = family;
    m_emulatorName = emulator;
    std::string familyName = family;
    const bool ok = m_db.GetAddressSpaces(m_target, m_target.addressSpaceNames, familyName);
    m_familyName = m_target.familyName;
    if (m_overrideStatus != 0 && m_target.romless != 0)
        SetRomSizeOverride(static_cast<uint32_t>(m_overrideSize));
    else
        m_overrideStatus = 0;
    return ok;
}

void NrProject::SetRomSizeOverride(uint32_t size) {
    for (ADDRRANGE* r = m_target.addressRanges.get(); r; r = r->next.get()) {
        if (EqualNoCase(r->name, kRomRange)) r->length = size;
        if (EqualNoCase(r->name, kXDataRange)) r->length = kXDataSpan - size;
    }
    m_overrideSize = static_cast<int32_t>(size);
    m_overrideStatus = 1;
}

uint32_t NrProject::GetRomEnd() const {
    for (const ADDRRANGE* r = m_target.addressRanges.get(); r; r = r->next.get())
        if (EqualNoCase(r->name, kRomRange)) return r->start + r->length;
    return 0;
}

std::string NrProject::HexExtension() const {
    if (m_target.outputFormat == kFormatIhx) return ".ihx";
    if (m_target.outputFormat == kFormatPgmLow || m_target.outputFormat == kFormatPgmHigh) return ".pgm";
    return ".hex";
}

std::string NrProject::GetLoadFileExtension() {
    if (NrCommonLinker* linker = m_tools.GetLinker()) {
        if (linker->IsBothOutputs())
            m_loadFileExtension = kLoadExtension;
        else if (linker->IsHexOutput())
            m_loadFileExtension = HexExtension();
        else
            m_loadFileExtension = kLoadExtension;
    }
    return m_loadFileExtension;
}

void NrProject::SetProjectFile(const std::string& path) {
    m_workspacePath = path;
    m_projectName = ppath::BaseName(path);
    m_fileTitle = ppath::FileName(path);
    m_projectFolder = ppath::Folder(path);
}

std::string NrProject::PathFolder(const std::string& path) { return ppath::Folder(path); }
std::string NrProject::PathFileName(const std::string& path) { return ppath::FileName(path); }
std::string NrProject::PathBaseName(const std::string& path) { return ppath::BaseName(path); }
std::string NrProject::PathExtension(const std::string& path) { return ppath::Extension(path); }

void NrProject::ResolveSourcePath(std::string& out, const std::string& name) const {
    out = name;
    if (!ppath::Folder(name).empty()) return;
    for (const auto& node : m_sources) {
        if (node.fileName == name) {
            out = node.path;
            return;
        }
    }
}

bool NrProject::ConfirmWritable() {
    if (!ppath::FileExists(m_workspacePath) || ::access(m_workspacePath.c_str(), W_OK) == 0) return true;
    return m_ui.MessageBox(m_workspacePath + kReadOnlyText, MsgIcon::Warning, MsgButtons::OkCancel) !=
           MsgAnswer::Cancel;
}

void NrProject::SetFileSettings(const std::vector<SRCFILEINFO>& list,
                                const std::array<const OptionList*, 2>* options) {
    if (options) {
        if ((*options)[0]) m_cOptions = *(*options)[0];
        if ((*options)[1]) m_secondOptions = *(*options)[1];
    }
    auto copy = [](const OptionListPtr& p) { return p ? std::make_shared<OptionList>(*p) : nullptr; };
    FreeFileSettings();
    for (const auto& entry : list) {
        SRCFILEINFO e;
        e.path = entry.path;
        e.options = {copy(entry.options.ccAdd), copy(entry.options.ccSub), copy(entry.options.asmAdd),
                     copy(entry.options.asmSub)};
        m_fileSettings.push_back(std::move(e));
    }
    FreeSourceNodes();
    BuildSourceNodes();
}

}  // namespace nwb
