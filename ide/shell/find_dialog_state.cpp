/*
 * Holds a search dialog's values, its accepted result and a working copy of the history, apart
 * from any window. InitDialog rebuilds the copy, OnOK accepts values and moves their text to the
 * copy's end, and CommitHistory then carries that last text into the shared history, which is
 * reached through a pointer and not owned here.
 */
#include "ide/shell/find_dialog_state.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "ide/res/strings.h"

namespace nwb {

bool IsExistingFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void MoveToEnd(std::vector<std::string>& list, const std::string& text) {
    // Every equal entry goes, not just the first. `text` must not refer to an element of `list`,
    // since the erase would disturb it before the push.
    list.erase(std::remove(list.begin(), list.end(), text), list.end());
    list.push_back(text);
}

NrFindInFileDlgState::NrFindInFileDlgState(const FindParameters& params, std::vector<std::string>* history)
    : values(params), result_(params), history_(history) {}

NrFindInFileDlgState::ComboList NrFindInFileDlgState::InitDialog() {
    ComboList list;
    historyCopy_.clear();
    for (const std::string& text : *history_) {
        list.items.insert(list.items.begin(), text);
        historyCopy_.push_back(text);
    }
    // History {a, b} with find text c gives items c, b, a and copy a, b, c; a text already present
    // keeps its place.
    if (std::find(historyCopy_.begin(), historyCopy_.end(), values.findWhat) == historyCopy_.end()) {
        historyCopy_.push_back(values.findWhat);
        list.items.insert(list.items.begin(), values.findWhat);
    }
    // The list's select-string rule: the first entry from the top that begins
    // with the text, letters compared without case.
    const std::string& what = values.findWhat;
    // With find text "mov" and items "MOVX", "mov", index 0 is selected although index 1 is the
    // exact text. An empty text selects the first entry.
    for (size_t i = 0; i < list.items.size(); ++i)
        if (::strncasecmp(list.items[i].c_str(), what.c_str(), what.size()) == 0 && list.items[i].size() >= what.size()) {
            list.selected = static_cast<int>(i);
            break;
        }
    return list;
}

bool NrFindInFileDlgState::FindEnabled(const std::string& findWhat, const std::string& folder,
                                       const std::string& fileTypes, FindCombo selectionChanged) {
    const bool what = selectionChanged == FindCombo::FindWhat || !findWhat.empty();
    const bool types = selectionChanged == FindCombo::FileTypes || !fileTypes.empty();
    return what && types && !folder.empty();
}

std::optional<std::string> NrFindInFileDlgState::OnOK(const FindParameters& controls,
                                                      const std::function<bool(const std::string&)>& isFolder) {
    // Kept even when the folder check fails, while result_ still holds the last accepted values.
    values = controls;
    if (!isFolder(values.folder))
        return res::LoadString(res::IDS_FOLDER_PREFIX) + " '" + values.folder + "' " +
               res::LoadString(res::IDS_FOLDER_MISSING);
    result_ = values;
    MoveToEnd(historyCopy_, values.findWhat);
    return std::nullopt;
}

void NrFindInFileDlgState::CommitHistory() {
    if (!historyCopy_.empty()) MoveToEnd(*history_, historyCopy_.back());
}

}  // namespace nwb
