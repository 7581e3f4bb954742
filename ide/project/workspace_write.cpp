// Writing the workspace file: the whole project, or the short settings-only
// file of a new project. The file is written beside its place and renamed
// over it only when complete, so a failed write keeps the old file.
#include <filesystem>
#include <sstream>

#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/project/sqlite_store.h"
#include "ide/project/text_lines.h"
#include "ide/project/workspace_format.h"
#include "ide/res/strings.h"
#include "platform/outfile.h"

namespace nwb {
namespace {

constexpr const char* kWorkspaceTempPattern = "nwsXXXXXX";
constexpr int kHexDigits = 8;
// A linker item that sets an address space's range.
constexpr const char* kRangeItemStart = "-r ";
// "<path>: not saved: the value of <key> in <section> holds <character>, which a workspace line cannot keep."
constexpr const char* kUnkeptValueText = ": not saved: the value of ";
constexpr const char* kUnkeptValueIn = " in ";
constexpr const char* kUnkeptValueHolds = " holds ";
constexpr const char* kUnkeptValueTail = ", which a workspace line cannot keep.";
// "<path>: not saved: the value of <key> in <section> holds <character> in the <field>, which its
// option item cannot keep."
constexpr const char* kUnkeptSettingIn = " in the ";
constexpr const char* kUnkeptSettingTail = ", which its option item cannot keep.";
// "<path>: not saved: the value of <key> in <section> is too long for a workspace line."
constexpr const char* kTooLongTail = " is too long for a workspace line.";
// "<path>: not saved: <setting> is too long for a workspace line; shorten it in Project > Settings."
// "<path>: not saved: <setting> holds <character>, which a workspace line cannot keep; ..."
constexpr const char* kNotSaved = ": not saved: ";
constexpr const char* kSettingTooLong = " is too long for a workspace line";
constexpr const char* kSettingHoldsTail = ", which a workspace line cannot keep";
constexpr const char* kSettingMend = "; change it in Project > Settings.";

// A value the line format cannot keep: where it stands and what it holds.
struct UnkeptValue {
    std::string section;
    std::string key;
    char character;
    bool tooLong = false;  // the line would pass the reader's bound
    std::string field;     // the setting whose option item cannot carry the character
    std::string value;     // the value not written
    std::string setting;   // the page and the field it comes from, when known
};

std::string ReplaceFirst(std::string text, const std::string& marker, const std::string& with) {
    const size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
    return text;
}

std::string Join(const OptionList& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += wsf::kListJoin;
        out += list[i];
    }
    return out;
}

std::string Hex8(uint32_t value) {
    char buffer[2 + kHexDigits + 1];
    std::snprintf(buffer, sizeof buffer, "0x%08x", value);
    return buffer;
}

}  // namespace

class WorkspaceWriter {
public:
    explicit WorkspaceWriter(NrProject& project) : p(project) {}

    std::string Header() const {
        return std::string(wsf::kTitleLine) + "\n" + wsf::kWarningLine + "\n\n";
    }
    void Begin(const char* section) {
        section_ = section;
        out_ << section << '\n' << wsf::kBegin << '\n';
    }
    void End() { out_ << wsf::kEnd << "\n\n"; }
    void Key(const char* key, const std::string& value) {
        // A line break would end the line and start another one, even a section
        // of its own, and a NUL would cut it short: such a value is never written
        // (names are refused when added, the settings pages refuse line breaks).
        if (const size_t at = text::LineBreakAt(value); at != std::string::npos)
            throw UnkeptValue{section_, key, value[at], false, {}, value, {}};
        // Nor a line the reader would refuse: the old file stays readable instead.
        if (!wsf::FitsLine(key, value)) throw UnkeptValue{section_, key, '\0', true, {}, value, {}};
        out_ << key << wsf::kKeyJoin << value << '\n';
    }
    void Key(const char* key, int64_t value) { Key(key, std::to_string(value)); }

