/*
 * Turns the linker pages' records into texts a user can edit, checks those texts, and turns them
 * back into records. A list page travels as tab-separated rows: LnkRowsOf writes them from the
 * records, LnkRows edits them, and LnkStoreRows rebuilds the list from them. Records keep bounds
 * as start and length, while the radix and bounds mode decide only how these are shown, so a text
 * must be read with the same choice it was written in. The checking functions report a message and
 * a control to focus; the plain readers refuse nothing and therefore belong after a check.
 */
#include "ide/settings/linker_page_rules.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ide/project/project_paths.h"
#include "ide/project/text_lines.h"
#include "ide/project/workspace_format.h"
#include "ide/settings/assembler_page_rules.h"
#include "platform/text_case.h"

namespace nwb {

namespace {

// Held in 64 bits so that sums and products can be compared with it before they are narrowed to
// 32.
constexpr uint64_t kMax32 = 0xFFFFFFFFull;

using platform::EqualNoCase;

// The size test comes first because a shorter text would otherwise be compared with a prefix it
// cannot hold.
bool BeginsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// `radix` is a choice and not a base: 0 means hexadecimal, anything else decimal. The letters A to
// F therefore give -1 in decimal.
int DigitValue(char c, int radix) {
    if (c >= '0' && c <= '9') return c - '0';
    if (radix == 0) {
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    }
    return -1;
}

// All digits of the radix; the value, or none past 32 bits.
bool ReadStrict(std::string_view text, int radix, uint32_t& value) {
    // The limit is tested after each digit, so v never grows past FFFFFFFFh * 16 + 15 and 64 bits
    // cannot overflow, however long the text. An empty text would pass as 0; LnkCheckBounds turns
    // it away beforehand.
    uint64_t v = 0;
    for (char c : text) {
        const int d = DigitValue(c, radix);
        if (d < 0) return false;
        v = v * (radix ? 10 : 16) + static_cast<uint64_t>(d);
        if (v > kMax32) return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

// Also true for an empty text, so callers test for that separately.
bool AllDigits(std::string_view text, int radix) {
    return std::all_of(text.begin(), text.end(), [radix](char c) { return DigitValue(c, radix) >= 0; });
}

// A field takes what fits (the dialogs already keep texts within it).
template <std::size_t N>
void Put(char (&field)[N], std::string_view text) {
    // Since the text is cut to N - 1 characters first, SetField can refuse it only for a zero
    // byte, and then the field keeps what it held.
    SetField(field, text.substr(0, std::min(text.size(), N - 1)));
}

// Length from a start and a second number in the given bounds form.
uint32_t LengthOf(uint32_t start, uint32_t second, int boundsMode) {
    // With a nonzero mode the second number already is the length. Otherwise it is the inclusive
    // end: 1000h to 1FFFh gives 1000h. An end equal to the start gives 0, the records' form for
    // that case, and not 1. The subtraction is unsigned, so an end below the start would wrap;
    // LnkCheckBounds refuses such a pair.
    if (boundsMode) return second;
    return second == start ? 0 : second - start + 1;
}

}  // namespace

// An unknown message number gives an empty text.
std::string LnkMessageText(unsigned message) {
    switch (message) {
    case kLnkMsgBoundBegin: return "Error bound beg invalid.";
    case kLnkMsgBoundRange: return "Error bound range.";
    case kLnkMsgBoundLength: return "Error bound Length.";
    case kLnkMsgInvalidName: return "Invalid Section Name.";
    case kLnkMsgOrder: return "Order.";
    case kLnkMsgNameWithoutValue: return "Name without value.";
    case kLnkMsgValueWithoutName: return "Value without name.";
    case kLnkMsgBankVector:
        return "Invalid Bank Vector !!! Bank Vector should be 0h, 8h, 10h, 18h, 20h, 28h, 30h, or 38h.";
    case kLnkMsgNoSections: return "No sections are specified";
    case kLnkMsgUnreadableValue:
        return "Symbol Definition value: the linker could not read it as one value (a number, a symbol, or an "
               "expression of them).";
    case kLnkMsgUnreadableGroup:
        return "Grouping sections: the linker reads only section names separated by commas, each beginning with a "
               "letter, '_', '.', '?' or '@'.";
    case kLnkMsgUnreadableNoload:
        return "Noloading sections: the linker reads only section names separated by commas, each beginning with a "
               "letter, '_', '.', '?' or '@'.";
    case kLnkMsgPastAddressEnd:
        return "Error bound Length: the range runs past FFFFFFFFh, the last address; start + length - 1 must not "
               "exceed it.";
    case kLnkMsgNoLocation:
        return "Copies location: give the address to copy to, or choose \"Let the linker determine the location\".";
    case kLnkMsgUnreadableLocation:
        return "Copies location: the linker could not read it as one address (a number, a symbol, or an "
               "expression of them).";
    default: return {};
    }
}

const std::array<const char*, 13> kLnkCategoryNames = {
    "General",  "Output",      "Memory Map", "Grouping", "Ranges",        "Symbol Definition", "Ordering",
    "Assignments", "Noloading", "Copies",    "Locating", "Overlay Areas", "Overlays",
};

// The result is the name's position in kLnkCategoryNames, so the order of that table matters. The
// comparison is exact, including case, and an unknown name gives -1.
int LnkCategoryOf(std::string_view name) {
    for (std::size_t i = 0; i < kLnkCategoryNames.size(); ++i)
        if (name == kLnkCategoryNames[i]) return static_cast<int>(i);
    return -1;
}

// ---- numbers ----

LnkBounds LnkChoice(const LinkerPages& pages) { return {pages.memory.radix, pages.memory.boundsMode}; }

// Marks the memory page modified even when the choice stays the same, so callers who care must
// compare first.
void LnkSetChoice(LinkerPages& pages, LnkBounds bounds) {
    pages.memory.radix = bounds.radix;
    pages.memory.boundsMode = bounds.boundsMode;
    pages.memory.modified = true;
}

// Hexadecimal is padded to at least four digits: 16 becomes "0010", or "0010h" with the suffix.
// Decimal is neither padded nor given a suffix, whatever `suffix` says. The longest result has ten
// characters, well within the buffer.
std::string LnkFormatNumber(uint32_t value, int radix, bool suffix) {
    char text[16];
    if (radix)
        std::snprintf(text, sizeof text, "%u", value);
    else
        std::snprintf(text, sizeof text, suffix ? "%04Xh" : "%04X", value);
    return text;
}

// The reverse of LengthOf: start 1000h with length 10h ends at 100Fh. Lengths 0 and 1 both give
// the start as the end, so the end form cannot tell them apart.
uint32_t LnkSecondNumber(uint32_t start, uint32_t length, int boundsMode) {
    if (boundsMode) return length;
    return length == 0 ? start : start + length - 1;
}

// Reads up to the first character that is no digit, which is how the 'h' of a row's "1F00h" drops
// out. A text without leading digits gives 0, and a larger number stays at FFFFFFFFh; capping at
// each step also keeps v from overflowing.
uint32_t LnkReadLeading(std::string_view text, int radix) {
    uint64_t v = 0;
    for (char c : text) {
        const int d = DigitValue(c, radix);
        if (d < 0) break;
        v = std::min<uint64_t>(v * (radix ? 10 : 16) + static_cast<uint64_t>(d), kMax32);
    }
    return static_cast<uint32_t>(v);
}

void LnkParseRowBounds(std::string_view startText, std::string_view secondText, LnkBounds bounds, uint32_t& start,
                       uint32_t& length) {
    // The start has to be read first, because an end is turned into a length relative to it.
    // Nothing is checked here.
    start = LnkReadLeading(startText, bounds.radix);
    length = LengthOf(start, LnkReadLeading(secondText, bounds.radix), bounds.boundsMode);
}

// Only blanks are removed, so a tab at either end stays. A text of blanks alone becomes empty.
std::string LnkTrim(std::string_view text) {
    const std::size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(text.substr(b, text.find_last_not_of(' ') - b + 1));
}

// Both texts are trimmed in place as the checks reach them, even when the result is a refusal,
// while `start` and `length` are written only on success. The first failing test decides the
// message and the control to focus.
LnkCheck LnkCheckBounds(std::string& startText, std::string& secondText, LnkBounds bounds, int startFocus,
                        int secondFocus, bool refuseZeroLength, uint32_t& start, uint32_t& length) {
    const LnkCheck badStart{kLnkMsgBoundBegin, startFocus};
    const LnkCheck badSecond{bounds.boundsMode ? kLnkMsgBoundLength : kLnkMsgBoundRange, secondFocus};
    startText = LnkTrim(startText);
    if (startText.empty()) return badStart;
    secondText = LnkTrim(secondText);
    if (secondText.empty()) return badSecond;
    if (!AllDigits(startText, bounds.radix)) return badStart;
    if (!AllDigits(secondText, bounds.radix)) return badSecond;
    uint32_t first = 0, second = 0;
    // Both texts are known to be nonempty and all digits by now, so ReadStrict can fail only
    // because the number exceeds 32 bits.
    if (!ReadStrict(startText, bounds.radix, first)) return badStart;
    if (!ReadStrict(secondText, bounds.radix, second)) return badSecond;
    if (bounds.boundsMode) {
        // In length mode a zero length is a valid record value, so it is refused only for callers
        // that ask for it, as the Memory Map does. The next test is done in 64 bits: start
        // FFFFFFF0h with length 10h just passes, 11h does not.
        if (refuseZeroLength && second == 0) return {kLnkMsgBoundRange, secondFocus};
        // Its end could be written in neither form, and the linker would wrap it round to 0.
        if (second > 0 && uint64_t{first} + second - 1 > kMax32) return {kLnkMsgPastAddressEnd, secondFocus};
    } else if (second < first || (first == 0 && second == kMax32)) {
        // An end below the start, or all 2^32 addresses, has no 32-bit length.
        return {kLnkMsgBoundRange, secondFocus};
    }
    start = first;
    length = LengthOf(first, second, bounds.boundsMode);
    return {};
}

// The characters left for an item's value once its key and the join behind the key are taken off
// the longest settings line. The field rules below subtract their own fixed parts from it.
std::size_t LnkItemMost() {
    return text::kMaxSettingsLine - std::string_view(wsf::kLnk).size() - wsf::kKeyJoin.size();
}

// A digit is allowed anywhere but first: "_text1" passes, "1text" does not. Bytes from 128 up are
// refused before the character tests, whose answer for them would depend on the locale. An empty
// name passes, so a caller that needs one must test for it.
bool LnkIsValidName(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 128) return false;
        const bool letter = std::isalpha(c) || c == '_' || c == '.';
        if (!(letter || (i > 0 && std::isdigit(c)))) return false;
    }
    return true;
}

// ---- list pages ----

int LnkRows::FindKey(std::string_view key) const {
    // A row matches when it begins with the key, ignoring case, and the first match wins. Keys
    // made from a first column end in a tab, so "code" does not match a row of "code2".
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (BeginsNoCase(rows[i], key)) return static_cast<int>(i);
    return -1;
}

// A row with the same key is replaced where it stands, or dropped so that the new row goes to the
// end, or ignored under Append. The affected row ends up selected in each case.
bool LnkRows::New(const std::string& row, const std::string& key, LnkNewRule rule) {
    const int found = rule == LnkNewRule::Append ? -1 : FindKey(key);
    if (found >= 0 && rule == LnkNewRule::ReplaceKeyInPlace) {
        rows[static_cast<std::size_t>(found)] = row;
        selected = found;
        return true;
    }
    // Reached with a match only when the old row is to be dropped. It is erased before the append
    // so that the selection computed below counts the final rows.
    if (found >= 0) rows.erase(rows.begin() + found);
    rows.push_back(row);
    selected = static_cast<int>(rows.size()) - 1;
    return true;
}

// Needs a valid selection; without one nothing changes and the result is false.
bool LnkRows::Change(const std::string& row, const std::string& key, LnkChangeRule rule) {
    if (selected < 0 || selected >= static_cast<int>(rows.size())) return false;
    if (rule == LnkChangeRule::InPlace) {
        rows[static_cast<std::size_t>(selected)] = row;
        return true;
    }
    int index = selected;
    // The selected row goes first, so the key search can find only another row and not the one
    // being changed.
    rows.erase(rows.begin() + index);
    const int found = FindKey(key);
    if (found >= 0) {
        rows.erase(rows.begin() + found);
        // Dropping a row above the selection shifts the insertion place up by one. With A, B, C
        // and C changed to A's key, C and then A are erased, index goes from 2 to 1, and the rows
        // become B, new A.
        if (found < index) --index;
    }
    index = std::min(index, static_cast<int>(rows.size()));
    rows.insert(rows.begin() + index, row);
    selected = index;
    return true;
}

// Refuses a duplicate and leaves the rows and selection alone. KeyAbsent compares keys, while the
// other rule compares whole rows without case, so one name may occur again with different bounds.
bool LnkRows::Insert(const std::string& row, const std::string& key, LnkInsertRule rule) {
    if (rule == LnkInsertRule::KeyAbsent) {
        if (FindKey(key) >= 0) return false;
    } else if (std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return EqualNoCase(r, row); })) {
        return false;
    }
    // The new row goes in front of the selected one, or to the end when nothing valid is selected.
    const int index = selected >= 0 && selected < static_cast<int>(rows.size()) ? selected : static_cast<int>(rows.size());
    rows.insert(rows.begin() + index, row);
    selected = index;
    return true;
}

