// Reading the workspace file into the project. A section starts at a line
// that is exactly its name and ends at a line that is exactly "#end"; a key is
// a line's first word before the "="; a line holds at most 259 characters.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>

#include "ide/project/former_defaults.h"
#include "ide/project/initial_settings.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/project/sqlite_store.h"
#include "ide/project/text_lines.h"
#include "ide/project/workspace_format.h"
#include "ide/res/strings.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace nwb {
namespace {

// Compared, without regard to case, with the names of the target's ranges to find where the ROM
// starts.
constexpr const char* kRomRange = "ROM";
constexpr const char* kNewerFormatText = "Project Format is not supported. Project file was created by newer version";
constexpr const char* kObsoleteTargetText = "%s target name is no longer valid. The name will be changed to %s.";
constexpr const char* kObsoleteEmulatorText = "%s emulator name is no longer valid. The name will be changed to %s.";
constexpr const char* kInvalidEmulatorText = "%s is an invalid emulator Name";
constexpr const char* kSaveAsTitle = "Save Project As";
// "<path>: ... Project > Settings:" and a line "<where it is set>: <item>" per item.
constexpr const char* kUnreadLinkerText =
    ": these linker settings could not be read and were left out; set them again in Project > Settings:";
constexpr const char* kUnreadJoin = ": ";
// "<path>" kMissingSpaceRangeText, a line per range, then kTargetSpacesText and the spaces.
constexpr const char* kMissingSpaceRangeText =
    ": these linker ranges name an address space this target does not have. They are kept in the project file as "
    "they stand, and the link is made without them:";
constexpr const char* kTargetSpacesText = "\nThe target's address spaces: ";
// "<path>" kBroughtForwardStackText (the old SPL, the chip, the chip's own).
constexpr const char* kBroughtForwardStackText =
    ": its start-up stack pointer SPL was %s, the value an earlier version gave every new %s project, which lies "
    "below the chip's RAM. It is now the chip's own: %s. Save the project to keep it.";
// "<path>" kBroughtForwardText (the chip, its ranges).
constexpr const char* kBroughtForwardText =
    ": its address ranges were those an earlier version gave every new %s project, under which the program's data "
    "loaded over its code. They are now the chip's own: %s. Save the project to keep them.";
// "<path>" kSharedRangesText (two ranges, the chip's own ranges).
constexpr const char* kSharedRangesText =
    ": the linker ranges %s and %s share addresses of the chip's one program memory, so the program's data would "
    "be loaded over its code. Set them apart in Project > Settings (Linker); the chip's own ranges are: %s.";
constexpr const char* kSpaceJoin = ", ";
constexpr const char* kPmfExtension = ".pmf";
// Far above any workspace; a longer file is refused, not read without end.
constexpr std::uint64_t kMaxWorkspaceBytes = 64u << 20;
// Project versions up to this one separated C options by blanks and parsed them at "-".
constexpr int32_t kLastBlankSeparatedVersion = 364;
// Given to the compiler driver by AfterTarget for versions 1 to 364. Version 0, which stands for
// no version read, keeps the driver's own separator.
constexpr char kOldSeparator = '-';

// Fills the first two "%s" of a pattern. The second search starts behind the text put in for the
// first, so a "%s" inside `a` is not taken for a marker: "%s x %s" with a = "%s" and b = "B" gives
// "%s x B". A missing marker drops its argument, and a third one stays for ReplaceFirst to fill.
std::string Format2(const char* pattern, const std::string& a, const std::string& b) {
    std::string out = pattern;
    const size_t first = out.find("%s");
    if (first != std::string::npos) out.replace(first, 2, a);
    const size_t second = out.find("%s", first == std::string::npos ? 0 : first + a.size());
    if (second != std::string::npos) out.replace(second, 2, b);
    return out;
}

// Without the marker the text comes back unchanged; later occurrences stay as they are.
std::string ReplaceFirst(std::string text, const std::string& marker, const std::string& with) {
    const size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
    return text;
}

// The resource text stands for "no emulator". A name equal to it skips the database check in
// ReadEmulator and the limit in ReadBreakpoints.
bool IsUnavailableEmulator(const std::string& name) {
    return EqualNoCase(name, res::LoadString(res::IDS_EMULATOR_NOT_AVAILABLE));
}

// Values split at ", " as the writer joined them.
OptionListPtr SplitJoined(std::string_view value) {
    // An empty value gives an empty list, not a list with one empty item. Only a comma followed by
    // a blank cuts: "A, B" gives two items, "A,B" stays one, and "A, " gives "A" and an empty
    // item.
    auto list = std::make_shared<OptionList>();
    if (value.empty()) return list;
    size_t start = 0;
    while (true) {
        const size_t cut = value.find(wsf::kListJoin, start);
        list->emplace_back(value.substr(start, cut == std::string_view::npos ? cut : cut - start));
        if (cut == std::string_view::npos) break;
        start = cut + std::string_view(wsf::kListJoin).size();
    }
    return list;
}

// Cuts a value at blanks and minus signs into option tokens.
std::vector<std::string> Tokens(std::string_view value) {
    // The minus signs are lost, so the parsers see bare names: "-a -b=1" gives "a" and "b=1". A
    // minus sign inside a word cuts too: "one-two" gives "one" and "two".
    std::vector<std::string> out;
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (text::IsWhite(value[i]) || value[i] == '-')) ++i;
        size_t j = i;
        while (j < value.size() && !text::IsWhite(value[j]) && value[j] != '-') ++j;
        // Blanks or minus signs at the end leave i at the value's end with nothing behind them,
        // and no empty token may reach a parser.
        if (j > i) out.emplace_back(value.substr(i, j - i));
        i = j;
    }
    return out;
}

// A line of the workspace: one longer than the bound, or a read error, ends the
// reading with failure (the file is then no workspace, however long the line).
text::LineRead NextLine(std::istream& in, std::string& line) {
    return text::ReadLineWithin(in, line, text::kMaxSettingsLine);
}

}  // namespace

// Runs the token-wise option parsers until one reports failure or asks to stop.
void ParseOptionTokens(std::string_view value, const std::function<void(int*, int*, const char*)>& parse) {
    // Both flags are set afresh for each token, so a parser that touches neither goes on to the
    // next one. The pointer it gets belongs to the token list, which is gone once this returns; a
    // parser must copy what it wants to keep.
    for (const auto& token : Tokens(value)) {
        int success = 1;
        int stop = 0;
        parse(&success, &stop, token.c_str());
        if (success == 0 || stop != 0) break;
    }
}

