// The listing file: a paged text of pass 2 with every listed source line, its
// location and object code, the messages reported for it, and at the end the
// optional symbol, cross-reference and instruction-statistics tables and the
// totals.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

// Listing switches in OptionFlags (the bits of kOptListSwitches), set by the
// listing directives.
constexpr std::uint32_t kListOn = 1u << 19;
constexpr std::uint32_t kListData = 1u << 20;
constexpr std::uint32_t kListMacroData = 1u << 21;
constexpr std::uint32_t kListMacro = 1u << 22;
constexpr std::uint32_t kListLogic = 1u << 23;
constexpr std::uint32_t kListMacroLogic = 1u << 24;
constexpr std::uint32_t kListStruct = 1u << 25;
constexpr std::uint32_t kListMacroStruct = 1u << 26;

struct SymbolRecord;

constexpr const char* kListingColumns = "Location Object              Type  Line Source";
constexpr int kListingPageLength = 57;
constexpr int kListingTabWidth = 4;
constexpr std::size_t kListingTitleMax = 100;

// Run start: forgets everything of an earlier run (title, tab width, page).
void lstInitState();
// Pass start: page length and width back to their defaults.
void lstPassStart();

// Opens the listing (`listName`, or the source's folder and base name with
// ".lst"); fatal 11 when it cannot be opened. Builds the page header from the
// time of opening.
void lstOpen(const char* sourcePath, const char* listName);
// With `totals`: writes the totals part, closes the file (fatal 12 on a
// failure) and holds it to be put in place with the run's other outputs
// (asmHoldOutput). Without (a run ended early): puts in place what was
// written. Safe to call when none is open.
void lstClose(bool totals);
bool lstIsOpen();

// The header line's text before the page number, for a given time.
std::string lstHeaderText(const std::tm& when);
// The date and time part of the header: the library writes them with its
// own format (and a trailing space), the console program with the system's
// time formatting. A front end may replace the routine.
std::string lstLibraryDateText(const std::tm& when);
std::string lstConsoleDateText(const std::tm& when);
extern std::string (*g_lstDateText)(const std::tm& when);

// Whether a line with these OptionFlags is listed, and whether all of its
// object code is (continuation lines).
enum class LineListing { Hidden, Listed, WithContinuation };
LineListing lstListDecision(std::uint32_t flags);

// Per statement (pass 2).
void lstSourceLine();
void lstObjectRange(std::uint32_t location, std::uint32_t unitWidth, std::int32_t count, const std::uint8_t* units);
void lstObjectUnit(std::uint32_t location, std::uint32_t unitWidth, std::uint32_t value);
void lstLocationOnly();
void lstValueLine(const SymbolRecord* symbol);
void lstQueueMessage(const char* text);
void lstQueueText(const char* text);

// Writes one line of text (which ends with its own "\n"), starting a new page
// first when the page is full; fatal 12 when the write fails.
void lstPrint(const std::string& text);
// Starts a new page with the given column header.
void lstNewPage(const char* columns);

// Page layout that the listing directives set.
void lstSetPageLength(int lines);
void lstSetPageWidth(int columns);
void lstSetTabWidth(int columns);
void lstSetTitle(const char* text);
void lstSetSubtitle(const char* text);
// The next listed line starts a new page.
void lstRequestNewPage();

// The value text of a symbol as the listing shows it ("%08lX", "%lg", the
// text, or the register name).
std::string lstValueText(const SymbolRecord* symbol);
// Cuts `text` (ending in "\n") at the first character whose display column
// exceeds `width`; true when it was cut.
bool lstCutToWidth(std::string& text, int width, int tabWidth);

// The closing tables (listtables.cpp), written by lstClose.
void lstSymbolTable();
void lstCrossReference();
void lstInstructionStatistics();