bool LnkRows::Delete() {
    if (selected < 0 || selected >= static_cast<int>(rows.size())) return false;
    rows.erase(rows.begin() + selected);
    // The index stays, so the row that followed the deleted one becomes selected. After deleting
    // the last row the new last one is selected, and -1 marks an empty list.
    selected = rows.empty() ? -1 : std::min(selected, static_cast<int>(rows.size()) - 1);
    return true;
}

bool LnkRows::MoveUp() {
    if (selected <= 0 || selected >= static_cast<int>(rows.size())) return false;
    std::swap(rows[static_cast<std::size_t>(selected)], rows[static_cast<std::size_t>(selected - 1)]);
    // The selection follows the moved row, so repeated calls carry the same row further up.
    --selected;
    return true;
}

bool LnkRows::MoveDown() {
    if (selected < 0 || selected + 1 >= static_cast<int>(rows.size())) return false;
    std::swap(rows[static_cast<std::size_t>(selected)], rows[static_cast<std::size_t>(selected + 1)]);
    ++selected;
    return true;
}

std::string LnkRows::Selected() const {
    return selected >= 0 && selected < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(selected)] : "";
}

// Gives exactly `columns` entries, which callers index without checking: missing ones are empty,
// and the last takes the rest of the row with its tabs. "a\tb\tc" in two columns becomes "a" and
// "b\tc".
std::vector<std::string> LnkSplitRow(const std::string& row, std::size_t columns) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (out.size() + 1 < columns) {
        const std::size_t tab = row.find('\t', pos);
        if (tab == std::string::npos) break;
        out.push_back(row.substr(pos, tab - pos));
        pos = tab + 1;
    }
    out.push_back(row.substr(pos));
    out.resize(columns);
    return out;
}

