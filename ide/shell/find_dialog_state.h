// "Find In Files" (191) as a plain state: the values its controls exchange,
// the history shown in its find-what list, when its Find button is enabled,
// and what OK checks. The Qt dialog shows it; tests drive it directly.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ide/shell/find_in_files.h"

namespace nwb {

inline constexpr int kFindTextLimit = 256;
// The file-type list's fixed entries.
inline constexpr const char* kFindTypeChoices[] = {"*.s;*.asm;*.c;*.h;*.inc", "*.txt", "*.*"};

// Which combo's selection just changed (its own text is not yet updated then).
enum class FindCombo { None, FindWhat, FileTypes };

class NrFindInFileDlgState {
public:
    // Made once, at the first use, from the search parameters and history.
    NrFindInFileDlgState(const FindParameters& params, std::vector<std::string>* history);

    // The controls' values.
    FindParameters values;

    // Initialisation: the history copy is rebuilt from the search history,
    // the find-what list is answered newest first, with the entry to select
    // (the first that begins with the find-what text ignoring case, -1 none).
    struct ComboList {
        std::vector<std::string> items;
        int selected = -1;
    };
    ComboList InitDialog();
    // The Find button's state for the texts now in the controls.
    static bool FindEnabled(const std::string& findWhat, const std::string& folder, const std::string& fileTypes,
                            FindCombo selectionChanged = FindCombo::None);
    // OK with the controls' values: the message of a missing folder (the
    // dialog stays), or none when it closes with them.
    std::optional<std::string> OnOK(const FindParameters& controls,
                                    const std::function<bool(const std::string&)>& isFolder);

    const FindParameters& Result() const { return result_; }
    const std::vector<std::string>& HistoryCopy() const { return historyCopy_; }
    // The worker's last step: the copy's newest text moves to the end of the search history.
    void CommitHistory();

private:
    FindParameters result_;
    std::vector<std::string> historyCopy_;
    std::vector<std::string>* history_;
};

// Whether the path names a folder (links followed).
bool IsExistingFolder(const std::string& path);
// Moves `text` to the end of `list` (an equal text is removed first).
void MoveToEnd(std::vector<std::string>& list, const std::string& text);

}  // namespace nwb
