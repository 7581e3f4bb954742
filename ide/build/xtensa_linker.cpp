// The Xtensa linker's items, their read-back, its page and one link through NrXtensa.so.
#include "ide/build/xtensa_linker.h"

#include <unistd.h>

#include <fstream>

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

bool hasExtension(const std::string& path, std::initializer_list<const char*> extensions) {
    const std::string ext = NrProject::PathExtension(path);
    for (const char* e : extensions)
        if (EqualNoCase(ext, e)) return true;
    return false;
}

}  // namespace

std::vector<std::string> XtensaLinkerItems(const XtensaLinkerOptions& o, const std::string& baseName) {
    std::vector<std::string> items;
    if (o.debugInfo) items.push_back(kDebugItem);
    if (o.mapFile) items.push_back(kMapItem + (baseName.empty() ? std::string() : baseName + kMapExtension));
    if (!o.additionalLibraries.empty()) items.push_back(replaceSeparators(o.additionalLibraries, " "));
    if (!o.libraryDirectories.empty())
        items.push_back(kDirectorySwitch + replaceSeparators(o.libraryDirectories, kDirectorySwitch));
    return items;
}

// ---- read-back ----

void NrXtensaLinker::ParseOptionString(const std::string& item, NrProject&) { ParseItem(item); }

void NrXtensaLinker::ParseItem(const std::string& item) {
    // The additional libraries are written without a switch of their own.
    const std::string_view trimmed = text::Trim(item);
    if (!trimmed.empty() && trimmed.front() != '-') {
        m_options.additionalLibraries = std::string(trimmed);
        return;
    }
    OptionTokens tokens(item);
    const std::string* previousItem = m_item;
    OptionTokens* previousTokens = m_tokens;
    m_item = &item;
    m_tokens = &tokens;
    int success = 1;
    int done = 0;
    while (success && !done) {
        const std::optional<std::string> token = tokens.Next(kTokenDelimiters);
        if (!token) break;
        ParseToken(&success, &done, *token);
    }
    m_item = previousItem;
    m_tokens = previousTokens;
}

void NrXtensaLinker::ParseOption(int* success, int* done, const char* token, NrProject&) {
    ParseToken(success, done, token ? token : "");
}

void NrXtensaLinker::ParseToken(int* success, int* done, const std::string& token) {
    const std::string t = TrimOptionToken(token);
    if (success) *success = 1;
    if (!t.empty() && t.front() == 'B') {
        // The whole item: a '-' inside a folder name is no delimiter here.
        m_options.libraryDirectories = directoriesOf(m_item ? *m_item : "-" + t);
    } else if (t == "Xlinker") {
        const std::optional<std::string> next = m_tokens ? m_tokens->Next(kTokenDelimiters) : std::nullopt;
        if (next && TrimOptionToken(*next) == "Map") m_options.mapFile = 1;
    } else if (!t.empty() && t.front() == 'g') {
        m_options.debugInfo = 1;
    } else {
        return;  // ignored; the item goes on
    }
    if (done) *done = 1;
}

// ---- the page ----

int NrXtensaLinker::SettingsToPages(const TARGETINFO&) {
    m_page.SetOptions(&m_options);
    m_page.SetModified(false);
    return 1;
}

void NrXtensaLinker::PagesToSettings(TARGETINFO&) {
    m_page.GetOptions(&m_options);
    // The linker drivers count every OK of the sheet as a change.
    m_settingsChanged = 1;
}

void NrXtensaLinker::AddPropertyPages(CSettingsSheet& sheet) {
    SheetPage page;
    page.kind = SheetPageKind::XtensaLinker;
    page.xtensaLinker = &m_page;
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

std::vector<std::string> NrXtensaLinker::LinkArguments(const XtensaLinkJob& job) const {
    std::vector<std::string> args{toolhost::kXtensaLibrary, kOutputSwitch, job.projectName + kOutputExtension};
    args.insert(args.end(), job.compileSwitches.begin(), job.compileSwitches.end());
    // Sources by their path: the outside compiler driver compiles them in this run.
    for (const XtensaLinkFile& file : job.files)
        if (hasExtension(file.path, {".s", ".asm", ".c", ".o", ".obj", ".lib", ".a"})) args.push_back(file.path);
    for (std::string& item : XtensaLinkerItems(m_options, job.projectName)) args.push_back(std::move(item));
    if (!m_libraries.empty()) args.push_back(m_libraries);
    return args;
}

bool NrXtensaLinker::RunLinker(const XtensaLinkJob& job) {
    m_errors = 0;
    m_warnings = 0;
    // The output and the map file go to the current folder; stored paths are the project folder's.
    if (::chdir(job.projectFolder.c_str()) != 0) {
        m_context.ui.MessageBox(res::LoadString(res::IDS_PROJECT_DIR_NOT_FOUND), MsgIcon::Error, MsgButtons::Ok);
        m_errors = 1;
        return false;
    }
    // The map file exists, empty, even when the outside linker fails before writing it.
    if (m_options.mapFile) std::ofstream(job.projectName + kMapExtension, std::ios::trunc);
    DllEntryArgs record{};
    record.errors = &m_errors;
    record.warnings = &m_warnings;
    record.lines = nullptr;
    const ToolCall call{ToolFamily::XtensaLinker, m_context.programFolder, toolhost::kXtensaLibrary,
                        toolhost::kXtensaEntry, toolhost::kXtensaLibrary};
    return CallToolLibrary(call, m_context, LinkArguments(job), record);
}

}  // namespace nwb