    void Version() {
        Begin(wsf::kPrjVersion);
        Key(wsf::kVersion, p.frame_.GetProjectFormatVersion());
        End();
        Begin(wsf::kNwbVersion);
        Key(wsf::kVersion, p.frame_.GetProductVersion());
        End();
    }
    void Name() {
        Begin(wsf::kPrjName);
        Key(wsf::kName, p.fileTitle_);
        Key(wsf::kType, p.projectType_ == kProjectLib       ? wsf::kTypeLib
                        : p.projectType_ == kProjectOtpOnly ? wsf::kTypeOtpOnly
                                                             : wsf::kTypeApp);
        Key(wsf::kAppType, p.usesKivo_ == 1 ? wsf::kAppTypeRtos : wsf::kAppTypeDefault);
        End();
    }
    void Target() {
        Begin(wsf::kMcuTarget);
        Key(wsf::kName, p.target_.chipId);
        End();
    }
    void Emulator() {
        Begin(wsf::kEmulator);
        Key(wsf::kName, p.emulatorName_);
        End();
    }
    void Path() {
        Begin(wsf::kPrjPath);
        Key(wsf::kPath, ppath::ToStored(p.projectFolder_));
        End();
    }
    void Files() {
        Begin(wsf::kFiles);
        for (const auto& entry : p.fileSettings_) {
            Key(wsf::kSource, ppath::ToStored(entry.path));
            if (entry.options.ccAdd) Key(wsf::kCcAdd, Join(*entry.options.ccAdd));
            if (entry.options.ccSub) Key(wsf::kCcSub, Join(*entry.options.ccSub));
            if (entry.options.asmAdd) Key(wsf::kAsmAdd, Join(*entry.options.asmAdd));
            if (entry.options.asmSub) Key(wsf::kAsmSub, Join(*entry.options.asmSub));
        }
        End();
    }
    void WebFiles() {
        Begin(wsf::kWebFiles);
        for (const auto& web : p.webFiles_) Key(wsf::kWeb, ppath::ToStored(web.path));
        End();
    }
    void List(const char* section, const char* key, const std::vector<std::string>& values, bool paths,
              const std::vector<std::string>& keptLines = {}) {
        Begin(section);
        // Lines kept as they were read go after the last range of the target's spaces, where they stood.
        size_t keptAt = values.size();
        for (size_t i = 0; i < values.size() && !keptLines.empty(); ++i)
            if (text::Trim(values[i]).rfind(kRangeItemStart, 0) == 0) keptAt = i + 1;
        for (size_t i = 0; i <= values.size(); ++i) {
            if (i == keptAt)
                for (const std::string& line : keptLines) out_ << line << '\n';
            if (i < values.size()) Key(key, paths ? ppath::ToStored(values[i]) : values[i]);
        }
        End();
    }
    // An option section: the driver's list, or what was read while it was missing.
    void Options(const char* section, const char* key, const OptionList* fromDriver, const KeptValues& kept,
                 const std::vector<std::string>& keptLines = {}) {
        try {
            if (fromDriver)
                List(section, key, *fromDriver, false, keptLines);
            else if (kept.present)
                List(section, key, kept.values, false);
        } catch (UnkeptValue& v) {
            // The user knows the setting by its page and field, not by its item's key.
            if (fromDriver && p.settingNamer_)
                if (auto setting = p.settingNamer_(v.key, v.value)) v.setting = std::move(*setting);
            throw;
        }
    }
    void CSettings() {
        Options(wsf::kCSettings, wsf::kC, p.tools_.GetCompiler() ? &p.cOptions_ : nullptr, p.keptC_);
    }
    void AsmSettings() {
        OptionList list;
        NrCommonAssembler* assembler = p.tools_.GetAssembler();
        if (assembler) list = assembler->BuildOptionList();
        Options(wsf::kAsmSettings, wsf::kAsm, assembler ? &list : nullptr, p.keptAsm_);
    }
    void LnkSettings() {
        OptionList list;
        NrCommonLinker* linker = p.tools_.GetLinker();
        if (linker) {
            // An item that would read back cut is not written: the setting would be lost.
            if (const auto unkept = linker->FirstUnkeptSetting())
                throw UnkeptValue{wsf::kLnkSettings, wsf::kLnk, unkept->character, false, unkept->field, {}, {}};
            list = linker->BuildOptionList(p);
        }
        Options(wsf::kLnkSettings, wsf::kLnk, linker ? &list : nullptr, p.keptLnk_, p.missingSpaceRanges_);
    }
    void LibSettings() {
        OptionList list;
        NrCommonArchiver* archiver = p.tools_.GetArchiver();
        if (archiver) list = archiver->BuildOptionList();
        Options(wsf::kLibSettings, wsf::kLib, archiver ? &list : nullptr, p.keptLib_);
    }
    void Debug() {
        Begin(wsf::kDebugSettings);
        Key(wsf::kValue, p.padValue_);
        Key(wsf::kPad, p.padMode_);
        End();
    }
    void Com() {
        Begin(wsf::kComSettings);
        Key(wsf::kPort, p.comPort_);
        Key(wsf::kBaudRate, p.baudRate_);
        End();
    }
    void Windows() {
        Begin(wsf::kWndStatus);
        for (int i = 0; i < kDebugWindows; ++i) {
            Key(wsf::kId, i);
            Key(wsf::kOpen, p.windows_[static_cast<size_t>(i)].open);
        }
        End();
    }
    void Otp() {
        const OTPSETTINGS& o = p.otp_;
        Begin(wsf::kOtpSettings);
        Key(wsf::kDevice, o.device);
        Key(wsf::kTopmark, o.topmark);
        Key(wsf::kType, o.type);
        Key(wsf::kOptions, o.options);
        Key(wsf::kMethod, o.method);
        Key(wsf::kSize, o.size);
        Key(wsf::kAddress, int64_t{o.address});
        Key(wsf::kSerialNumber, int64_t{o.serialNumber});
        Key(wsf::kRep, o.rep);
        End();
    }
    void Watch() {
        Begin(wsf::kWatchSettings);
        for (const auto& v : p.watch_) Key(wsf::kName, v);
        out_ << '\n';
        End();
    }
    void CWatch() {
        Begin(wsf::kCWatchSettings);
        for (int tab = 0; tab < kWatchTabs; ++tab) {
            Key(wsf::kTabId, tab);
            for (const auto& v : p.watchTabs_[static_cast<size_t>(tab)]) Key(wsf::kName, v);
        }
        End();
    }
    void Override() {
        Begin(wsf::kOverrideSettings);
        Key(wsf::kStatus, p.overrideStatus_);
        Key(wsf::kSize, int64_t{p.GetRomEnd()});
        out_ << '\n';
        End();
    }
    void Breakpoints() {
        Begin(wsf::kBreakpointSettings);
        for (const auto& file : p.frame_.GetBreakpointFiles()) {
            for (const auto& b : file.breakpoints) {
                if (b.state == FrameBreakpoint::kDeleted) continue;
                Key(wsf::kFileName, ppath::ToStored(file.name));
                Key(wsf::kLine, b.line);
                Key(wsf::kAddress, Hex8(b.address));
            }
        }
        End();
    }
    void StartUp() {
        if (!p.frame_.HasInitialSettings()) return;
        const std::string& chip = p.target_.chipId;
        const bool orvoN = EqualNoCase(chip, wsf::kChipOrvoNB) || EqualNoCase(chip, wsf::kChipOrvoNA);
        uint32_t pc = 0, stack = 0, spl = 0;
        p.frame_.GetPcStackSettings(pc, stack, spl);
        Begin(wsf::kPcStackSettings);
        Key(wsf::kPc, int64_t{pc});
        Key(wsf::kStack, int64_t{stack});
        if (orvoN) Key(wsf::kSpl, int64_t{spl});
        End();
        // Every chip that has its own Initial Settings page keeps them, whatever
        // emulator or simulator runs it: the page takes them and the session sends them.
        if (EqualNoCase(chip, wsf::kChipOrvoBTL)) {
            const OrvoBTRegisters r = p.frame_.GetOrvoBTInitialSettings();
            Begin(wsf::kOrvoBTSettings);
            Key(wsf::kRombr, r.rombr);
            Key(wsf::kRamubr, r.ramubr);
            Key(wsf::kRamlbr, r.ramlbr);
            Key(wsf::kScr, r.scr);
            Key(wsf::kPcr, r.pcr);
            End();
        } else if (orvoN) {
            const OrvoNChipSelects cs = p.frame_.GetOrvoNChipSelects();
            uint8_t ramCtrl1 = 0, pageMap = 0, adl = 0;
            p.frame_.GetOrvoNMemorySettings(ramCtrl1, pageMap, adl);
            Begin(wsf::kOrvoNSettings);
            for (int i = 0; i < wsf::kOrvoNChipSelectCount; ++i) {
                const std::string n = std::to_string(i);
                Key((std::string(wsf::kCslbr) + n).c_str(), cs[static_cast<size_t>(3 * i)]);
                Key((std::string(wsf::kCsubr) + n).c_str(), cs[static_cast<size_t>(3 * i + 1)]);
                Key((std::string(wsf::kCscr) + n).c_str(), cs[static_cast<size_t>(3 * i + 2)]);
            }
            Key(wsf::kAdlMode, adl);
            Key(wsf::kRamCtrl1, ramCtrl1);
            Key(wsf::kPageMap, pageMap);
            End();
        }
    }

