// The Xtensa linker's items, their read-back, its page and one link through NrXtensa.so.
#include "ide/build/xtensa_linker.h"

#include <unistd.h>

#include <fstream>

#include "ide/build/build_paths.h"
#include "ide/build/option_tokens.h"
#include "ide/build/tool_calls.h"
#include "ide/build/xtensa_compiler.h"
#include "ide/project/project.h"
#include "ide/project/text_lines.h"
#include "ide/res/strings.h"
#include "ide/settings/settings_sheet.h"

namespace nwb {

namespace {

constexpr const char* kDebugItem = "-g";
constexpr const char* kMapItem = "-Xlinker -Map ";
constexpr const char* kDirectorySwitch = " -B";
constexpr const char* kOutputSwitch = " -o ";  // with its blanks: the bridge joins the vector with blanks
constexpr const char* kOutputExtension = ".ld";
constexpr const char* kMapExtension = ".map";
constexpr const char* kTokenDelimiters = " -";

// Every ';' and ',' of a list text replaced by `by`.
std::string replaceSeparators(const std::string& text, const std::string& by) {
    std::string out;
    for (const char c : text) {
        if (c == ';' || c == ',')
            out += by;
        else
            out += c;
    }
    return out;
}

// The library directories from their item: the writer's inverse (its
// leading " -B" dropped, every further " -B" a comma again).
std::string directoriesOf(std::string_view item) {
    std::string text(text::Trim(item));
    const std::string leading = std::string(text::Trim(kDirectorySwitch));
    if (text.rfind(leading, 0) == 0) text.erase(0, leading.size());
    const std::string inner = kDirectorySwitch;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, inner.size(), inner) == 0) {
            out += ',';
            i += inner.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Whether an item begins with one of the tool items' own switches; an item
// that begins with '-' but none of them is the additional libraries ("-lm").
bool isToolItem(std::string_view item) {
    OptionTokens tokens(item);
    const std::optional<std::string> first = tokens.Next(kTokenDelimiters);
    if (!first) return false;
    const std::string t = TrimOptionToken(*first);
    return !t.empty() && (t.front() == 'B' || t.front() == 'g' || t == "Xlinker");
}

bool hasExtension(const std::string& path, std::initializer_list<const char*> extensions) {
    const std::string ext = NrProject::PathExtension(path);
    for (const char* e : extensions)
        if (EqualNoCase(ext, e)) return true;
    return false;
}

// A file the outside compiler driver compiles or links.
bool isLinkInput(const std::string& path) { return hasExtension(path, {".s", ".asm", ".c", ".o", ".obj", ".lib", ".a"}); }

}  // namespace

std::vector<std::string> XtensaLinkerItems(const XtensaLinkerOptions& o, const std::string& baseName) {
    std::vector<std::string> items;
    if (o.debugInfo) items.push_back(kDebugItem);
    if (o.mapFile) items.push_back(kMapItem + (baseName.empty() ? std::string() : ShellWord(baseName + kMapExtension)));
    if (!o.additionalLibraries.empty()) items.push_back(replaceSeparators(o.additionalLibraries, " "));
    if (!o.libraryDirectories.empty())
        items.push_back(kDirectorySwitch + replaceSeparators(o.libraryDirectories, kDirectorySwitch));
    return items;
}

// ---- read-back ----

// An option it does not know is passed over, so every item is read.
std::optional<std::string> NrXtensaLinker::ParseOptionString(const std::string& item, NrProject&) {
    ParseItem(item);
    return std::nullopt;
}

void NrXtensaLinker::ParseItem(const std::string& item) {
    // The additional libraries are written without a switch of their own.
    const std::string_view trimmed = text::Trim(item);
    if (!trimmed.empty() && (trimmed.front() != '-' || !isToolItem(trimmed))) {
        options_.additionalLibraries = std::string(trimmed);
        return;
    }
    OptionTokens tokens(item);
    const std::string* previousItem = item_;
    OptionTokens* previousTokens = tokens_;
    item_ = &item;
    tokens_ = &tokens;
    int success = 1;
    int done = 0;
    while (success && !done) {
        const std::optional<std::string> token = tokens.Next(kTokenDelimiters);
        if (!token) break;
        ParseToken(&success, &done, *token);
    }
    item_ = previousItem;
    tokens_ = previousTokens;
}

std::optional<UnkeptSetting> NrXtensaLinker::FirstUnkeptSetting() const {
    // Libraries that begin like a tool item would read back as that item.
    const std::string item = replaceSeparators(options_.additionalLibraries, " ");
    const std::string_view trimmed = text::Trim(item);
    if (!trimmed.empty() && trimmed.front() == '-' && isToolItem(trimmed))
        return UnkeptSetting{kXtAdditionalLibrariesField, '-'};
    return std::nullopt;
}

void NrXtensaLinker::ParseOption(int* success, int* done, const char* token, NrProject&) {
    ParseToken(success, done, token ? token : "");
}

void NrXtensaLinker::ParseToken(int* success, int* done, const std::string& token) {
    const std::string t = TrimOptionToken(token);
    if (success) *success = 1;
    if (!t.empty() && t.front() == 'B') {
        // The whole item: a '-' inside a folder name is no delimiter here.
        options_.libraryDirectories = directoriesOf(item_ ? *item_ : "-" + t);
    } else if (t == "Xlinker") {
        const std::optional<std::string> next = tokens_ ? tokens_->Next(kTokenDelimiters) : std::nullopt;
        if (next && TrimOptionToken(*next) == "Map") options_.mapFile = 1;
    } else if (!t.empty() && t.front() == 'g') {
        options_.debugInfo = 1;
    } else {
        return;  // ignored; the item goes on
    }
    if (done) *done = 1;
}

// ---- the page ----

int NrXtensaLinker::SettingsToPages(const TARGETINFO&) {
    page_.SetOptions(&options_);
    page_.SetModified(false);
    return 1;
}

void NrXtensaLinker::PagesToSettings(TARGETINFO&) {
    page_.GetOptions(&options_);
    // The linker drivers count every OK of the sheet as a change.
    settingsChanged_ = 1;
}

void NrXtensaLinker::AddPropertyPages(CSettingsSheet& sheet) {
    SheetPage page;
    page.kind = SheetPageKind::XtensaLinker;
    page.xtensaLinker = &page_;
    sheet.AddPage(page);
}

// ---- the link ----

XtensaLinkJob NrXtensaLinker::JobOf(NrProject& project) {
    XtensaLinkJob job;
    job.projectFolder = project.GetProjectFolder();
    job.projectName = project.GetProjectName();
    // The sources are compiled with the project's Xtensa compiler options, as
    // the project keeps them (the compiler driver's record follows the sheet only).
    XtensaCompilerOptions compiler;
    if (const OptionList* stored = project.GetCOptionList()) ReadXtensaOptions(*stored, compiler);
    job.compileSwitches = XtensaCompileSwitches(compiler, job.projectName);
    for (const NrSourceFileNode& node : project.GetSourceFileNodes()) job.files.push_back({node.path});
    return job;
}

bool NrXtensaLinker::Link(NrProject& project) { return RunLinker(JobOf(project)); }

bool NrXtensaLinker::HasLinkInputs(NrProject& project) const {
    if (!libraries_.empty()) return true;
    for (const NrSourceFileNode& node : project.GetSourceFileNodes())
        if (isLinkInput(node.path)) return true;
    return false;
}

void NrXtensaLinker::AddBuiltFiles(NrProject& project, BuiltFiles& files) {
    const std::string base = WithTrailingSlash(project.GetProjectFolder()) + project.GetProjectName();
    files.push_back({base + kOutputExtension, BuiltFileKind::LoadFile});
    if (options_.mapFile) files.push_back({base + kMapExtension, BuiltFileKind::MapFile});
    XtensaCompilerOptions compiler;
    if (const OptionList* stored = project.GetCOptionList()) ReadXtensaOptions(*stored, compiler);
    const std::string listing = XtensaListingFile(compiler, project.GetProjectName());
    if (!listing.empty()) files.push_back({WithTrailingSlash(project.GetProjectFolder()) + listing, BuiltFileKind::Listing});
}

std::vector<std::string> NrXtensaLinker::LinkArguments(const XtensaLinkJob& job) const {
    // The bridge parts every item at its blanks: a file name goes quoted, so that it stays one
    // argument whatever its path holds, while the user's items of several words still part.
    std::vector<std::string> args{toolhost::kXtensaLibrary, kOutputSwitch,
                                  ShellWord(job.projectName + kOutputExtension)};
    args.insert(args.end(), job.compileSwitches.begin(), job.compileSwitches.end());
    // Sources by their path: the outside compiler driver compiles them in this run.
    for (const XtensaLinkFile& file : job.files)
        if (isLinkInput(file.path)) args.push_back(ShellWord(file.path));
    for (std::string& item : XtensaLinkerItems(options_, job.projectName)) args.push_back(std::move(item));
    for (const std::string& library : SplitList(libraries_)) args.push_back(ShellWord(library));
    return args;
}

bool NrXtensaLinker::RunLinker(const XtensaLinkJob& job) {
    errors_ = 0;
    warnings_ = 0;
    // The output and the map file go to the current folder; stored paths are the project folder's.
    if (::chdir(job.projectFolder.c_str()) != 0) {
        context_.ui.MessageBox(res::LoadString(res::IDS_PROJECT_DIR_NOT_FOUND), MsgIcon::Error, MsgButtons::Ok);
        errors_ = 1;
        return false;
    }
    // The map file exists, empty, even when the outside linker fails before writing it.
    if (options_.mapFile) std::ofstream(job.projectName + kMapExtension, std::ios::trunc);
    DllEntryArgs record{};
    record.errors = &errors_;
    record.warnings = &warnings_;
    record.lines = nullptr;
    const ToolCall call{ToolFamily::XtensaLinker, context_.programFolder, toolhost::kXtensaLibrary,
                        toolhost::kXtensaEntry, toolhost::kXtensaLibrary};
    return CallToolLibrary(call, context_, LinkArguments(job), record);
}

}  // namespace nwb
