/*
 * Turns a settings file into the list of template files a user can tick, and the ticked ones into
 * project files. LoadWizardTemplate opens the file, lets ReadDefSettings parse it and then looks
 * up each entry's folder on disk. MarkSelected sets flags in that same vector, and SelectedFiles
 * reads them, so the calls have to come in this order.
 */
#include "ide/project/project_wizard_list.h"

#include "ide/project/project_paths.h"
#include "ide/project/text_lines.h"
#include "platform/regular_file.h"
#include "platform/gcc12_warnings.h"

namespace nwb {
namespace {

constexpr const char* kBlockStart = "[DEF SETTINGS]";
constexpr const char* kBlockEnd = "#end";
constexpr const char* kDefaultKey = "DEF";
constexpr const char* kUserKey = "USR";
// The "%s" has to stay in this text: it is searched for and replaced by the file name, and a
// failed search would make the replace throw.
constexpr const char* kNotFoundText = "File %s not found!";
// Far above any settings file; the rest of a longer one is not read.
constexpr std::uint64_t kMaxTemplateListBytes = 16u << 20;

bool Contains(const std::string& line, const char* what) { return line.find(what) != std::string::npos; }

// "name;description" or just "name", which is then the description too.
void SplitEntry(std::string_view value, TWIZARDLIST& entry) {
    // The first semicolon splits, later ones stay in the description: "uart.c; Serial; polled"
    // gives "uart.c" and "Serial; polled".
    const size_t semicolon = value.find(';');
    if (semicolon == std::string_view::npos) {
        entry.fileName = entry.description = std::string(value);
        return;
    }
    entry.fileName = std::string(text::Trim(value.substr(0, semicolon)));
    entry.description = std::string(text::Trim(value.substr(semicolon + 1)));
}

}  // namespace

std::vector<TWIZARDLIST> ReadDefSettings(std::istream& in) {
    std::vector<TWIZARDLIST> entries;
    std::string line;
    // A line longer than the settings file's bound, or a read error, ends the
    // reading; the entries before it are kept.
    const auto next = [&] { return text::ReadLineWithin(in, line, text::kMaxSettingsLine) == text::LineRead::Line; };
    // The outer loop skips to a block start and the inner one consumes lines up to the end marker,
    // after which the search resumes, so several blocks add to one list.
    while (next()) {
        if (!Contains(line, kBlockStart)) continue;
        while (next() && !Contains(line, kBlockEnd)) {
            TWIZARDLIST entry;
            if (Contains(line, kDefaultKey))
                entry.kind = TFILELIST::kDefault;
            else if (Contains(line, kUserKey))
                entry.kind = TFILELIST::kUser;
            else
                continue;
            // A line with a key but no '=' still adds an entry, with an empty name. The value is a
            // view into `line`, which the next read overwrites, so SplitEntry copies what it
            // keeps.
            const size_t equals = line.find('=');
            const std::string_view value =
                equals == std::string::npos ? std::string_view{} : text::Trim(std::string_view(line).substr(equals + 1));
            SplitEntry(value, entry);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::vector<TWIZARDLIST> LoadWizardTemplate(const std::string& file, const std::string& installDir, UiServices& ui) {
    platform::RegularFileStream in(file, kMaxTemplateListBytes);
    if (!in.is_open()) {
        std::string text = kNotFoundText;
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        text.replace(text.find("%s"), 2, file);
        NV_GCC12_IGNORE_END
        ui.MessageBox(text, MsgIcon::Warning, MsgButtons::Ok);
        return {};
    }
    std::vector<TWIZARDLIST> entries = ReadDefSettings(in);
    // The subfolder name is appended directly, so the separator must be there: "/opt/ide" leads to
    // "/opt/ide/Lib/".
    const std::string install = ppath::WithTrailingSeparator(installDir);
    for (auto& entry : entries) {
        // Lib is tried first and wins when both subfolders hold the file. An entry found in
        // neither keeps its empty folder.
        for (const char* sub : {kWizardLibFolder, kWizardSampleFolder}) {
            const std::string folder = install + sub + ppath::kSeparator;
            if (!entry.fileName.empty() && ppath::FileExists(folder + entry.fileName)) {
                entry.folder = folder;
                break;
            }
        }
    }
    return entries;
}

void MarkSelected(std::vector<TWIZARDLIST>& entries, const std::vector<std::string>& checkedNames) {
    // Flags are only set, never cleared, so marks from an earlier call remain. Entries sharing a
    // name are all marked, and a name that matches none is ignored.
    for (const auto& name : checkedNames)
        for (auto& entry : entries)
            if (entry.fileName == name) entry.selected = 1;
}

std::vector<TFILELIST> SelectedFiles(const std::vector<TWIZARDLIST>& entries) {
    std::vector<TFILELIST> files;
    // An entry without a folder is handed back under its bare file name.
    for (const auto& entry : entries)
        if (entry.selected) files.push_back({entry.folder + entry.fileName, entry.kind});
    return files;
}

}  // namespace nwb
