// How the linker settings pages behave on their states, without widgets: the
// rows of the list pages and their edits by key, the address bounds texts
// (parse, format, check), the Memory Map, Ordering, General and Overlay Areas
// checks, and the table of the nine list pages. Numbers are 32-bit unsigned
// throughout. A failed check names its message and the control to focus.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ide/settings/linker_pages.h"
#include "ide/settings/text_field_rule.h"

namespace nwb {

// Messages of the linker pages and their dialogs.
enum LnkMessage : unsigned {
    kLnkMsgNone = 0,
    kLnkMsgBoundBegin = 17,
    kLnkMsgBoundRange = 18,
    kLnkMsgBoundLength = 19,
    kLnkMsgInvalidName = 61251,
    kLnkMsgOrder = 61253,
    kLnkMsgNameWithoutValue = 61254,
    kLnkMsgValueWithoutName = 61255,
    kLnkMsgBankVector = 61403,
    kLnkMsgNoSections = 61414,
    // The dialogs' own, past the string table's numbers: a value the linker could not read.
    kLnkMsgUnreadableValue = 0x10001,
    kLnkMsgUnreadableLocation = 0x10002,
    kLnkMsgUnreadableGroup = 0x10003,
    kLnkMsgUnreadableNoload = 0x10004,
    // A start and length whose last address lies past FFFFFFFFh.
    kLnkMsgPastAddressEnd = 0x10005,
    // "Copy to a specific location" without an address to copy to.
    kLnkMsgNoLocation = 0x10006,
};
std::string LnkMessageText(unsigned message);

// The thirteen category names, in the category list's order.
extern const std::array<const char*, 13> kLnkCategoryNames;
// The category of a name; -1 when no category has it.
int LnkCategoryOf(std::string_view name);

// A failed check: its message and the control that gets the focus.
struct LnkCheck {
    unsigned message = kLnkMsgNone;
    int focus = 0;
    bool Ok() const { return message == kLnkMsgNone; }
};

// ---- numbers ----

// The radix and bounds choice the pages, dialogs and command file share.
struct LnkBounds {
    int radix = 0;       // 0 hexadecimal, 1 decimal
    int boundsMode = 0;  // 0 start and end, 1 start and length
};
// The pages' shared radix and bounds choice is the Memory Map page's: the
// driver takes it back with that page after OK, and Cancel leaves it.
LnkBounds LnkChoice(const LinkerPages& pages);
void LnkSetChoice(LinkerPages& pages, LnkBounds bounds);
// "%04X" (with "h" when `suffix`) or "%u".
std::string LnkFormatNumber(uint32_t value, int radix, bool suffix);
// The second text's number: the length, or the end (the start for length 0).
uint32_t LnkSecondNumber(uint32_t start, uint32_t length, int boundsMode);
// Reads the leading digits of the radix; reading stops at the first other
// character (a row's "h"), and a value past 32 bits stays at FFFFFFFF.
uint32_t LnkReadLeading(std::string_view text, int radix);
// Start and length of a row's two texts (lenient, as the rows were formatted).
void LnkParseRowBounds(std::string_view startText, std::string_view secondText, LnkBounds bounds, uint32_t& start,
                       uint32_t& length);
// The strict check of a start text and an end-or-length text: trimmed in
// place, digits of the radix only, at most FFFFFFFF; in start and end form
// the end may not lie below the start nor span all 2^32 addresses; in start
// and length form the last address, start + length - 1, may not lie past
// FFFFFFFF (the end form cannot even be typed so); with `refuseZeroLength` a
// length of 0 is refused. Gives start and length.
LnkCheck LnkCheckBounds(std::string& startText, std::string& secondText, LnkBounds bounds, int startFocus,
                        int secondFocus, bool refuseZeroLength, uint32_t& start, uint32_t& length);

std::string LnkTrim(std::string_view text);
// The longest text an option item of the linker keeps in a workspace line ("LNK = " and the item).
std::size_t LnkItemMost();
// The name rule of the linker's directives; an empty name passes.
bool LnkIsValidName(std::string_view name);

// ---- list pages ----

enum class LnkNewRule { DropKeyAppend, ReplaceKeyInPlace, Append };
enum class LnkChangeRule { DropKeyReinsert, InPlace };
enum class LnkInsertRule { KeyAbsent, RowAbsent };

// The rows of a list page while it is shown, with its one selection.
struct LnkRows {
    std::vector<std::string> rows;
    int selected = -1;

    // The first row that begins with `key`, ignoring case; -1 when none.
    int FindKey(std::string_view key) const;
    // Each answers whether the rows changed.
    bool New(const std::string& row, const std::string& key, LnkNewRule rule);
    bool Change(const std::string& row, const std::string& key, LnkChangeRule rule);
    bool Insert(const std::string& row, const std::string& key, LnkInsertRule rule);
    bool Delete();
    bool MoveUp();
    bool MoveDown();
    std::string Selected() const;
};

// The columns of a row (split at its TABs, at most `columns` pieces; the last keeps further TABs).
std::vector<std::string> LnkSplitRow(const std::string& row, std::size_t columns);
std::string LnkJoinRow(const std::vector<std::string>& columns);

enum class LnkDialogKind { Assign, Copy, Group, Locate, Noload, Symbol, Bank, BankArea, Range };

struct LnkHeading {
    int id;            // 0: the heading has no control id of its own
    const char* text;
};

// One list page of the table.
struct LnkListPageInfo {
    int category;
    int listId;
    std::array<int, 4> buttons;  // New, Change, Delete, Insert
    std::vector<int> tabStops;   // dialog units
    std::vector<LnkHeading> headings;  // one per column
    bool wholeRowKey;                // the key is the whole row (noload), else the first column and a TAB
    LnkDialogKind dialog;
    std::array<const char*, 3> titles;  // New, Change, Insert
    LnkNewRule newRule;
    LnkChangeRule changeRule;
    LnkInsertRule insertRule;

