// The nine linker directive edit dialogs without widgets: what each holds,
// the control ids and limits of its fields, and the checks its OK and its
// radix and bounds switches run. A field takes only what its record holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ide/settings/linker_page_rules.h"
#include "ide/settings/text_field_rule.h"

namespace nwb {

// What a dialog shows and gives back; which members a kind uses is in its info.
struct LnkDialogState {
    std::string title;
    std::string name;    // section, group, symbol or bank area name
    std::string space;   // address space; the bank area of an overlay
    std::string text;    // location, section list, address or value
    int location = 0;    // copies: 1 at a given place
    // Bounds dialogs.
    LnkBounds bounds;
    uint32_t start = 0;
    uint32_t length = 0;
    std::string startText;
    std::string secondText;
};

struct LnkDialogInfo {
    LnkDialogKind kind;
    const char* caption;
    int nameId;             // 0: none
    std::size_t nameLimit;
    int spaceId;            // 0: none
    bool spaceIsList;       // the project's address spaces in a sorted list
    std::size_t spaceLimit;
    int textId;             // 0: none
    const char* textLabel;
    std::size_t textLimit;
    // The text field as the user knows it, and the characters it refuses where
    // typed or pasted: what would cut it in the workspace's option item or in
    // the command file's line, or split the page's row apart.
    const char* textField;
    std::string_view textRefused;
};
// The first character of `text` the dialog's text field refuses; none when it takes it all.
std::optional<char> LnkRefusedCharacter(LnkDialogKind kind, std::string_view text);
const LnkDialogInfo& LnkDialog(LnkDialogKind kind);
// What a dialog's field (by control id) takes where typed or pasted: what its
// item, its command-file line and the linker's reader can carry, and no more
// characters than its record or a workspace line keeps. None for a list.
std::optional<TextFieldRule> LnkDialogFieldRule(LnkDialogKind kind, int controlId);

// Bounds dialogs' controls.
inline constexpr int kLnkIdStart = 1066;
inline constexpr int kLnkIdSecond = 1060;
inline constexpr int kLnkIdSecondLabel = 1063;
inline constexpr int kLnkIdRange = 1045;
inline constexpr int kLnkIdLength = 1046;
inline constexpr int kLnkIdHex = 1042;
inline constexpr int kLnkIdDecimal = 1043;
// Copies dialog's location choice.
inline constexpr int kLnkIdLinkerPlaces = 238;
inline constexpr int kLnkIdAtLocation = 239;
inline constexpr int kLnkIdAtLabel = 240;

bool LnkIsBoundsDialog(LnkDialogKind kind);
// The bounds texts from start and length in the dialog's choice.
void LnkFormatDialogBounds(LnkDialogState& state);

enum class LnkDialogEnd { Stay, Ok, Cancel };
struct LnkDialogAnswer {
    LnkDialogEnd end = LnkDialogEnd::Ok;
    LnkCheck check;
};
// OK: trims and checks; the state holds the trimmed texts afterwards.
LnkDialogAnswer LnkDialogOk(LnkDialogKind kind, LnkDialogState& state);
// A click on the other radix or bounds radio: checked with the old choice
// first; on success the texts are shown in the new one.
LnkCheck LnkDialogSwitch(LnkDialogKind kind, LnkDialogState& state, LnkBounds to);

// The dialog's fields for Change, from a row shown in `bounds`.
LnkDialogState LnkDialogOfRow(LnkDialogKind kind, const std::string& row, LnkBounds bounds);
// The row an accepted dialog gives (numbers in the dialog's own choice).
std::string LnkRowOfDialog(LnkDialogKind kind, const LnkDialogState& state);

}  // namespace nwb