// Reads one stream straight into a project's fields: ReadAll finds the section headers, Dispatch
// picks the method, and that method uses up the lines through "#end". Sections are handled in file
// order, and some lean on earlier ones: the version decides how C options are cut, and the target
// creates the drivers that take the tool settings. What was read before a failure stays in the
// project. The project and the stream are held by reference and must outlive the reader.
class WorkspaceReader {
public:
    WorkspaceReader(NrProject& project, std::istream& in, bool debugDefaults)
        : p(project), in_(in), debugDefaults_(debugDefaults) {}

    // Reads every section; false when one failed.
    bool ReadAll();
    // True only once SetTarget has accepted the target; NrProject::ReadWorkspace refuses a file
    // that never got that far.
    bool TargetRead() const { return targetRead_; }
    // The linker items the driver could not read, each "<where it is set>: <item>".
    const std::vector<std::string>& UnreadLinkerItems() const { return unreadLinkerItems_; }

private:
    using LineHandler = std::function<void(const text::KeyLine&)>;
    // Reads lines up to and including "#end"; false on a read error.
    bool Section(const LineHandler& onKey);
    bool Dispatch(std::string_view name);

    bool ReadVersion();
    bool ReadName();
    bool ReadTarget();
    bool ReadEmulator();
    bool ReadPath();
    bool ReadFiles();
    bool ReadWebFiles();
    bool ReadList(const char* key, std::vector<std::string>& list, bool paths);
    bool ReadCSettings();
    bool ReadAsmSettings();
    bool ReadLibSettings();
    bool ReadKept(const char* key, KeptValues& kept);
    bool ReadDebug();
    bool ReadCom();
    bool ReadWindows();
    bool ReadOtp();
    bool ReadCWatch();
    bool ReadOverride();
    bool ReadBreakpoints();
    bool ReadPcStack();
    bool ReadOrvoBT();
    bool ReadOrvoN();
    bool AskBackup();
    void AfterTarget();

    NrProject& p;
    std::istream& in_;
    // Picks between the linker driver's debug and plain defaults, which are laid down before the
    // file's own linker values. No other section looks at it.
    bool debugDefaults_;
    // The emulator and override sections may stand before or after the target section. This tells
    // them whether to act at once or to leave their values for ReadTarget.
    bool targetRead_ = false;
    std::vector<std::string> unreadLinkerItems_;
};

// Hands each valid key line to `onKey`. The end of the file without "#end" counts as success too;
// only an overlong line or a read error gives false. A handler cannot stop the loop, so those that
// have had enough set a flag (`ok`, `full`) and ignore the rest: the lines must be used up to
// "#end" for ReadAll to go on at the right place. A header met in here is not seen as a new
// section.
bool WorkspaceReader::Section(const LineHandler& onKey) {
    std::string line;
    text::LineRead read;
    while ((read = NextLine(in_, line)) == text::LineRead::Line) {
        const std::string_view trimmed = text::Trim(line);
        if (trimmed == wsf::kEnd) return true;
        const text::KeyLine key = text::SplitKey(line);
        if (key.valid) onKey(key);
    }
    return read == text::LineRead::End;
}

// Only lines that begin with "[" matter here, so the title, the warning and "#begin" are skipped
// without being checked. The first section that fails ends the reading, and later ones are not
// looked at.
bool WorkspaceReader::ReadAll() {
    std::string line;
    text::LineRead read;
    while ((read = NextLine(in_, line)) == text::LineRead::Line) {
        const std::string_view trimmed = text::Trim(line);
        if (trimmed.empty() || trimmed.front() != '[') continue;
        if (!Dispatch(trimmed)) return false;
    }
    return read == text::LineRead::End;
}

// Compares the whole trimmed line, case included, so a header with more text behind it matches
// nothing.
bool WorkspaceReader::Dispatch(std::string_view name) {
    using namespace wsf;
    if (name == kPrjVersion) return ReadVersion();
    if (name == kFiles) return ReadFiles();
    if (name == kWebFiles) return ReadWebFiles();
    if (name == kDependencies) return ReadList(kDep, p.dependencies_, true);
    if (name == kMcuTarget) return ReadTarget();
    if (name == kEmulator) return ReadEmulator();
    if (name == kPrjName) return ReadName();
    if (name == kPrjPath) return ReadPath();
    if (name == kCSettings) return ReadCSettings();
    if (name == kAsmSettings) return ReadAsmSettings();
    // The project reads this section itself, from the same stream, and leaves it behind the "#end"
    // as Section does.
    if (name == kLnkSettings) return p.ReadLinkerSettings(in_, debugDefaults_, &unreadLinkerItems_);
    if (name == kKivoLibraries) return ReadList(kLib, p.kivoLibraries_, false);
    if (name == kDriverLibraries) return ReadList(kLib, p.driverLibraries_, false);
    if (name == kLibSettings) return ReadLibSettings();
    if (name == kDebugSettings) return ReadDebug();
    if (name == kComSettings) return ReadCom();
    if (name == kWndStatus) return ReadWindows();
    if (name == kOtpSettings) return ReadOtp();
    if (name == kWatchSettings) return ReadList(kName, p.watch_, false);
    if (name == kOverrideSettings) return ReadOverride();
    if (name == kBreakpointSettings) return ReadBreakpoints();
    if (name == kPcStackSettings) return ReadPcStack();
    if (name == kOrvoBTSettings) return ReadOrvoBT();
    if (name == kOrvoNSettings) return ReadOrvoN();
    if (name == kCWatchSettings) return ReadCWatch();
    // The lines of such a section go back to ReadAll, which skips those that do not begin with
    // "[".
    return true;  // "[NWB VERSION]" and unknown sections are passed over
}