// LnkSplitRow undoes this only while no column but the last holds a tab, since a tab elsewhere
// would shift the columns behind it.
std::string LnkJoinRow(const std::vector<std::string>& columns) {
    std::string row;
    for (std::size_t i = 0; i < columns.size(); ++i) row += (i ? "\t" : "") + columns[i];
    return row;
}

namespace {

using R = LnkNewRule;
using C = LnkChangeRule;
using I = LnkInsertRule;

// The visible columns of each page must stand in the order its record's Columns specialization
// lists them, because rows are stored back by position. The three rules closing each entry say
// what New, Change and Insert do about existing rows. Ranges append, change in place and refuse
// only an identical row on Insert, so a section can have several ranges.
const LnkListPageInfo kListPages[] = {
    {kLnkGrouping, 1367, {2020, 2021, 2022, 1015}, {72}, {{0, "&Group Name:"}, {0, "Section Names"}}, false,
     LnkDialogKind::Group, {"New Linker Group", "Change Linker Group", "Insert New Linker Group"}, R::DropKeyAppend,
     C::DropKeyReinsert, I::KeyAbsent},
    {kLnkRanges, 2072, {2067, 2073, 2069, 1015}, {72, 136, 152},
     {{1062, "&Section Name"}, {1063, "Start Address"}, {1064, "End Address"}}, false, LnkDialogKind::Range,
     {"New Section Range", "Change Section Range", "Insert New Section Range"}, R::Append, C::InPlace, I::RowAbsent},
    {kLnkSymbols, 2019, {2020, 2021, 2022, 1015}, {72}, {{0, "&Name"}, {0, "Value"}}, false, LnkDialogKind::Symbol,
     {"New Linker Symbol", "Change Linker Symbol", "Insert New Linker Symbol"}, R::DropKeyAppend, C::DropKeyReinsert,
     I::KeyAbsent},
    {kLnkAssignments, 2070, {2064, 2066, 2068, 1015}, {72, 120}, {{0, "Assign &Section"}, {1061, "To Address Space"}},
     false, LnkDialogKind::Assign, {"New Assignment", "Change Section Assignment", "Insert New Assignment"},
     R::DropKeyAppend, C::DropKeyReinsert, I::KeyAbsent},
    {kLnkNoloading, 1371, {2020, 2021, 2022, 1015}, {72}, {{0, "Section Names"}}, true, LnkDialogKind::Noload,
     {"New Linker Noload", "Change Linker Noload", "Insert New Linker Noload"}, R::Append, C::InPlace, I::KeyAbsent},
    {kLnkCopies, 2031, {2028, 2029, 2030, 1015}, {72, 120, 136},
     {{242, "&Copy Section"}, {243, "At"}, {244, "In Address Space"}}, false, LnkDialogKind::Copy,
     {"New Copy Section", "Change Copy Section", "Insert New Copy Section"}, R::DropKeyAppend, C::DropKeyReinsert,
     I::KeyAbsent},
    {kLnkLocating, 1381, {2020, 2021, 2022, 1015}, {72}, {{0, "&Locate Section"}, {0, "At"}}, false,
     LnkDialogKind::Locate, {"New Linker Section Location", "Change Linker Section Location", "Insert New Linker Locating"},
     R::DropKeyAppend, C::DropKeyReinsert, I::KeyAbsent},
    {kLnkOverlayAreas, 1085, {1081, 1082, 1083, 1015}, {56, 96, 144, 160},
     {{1077, "&Bank Name"}, {1080, "Space"}, {1078, "Start Address"}, {1079, "End Address"}}, false,
     LnkDialogKind::BankArea, {"New Overlay Bank Area", "Change Overlay Bank Area", "Insert New Overlay Bank Area"},
     R::ReplaceKeyInPlace, C::InPlace, I::KeyAbsent},
    {kLnkOverlays, 1086, {2028, 2029, 2030, 1015}, {72, 120, 136},
     {{1074, "Overlay &Section"}, {1075, "In Bankarea"}, {1076, "Load Address"}}, false, LnkDialogKind::Bank,
     {"New Overlay Bank", "Change Overlay Bank", "Insert New Overlay Bank"}, R::DropKeyAppend, C::DropKeyReinsert,
     I::KeyAbsent},
};

}  // namespace