    // Writes the text to the workspace path; false when it cannot be replaced whole,
    // with the reason in `reason`.
    bool Commit(std::string& reason) {
        platform::OutputFile file;
        if (file.open(p.workspacePath_, true, kWorkspaceTempPattern, platform::OutputLinks::Follow) !=
            platform::OutputError::None) {
            reason = file.failureText();
            return false;
        }
        platform::OutputFile* files[] = {&file};
        if (file.write(Header() + out_.str()) && platform::commitOutputs(files, 1) == platform::OutputError::None)
            return true;
        reason = file.failureText();
        return false;
    }

private:
    NrProject& p;
    std::ostringstream out_;
    std::string section_;
};

namespace {

std::string NotWrittenText(const std::string& path, const std::string& reason) {
    std::string text = path + NrProject::kNotWrittenText;
    if (!reason.empty()) text += ": " + reason;
    return text;
}

std::string UnkeptValueText(const std::string& path, const UnkeptValue& v) {
    if (!v.setting.empty()) {
        const std::string named = path + kNotSaved + v.setting;
        if (v.tooLong) return named + kSettingTooLong + kSettingMend;
        return named + kUnkeptValueHolds + text::CharacterName(v.character) + kSettingHoldsTail + kSettingMend;
    }
    const std::string where = path + kUnkeptValueText + v.key + kUnkeptValueIn + v.section;
    if (v.tooLong) return where + kTooLongTail;
    if (!v.field.empty())
        return where + kUnkeptValueHolds + text::CharacterName(v.character) + kUnkeptSettingIn + v.field +
               kUnkeptSettingTail;
    return where + kUnkeptValueHolds + text::CharacterName(v.character) + kUnkeptValueTail;
}

// Writes the sections `write` gives to `path`; false with `failure` saying why.
template <class Sections>
bool WriteNoting(NrProject& project, const std::string& path, std::string& failure, Sections write) {
    failure.clear();  // a failure of an earlier write is not this one's
    try {
        WorkspaceWriter w(project);
        write(w);
        std::string reason;
        if (w.Commit(reason)) return true;
        failure = NotWrittenText(path, reason);
    } catch (const UnkeptValue& v) {
        failure = UnkeptValueText(path, v);
    } catch (const NrErrorHandling&) {
        failure = NotWrittenText(path, {});
    } catch (const DbError&) {
        failure = NotWrittenText(path, {});
    }
    return false;
}

}  // namespace