bool WorkspaceReader::ReadVersion() {
    bool ok = true;
    const bool read = Section([&](const text::KeyLine& k) {
        // After a refusal further VERSION lines are ignored, so the user is not told or asked a
        // second time.
        if (k.key != wsf::kVersion || !ok) return;
        p.projectVersion_ = static_cast<int32_t>(text::ParseDecimal(k.value));
        // Say the current version is 400 and the last compatible one 380. A file of 410 is checked
        // against the database, 370 leads to the backup question and 390 goes straight through. 0
        // goes through as well, without a question.
        if (p.projectVersion_ > p.currentVersion_) {
            // A current version left unknown by a database that could not be
            // read is no proof of a newer format: the database asked again
            // reports its own failure instead.
            int32_t known[2] = {0, 0};
            if (!p.db_.GetProjectFormatVersions(known)) {
                ok = false;
            } else if (p.projectVersion_ > known[0]) {
                p.ui_.MessageBox(kNewerFormatText, MsgIcon::None, MsgButtons::Ok);
                ok = false;
            }
        } else if (p.projectVersion_ >= 1 && p.projectVersion_ < p.lastCompatibleVersion_) {
            ok = AskBackup();
        }
    });
    return read && ok;
}

// Answers whether the reading may go on. Declining a backup goes on at once, and so does a copy
// that was made; both mark the project modified. A cancelled dialog, a refused overwrite and a
// failed copy all lead to one last question, whose answer decides.
bool WorkspaceReader::AskBackup() {
    if (p.ui_.MessageBox(res::LoadString(res::IDS_BACKUP_OLD_PROJECT), MsgIcon::Question, MsgButtons::YesNo) !=
        MsgAnswer::Yes) {
        p.modified_ = 1;
        return true;
    }
    bool copied = false;
    SaveFileRequest request{kSaveAsTitle,
                            p.projectFolder_,
                            {{"NWB Project Files(*.nws)", "*.nws"}, {"All Files(*.*)", "*.*"}},
                            "nws"};
    if (std::optional<std::string> chosen = p.ui_.SaveFileDialog(request)) {
        std::string target = *chosen;
        // Added before the test for an existing file, so that the overwrite question names the
        // file that is really written.
        if (ppath::Extension(target).empty()) target += res::LoadString(res::IDS_WORKSPACE_EXTENSION);
        bool go = true;
        if (ppath::FileExists(target)) {
            go = p.ui_.MessageBox(ReplaceFirst(res::LoadString(res::IDS_FILE_EXISTS_OVERWRITE), "%1", target),
                                   MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes;
            // A write-protected file would refuse the copy, so its owner's write bit is set first,
            // but only after the user agreed to overwrite it.
            struct stat st {};
            if (go && ::stat(target.c_str(), &st) == 0) ::chmod(target.c_str(), st.st_mode | S_IWUSR);
        }
        if (go) {
            std::error_code ec;
            // Copies the file on disk, which still has its old form, as nothing has been written
            // yet. With an error_code the call answers false on failure and throws nothing, so a
            // failed copy reaches the question below.
            copied = std::filesystem::copy_file(p.workspacePath_, target,
                                                std::filesystem::copy_options::overwrite_existing, ec);
        }
    }
    if (copied) {
        p.modified_ = 1;
        return true;
    }
    return p.ui_.MessageBox(res::LoadString(res::IDS_OLD_PROJECT_NOT_SAVED), MsgIcon::Question,
                             MsgButtons::YesNo) == MsgAnswer::Yes;
}

bool WorkspaceReader::ReadName() {
    const bool read = Section([&](const text::KeyLine& k) {
        if (k.key == wsf::kType) {
            const std::string_view v = k.value;
            // A type is found anywhere in the value, and the first match in the order APP, LIB,
            // OTPONLY wins. A type that matches none of them counts as an application.
            if (v.find(wsf::kTypeApp) != std::string_view::npos)
                p.projectType_ = kProjectApp;
            else if (v.find(wsf::kTypeLib) != std::string_view::npos)
                p.projectType_ = kProjectLib;
            else if (v.find(wsf::kTypeOtpOnly) != std::string_view::npos)
                p.projectType_ = kProjectOtpOnly;
            else
                p.projectType_ = kProjectApp;
        } else if (k.key == wsf::kAppType && k.value == wsf::kAppTypeRtos) {
            // Only set here: another APPTYPE value leaves the flag as it was.
            p.usesKivo_ = 1;
        }
        // NAME is passed over: the name comes from the file name.
    });
    p.projectName_ = ppath::BaseName(p.fileTitle_);
    return read;
}

// Reads the name, lets the database replace an obsolete one, loads the chip and creates its
// drivers. The database's answer decides: 0 ends the whole reading, -1 puts `newName` in place of
// the name, and other answers keep it.
bool WorkspaceReader::ReadTarget() {
    if (!Section([&](const text::KeyLine& k) {
            if (k.key == wsf::kName) p.targetName_ = k.value;
        }))
        return false;
    std::string newName;
    int32_t hide = 0;
    const int32_t check = p.db_.CheckUnsupportedTarget(p.targetName_, newName, hide);
    if (check == 0) return false;
    if (check == -1) {
        // `hide` suppresses only the message. The name is changed either way, and the project
        // counts as modified because the file still holds the old one.
        if (!hide) p.ui_.MessageBox(Format2(kObsoleteTargetText, p.targetName_, newName), MsgIcon::Warning,
                                     MsgButtons::Ok);
        p.targetName_ = newName;
        p.modified_ = 1;
    }
    // Emptied so that SetTarget does not start from the family of an earlier target.
    p.familyName_.clear();
    // If the emulator section came first, its name is already in emulatorName_ and takes effect
    // here.
    if (!p.SetTarget(p.targetName_, p.familyName_, p.emulatorName_)) return false;
    targetRead_ = true;
    AfterTarget();
    return true;
}

// Creates the drivers for the chip, then does what had to wait for them. It has to run before the
// C, assembler, linker and library sections are read: these ask for their driver and, finding
// none, merely keep the raw values.
void WorkspaceReader::AfterTarget() {
    ToolDrivers& tools = p.tools_;
    tools.CreateCompiler(p.target_);
    tools.CreateAssembler(p.target_);
    tools.CreateLinker(p.target_);
    tools.CreateArchiver(p.target_);
    tools.CreateDebugger(p.target_);
    // Having no compiler driver is a normal state, so the answer is tested at each use.
    if (NrCommonCompiler* compiler = tools.GetCompiler()) {
        // The driver gets the address of the project's own list, not a list of its own;
        // ReadCSettings later fills that same list.
        compiler->SetProjectSwitchList(&p.cOptions_);
        if (p.projectVersion_ >= 1 && p.projectVersion_ <= kLastBlankSeparatedVersion)
            compiler->SetSeparator(kOldSeparator);
    }
    p.frame_.TargetChanged(p.target_);
    // Serves an override section that stood before the target; with nothing pending it returns at
    // once.
    p.ApplyPendingOverride();
}

bool WorkspaceReader::ReadEmulator() {
    if (!Section([&](const text::KeyLine& k) {
            if (k.key == wsf::kName) p.emulatorName_ = k.value;
        }))
        return false;
    // The "not available" text is a proper setting, not an unknown name, so the database is not
    // asked about it.
    if (!IsUnavailableEmulator(p.emulatorName_)) {
        std::string newName;
        int32_t hide = 0;
        const int32_t check = p.db_.CheckUnsupportedPandex(p.emulatorName_, newName, hide);
        // An unknown emulator does not end the reading as an unknown target does: the project goes
        // on without one, and the change is marked for saving.
        if (check == 0) {
            p.ui_.MessageBox(Format2(kInvalidEmulatorText, p.emulatorName_, ""), MsgIcon::Warning, MsgButtons::Ok);
            p.emulatorName_ = res::LoadString(res::IDS_EMULATOR_NOT_AVAILABLE);
            p.modified_ = 1;
            return true;
        }
        if (check == -1) {
            if (!hide)
                p.ui_.MessageBox(Format2(kObsoleteEmulatorText, p.emulatorName_, newName), MsgIcon::Warning,
                                  MsgButtons::Ok);
            p.emulatorName_ = newName;
            p.modified_ = 1;
        }
    }
    // Before the target section the name waits for it.
    if (!targetRead_) return true;
    // The target section has already run SetTarget once. It runs again with the emulator now
    // known, under the chip id that the first run left in target_.
    return p.SetTarget(p.target_.chipId, p.familyName_, p.emulatorName_);
}

bool WorkspaceReader::ReadPath() {
    // NrProject::ReadWorkspace compares this folder with the one the file was found in, and a
    // difference means the project was moved. Without a PATH line projectFolder_ keeps the folder
    // of the file, and no move is seen.
    return Section([&](const text::KeyLine& k) {
        // In its normal spelling: an older build may have written "." or ".." steps into it, and the
        // project where it was would be taken for moved.
        if (k.key == wsf::kPath) p.projectFolder_ = ppath::Absolute(ppath::FromStored(k.value), {});
    });
}

// A SOURCE line opens an entry, and the option lines behind it belong to that entry until the next
// SOURCE. With SOURCE a.c, CCADD, SOURCE b.c, the entry of a.c is stored when b.c is met, and that
// of b.c only after the section has ended.
bool WorkspaceReader::ReadFiles() {
    p.FreeFileSettings();
    std::optional<SRCFILEINFO> entry;
    NrCommonCompiler* compiler = p.tools_.GetCompiler();
    const bool read = Section([&](const text::KeyLine& k) {
        if (k.key == wsf::kSource) {
            if (entry) p.fileSettings_.push_back(std::move(*entry));
            entry = SRCFILEINFO{ppath::FromStored(k.value), {}};
            return;
        }
        // Option lines before the first SOURCE belong to no file and are dropped.
        if (!entry) return;
        // Points at the list the key fills, or is null for a key that is none of the four, so that
        // the parsing below is written only once.
        OptionListPtr* slot = k.key == wsf::kCcAdd    ? &entry->options.ccAdd
                              : k.key == wsf::kCcSub  ? &entry->options.ccSub
                              : k.key == wsf::kAsmAdd ? &entry->options.asmAdd
                              : k.key == wsf::kAsmSub ? &entry->options.asmSub
                                                      : nullptr;
        if (!slot) return;
        const bool compilerList = slot == &entry->options.ccAdd || slot == &entry->options.ccSub;
        // Compiler options go through the driver's parser, if the target section has created one
        // by now. Assembler options, and compiler options without a driver, are split as text.
        if (compilerList && compiler) {
            // An empty value still gets a list of its own, which keeps it apart from a key that
            // was not written at all: that slot stays as the entry was made.
            if (k.value.empty()) {
                *slot = std::make_shared<OptionList>();
                return;
            }
            auto list = std::make_shared<OptionList>();
            compiler->ParseOptionString(std::string(k.value), *list);
            *slot = list;
        } else {
            // Kept as written: the writer joins the items with ", " again.
            *slot = SplitJoined(k.value);
        }
    });
    if (entry) p.fileSettings_.push_back(std::move(*entry));
    // Done only after the last entry is stored, so that the nodes are not rebuilt from an
    // incomplete list. It is done after a read error too, which is reported afterwards.
    p.FreeSourceNodes();
    p.BuildSourceNodes();
    return read;
}

bool WorkspaceReader::ReadWebFiles() {
    p.webFiles_.clear();
    return Section([&](const text::KeyLine& k) {
        if (k.key != wsf::kWeb) return;
        const std::string value = ppath::FromStored(k.value);
        NrFile web;
        // With the project in /p/, the value web/a.html gives the folder /p/web/, the relative
        // folder web/ and the path web/a.html. The joins rely on folders ending in their
        // separator. A file outside the project keeps its full folder in relativeFolder.
        // projectFolder_ is the one known at this point, so a PATH read earlier counts.
        web.folder = ppath::HasDrive(value) ? ppath::Folder(value) : p.projectFolder_ + ppath::Folder(value);
        web.fileName = ppath::FileName(value);
        web.baseName = ppath::BaseName(value);
        web.relativeFolder = ppath::LiesUnder(web.folder, p.projectFolder_)
                                 ? web.folder.substr(p.projectFolder_.size())
                                 : web.folder;
        web.path = web.relativeFolder + web.fileName;
        p.webFiles_.push_back(std::move(web));
    });
}

// Clears the list first, so a second section of the same name replaces the first and does not add
// to it. Order and duplicates are kept as written. `paths` sends each value through FromStored.
bool WorkspaceReader::ReadList(const char* key, std::vector<std::string>& list, bool paths) {
    list.clear();
    return Section([&](const text::KeyLine& k) {
        if (k.key == key) list.push_back(paths ? ppath::FromStored(k.value) : std::string(k.value));
    });
}

// Stands in for a missing tool driver. `present` is set even when the section holds no values, so
// an empty section can be told from one that was not in the file.
bool WorkspaceReader::ReadKept(const char* key, KeptValues& kept) {
    kept.present = true;
    return ReadList(key, kept.values, false);
}

bool WorkspaceReader::ReadCSettings() {
    NrCommonCompiler* compiler = p.tools_.GetCompiler();
    if (!compiler) return ReadKept(wsf::kC, p.keptC_);
    // Joins the C lines in the way the driver will cut them: by blanks for versions 1 to 364, else
    // by commas. The version section must therefore have been read before this one.
    const char joint = (p.projectVersion_ >= 1 && p.projectVersion_ <= kLastBlankSeparatedVersion) ? ' ' : ',';
    std::string joined;
    const bool read = Section([&](const text::KeyLine& k) {
        if (k.key != wsf::kC) return;
        joined += k.value;
        joined += joint;
    });
    // Parsed once as a whole, not line by line. Each line added a joint behind it, so the old form
    // ends in a blank, which is cut off here.
    compiler->ParseOptionString(std::string(text::TrimRight(joined)), p.cOptions_);
    return read;
}

bool WorkspaceReader::ReadAsmSettings() {
    NrCommonAssembler* assembler = p.tools_.GetAssembler();
    if (!assembler) return ReadKept(wsf::kAsm, p.keptAsm_);
    // The defaults go in first, so an option the file does not name has its default and not what
    // an earlier project left in the driver.
    assembler->SetDefaults();
    return Section([&](const text::KeyLine& k) {
        if (k.key == wsf::kAsm) assembler->ParseOptionString(std::string(k.value));
    });
}

bool WorkspaceReader::ReadLibSettings() {
    NrCommonArchiver* archiver = p.tools_.GetArchiver();
    if (!archiver) return ReadKept(wsf::kLib, p.keptLib_);
    // As for the assembler, the defaults come before the file's values.
    archiver->RestoreDefaults();
    return Section([&](const text::KeyLine& k) {
        if (k.key != wsf::kLib) return;
        // The driver takes one token at a time: "-a b" calls it with "a" and then with "b". A
        // failure or stop ends the tokens of this line only; the next LIB line starts afresh.
        ParseOptionTokens(k.value, [&](int* s, int* stop, const char* t) { archiver->ParseOption(s, stop, t); });
    });
}

bool WorkspaceReader::ReadDebug() {
    // Reset first, so a section without these keys gives zero and not the values of an earlier
    // project.
    p.padValue_ = 0;
    p.padMode_ = 0;
    return Section([&](const text::KeyLine& k) {
        // The cast keeps the low 16 bits: 65537 becomes 1.
        if (k.key == wsf::kValue) p.padValue_ = static_cast<uint16_t>(text::ParseDecimal(k.value));
        if (k.key == wsf::kPad) p.padMode_ = static_cast<int32_t>(text::ParseDecimal(k.value));
    });
}

bool WorkspaceReader::ReadCom() {
    return Section([&](const text::KeyLine& k) {
        if (k.key == wsf::kPort) p.comPort_ = k.value;
        if (k.key == wsf::kBaudRate) p.baudRate_ = k.value;
    });
}

bool WorkspaceReader::ReadWindows() {
    // Window states are taken only from a project whose version lies between the last compatible
    // and the current one. For others the lines are still read, so that the stream ends up behind
    // "#end".
    const bool apply =
        p.projectVersion_ >= p.lastCompatibleVersion_ && p.projectVersion_ <= p.currentVersion_;
    // An OPEN line before the first ID goes to window 0.
    WNDSTATEINFO* selected = &p.windows_[0];
    return Section([&](const text::KeyLine& k) {
        if (!apply) return;
        if (k.key == wsf::kId) {
            const int64_t id = text::ParseDecimal(k.value);
            // An ID outside 0..kDebugWindows-1 selects nothing. Its OPEN line is then dropped and
            // does not land on the window chosen before it.
            selected = (id >= 0 && id < kDebugWindows) ? &p.windows_[static_cast<size_t>(id)] : nullptr;
            if (selected) selected->id = static_cast<int32_t>(id);
        } else if (k.key == wsf::kOpen && selected) {
            selected->open = static_cast<int32_t>(text::ParseDecimal(k.value));
        }
    });
}

// Fills the settings key by key; a key the section lacks leaves its field as it was.
bool WorkspaceReader::ReadOtp() {
    OTPSETTINGS& o = p.otp_;
    return Section([&](const text::KeyLine& k) {
        const auto i32 = [&] { return static_cast<int32_t>(text::ParseDecimal(k.value)); };
        // Going through 64 unsigned bits keeps values above the signed 32-bit range: 4294967295
        // stays FFFFFFFFh. Larger values lose their upper bits.
        const auto u32 = [&] { return static_cast<uint32_t>(static_cast<uint64_t>(text::ParseDecimal(k.value))); };
        if (k.key == wsf::kDevice) o.device = k.value;
        else if (k.key == wsf::kTopmark) o.topmark = k.value;
        else if (k.key == wsf::kType) o.type = i32();
        else if (k.key == wsf::kOptions) o.options = i32();
        else if (k.key == wsf::kMethod) o.method = i32();
        else if (k.key == wsf::kSize) o.size = i32();
        else if (k.key == wsf::kAddress) o.address = u32();
        else if (k.key == wsf::kSerialNumber) o.serialNumber = u32();
        else if (k.key == wsf::kRep) o.rep = i32();
    });
}

bool WorkspaceReader::ReadCWatch() {
    // The value of a TabId line is not used. Tabs are counted by their order in the file, the
    // first being 0. Names before the first TabId, or under a tab past the last of kWatchTabs, are
    // dropped.
    for (auto& tab : p.watchTabs_) tab.clear();
    int tab = -1;
    return Section([&](const text::KeyLine& k) {
        if (k.key == wsf::kTabId) ++tab;
        else if (k.key == wsf::kName && tab >= 0 && tab < kWatchTabs)
            p.watchTabs_[static_cast<size_t>(tab)].emplace_back(k.value);
    });
}

bool WorkspaceReader::ReadOverride() {
    uint32_t end = 0;
    const bool read = Section([&](const text::KeyLine& k) {
        if (k.key == wsf::kStatus) p.overrideStatus_ = static_cast<int32_t>(text::ParseDecimal(k.value));
        if (k.key == wsf::kSize) end = static_cast<uint32_t>(static_cast<uint64_t>(text::ParseDecimal(k.value)));
    });
    // The size of the override depends on the start of the ROM, known only with the target, so the
    // end waits here. It is set to 0 even without a SIZE line, which makes ApplyPendingOverride
    // switch the override off.
    p.pendingOverrideEnd_ = end;
    if (targetRead_) p.ApplyPendingOverride();
    return read;
}

bool WorkspaceReader::ReadBreakpoints() {
    // The limit holds only for an emulator for which HasVexiSupport answers yes. It is taken from
    // the name read so far, so the emulator section has to come first to count.
    const bool limited = !p.emulatorName_.empty() && !IsUnavailableEmulator(p.emulatorName_) &&
                         p.db_.HasVexiSupport(p.emulatorName_);
    const int32_t limit = limited ? p.db_.GetMaxBreakpoints(p.emulatorName_) : 0;
    int32_t count = 0;
    bool full = false;
    std::string file;
    int32_t line = 0;
    const bool read = Section([&](const text::KeyLine& k) {
        if (full) return;
        if (k.key == wsf::kFileName) {
            file = ppath::FromStored(k.value);
        } else if (k.key == wsf::kLine) {
            line = static_cast<int32_t>(text::ParseDecimal(k.value));
        } else if (k.key == wsf::kAddress) {
            // ADDRESS completes a breakpoint, using the FILENAME and LINE lines before it. An
            // entry is therefore not taken until its address is met.
            const auto address = static_cast<uint32_t>(text::ParseHex(k.value));
            // With a limit of 4, the fifth ADDRESS sets `full`, and the rest of the section is
            // passed over. Only breakpoints the frame accepted are counted.
            if (limited && count >= limit) {
                full = true;
                return;
            }
            // The last argument tells the frame whether the reading has changed the project so
            // far, for example through a renamed target.
            if (p.frame_.AddBreakpoint(file, line, address, p.modified_ != 0)) ++count;
            // Cleared so that an entry with an address alone does not take over the file and line
            // of the one before.
            file.clear();
            line = 0;
        }
    });
    p.frame_.SetBreakpointCount(count);
    return read;
}

bool WorkspaceReader::ReadPcStack() {
    uint32_t pc = 0, stack = 0, spl = 0;
    // Tells a written SPL from one that is missing and stays 0. Only a written value is compared
    // with the former default.
    bool splRead = false;
    const bool read = Section([&](const text::KeyLine& k) {
        const auto u32 = [&] { return static_cast<uint32_t>(static_cast<uint64_t>(text::ParseDecimal(k.value))); };
        if (k.key == wsf::kPc) pc = u32();
        else if (k.key == wsf::kStack) stack = u32();
        else if (k.key == wsf::kSpl) {
            spl = u32();
            splRead = true;
        }
    });
    // The SPL an earlier version gave every new project of the chip, wrong for it, becomes the
    // chip's own; a value the user set stays.
    if (const std::optional<uint32_t> former = FormerDefaultSpl(p.target_.chipId); splRead && former == spl) {
        // The chip's PC and stack are asked for because the call gives all three; only the SPL is
        // replaced.
        uint32_t ownPc = 0, ownStack = 0, own = 0;
        ChipResetValues(p.db_, p.target_.chipId, ownPc, ownStack, &own);
        if (own != spl) {
            // Remembered for SayBroughtForwardStack, which tells the user once the whole file has
            // been read.
            p.broughtForwardSpl_ = spl;
            spl = own;
        }
    }
    p.frame_.SetPcStackSettings(pc, stack, spl);
    return read;
}

bool WorkspaceReader::ReadOrvoBT() {
    OrvoBTRegisters r;  // the dialog's defaults for keys not written
    const bool read = Section([&](const text::KeyLine& k) {
        // Keeps the low eight bits: 256 becomes 0.
        const auto byte = [&] { return static_cast<uint8_t>(text::ParseDecimal(k.value)); };
        if (k.key == wsf::kRombr) r.rombr = byte();
        else if (k.key == wsf::kRamubr) r.ramubr = byte();
        else if (k.key == wsf::kRamlbr) r.ramlbr = byte();
        else if (k.key == wsf::kScr) r.scr = byte();
        else if (k.key == wsf::kPcr) r.pcr = byte();
    });
    p.frame_.SetOrvoBTInitialSettings(r);
    return read;
}

bool WorkspaceReader::ReadOrvoN() {
    OrvoNChipSelects selects{};
    size_t next = 0;
    // What the frame gets for keys that are not written: ADL mode is 1, the other two are 0.
    uint8_t adl = 1, ramCtrl1 = 0, pageMap = 0;
    const bool read = Section([&](const text::KeyLine& k) {
        const auto byte = [&] { return static_cast<uint8_t>(text::ParseDecimal(k.value)); };
        // The number in the key does not choose the place: values of all three kinds fill the
        // array in the order of their lines. Moving a line would move its value to another slot.
        // Values past the end of the array are dropped.
        if (text::IsNumberedKey(k.key, wsf::kCslbr) || text::IsNumberedKey(k.key, wsf::kCsubr) ||
            text::IsNumberedKey(k.key, wsf::kCscr)) {
            if (next < selects.size()) selects[next++] = byte();
        } else if (k.key == wsf::kAdlMode) {
            adl = byte();
        } else if (k.key == wsf::kRamCtrl1) {
            ramCtrl1 = byte();
        } else if (k.key == wsf::kPageMap) {
            pageMap = byte();
        }
    });
    p.frame_.SetOrvoNChipSelects(selects);
    p.frame_.SetOrvoNMemorySettings(ramCtrl1, pageMap, adl);
    return read;
}

// Works in two steps: it collects the LNK values up to "#end", then hands them to the driver. A
// read error in the first step thus leaves the driver's settings untouched. It has its own loop in
// place of WorkspaceReader::Section because it also needs each line whole. `unread` may be null;
// items the driver cannot read are then passed over without a note.
bool NrProject::ReadLinkerSettings(std::istream& in, bool debugDefaults, std::vector<std::string>* unread) {
    NrCommonLinker* linker = tools_.GetLinker();
    KeptValues kept;
    std::vector<std::string> values;
    // Each value's whole line, kept as it stands when it names a space the target lacks.
    std::vector<std::string> lines;
    std::string line;
    text::LineRead read;
    while ((read = NextLine(in, line)) == text::LineRead::Line) {
        if (text::Trim(line) == wsf::kEnd) break;
        const text::KeyLine k = text::SplitKey(line);
        if (k.valid && k.key == wsf::kLnk) {
            // The two lists grow together, so lines[i] is the line that values[i] came from.
            values.emplace_back(k.value);
            lines.emplace_back(text::TrimRight(line));
        }
    }
    // The end of the file without "#end" is accepted, as in the other sections.
    if (read == text::LineRead::TooLong || read == text::LineRead::Failed) return false;
    // Without a driver the values are kept raw, and `present` records that the section was there.
    if (!linker) {
        keptLnk_.present = true;
        keptLnk_.values = std::move(values);
        return true;
    }
    if (debugDefaults)
        linker->SetDebugDefaults();
    else
        linker->SetDefaults();
    // Emptied only when a driver goes through the values, so the list speaks of this section
    // alone.
    missingSpaceRanges_.clear();
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string& v = values[i];
        // Read, it would set nothing (not even the radix of the ranges): kept as it stands.
        if (linker->NamesMissingSpace(v, target_)) {
            missingSpaceRanges_.push_back(lines[i]);
            continue;
        }
        // The answer is the place where the item is set when it could not be read, and none when
        // it was. It becomes "<place>: <value>" in the message.
        if (const std::optional<std::string> place = linker->ParseOptionString(v, *this); place && unread)
            unread->push_back(*place + kUnreadJoin + std::string(text::Trim(v)));
    }
    return true;
}

