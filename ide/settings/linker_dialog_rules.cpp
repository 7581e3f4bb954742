/*
 * Decides what the linker settings' edit dialogs accept, and turns a list row into dialog state
 * and back. LnkDialogOfRow fills the state from a row, LnkFormatDialogBounds writes the bounds as
 * text, LnkDialogFieldRule limits what a field takes, LnkDialogOk trims and checks the state, and
 * LnkRowOfDialog joins it into a row again. What differs by kind comes largely from two constant
 * tables, kDialogs and kFieldNames. For bounds the state holds a start and a length; the second
 * number shown is derived from them and the bounds mode.
 */
#include "ide/settings/linker_dialog_rules.h"

#include <algorithm>
#include <iterator>

#include "ide/settings/linker_value_rule.h"

namespace nwb {

namespace {

using K = LnkDialogKind;

// Limits: the dialogs' own, cut to what the record field holds.
// What the text fields refuse, besides line breaks (every one-line edit refuses those).
constexpr std::string_view kSymbolRefused = "=";
constexpr std::string_view kGroupRefused = "=;";
constexpr std::string_view kLocateRefused = "=;";
constexpr std::string_view kNoloadRefused = " ;";
constexpr std::string_view kCopyRefused = "@;\t";  // a TAB would split the page's row
constexpr std::string_view kBankRefused = "@;";
// Each refused set must begin with the linker's own stop characters, so a change of those breaks
// the build here until the dialogs follow.
static_assert(kSymbolRefused == kLnkValueStop && kGroupRefused.find(kLnkValueStop) == 0 &&
              kLocateRefused.find(kLnkValueStop) == 0 && kNoloadRefused.find(kLnkNoloadStop) == 0 &&
              kCopyRefused.find(kLnkAddressStop) == 0 && kBankRefused.find(kLnkAddressStop) == 0);

// Limits: the dialogs' own, cut to what the record field holds.
const LnkDialogInfo kDialogs[] = {
    {K::Assign, "Edit Assignment", 1048, 32, 1070, true, 32, 0, "", 0, "", ""},
    {K::Copy, "Copy Section", 236, 32, 237, true, 32, 241, "Locate &At:", 32, "Copies location", kCopyRefused},
    {K::Group, "Group Sections", 1368, 32, 0, false, 0, 1369,
     "Sections (seperated by comma):", sizeof(LnkGroupNode::sections) - 1, "Grouping sections", kGroupRefused},
    {K::Locate, "Edit Symbol", 1383, 32, 0, false, 0, 1382, "&Locate At: (in hexadecimal)", 32, "Locating address",
     kLocateRefused},
    {K::Noload, "Noloading Sections", 0, 0, 0, false, 0, 1370,
     "Sections (seperated by comma):", sizeof(LnkNoloadNode::section) - 1, "Noloading sections", kNoloadRefused},
    {K::Symbol, "Edit Symbol", 234, 32, 0, false, 0, 235, "Value", 128, "Symbol Definition value", kSymbolRefused},
    {K::Bank, "Overlay Bank", 236, sizeof(LnkBankNode::section) - 1, 1084, false, sizeof(LnkBankNode::bankArea) - 1,
     241, "Locate &At Address (in Hex) :", sizeof(LnkBankNode::address) - 1, "Overlays address", kBankRefused},
    {K::BankArea, "Edit BankArea", 1084, 32, 1070, true, 32, 0, "", 0, "", ""},
    {K::Range, "Edit Range", 1048, 32, 0, false, 0, 0, "", 0, "", ""},
};

// The fixed parts of the option items whose free text is long enough to meet
// a workspace line's bound, around the name and the text.
constexpr std::string_view kGroupItemParts = " -G  = ''";
constexpr std::string_view kNoloadItemParts = " -N ''";
// The room TextMost keeps for the name in a group item. It equals the name limit of the Group row
// in kDialogs, and the two must change together.
constexpr std::size_t kDialogNameMost = 32;

// Why the fields refuse characters outside their own set.
constexpr const char* kNameReason = "a linker name holds only letters, digits, '_' and '.'";
constexpr const char* kHexReason = "it takes hexadecimal digits only";
constexpr const char* kNumberReason = "it takes the digits of a number only";
constexpr const char* kValueReason = "the linker could not read it in a value";
constexpr const char* kSectionsReason = "the linker reads section names separated by commas";
// Section names as the linker reads them in a list, with the list's commas and blanks.
constexpr std::string_view kSectionListTaken =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.?@#$, ";
// A hexadecimal address: the command file writes it behind a '%' of its own, in 32 bits.
constexpr std::size_t kHexAddressMost = 8;
constexpr std::size_t kNumberMost = 32;

// The field names and what each text field takes, by kind.
struct FieldNames {
    K kind;
    const char* name;
    const char* space;  // a typed bank area; the lists take no typing
    std::string_view textTaken;
    const char* textReason;
    const char* start;
    const char* second;
};
constexpr FieldNames kFieldNames[] = {
    {K::Assign, "Assignments section", "", "", "", "", ""},
    {K::Copy, "Copies section", "", kLnkValueTaken, kValueReason, "", ""},
    {K::Group, "Grouping name", "", kSectionListTaken, kSectionsReason, "", ""},
    {K::Locate, "Locating section", "", kHexDigits, kHexReason, "", ""},
    {K::Noload, "", "", kSectionListTaken, kSectionsReason, "", ""},
    {K::Symbol, "Symbol Definition name", "", kLnkValueTaken, kValueReason, "", ""},
    {K::Bank, "Overlays section", "Overlays bank area", kHexDigits, kHexReason, "", ""},
    {K::BankArea, "Overlay Areas name", "", "", "", "Overlay Areas start", "Overlay Areas end or length"},
    {K::Range, "Ranges name", "", "", "", "Ranges start", "Ranges end or length"},
};

// A kind with no row gets the Assign row, as in LnkDialog, so a new kind needs a row in both
// tables or it silently takes another's names.
const FieldNames& NamesOf(K kind) {
    for (const FieldNames& f : kFieldNames)
        if (f.kind == kind) return f;
    return kFieldNames[0];
}

// The most characters of a dialog's text: its own limit, or what its item keeps in a line.
std::size_t TextMost(const LnkDialogInfo& info) {
    switch (info.kind) {
    case K::Locate:
    case K::Bank: return kHexAddressMost;
    // The fixed parts count 9 characters and the name up to 32, so a group's text gets at most
    // LnkItemMost() less 41. The subtraction is unsigned: a bound under 41 would wrap to a huge
    // number and leave textLimit as the only limit.
    case K::Group: return std::min(info.textLimit, LnkItemMost() - kGroupItemParts.size() - kDialogNameMost);
    case K::Noload: return std::min(info.textLimit, LnkItemMost() - kNoloadItemParts.size());
    default: return info.textLimit;
    }
}

LnkDialogAnswer Stay(unsigned message, int focus) { return {LnkDialogEnd::Stay, {message, focus}}; }

// The bounds dialogs' check: the name first, then the numbers.
LnkCheck CheckBoundsDialog(const LnkDialogInfo& info, LnkDialogState& s) {
    s.name = LnkTrim(s.name);
    if (!LnkIsValidName(s.name)) return {kLnkMsgInvalidName, info.nameId};
    uint32_t start = 0, length = 0;
    // Start and length go to locals and reach the state once the check passes, so a refused dialog
    // keeps its earlier numbers. The texts are read in the radix and mode of s.bounds.
    LnkCheck check = LnkCheckBounds(s.startText, s.secondText, s.bounds, kLnkIdStart, kLnkIdSecond, false, start, length);
    if (check.Ok()) {
        s.start = start;
        s.length = length;
    }
    return check;
}

}  // namespace

const LnkDialogInfo& LnkDialog(LnkDialogKind kind) {
    for (const LnkDialogInfo& info : kDialogs)
        if (info.kind == kind) return info;
    return kDialogs[0];
}

std::optional<TextFieldRule> LnkDialogFieldRule(LnkDialogKind kind, int id) {
    const LnkDialogInfo& info = LnkDialog(kind);
    const FieldNames& names = NamesOf(kind);
    // An id of 0 in kDialogs marks a control the dialog lacks; without this line, id 0 would match
    // Noload's missing name field and get a rule.
    if (id == 0) return std::nullopt;
    if (id == info.nameId) return TextFieldRule{names.name, "", kLnkNameTaken, kNameReason, info.nameLimit, "", 0};
    // A space chosen from a list needs no typing rule, which leaves Bank's typed area.
    if (id == info.spaceId && !info.spaceIsList)
        return TextFieldRule{names.space, "", kLnkNameTaken, kNameReason, info.spaceLimit, "", 0};
    if (id == info.textId)
        return TextFieldRule{info.textField, info.textRefused, names.textTaken, names.textReason, TextMost(info), "", 0};
    if (LnkIsBoundsDialog(kind) && (id == kLnkIdStart || id == kLnkIdSecond))
        return TextFieldRule{id == kLnkIdStart ? names.start : names.second, "", kLnkNumberTaken, kNumberReason,
                             kNumberMost, "", 0};
    return std::nullopt;
}

std::optional<char> LnkRefusedCharacter(LnkDialogKind kind, std::string_view text) {
    const std::size_t at = text.find_first_of(LnkDialog(kind).textRefused);
    if (at == std::string_view::npos) return std::nullopt;
    return text[at];
}

bool LnkIsBoundsDialog(LnkDialogKind kind) { return kind == K::BankArea || kind == K::Range; }

// Overwrites both texts from start and length, so typed text has to be read into the numbers first
// or it is lost.
void LnkFormatDialogBounds(LnkDialogState& s) {
    s.startText = LnkFormatNumber(s.start, s.bounds.radix, false);
    s.secondText = LnkFormatNumber(LnkSecondNumber(s.start, s.length, s.bounds.boundsMode), s.bounds.radix, false);
}

// Rewrites the state as it checks, so a dialog that stays open holds the trimmed texts. A refusal
// carries the message and the control to focus, and the order of the tests decides which message
// comes first.
LnkDialogAnswer LnkDialogOk(LnkDialogKind kind, LnkDialogState& s) {
    const LnkDialogInfo& info = LnkDialog(kind);
    switch (kind) {
    case K::Assign:
    case K::Copy:
        s.name = LnkTrim(s.name);
        if (!LnkIsValidName(s.name)) return Stay(kLnkMsgInvalidName, info.nameId);
        // With the location off, a text left in the field is dropped here and cannot reach the
        // row.
        if (kind == K::Copy) s.text = s.location ? LnkTrim(s.text) : std::string();
        // Comes before the location tests, so a dialog with no name closes without a complaint
        // about its address.
        if (s.name.empty()) return {LnkDialogEnd::Cancel, {}};
        // The place the user chose is kept or said missing, never dropped for the linker's choice.
        if (kind == K::Copy && s.location && s.text.empty()) return Stay(kLnkMsgNoLocation, info.textId);
        if (kind == K::Copy && !s.text.empty() && !LnkReadsAsValue(s.text))
            return Stay(kLnkMsgUnreadableLocation, info.textId);
        return {};
    case K::Bank:
        s.name = LnkTrim(s.name);
        if (!LnkIsValidName(s.name)) return Stay(kLnkMsgInvalidName, info.nameId);
        s.space = LnkTrim(s.space);
        if (!LnkIsValidName(s.space)) return Stay(kLnkMsgInvalidName, info.spaceId);
        // Both names are validated first, so a bad area name is reported even when the section
        // name is empty.
        if (s.name.empty() || s.space.empty()) return {LnkDialogEnd::Cancel, {}};
        s.text = LnkTrim(s.text);
        // The hexadecimal marks are taken out wherever they stand, "%C000h" becoming "C000"; none
        // of them is a hexadecimal digit, so the number is unchanged.
        if (s.text.find_first_of("%hH") != std::string::npos) std::erase_if(s.text, [](char c) {
                return c == '%' || c == 'h' || c == 'H';
            });
        return {};
    case K::Group:
    case K::Locate:
    case K::Symbol:
        s.name = LnkTrim(s.name);
        if (!LnkIsValidName(s.name)) return Stay(kLnkMsgInvalidName, info.textId);
        s.text = LnkTrim(s.text);
        // A text without a name stays open, both empty cancels, and a name without a text stays
        // open; the tests on reading the text therefore see a non-empty one.
        if (s.name.empty() && !s.text.empty()) return Stay(kLnkMsgValueWithoutName, info.nameId);
        if (s.name.empty()) return {LnkDialogEnd::Cancel, {}};
        if (s.text.empty()) return Stay(kLnkMsgNameWithoutValue, info.textId);
        if (kind == K::Symbol && !LnkReadsAsValue(s.text)) return Stay(kLnkMsgUnreadableValue, info.textId);
        if (kind == K::Group && !LnkReadsAsSectionList(s.text)) return Stay(kLnkMsgUnreadableGroup, info.textId);
        return {};
    case K::Noload:
        s.text = LnkTrim(s.text);
        // There is no name here to leave empty, so an empty list is refused rather than taken as a
        // cancel.
        if (s.text.empty()) return Stay(kLnkMsgNoSections, info.textId);
        if (!LnkReadsAsSectionList(s.text)) return Stay(kLnkMsgUnreadableNoload, info.textId);
        return {};
    case K::BankArea:
    case K::Range: {
        const LnkCheck check = CheckBoundsDialog(info, s);
        if (!check.Ok()) return {LnkDialogEnd::Stay, check};
        // The numbers were checked first, so a dialog without a name can still be held open by a
        // bad bound.
        return {s.name.empty() ? LnkDialogEnd::Cancel : LnkDialogEnd::Ok, {}};
    }
    }
    return {};
}

LnkCheck LnkDialogSwitch(LnkDialogKind kind, LnkDialogState& s, LnkBounds to) {
    if (to.radix == s.bounds.radix && to.boundsMode == s.bounds.boundsMode) return {};
    // The texts must be read under the old radix and mode before s.bounds changes: a "10" typed in
    // hexadecimal would otherwise be read in the new radix as another number. A failed check
    // leaves the old bounds in force.
    const LnkCheck check = CheckBoundsDialog(LnkDialog(kind), s);
    if (!check.Ok()) return check;
    s.bounds = to;
    LnkFormatDialogBounds(s);
    return {};
}

// The columns are read in the order LnkRowOfDialog joins them, and the two must change together.
// For bounds it fills the numbers but not their texts, which LnkFormatDialogBounds writes.
LnkDialogState LnkDialogOfRow(LnkDialogKind kind, const std::string& row, LnkBounds bounds) {
    LnkDialogState s;
    s.bounds = bounds;
    switch (kind) {
    case K::Assign: {
        auto c = LnkSplitRow(row, 2);
        s.name = c[0], s.space = c[1];
        break;
    }
    case K::Copy: {
        auto c = LnkSplitRow(row, 3);
        s.name = c[0], s.text = c[1], s.space = c[2];
        // The row has no column for this flag: an address in it means a chosen location.
        s.location = s.text.empty() ? 0 : 1;
        break;
    }
    case K::Group:
    case K::Locate:
    case K::Symbol: {
        auto c = LnkSplitRow(row, 2);
        s.name = c[0], s.text = c[1];
        break;
    }
    case K::Noload: s.text = row; break;
    case K::Bank: {
        auto c = LnkSplitRow(row, 3);
        s.name = c[0], s.space = c[1], s.text = c[2];
        break;
    }
    case K::BankArea: {
        auto c = LnkSplitRow(row, 4);
        s.name = c[0], s.space = c[1];
        LnkParseRowBounds(c[2], c[3], bounds, s.start, s.length);
        break;
    }
    case K::Range: {
        auto c = LnkSplitRow(row, 3);
        s.name = c[0];
        LnkParseRowBounds(c[1], c[2], bounds, s.start, s.length);
        break;
    }
    }
    return s;
}

std::string LnkRowOfDialog(LnkDialogKind kind, const LnkDialogState& s) {
    const std::string start = LnkFormatNumber(s.start, s.bounds.radix, true);
    // Formatted for every kind but used by BankArea and Range. The column holds an end or a length
    // by the bounds mode, so LnkDialogOfRow needs the same radix and mode to get the length back.
    const std::string second = LnkFormatNumber(LnkSecondNumber(s.start, s.length, s.bounds.boundsMode), s.bounds.radix, true);
    switch (kind) {
    case K::Assign: return LnkJoinRow({s.name, s.space});
    case K::Copy: return LnkJoinRow({s.name, s.text, s.space});
    case K::Group:
    case K::Locate:
    case K::Symbol: return LnkJoinRow({s.name, s.text});
    case K::Noload: return s.text;
    case K::Bank: return LnkJoinRow({s.name, s.space, s.text});
    case K::BankArea: return LnkJoinRow({s.name, s.space, start, second});
    case K::Range: return LnkJoinRow({s.name, start, second});
    }
    return {};
}

}  // namespace nwb