// Gives null for a category without a list page, such as the Memory Map, so callers must test the
// result.
const LnkListPageInfo* LnkListPageOf(int category) {
    for (const LnkListPageInfo& page : kListPages)
        if (page.category == category) return &page;
    return nullptr;
}

// The added tab makes FindKey's prefix test match a complete first column. Where the whole row is
// the key, it is used unchanged.
std::string LnkRowKey(const LnkListPageInfo& page, const std::string& row) {
    if (page.wholeRowKey) return row;
    return LnkSplitRow(row, 2)[0] + "\t";
}

namespace {

// Each record kind's text fields in row order; ranges and bank areas end
// with their bounds as two more columns.
template <class Node, bool Bounds, auto... Fields>
struct RowColumns {
    static constexpr std::size_t kTexts = sizeof...(Fields);
    static constexpr bool kBounds = Bounds;
    static std::vector<std::string> Texts(const Node& n) { return {std::string(n.*Fields)...}; }
    // The comma fold runs from left to right, so column i lands in the i-th listed field. `c` must
    // hold at least kTexts entries.
    static void Fill(Node& n, const std::vector<std::string>& c) {
        std::size_t i = 0;
        (Put(n.*Fields, c[i++]), ...);
    }
};

// Left undefined on purpose of the mapping: a record kind without a specialization fails to
// compile instead of being shown wrongly.
template <class Node>
struct Columns;
template <>
struct Columns<LnkAssignNode> : RowColumns<LnkAssignNode, false, &LnkAssignNode::section, &LnkAssignNode::space> {};
// The row shows `at` before `space`, unlike the order of the record's members; the list here
// follows the row.
template <>
struct Columns<LnkCopyNode>
    : RowColumns<LnkCopyNode, false, &LnkCopyNode::section, &LnkCopyNode::at, &LnkCopyNode::space> {};
template <>
struct Columns<LnkGroupNode> : RowColumns<LnkGroupNode, false, &LnkGroupNode::name, &LnkGroupNode::sections> {};
template <>
struct Columns<LnkLocateNode> : RowColumns<LnkLocateNode, false, &LnkLocateNode::section, &LnkLocateNode::address> {};
template <>
struct Columns<LnkNoloadNode> : RowColumns<LnkNoloadNode, false, &LnkNoloadNode::section> {};
template <>
struct Columns<LnkSymbolNode> : RowColumns<LnkSymbolNode, false, &LnkSymbolNode::name, &LnkSymbolNode::value> {};
template <>
struct Columns<LnkBankNode>
    : RowColumns<LnkBankNode, false, &LnkBankNode::section, &LnkBankNode::bankArea, &LnkBankNode::address> {};
template <>
struct Columns<LnkRangeNode> : RowColumns<LnkRangeNode, true, &LnkRangeNode::name> {};
template <>
struct Columns<LnkBankAreaNode> : RowColumns<LnkBankAreaNode, true, &LnkBankAreaNode::name, &LnkBankAreaNode::space> {};

// One row per record and back.
template <class Node>
std::string RowOf(const Node& n, LnkBounds b) {
    std::vector<std::string> c = Columns<Node>::Texts(n);
    // This has to be decided at compile time, because the other records have no `start` or
    // `length` and an ordinary condition would not compile for them.
    if constexpr (Columns<Node>::kBounds) {
        c.push_back(LnkFormatNumber(n.start, b.radix, true));
        c.push_back(LnkFormatNumber(LnkSecondNumber(n.start, n.length, b.boundsMode), b.radix, true));
    }
    return LnkJoinRow(c);
}

template <class Node>
void Fill(Node& n, const std::string& row, LnkBounds b) {
    constexpr std::size_t texts = Columns<Node>::kTexts;
    // The split pads to the requested count, so the two bounds columns can be read even from a
    // short row; missing bounds then read as 0.
    const auto c = LnkSplitRow(row, texts + (Columns<Node>::kBounds ? 2 : 0));
    Columns<Node>::Fill(n, c);
    if constexpr (Columns<Node>::kBounds) LnkParseRowBounds(c[texts], c[texts + 1], b, n.start, n.length);
}

template <class Node>
std::vector<std::string> Rows(const LnkListPage<Node>& page, LnkBounds b) {
    std::vector<std::string> rows;
    for (const Node* n = page.list.Head(); n; n = n->next) rows.push_back(RowOf(*n, b));
    return rows;
}

template <class Node>
void Store(LnkListPage<Node>& page, const std::vector<std::string>& rows, LnkBounds b) {
    // The list is rebuilt from nothing, so the records follow the order of the rows. Each row is
    // filled into a fresh zeroed record, and empty rows create none.
    page.list.Clear();
    for (const std::string& row : rows)
        if (!row.empty()) Fill(*page.list.Append(), row, b);
}

// Calls `f` with the list page of a category.
template <class F>
void WithListPage(LinkerPages& p, int category, F&& f) {
    // `f` is compiled once for each record type and so must be generic. For a category without a
    // list page it is not called at all, and callers set their result beforehand.
    switch (category) {
    case kLnkGrouping: f(p.group); break;
    case kLnkRanges: f(p.ranges); break;
    case kLnkSymbols: f(p.symbols); break;
    case kLnkAssignments: f(p.assign); break;
    case kLnkNoloading: f(p.noload); break;
    case kLnkCopies: f(p.copies); break;
    case kLnkLocating: f(p.locate); break;
    case kLnkOverlayAreas: f(p.bankAreas); break;
    case kLnkOverlays: f(p.banks); break;
    default: break;
    }
}

}  // namespace