// Only tells the user. The lines are kept as they stand, so the project does not count as modified
// for them.
void NrProject::SayMissingSpaceRanges(const std::string& path) {
    if (missingSpaceRanges_.empty()) return;
    std::string said = path + kMissingSpaceRangeText;
    for (const std::string& line : missingSpaceRanges_) {
        said += '\n';
        said += text::Trim(line);
    }
    std::string spaces;
    // Names every range of the target in list order, so that the user sees which spaces the kept
    // lines could have meant.
    for (const ADDRRANGE* r = target_.addressRanges.get(); r; r = r->next.get()) {
        if (!spaces.empty()) spaces += kSpaceJoin;
        spaces += r->name;
    }
    said += kTargetSpacesText;
    said += spaces;
    ui_.MessageBox(said, MsgIcon::Warning, MsgButtons::Ok);
}

namespace {

// "ROM 0h-7FFFh".
std::string RangeText(const ADDRRANGE& r) {
    char text[64];
    // The last address is start + length - 1: start 0 and length 8000h give "0h-7FFFh". A length
    // of 0 shows the start twice, where subtracting 1 would give an address below it.
    std::snprintf(text, sizeof text, " %Xh-%Xh", r.start, r.start + (r.length ? r.length - 1 : 0));
    return r.name + std::string(text);
}

const ADDRRANGE* RangeNamed(const TARGETINFO& target, const std::string& name) {
    // The first range of that name is taken, without regard to case; null when there is none.
    for (const ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get())
        if (EqualNoCase(r->name, name)) return r;
    return nullptr;
}

}  // namespace