bool NrProject::WriteWorkspace() {
    return WriteNoting(*this, workspacePath_, writeFailure_, [this](WorkspaceWriter& w) {
        w.Version();
        w.Name();
        w.Target();
        w.Emulator();
        w.Path();
        w.Files();
        w.WebFiles();
        w.List(wsf::kDependencies, wsf::kDep, dependencies_, true);
        w.CSettings();
        w.AsmSettings();
        w.LnkSettings();
        w.List(wsf::kKivoLibraries, wsf::kLib, kivoLibraries_, false);
        w.List(wsf::kDriverLibraries, wsf::kLib, driverLibraries_, false);
        w.LibSettings();
        w.Debug();
        w.Com();
        w.Windows();
        w.Otp();
        w.Watch();
        w.CWatch();
        w.Override();
        w.Breakpoints();
        w.StartUp();
    });
}

bool NrProject::WriteSettings() {
    writeFailure_.clear();
    std::string path = workspacePath_;
    if (ppath::FileName(path).empty()) path += res::LoadString(res::IDS_NONAME);
    if (ppath::Extension(path).empty()) path += res::LoadString(res::IDS_WORKSPACE_EXTENSION);
    SetProjectFile(path);
    std::string folder = ppath::Folder(path);
    if (folder.size() > 1 && folder.back() == ppath::kSeparator) folder.pop_back();
    if (!folder.empty() && !ppath::FolderExists(folder)) {
        if (ui_.MessageBox(ReplaceFirst(res::LoadString(res::IDS_CREATE_DIRECTORY), "%1", folder), MsgIcon::Question,
                            MsgButtons::YesNoCancel) != MsgAnswer::Yes)
            return false;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!ppath::FolderExists(folder)) {
            ui_.MessageBox(ReplaceFirst(res::LoadString(res::IDS_CANNOT_CREATE_DIRECTORY), "%1", folder),
                            MsgIcon::Error, MsgButtons::Ok);
            return false;
        }
    }
    return WriteNoting(*this, path, writeFailure_, [this](WorkspaceWriter& w) {
        w.Version();
        w.Target();
        w.Emulator();
        w.Name();
        if (NrCommonArchiver* archiver = tools_.GetArchiver()) archiver->SetDefaults();
        w.LibSettings();
        w.CSettings();
        if (NrCommonAssembler* assembler = tools_.GetAssembler()) assembler->SetDebugDefaults();
        w.AsmSettings();
        if (NrCommonLinker* linker = tools_.GetLinker()) linker->SetDebugDefaults();
        w.LnkSettings();
        w.Com();
        w.Windows();
        w.Otp();
        w.Watch();
        w.Override();
    });
}

}  // namespace nwb