std::vector<std::string> LnkRowsOf(const LinkerPages& pages, int category, LnkBounds bounds) {
    std::vector<std::string> rows;
    // The cast only lets reading and storing share WithListPage; Rows takes the page as const and
    // changes nothing.
    WithListPage(const_cast<LinkerPages&>(pages), category, [&](auto& page) { rows = Rows(page, bounds); });
    return rows;
}

// Replaces the page's records but leaves its modified flag alone; LnkModifiedFlag gives access to
// that. `bounds` must be the choice the rows are written in.
void LnkStoreRows(LinkerPages& pages, int category, const std::vector<std::string>& rows, LnkBounds bounds) {
    WithListPage(pages, category, [&](auto& page) { Store(page, rows, bounds); });
}

bool& LnkModifiedFlag(LinkerPages& pages, int category) {
    switch (category) {
    case kLnkMemoryMap: return pages.memory.modified;
    case kLnkOrdering: return pages.ordering.modified;
    default: break;
    }
    // A fallback is chosen first and replaced when the category has a list page. Any category not
    // handled otherwise, -1 included, therefore ends at the General page's flag.
    bool* flag = category == kLnkOutput ? &pages.output.modified : &pages.general.modified;
    WithListPage(pages, category, [&](auto& page) { flag = &page.modified; });
    return *flag;
}