std::string BroughtForwardText(const std::string& path, const std::string& chip, const std::string& ranges) {
    return path + Format2(kBroughtForwardText, chip, ranges);
}

std::string BroughtForwardStackText(const std::string& path, const std::string& chip, uint32_t former, uint32_t own) {
    // The pattern has three markers: Format2 fills the first two and ReplaceFirst the one that is
    // left. The path is put in front only afterwards, so a "%s" in it cannot be taken for a
    // marker.
    return path + ReplaceFirst(Format2(kBroughtForwardStackText, FormatHexDigits(former, 6) + "h", chip), "%s",
                               FormatHexDigits(own, 6) + "h");
}

void NrProject::SayBroughtForwardStack(const std::string& path) {
    if (!broughtForwardSpl_) return;
    // Taken out as it is read, so a second call says nothing.
    const uint32_t former = *std::exchange(broughtForwardSpl_, std::nullopt);
    uint32_t pc = 0, stack = 0, spl = 0;
    // ReadPcStack has already given the frame the chip's own SPL; it is read back here for the
    // message.
    frame_.GetPcStackSettings(pc, stack, spl);
    // The file still holds the old value, so the project has to count as changed.
    modified_ = 1;
    ui_.MessageBox(BroughtForwardStackText(path, target_.chipId, former, spl), MsgIcon::Information, MsgButtons::Ok);
}