    std::size_t Columns() const { return headings.size(); }
};
// The list page of a category; null for General, Output, Memory Map and Ordering.
const LnkListPageInfo* LnkListPageOf(int category);
inline constexpr int kLnkIdCategory = 1246;
inline constexpr int kLnkIdMoveUp = 1372;
inline constexpr int kLnkIdMoveDown = 1014;
// The key of a row on a page.
std::string LnkRowKey(const LnkListPageInfo& page, const std::string& row);

// The rows of a page's records, and the records its rows give (non-empty
// rows, in order; texts cut to their fields).
std::vector<std::string> LnkRowsOf(const LinkerPages& pages, int category, LnkBounds bounds);
void LnkStoreRows(LinkerPages& pages, int category, const std::vector<std::string>& rows, LnkBounds bounds);
// A page's modified flag.
bool& LnkModifiedFlag(LinkerPages& pages, int category);
// Rewrites the number texts of bounds rows from one choice to another.
void LnkReformatRows(std::vector<std::string>& rows, int category, LnkBounds from, LnkBounds to);

// ---- Memory Map ----

inline constexpr std::array<std::array<int, 3>, kLnkMaxSpaces> kLnkMemoryIds = {{
    {2036, 2037, 2049}, {2038, 2040, 2050}, {2039, 2041, 2051}, {2048, 2052, 2057}, {2053, 2054, 2058}, {2055, 2056, 2059},
}};
struct LnkMemoryTexts {
    std::array<std::string, kLnkMaxSpaces> start;
    std::array<std::string, kLnkMaxSpaces> second;
};
std::size_t LnkSpaceCount(const LnkMemoryPage& page);
LnkMemoryTexts LnkLoadMemoryTexts(const LnkMemoryPage& page);
// Checks SPACE0 and every further space the page has; the texts are trimmed in place.
LnkCheck LnkCheckMemory(LnkMemoryTexts& texts, std::size_t spaces, LnkBounds bounds);
// Checked texts into the page's rows.
void LnkStoreMemoryTexts(const LnkMemoryTexts& texts, LnkMemoryPage& page);
// A radix switch: checked with the old radix first; on success the texts
// are rewritten and the page takes the new radix.
LnkCheck LnkSwitchMemoryRadix(LnkMemoryTexts& texts, LnkMemoryPage& page, int radix);
// A bounds switch: the texts are read as far as they are numbers and rewritten.
void LnkSwitchMemoryBounds(LnkMemoryTexts& texts, LnkMemoryPage& page, int boundsMode);
// What a number edit of the page takes where typed or pasted; `field` names it.
TextFieldRule LnkMemoryRule(const std::string& field);
inline constexpr const char* kLnkEndCaption = "&End:";
inline constexpr const char* kLnkLengthCaption = "L&ength:";

// ---- Ordering ----

inline constexpr std::array<int, kLnkMaxSpaces> kLnkOrderEditIds = {2052, 2060, 2061, 2063, 2065, 2071};
inline constexpr std::array<int, kLnkMaxSpaces> kLnkOrderLabelIds = {2049, 2050, 2051, 2057, 2058, 2059};
// Only SPACE0's text is checked.
LnkCheck LnkCheckOrder(const std::string& space0);
// Every order edit refuses, where typed or pasted, what would end the command file's Order line early.
inline constexpr const char* kLnkOrderField = "Ordering sections";
inline constexpr std::size_t kLnkOrderTextMost = 256;
inline constexpr std::string_view kLnkOrderRefused = kLnkCommandComment;
// What the order edit of the space `space` takes: section names as the linker
// reads them, no longer than its option item keeps each and a workspace line keeps all.
TextFieldRule LnkOrderRule(std::string_view space);

// ---- General ----

// The modules edit refuses, where typed or pasted, a double quote: the command
// file writes each entry as a quoted file name, which it would end early.
inline constexpr const char* kLnkModulesField = "Object/Library modules";
inline constexpr std::string_view kLnkModulesRefused = "\"";
// Each entry becomes an option item of its own, which a workspace line must keep.
TextFieldRule LnkModulesRule();

// "Treat warnings as errors" clicked: clear becomes checked (greyed while
// warnings are suppressed), checked or greyed becomes clear.
int LnkClickWarningsAsErrors(int current, int suppressWarnings);
// "Suppress warning messages" changed to `suppress`.
int LnkSuppressChanged(int warningsAsErrors, int suppress);
// Browsed files into the modules text: a file under the project folder is
// stored relative to it; a path already an entry of the text is not added.
// A path the edit would refuse (see LnkModulesRule, and a comma, which would
// part it) is left out: what is said of each, naming the path.
std::vector<std::string> LnkAddBrowsedFiles(std::string& modules, const std::string& projectFolder,
                                            const std::vector<std::string>& paths);
// The folder the browser remembers: the chosen files' folder without its
// trailing separator ("/" stays "/").
std::string LnkBrowseFolderOf(const std::string& folder);

// ---- Overlay Areas ----

// The bank vector's text when it is checked: one hexadecimal number (blanks,
// a sign and "0x" allowed; empty reads 0), a multiple of 8 up to 38h.
bool LnkCheckBankVector(std::string_view text, uint32_t& value);
// The text read when the edit loses the focus (hexadecimal, leading part).
uint32_t LnkReadBankVector(std::string_view text);

}  // namespace nwb