// Goes through start and length, so radix and bounds form can change together.
// "CODE\t1000h\t1FFFh", taken from hexadecimal with an end to decimal with a length, becomes
// "CODE\t4096\t4096". It must be given a page whose rows end in bounds.
void LnkReformatRows(std::vector<std::string>& rows, int category, LnkBounds from, LnkBounds to) {
    const LnkListPageInfo* page = LnkListPageOf(category);
    if (!page) return;
    // The bounds are a bounded page's last two columns.
    const std::size_t columns = page->Columns();
    for (std::string& row : rows) {
        if (row.empty()) continue;
        auto c = LnkSplitRow(row, columns);
        uint32_t start = 0, length = 0;
        LnkParseRowBounds(c[columns - 2], c[columns - 1], from, start, length);
        c[columns - 2] = LnkFormatNumber(start, to.radix, true);
        c[columns - 1] = LnkFormatNumber(LnkSecondNumber(start, length, to.boundsMode), to.radix, true);
        row = LnkJoinRow(c);
    }
}

// ---- Memory Map ----

std::size_t LnkSpaceCount(const LnkMemoryPage& page) { return std::min<std::size_t>(page.rows.size(), kLnkMaxSpaces); }

LnkMemoryTexts LnkLoadMemoryTexts(const LnkMemoryPage& page) {
    LnkMemoryTexts texts;
    for (std::size_t i = 0; i < LnkSpaceCount(page); ++i) {
        const auto& row = page.rows[i];
        texts.start[i] = LnkFormatNumber(row.start, page.radix, false);
        // Written without the 'h', since these texts go into fields whose check accepts digits
        // only and would refuse the suffix.
        texts.second[i] = LnkFormatNumber(LnkSecondNumber(row.start, row.length, page.boundsMode), page.radix, false);
    }
    return texts;
}