// Compares the ranges just read with the chip's own. Without a linker driver, or when the database
// gives no address spaces, nothing is compared or said.
void NrProject::ReviewRanges(const std::string& path) {
    NrCommonLinker* linker = tools_.GetLinker();
    if (!linker) return;
    // A fresh record with only the chip id, so that the chip's own ranges are fetched beside
    // target_ and not over it. The family is passed as a copy for the same reason: familyName_
    // stays as it is.
    TARGETINFO defaults;
    defaults.chipId = target_.chipId;
    std::string family = familyName_;
    if (!db_.GetAddressSpaces(defaults, defaults.addressSpaceNames, family)) return;
    const RangeReview review = linker->ReviewRanges(target_, defaults);
    if (review.outcome == RangeReview::Outcome::Sound) return;
    // The chip's ranges, first space first (the list runs from the last).
    std::vector<std::string> own;
    // Inserting at the front turns the order round: a list that runs RAM, ROM is shown as ROM,
    // RAM.
    for (const ADDRRANGE* r = defaults.addressRanges.get(); r; r = r->next.get()) own.insert(own.begin(), RangeText(*r));
    std::string ownText;
    for (const std::string& r : own) ownText += (ownText.empty() ? "" : kSpaceJoin) + r;
    // The driver reports this as a change already made, so the project is marked modified and the
    // user is only informed. The remaining outcome names two ranges that share addresses, which is
    // left to the user to settle.
    if (review.outcome == RangeReview::Outcome::BroughtForward) {
        modified_ = 1;
        ui_.MessageBox(BroughtForwardText(path, target_.chipId, ownText), MsgIcon::Information, MsgButtons::Ok);
        return;
    }
    const ADDRRANGE* first = RangeNamed(target_, review.first);
    const ADDRRANGE* second = RangeNamed(target_, review.second);
    // The message needs the addresses of both ranges, so it is left out if either name is not
    // among the target's.
    if (!first || !second) return;
    // Format2 puts in the two ranges, and ReplaceFirst then finds the third marker for the chip's
    // own.
    const std::string said = ReplaceFirst(Format2(kSharedRangesText, RangeText(*first), RangeText(*second)), "%s", ownText);
    ui_.MessageBox(path + said, MsgIcon::Warning, MsgButtons::Ok);
}

