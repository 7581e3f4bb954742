// The older ".pmf" project: lines of key, "=", value, turned into a project
// and written as a workspace beside it.
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/project/text_lines.h"
#include "ide/project/workspace_format.h"
#include "ide/res/strings.h"

namespace nwb {
namespace {

constexpr std::string_view kProject = "PROJECT";
constexpr std::string_view kTarget = "TARGET";
constexpr std::string_view kProjPath = "PROJPATH";
constexpr std::string_view kProjSrc = "PROJSRC";
// Matched as the beginning of a key, whereas the other keys must match whole.
constexpr std::string_view kDepPrefix = "DEP_";
constexpr std::string_view kLinkOptions = "QLINK_OPTS";
constexpr std::string_view kAsmOptions = "QASM_OPTS";
constexpr char kContinuation = '\\';
// A longer line is taken in pieces of this many characters, each a line of its own.
constexpr size_t kMaxLine = 512;

bool IsLeader(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// The result is a view into the same characters, so the text passed in must outlive it.
std::string_view SkipLeaders(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsLeader(s[i])) ++i;
    return s.substr(i);
}

}  // namespace

// The workspace path is put together from the folder and name that ReadPmf leaves in the members,
// so reading must come first.
void NrProject::ImportPmf(std::istream& in) {
    ReadPmf(in);
    // Without a name the path below would end in a bare extension.
    if (projectName_.empty()) projectName_ = res::LoadString(res::IDS_NONAME);
    workspacePath_ = projectFolder_ + projectName_ + res::LoadString(res::IDS_WORKSPACE_EXTENSION);
    fileTitle_ = ppath::FileName(workspacePath_);
    WriteWorkspace();
}

// Keys act as they are met, so their order in the file counts: source paths are compared with the
// project folder known at that moment, which means PROJPATH has to precede PROJSRC.
void NrProject::ReadPmf(std::istream& in) {
    std::string line;
    bool fed = false;
    // Reads the values of a list: a value ending in a backslash continues on the next line.
    const auto readList = [&](std::string_view first, const std::function<void(const std::string&)>& take) {
        std::string value(first);
        while (true) {
            const bool more = !value.empty() && value.back() == kContinuation;
            if (more) {
                // The backslash and the spaces before it are not part of the value: "main.c \"
                // yields "main.c". A lone backslash yields an empty value, which both callers
                // skip.
                value.pop_back();
                while (!value.empty() && value.back() == ' ') value.pop_back();
            }
            take(value);
            if (!more) break;
            std::string next;
            // When the file ends after a continuation mark, the values already taken are kept.
            if (!text::ReadLinePiece(in, next, kMaxLine)) break;
            value = std::string(SkipLeaders(next));
        }
    };

    while (text::ReadLinePiece(in, line, kMaxLine, &fed)) {
        if (!fed) break;  // a last line without its line feed is dropped
        const std::string_view trimmed = SkipLeaders(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        // The first "=" divides the line, so a value may contain more of them: "QLINK_OPTS = a=b"
        // gives the value "a=b".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string_view key = std::string_view(line).substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        const std::string_view value = SkipLeaders(std::string_view(line).substr(eq + 1));

        if (key == kProject) {
            fileTitle_ = std::string(value);
            projectName_ = ppath::BaseName(ppath::FromStored(fileTitle_));
        } else if (key == kTarget) {
            targetName_ = std::string(value);
            familyName_.clear();
            emulatorName_.clear();
            // The line names just a chip, so family and emulator are passed empty; SetTarget then
            // sets familyName_ from the target record after the database lookup.
            SetTarget(targetName_, "", "");
        } else if (key == kProjPath) {
            // The folder must end in a separator: file names are appended to it directly, and the
            // comparison for PROJSRC expects the form that ppath::Folder returns.
            projectFolder_ = ppath::WithTrailingSeparator(ppath::FromStored(value));
        } else if (key == kProjSrc) {
            // A further PROJSRC key replaces the earlier list and does not add to it.
            FreeFileSettings();
            readList(value, [&](const std::string& v) {
                if (v.empty()) return;
                const std::string path = ppath::FromStored(v);
                // A file in the project folder is kept by name alone, any other by its path. With
                // the folder "/w/", "/w/a.c" becomes "a.c" and "/lib/b.c" stays whole.
                fileSettings_.push_back(
                    SRCFILEINFO{ppath::Folder(path) == projectFolder_ ? ppath::FileName(path) : path, {}});
            });
            FreeSourceNodes();
            // The nodes are built once the list is complete, not after each file.
            BuildSourceNodes();
        } else if (key.substr(0, kDepPrefix.size()) == kDepPrefix) {
            dependencies_.clear();
            readList(value, [&](const std::string& v) {
                if (!v.empty()) dependencies_.push_back(ppath::FromStored(v));
            });
        } else if (key == kAsmOptions) {
            if (NrCommonAssembler* assembler = tools_.GetAssembler()) {
                // Defaults come first, so options the line does not mention do not keep their
                // former values.
                assembler->SetDefaults();
                ParseOptionTokens(value, [&](int* s, int* stop, const char* t) { assembler->ParseOption(s, stop, t); });
            }
        } else if (key == kLinkOptions) {
            // With no linker driver present the line is passed over.
            if (NrCommonLinker* linker = tools_.GetLinker())
                ParseOptionTokens(value,
                                  [&](int* s, int* stop, const char* t) { linker->ParseOption(s, stop, t, *this); });
        }
    }
}

}  // namespace nwb