// Stops at the first space that fails, so the spaces behind it are not yet trimmed. The numbers
// read are dropped here; LnkStoreMemoryTexts reads them again when the page is stored.
LnkCheck LnkCheckMemory(LnkMemoryTexts& texts, std::size_t spaces, LnkBounds bounds) {
    for (std::size_t i = 0; i < std::min<std::size_t>(spaces, kLnkMaxSpaces); ++i) {
        uint32_t start = 0, length = 0;
        const LnkCheck check = LnkCheckBounds(texts.start[i], texts.second[i], bounds, kLnkMemoryIds[i][0],
                                              kLnkMemoryIds[i][1], true, start, length);
        if (!check.Ok()) return check;
    }
    return {};
}

// Run LnkCheckMemory first: the reader used here takes any text, and an unchecked end below its
// start would be stored as a wrapped length. The texts must be in the page's present radix and
// mode.
void LnkStoreMemoryTexts(const LnkMemoryTexts& texts, LnkMemoryPage& page) {
    const LnkBounds bounds{page.radix, page.boundsMode};
    for (std::size_t i = 0; i < LnkSpaceCount(page); ++i)
        LnkParseRowBounds(texts.start[i], texts.second[i], bounds, page.rows[i].start, page.rows[i].length);
}

LnkCheck LnkSwitchMemoryRadix(LnkMemoryTexts& texts, LnkMemoryPage& page, int radix) {
    if (radix == page.radix) return {};
    // Checked in the old radix, in which the texts are still written. On a refusal the page keeps
    // its choice.
    const LnkCheck check = LnkCheckMemory(texts, LnkSpaceCount(page), {page.radix, page.boundsMode});
    if (!check.Ok()) return check;
    // The second number is converted as it stands, because an end stays an end and a length stays
    // a length: "1000" in hexadecimal becomes "4096". page.radix may change only after the loop,
    // which still reads with the old one.
    for (std::size_t i = 0; i < LnkSpaceCount(page); ++i) {
        texts.start[i] = LnkFormatNumber(LnkReadLeading(texts.start[i], page.radix), radix, false);
        texts.second[i] = LnkFormatNumber(LnkReadLeading(texts.second[i], page.radix), radix, false);
    }
    page.radix = radix;
    page.modified = true;
    return {};
}

// Unlike the radix switch this checks nothing and cannot refuse; unusual numbers are pulled into
// range instead.
void LnkSwitchMemoryBounds(LnkMemoryTexts& texts, LnkMemoryPage& page, int boundsMode) {
    if (boundsMode == page.boundsMode) return;
    for (std::size_t i = 0; i < LnkSpaceCount(page); ++i) {
        const uint32_t start = LnkReadLeading(texts.start[i], page.radix);
        uint32_t second = LnkReadLeading(texts.second[i], page.radix);
        if (boundsMode) {
            // An end below the start counts as the start. 100h to 1FFh gives length 100h, and
            // equal bounds give 1 and not 0, because LnkCheckMemory refuses a zero length.
            second = std::max(second, start) - start + 1;
        } else {
            // A length of 0 counts as 1, so the end becomes the start and not the address before
            // it.
            second = start + std::max<uint32_t>(second, 1) - 1;
        }
        texts.start[i] = LnkFormatNumber(start, page.radix, false);
        texts.second[i] = LnkFormatNumber(second, page.radix, false);
    }
    page.boundsMode = boundsMode;
    page.modified = true;
}

// Governs only which characters and how many the field takes; whether the number fits 32 bits is
// left to LnkCheckBounds.
TextFieldRule LnkMemoryRule(const std::string& field) {
    constexpr std::size_t kMost = 32;
    return {field, "", kLnkNumberTaken, "it takes the digits of a number only", kMost, "", 0};
}

// ---- Ordering ----

TextFieldRule LnkOrderRule(std::string_view space) {
    // " -o <space> <names>", each name at most what the item's reader takes.
    constexpr std::string_view kItemParts = " -o  ";
    constexpr std::size_t kNameMost = 63;
    constexpr std::string_view kTaken = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.?@#$, ";
    // The space's name shares the item with the section names, so a longer one leaves less room
    // for them. The comparison before the subtraction keeps the unsigned difference from wrapping.
    const std::size_t fixed = kItemParts.size() + space.size();
    const std::size_t most = LnkItemMost() > fixed ? std::min<std::size_t>(kLnkOrderTextMost, LnkItemMost() - fixed) : 0;
    return {kLnkOrderField, kLnkOrderRefused, kTaken, "the linker reads section names separated by commas", most,
            " ,", kNameMost};
}