// Turns the end address kept by ReadOverride into a size. AfterTarget, ReadOverride and
// ReadWorkspace all call it, since either section may come last.
void NrProject::ApplyPendingOverride() {
    if (!pendingOverrideEnd_) return;
    const uint32_t end = *pendingOverrideEnd_;
    // Emptied before the work, so the value is applied once however many of the callers come by.
    pendingOverrideEnd_.reset();
    // Stays 0 when the target has no ROM range. With a start of 2000h and an end of 10000h the
    // override is E000h. An end at or below the start, a status of 0 or a chip that is not romless
    // switches the override off.
    uint32_t start = 0;
    for (const ADDRRANGE* r = target_.addressRanges.get(); r; r = r->next.get())
        if (EqualNoCase(r->name, kRomRange)) start = r->start;
    // The file holds the ROM's end; the override is its size.
    if (overrideStatus_ != 0 && target_.romless != 0 && end > start)
        SetRomSizeOverride(end - start);
    else
        overrideStatus_ = 0;
    // The size is remembered even when the override is off. An end that is not above the start
    // leaves the former size.
    if (end > start) overrideSize_ = static_cast<int32_t>(end - start);
}

// Answers 1 when the project was read, 0 when the user cancelled at the question about a moved
// project, and -1 when it could not be read. It resets what the sections build on, reads them,
// tells the user what was changed or left out, and settles the folder last. After -1 the project
// may be partly filled; only the cancel path calls Clear.
int NrProject::ReadWorkspace(const std::string& given, bool debugDefaults) {
    // Cleared at the start, since the steps below set it wherever the project comes to differ from
    // its file.
    modified_ = 0;
    // However it was spelled, the file's one path: its folder is compared with the stored one.
    const std::string path = platform::normalPath(given);
    const std::string base = ppath::BaseName(path);
    // Checked before the file is opened. a+b.nws, for example, is refused for its plus sign.
    if (base.find_first_of(wsf::kForbiddenNameCharacters) != std::string::npos) {
        ui_.MessageBox(ReplaceFirst(res::LoadString(res::IDS_INVALID_PROJECT_NAME), "%", base), MsgIcon::Error,
                        MsgButtons::Ok);
        return -1;
    }
    currentVersion_ = frame_.GetProjectFormatVersion();
    lastCompatibleVersion_ = frame_.GetLastCompatibleVersion();
    // The window section may be missing or ignored for its version; all windows then stay closed.
    for (auto& w : windows_) w.open = 0;
    // 0 stands for a version not read yet; the tests for old formats ask for at least 1 and so
    // leave it out.
    projectVersion_ = 0;
    broughtForwardSpl_.reset();

    // Opened without blocking and checked to be a regular file: a FIFO or
    // device named as the workspace is refused, not waited on.
    platform::RegularFileStream in(path, kMaxWorkspaceBytes);
    if (!in.is_open()) return -1;
    workspacePath_ = path;
    fileTitle_ = ppath::FileName(path);
    projectName_ = ppath::BaseName(path);
    projectFolder_ = ppath::Folder(path);
    // ReadPath may replace projectFolder_ with the stored folder. This copy keeps where the file
    // really is, for the comparison below.
    const std::string actualFolder = projectFolder_;
    overrideStatus_ = 0;

    bool targetRead = false;
    std::vector<std::string> unreadLinkerItems;
    try {
        if (EqualNoCase(ppath::Extension(path), kPmfExtension)) {
            if (ui_.MessageBox(res::LoadString(res::IDS_CONVERT_OLD_PROJECT), MsgIcon::Warning,
                                MsgButtons::YesNo) == MsgAnswer::Yes)
                ImportPmf(in);
        } else {
            WorkspaceReader reader(*this, in, debugDefaults);
            if (!reader.ReadAll()) return -1;
            // Copied out because the reader ends with this block, while the results are needed
            // after the stream is closed.
            targetRead = reader.TargetRead();
            unreadLinkerItems = reader.UnreadLinkerItems();
        }
    } catch (const NrErrorHandling&) {
        return -1;
    } catch (const DbError& e) {
        // The workspace may be sound: say that the database failed, and which.
        ui_.MessageBox(db_.DescribeError(e), MsgIcon::Warning, MsgButtons::Ok);
        return -1;
    }
    // A read error or a file past the bound is no workspace, whatever was read of it.
    if (in.bad()) return -1;
    // Closed before the move below, which may write the workspace again.
    in.close();
    // Without an accepted target there is no project, however well the other sections were read.
    if (!targetRead) return -1;
    ApplyPendingOverride();
    // Said once, every item by the page that sets it: dropped without a word, a
    // range would be gone and the link made without it.
    if (!unreadLinkerItems.empty()) {
        std::string said = path + kUnreadLinkerText;
        for (const std::string& item : unreadLinkerItems) said += "\n" + item;
        ui_.MessageBox(said, MsgIcon::Warning, MsgButtons::Ok);
    }
    // These three need every section read: they go by the target's ranges and the frame's SPL as
    // the sections left them.
    SayMissingSpaceRanges(path);
    ReviewRanges(path);
    SayBroughtForwardStack(path);

    if (projectName_.empty()) {
        // A file name with nothing before its extension gets the default name. workspacePath_
        // still holds the path that was read.
        projectName_ = res::LoadString(res::IDS_NONAME);
        fileTitle_ = projectName_ + res::LoadString(res::IDS_WORKSPACE_EXTENSION);
    }
    if (projectFolder_ != actualFolder) {
        // Cancel empties the project again. Yes moves it to the folder where the file was found
        // and writes it there. No keeps the stored folder, rebuilds the two lists and writes
        // nothing.
        switch (ui_.MessageBox(res::LoadString(res::IDS_PROJECT_MOVED), MsgIcon::Question, MsgButtons::YesNoCancel)) {
            case MsgAnswer::Cancel:
                Clear();
                return 0;
            case MsgAnswer::Yes:
                MoveProject(actualFolder);
                // Asked for, the write is done or said: the project stays open where it now is,
                // unsaved, so that closing it asks again.
                if (!WriteWorkspace()) {
                    modified_ = 1;
                    ui_.MessageBox(WriteFailureText() + kMoveNotSavedText, MsgIcon::Warning, MsgButtons::Ok);
                }
                break;
            default:
                RebuildFileSettings(true);
                RebuildDependencyList(true);
                break;
        }
    }
    // Kept as stored, and said once: the build of such a pair links one object twice.
    SaySameObjectPairs();
    return 1;
}

}  // namespace nwb