// An empty text passes, as no order need be given. Any refusal points to the first order field.
LnkCheck LnkCheckOrder(const std::string& space0) {
    const LnkCheck bad{kLnkMsgOrder, kLnkOrderEditIds[0]};
    const std::string text = LnkTrim(space0);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = text.find_first_of(" ,", i);
        const std::string_view name = std::string_view(text).substr(i, end == std::string::npos ? text.npos : end - i);
        if (name.empty() || !LnkIsValidName(name)) return bad;
        if (end == std::string::npos) break;
        // A run of blanks and commas counts as one separator, so "A, B,,C" holds three names and a
        // trailing comma does no harm. A leading comma yields an empty name and is refused.
        i = text.find_first_not_of(" ,", end);
        if (i == std::string::npos) break;
    }
    return {};
}

// ---- General ----

int LnkClickWarningsAsErrors(int current, int suppressWarnings) { return ThreeStateClick(current, !suppressWarnings); }

int LnkSuppressChanged(int warningsAsErrors, int suppress) { return ThreeStateFollow(warningsAsErrors, !suppress); }

// The limit applies to each entry between commas, being what an item has left behind " -x ".
TextFieldRule LnkModulesRule() {
    constexpr std::string_view kItemParts = " -x ";
    return {kLnkModulesField, kLnkModulesRefused, "", "", 0, ",", LnkItemMost() - kItemParts.size()};
}

// Extends `modules` in place and goes on after a refused file, so the accepted ones are kept. The
// result holds one message per refused file, beginning with its full path.
std::vector<std::string> LnkAddBrowsedFiles(std::string& modules, const std::string& projectFolder,
                                            const std::vector<std::string>& paths) {
    // With the separator at its end, "/work/app/" cannot pass for the start of "/work/app2/x", and
    // cutting off its length leaves a relative path without a leading separator.
    const std::string folder = ppath::WithTrailingSeparator(projectFolder);
    std::vector<std::string> refused;
    for (const std::string& full : paths) {
        const std::string path = ppath::LiesUnder(full, folder) ? full.substr(folder.size()) : full;
        // A browsed file is held to the edit's own rule; an entry is never parted at a comma.
        std::optional<std::string> said = TextFieldRefusal(LnkModulesRule(), "", path);
        // The rule treats a comma as the boundary between entries, so a file name containing one
        // needs this test of its own or it would be read back as two entries.
        if (!said && path.find(',') != std::string::npos) said = RefusedCharacterSaid(kLnkModulesField, ',');
        if (said) {
            refused.push_back(full + ": " + *said);
            continue;
        }
        // Entries are whole texts between commas (blanks around them do not count).
        bool present = false;
        std::size_t pos = 0;
        // The search sees files added earlier in the same call too, so a path given twice is added
        // once. After the last entry `pos` becomes size + 1, which ends the loop.
        while (!present && pos <= modules.size()) {
            std::size_t comma = modules.find(',', pos);
            if (comma == std::string::npos) comma = modules.size();
            present = LnkTrim(std::string_view(modules).substr(pos, comma - pos)) == path;
            pos = comma + 1;
        }
        if (present) continue;
        modules += (modules.empty() ? "" : ",") + path;
    }
    return refused;
}

// Removes one trailing '/', but leaves the root "/" whole, since an empty text would no longer
// name it.
std::string LnkBrowseFolderOf(const std::string& folder) {
    if (folder.size() > 1 && folder.back() == '/') return folder.substr(0, folder.size() - 1);
    return folder;
}

// ---- Overlay Areas ----

bool LnkCheckBankVector(std::string_view text, uint32_t& value) {
    // Copied because strtoll needs a terminated text, which a string_view does not promise.
    const std::string whole(text);
    const char* begin = whole.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    // A blank text is accepted and means vector 0.
    if (*begin == 0) {
        value = 0;
        return true;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const long long v = std::strtoll(begin, &end, 16);
    // The whole text must be one number from 0 to 38h that is a multiple of 8: "28" is 40 and
    // passes, "2C" is 44 and fails. Reading it signed lets "-8" show up as negative instead of
    // wrapping. On refusal `value` is left untouched.
    if (end == begin || *end != 0 || errno != 0 || v < 0 || v > 0x38 || v % 8 != 0) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// For texts LnkCheckBankVector has accepted: this reads without checking, and a text with no
// number gives 0, which agrees with the blank case there.
uint32_t LnkReadBankVector(std::string_view text) {
    const std::string whole(text);
    return static_cast<uint32_t>(std::strtoul(whole.c_str(), nullptr, 16));
}

}  // namespace nwb
