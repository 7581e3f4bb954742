// The listing file: pages, the source lines of pass 2 with their object code
// and messages, and the closing totals.
#include "qasm/core/listing/listing.h"

#include <climits>
#include <memory>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/outfile.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/output/output.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/state/runservices.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/module/module.h"
#include "qasm/core/output/objfile.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/statement/statement.h"

namespace {

constexpr int kPageFull = INT_MAX / 2;  // above any page length: the next line opens a page
// Both limits apply to the messages waiting for one source line, as the queue is emptied after
// each line of pass 2.
constexpr std::size_t kQueueMax = 20;
constexpr std::size_t kQueueTextMax = 2048;
constexpr std::size_t kValueTextMax = 31;
constexpr int kDefaultBytes = 6;

struct QueuedMessage {
    int kind;  // 0 raw text, 1 text that gets the line prefix
    std::string text;
};

// The whole state of one listing. The directives set the page layout, the object hooks fill in the
// current line's object, and lstSourceLine writes that object beside the source text and then
// forgets it.
struct ListingState {
    // Written under a temporary name beside the target and renamed into
    // place when closed, as every output of the run.
    std::unique_ptr<platform::OutputFile> output;
    // Borrowed from `output`, which owns the stream. Null means that no listing is open, and the
    // writing functions then do nothing.
    std::FILE* file = nullptr;
    std::string header;  // the header line up to the page number
    std::string title;
    std::string subtitle;
    std::string sourcePath;
    std::string columns = kListingColumns;
    int pageLength = kListingPageLength;
    int pageWidth = 0;  // 0: unlimited
    int tabWidth = kListingTabWidth;
    int linesOnPage = kPageFull;
    int pageNumber = 0;
    bool pageRequested = false;  // a new page after the current line

    // The current line's object.
    bool hasObject = false;
    std::uint32_t location = 0;
    std::uint32_t unitWidth = 1;
    // 0 with hasObject set is a location without units; a positive count is the number of units
    // held in `units`.
    std::int32_t count = 0;  // -1: a value line
    // Holds count * unitWidth bytes, the low byte of each unit first.
    std::vector<std::uint8_t> units;
    std::string valueText;

    std::vector<QueuedMessage> queue;
    std::size_t queuedBytes = 0;
};

ListingState g_lst;

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void writeRaw(const std::string& text) {
    if (!g_lst.file) return;
    // A short write and a pending stream error are both checked, since buffered output can fail
    // later than the call that supplied it.
    if (std::fwrite(text.data(), 1, text.size(), g_lst.file) != text.size() || std::ferror(g_lst.file)) asmFatal(kFatalErrorWritingListingFile);
}

void messageSink(const char* line) { lstQueueMessage(line); }

// The object layer gives section locations; with absolute output the
// listing shows where the units stand in the load file.
void objectUnitHook(std::uint32_t location, std::uint32_t unitWidth, std::uint32_t value) {
    lstObjectUnit(omfListedAddress(g_currentSection, location), unitWidth, value);
}

void objectRangeHook(std::uint32_t location, std::uint32_t unitWidth, std::int32_t count, const std::uint8_t* units) {
    lstObjectRange(omfListedAddress(g_currentSection, location), unitWidth, count, units);
}

void locationOnlyHook() { lstLocationOnly(); }

// Joins the bytes of one unit, low byte first, the order lstObjectUnit stores them in: with
// unitWidth 2 the bytes 34 12 give 0x1234.
std::uint32_t unitAt(std::size_t index) {
    std::uint32_t v = 0;
    const std::size_t w = g_lst.unitWidth;
    for (std::size_t b = 0; b < w; ++b) v |= static_cast<std::uint32_t>(g_lst.units[index * w + b]) << (8 * b);
    return v;
}

// Yields 0 for a value line (count -1) and for a bare location, so neither gets continuation
// lines.
std::uint32_t unitCount() { return g_lst.hasObject && g_lst.count > 0 ? static_cast<std::uint32_t>(g_lst.count) : 0; }

// Units shown on one line of the given width.
std::uint32_t perLine() { return g_lst.unitWidth == 2 ? 4 : g_lst.unitWidth == 4 ? 2 : kDefaultBytes; }

// Location, then `shown` units from `first` (blank columns for the rest of
// the line): always 29 characters.
std::string objectColumns(std::uint32_t first, std::uint32_t shown) {
    char buf[32];
    std::string out;
    std::snprintf(buf, sizeof buf, "%08lX ", static_cast<unsigned long>(g_lst.location + first));
    out = buf;
    // The three layouts come out equally wide: 9 characters of location plus 4 * 5 for two-byte
    // units make 29; 2 * 9 for four-byte units or 6 * 3 for bytes make 27, and two blanks are
    // added. The source text lines up because of this.
    const std::uint32_t slots = perLine();
    for (std::uint32_t i = 0; i < slots; ++i) {
        const bool have = i < shown;
        switch (g_lst.unitWidth) {
        case 2:
            if (have) std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(unitAt(first + i)));
            out += have ? buf : "     ";
            break;
        case 4:
            if (have) std::snprintf(buf, sizeof buf, "%08lX ", static_cast<unsigned long>(unitAt(first + i)));
            out += have ? buf : "         ";
            break;
        default:
            if (have) std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned>(unitAt(first + i)));
            out += have ? buf : "   ";
            break;
        }
    }
    if (g_lst.unitWidth != 2) out += "  ";
    return out;
}

// The signed three-bit byte count a module set for the statement, 0 if none.
int moduleByteCount() {
    // Values 0 to 3 stand for themselves and 4 to 7 for -4 to -1: 7 gives 7 - 8 = -1.
    const int n = static_cast<int>(g_asm.optionFlags & kOptListCountMask);
    return n >= 4 ? n - 8 : n;
}

// The record the current statement was read from. An include directive has
// already opened its file when its own line is listed: a file record from
// which nothing was read yet cannot hold the statement, so it belongs to the
// record below.
const SourceRecord* lineSource() {
    const SourceRecord* r = g_asm.source;
    while (r && r->prev && !r->expansion && r->line == 0) r = r->prev;
    return r;
}
char fileLetter() { return lineSource() ? lineSource()->nesting : 'A'; }
int lineNumber() { return lineSource() ? lineSource()->line : 0; }
char macroMark() { return asmOpt(kOptMacroLine) ? '+' : ' '; }
char generatedMark() {
    return asmOpt(kOptGenerated) || (g_asm.source && g_asm.source->marker == '*') ? '*' : ' ';
}

void writeSourceLine(bool continuation) {
    std::string text = lexCurrentLine();
    if (text.empty() || text.back() != '\n') text += '\n';
    // The width is applied to the source text alone, before the object columns and line number are
    // put in front of it. A shortened line is marked 't'.
    const bool cut = g_lst.pageWidth > 0 && lstCutToWidth(text, g_lst.pageWidth, g_lst.tabWidth);

    const int n = moduleByteCount();
    const std::uint32_t total = unitCount();
    std::string object;
    std::uint32_t shownFirst = 0;
    if (!g_lst.hasObject) {
        object.assign(29, ' ');
    } else if (g_lst.count < 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%8.8s", g_lst.valueText.c_str());
        // 19 blanks, 8 characters of value and 2 blanks make the same 29 columns as objectColumns.
        object = std::string(19, ' ') + buf + "  ";
    } else {
        shownFirst = std::min(total, perLine());
        // For byte units the module's count overrides the normal 6: with 5 bytes and n = 2 the
        // source line shows 2 and a continuation line the other 3. A negative n shows none beside
        // the source, so all the bytes follow below.
        if (g_lst.unitWidth == 1 && n != 0) shownFirst = n > 0 ? std::min<std::uint32_t>(total, static_cast<std::uint32_t>(n)) : 0;
        object = objectColumns(0, shownFirst);
    }
    char type[8] = {fileLetter(), macroMark(), generatedMark(), ' ', cut ? 't' : ' ', 0};
    char number[16];
    std::snprintf(number, sizeof number, "%5d ", lineNumber());
    lstPrint(object + type + number + text);

    const bool counted = g_lst.unitWidth == 1 && n != 0;
    // Units that did not fit are dropped unless data listing is on. A module byte count forces the
    // continuation lines regardless, because it moved bytes off the first line on purpose of its
    // layout.
    if (!(continuation || counted)) return;
    char contType[8] = {fileLetter(), macroMark(), generatedMark(), counted ? ' ' : 'd', ' ', 0};
    // Each round advances by at least one unit, as perLine is never 0. 14 bytes with 6 on the
    // source line give two more lines, of 6 and 2.
    for (std::uint32_t next = shownFirst; next < total;) {
        const std::uint32_t shown = std::min(total - next, perLine());
        std::snprintf(number, sizeof number, "%5d\n", lineNumber());
        lstPrint(objectColumns(next, shown) + contType + number);
        next += shown;
    }
}

void writeQueuedMessages() {
    for (const QueuedMessage& m : g_lst.queue) {
        if (m.kind == 1) {
            // Text from lstQueueText is indented past the 29 object columns and marked 'n';
            // messages from the sink are printed as they came.
            char prefix[64];
            std::snprintf(prefix, sizeof prefix, "%29s%c%cn %5d ", "", fileLetter(), macroMark(), lineNumber());
            lstPrint(prefix + m.text);
        } else {
            lstPrint(m.text);
        }
    }
    g_lst.queue.clear();
    g_lst.queuedBytes = 0;
}

void queue(int kind, std::string text) {
    if (!g_lst.file) return;
    // A message over either limit is dropped without notice here. The added 1 counts a terminator
    // for each text, so even empty texts use up space.
    if (g_lst.queue.size() >= kQueueMax || g_lst.queuedBytes + text.size() + 1 > kQueueTextMax) return;
    g_lst.queuedBytes += text.size() + 1;
    g_lst.queue.push_back(QueuedMessage{kind, std::move(text)});
}

// Leaves location and unitWidth alone; they are set again before an object that uses them is
// recorded.
void forgetObject() {
    g_lst.hasObject = false;
    g_lst.count = 0;
    g_lst.units.clear();
    g_lst.valueText.clear();
}

void writeTotals() {
    // Messages that arrived after the last source line are still queued and must come out before
    // the tables.
    writeQueuedMessages();
    if (asmOpt(kOptSymTable | kOptXref)) {
        // Both tables need the sorted symbols, so the sort is done once for either option.
        std::int32_t n = 0;
        symSortForListing(&n);
    }
    if (asmOpt(kOptSymTable)) lstSymbolTable();
    if (asmOpt(kOptXref)) lstCrossReference();
    if (asmOpt(kOptRefCounts)) lstInstructionStatistics();
    lstNewPage("");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%5u Warnings\n", static_cast<unsigned>(g_asm.warnings));
    lstPrint(buf);
    std::snprintf(buf, sizeof buf, "%5u Errors\n", static_cast<unsigned>(g_asm.errors));
    lstPrint(buf);
}

}  // namespace

// Besides the state, the hooks in the other layers are cleared, so that nothing calls into a
// listing that is no longer open.
void lstInitState() {
    g_lst = ListingState{};  // an unfinished listing's temporary goes with it
    asmForgetOutputs();      // and the output paths an earlier run claimed
    g_listingMessageSink = nullptr;
    g_omfListing = OmfListingHooks{};
    g_dirValueLine = nullptr;
}

// Only the page length and width go back to their defaults; the titles and the tab width keep what
// an earlier pass set.
void lstPassStart() {
    g_lst.pageLength = kListingPageLength;
    g_lst.pageWidth = 0;
}

std::string (*g_lstDateText)(const std::tm& when) = lstLibraryDateText;

std::string lstLibraryDateText(const std::tm& when) {
    char buf[64];
    // An out-of-range month is shown as the first one rather than reading past the table. The year
    // keeps two digits: tm_year 124 is 2024 and prints as 24.
    const int month = when.tm_mon >= 0 && when.tm_mon < 12 ? when.tm_mon : 0;
    std::snprintf(buf, sizeof buf, "%02d-%s-%02d    %02d:%02d:%02d ", when.tm_mday, kMonths[month],
                  (when.tm_year + 1900) % 100, when.tm_hour, when.tm_min, when.tm_sec);
    return buf;
}

std::string lstConsoleDateText(const std::tm& when) {
    char buf[64];
    if (std::strftime(buf, sizeof buf, "%d-%b-%y    %H:%M:%S", &when) == 0) return "DD-MMM-YY    HH:MM:SS ";
    return buf;
}

std::string lstHeaderText(const std::tm& when) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s.  Version %s    ", kBannerName, kBannerVersion);
    // A null g_lstDateText falls back to the library form.
    return buf + (g_lstDateText ? g_lstDateText : lstLibraryDateText)(when);
}

// Layout and titles set earlier are kept, while the page count, the pending page request, the
// current object and the queue start afresh. The hooks are installed last, when the file is ready
// to take output.
void lstOpen(const char* sourcePath, const char* listName) {
    const std::string path = sourcePath ? sourcePath : "";
    const std::string name = listName && *listName ? std::string(listName) : omfDerivedName(path, ".lst");
    // No source that pass 2 reads again, and no other output of the run, may be it.
    if (omfNamesSourceFile(name) || !asmClaimOutput(name.c_str())) asmFatal(kFatalErrorOpeningListingFile, name);
    auto output = std::make_unique<platform::OutputFile>();
    if (output->open(name, false) != platform::OutputError::None) asmFatal(kFatalErrorOpeningListingFile, name);
    g_lst.output = std::move(output);
    g_lst.file = g_lst.output->stream();
    g_lst.sourcePath = path;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    g_lst.header = lstHeaderText(local);
    g_lst.columns = kListingColumns;
    g_lst.linesOnPage = kPageFull;
    g_lst.pageNumber = 0;
    // A page directive in pass 1 leaves its request standing, because lstSourceLine returns early
    // in that pass; it must not affect the first page here.
    g_lst.pageRequested = false;
    forgetObject();
    g_lst.queue.clear();
    g_lst.queuedBytes = 0;
    g_listingMessageSink = messageSink;
    g_omfListing = OmfListingHooks{objectUnitHook, objectRangeHook, locationOnlyHook};
    g_dirValueLine = lstValueLine;
}

bool lstIsOpen() { return g_lst.file != nullptr; }

void lstClose(bool totals) {
    if (!g_lst.file) return;
    // Must run while the file is still set, since lstPrint ignores everything once it is null.
    if (totals) writeTotals();
    // Unhooked before closing, so that a failing close cannot come back here.
    std::unique_ptr<platform::OutputFile> output = std::move(g_lst.output);
    g_lst.file = nullptr;
    g_listingMessageSink = nullptr;
    g_omfListing = OmfListingHooks{};
    g_dirValueLine = nullptr;
    g_lst.queue.clear();
    g_lst.queuedBytes = 0;
    // A listing closed early (a fatal report) is put in place as far as it
    // was written: the record of how far the run came. A complete one waits
    // for the run's other outputs, to be put in place together with them.
    if (!totals) {
        platform::OutputFile* const files[] = {output.get()};
        (void)platform::commitOutputs(files, 1);
        return;
    }
    if (!output->finish()) asmFatal(kFatalErrorWritingListingFile);
    asmHoldOutput(std::move(output));
}

void lstNewPage(const char* columns) {
    if (!g_lst.file) return;
    // A new heading stays in force for the pages that follow; null keeps the present one, as when
    // lstPrint overflows a page.
    if (columns) g_lst.columns = columns;
    g_lst.linesOnPage = 0;
    std::string page;
    // The form feed goes between pages, so the first page has none in front.
    if (g_lst.pageNumber > 0) page += '\f';
    char number[32];
    std::snprintf(number, sizeof number, "   Page: %4d\n", ++g_lst.pageNumber);
    page += g_lst.header + number;
    page += g_lst.title + "\n";
    page += g_lst.subtitle + "\n";
    page += g_lst.sourcePath + "\n\n";
    page += g_lst.columns + "\n";
    writeRaw(page);
}

void lstPrint(const std::string& text) {
    if (!g_lst.file) return;
    // The test comes before the line is written, so a page is opened only when there is something
    // to put on it. With kPageFull set, as after lstOpen, the next line starts a new page.
    if (g_lst.linesOnPage > g_lst.pageLength) lstNewPage(nullptr);
    ++g_lst.linesOnPage;
    writeRaw(text);
}

// Every condition that applies to the line must allow it. A skipped branch inside a macro, for
// instance, needs kListOn, kListLogic, kListMacro and kListMacroLogic together; outside a macro
// the first two are enough. Data switches only decide on continuation lines.
LineListing lstListDecision(std::uint32_t flags) {
    auto on = [flags](std::uint32_t bit) { return (flags & bit) != 0; };
    const bool macro = on(kOptMacroLine), falseBranch = on(kOptFalseBranch), generated = on(kOptGenerated);
    bool listed = on(kListOn);
    if (falseBranch && !on(kListLogic)) listed = false;
    if (generated && !on(kListStruct)) listed = false;
    if (macro) {
        if (!on(kListMacro)) listed = false;
        if (falseBranch && !on(kListMacroLogic)) listed = false;
        if (generated && !on(kListMacroStruct)) listed = false;
    }
    if (!listed) return LineListing::Hidden;
    return on(kListData) && (!macro || on(kListMacroData)) ? LineListing::WithContinuation : LineListing::Listed;
}

void lstSourceLine() {
    if (!g_lst.file || g_asm.pass < 2) return;
    const LineListing how = lstListDecision(g_asm.optionFlags);
    if (how != LineListing::Hidden) writeSourceLine(how == LineListing::WithContinuation);
    // Done for hidden lines too, so that their units do not turn up beside the next listed line.
    // Messages are likewise written even if the line itself is not.
    forgetObject();
    writeQueuedMessages();
    // The page directive's own line stays on the page it ends.
    if (g_lst.pageRequested) g_lst.linesOnPage = kPageFull;
    g_lst.pageRequested = false;
}

void lstObjectRange(std::uint32_t location, std::uint32_t unitWidth, std::int32_t count, const std::uint8_t* units) {
    if (!g_lst.file || count <= 0 || !units) return;
    // Any other width is treated as bytes, which keeps unitWidth to the 1, 2 or 4 that unitAt and
    // objectColumns work with.
    if (unitWidth != 2 && unitWidth != 4) unitWidth = 1;
    // Units that continue the line's object are added to it.
    const bool extends = g_lst.hasObject && g_lst.count >= 0 && g_lst.unitWidth == unitWidth &&
                         g_lst.location + static_cast<std::uint32_t>(g_lst.count) == location && g_lst.count > 0;
    // Two units at 0x100 followed by one at 0x102 form a single object of three. After a gap, a
    // change of width, a value line or a bare location, the object begins anew and the earlier
    // content is discarded.
    if (!extends) {
        forgetObject();
        g_lst.location = location;
        g_lst.unitWidth = unitWidth;
    }
    g_lst.hasObject = true;
    g_lst.units.insert(g_lst.units.end(), units, units + static_cast<std::size_t>(count) * unitWidth);
    g_lst.count += count;
}

// Four bytes are prepared for any width; lstObjectRange copies only the first unitWidth of them.
void lstObjectUnit(std::uint32_t location, std::uint32_t unitWidth, std::uint32_t value) {
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    lstObjectRange(location, unitWidth, 1, bytes);
}

void lstLocationOnly() {
    // Units or a value already recorded for the line take precedence over a bare location.
    if (!g_lst.file || g_lst.hasObject) return;
    const SectionRecord* s = g_currentSection;
    g_lst.hasObject = true;
    g_lst.location = s ? omfListedAddress(s, s->location) : 0;
    g_lst.unitWidth = s && (s->unitWidth == 2 || s->unitWidth == 4) ? s->unitWidth : 1;
    g_lst.count = 0;
    g_lst.units.clear();
}

// Absolute floats, texts and registers are shown in their own form. Everything else is eight hex
// digits of the low word, so -1 reads FFFFFFFF.
std::string lstValueText(const SymbolRecord* symbol) {
    char buf[64];
    if (symbol->kind == kKindAbsolute) {
        switch (symbol->valueType) {
        case kTypeFloat:
            std::snprintf(buf, sizeof buf, "%lg", symbol->value.d);
            return buf;
        case kTypeText: {
            std::string t = symbol->value.s ? symbol->value.s : "";
            if (t.size() > kValueTextMax) t.resize(kValueTextMax);
            return t;
        }
        case kTypeRegister: {
            // The row's address is read through the pointer member of the union.
            const auto* reg = reinterpret_cast<const RegisterRow*>(symbol->value.s);
            std::snprintf(buf, sizeof buf, "%-8.8s", reg && reg->name ? reg->name : "");
            return buf;
        }
        default: break;
        }
    }
    std::snprintf(buf, sizeof buf, "%08lX", static_cast<unsigned long>(static_cast<std::uint32_t>(symbol->value.i)));
    return buf;
}

// Replaces any units recorded for the line. The count of -1 makes writeSourceLine print valueText,
// cut to 8 characters, in place of units.
void lstValueLine(const SymbolRecord* symbol) {
    if (!g_lst.file || !symbol) return;
    forgetObject();
    g_lst.hasObject = true;
    g_lst.count = -1;
    g_lst.valueText = lstValueText(symbol);
}

void lstQueueMessage(const char* text) {
    if (g_asm.pass < 2 || !text) return;
    queue(0, text);
}

void lstQueueText(const char* text) {
    if (!text) return;
    std::string t = text;
    // lstPrint adds no line end of its own, so the text must bring one.
    if (t.empty() || t.back() != '\n') t += '\n';
    queue(1, std::move(t));
}

bool lstCutToWidth(std::string& text, int width, int tabWidth) {
    if (width <= 0) return false;
    if (tabWidth < 1) tabWidth = 1;
    int column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') return false;
        // A tab moves to the next multiple of tabWidth: at column 3 with width 8 it goes to (3 / 8
        // + 1) * 8 = 8, and at column 8 to 16.
        column = c == '\t' ? (column / tabWidth + 1) * tabWidth : column + 1;
        if (column > width) {
            // The character that crosses the limit is left out, and the line end lost with the
            // tail is put back.
            text.resize(i);
            text += '\n';
            return true;
        }
    }
    return false;
}

void lstSetPageLength(int lines) { g_lst.pageLength = lines; }
void lstSetPageWidth(int columns) { g_lst.pageWidth = columns; }
// Affects only where lstCutToWidth cuts a line; tabs are written to the file unchanged.
void lstSetTabWidth(int columns) { g_lst.tabWidth = columns; }

void lstSetTitle(const char* text) {
    g_lst.title = text ? text : "";
    if (g_lst.title.size() > kListingTitleMax) g_lst.title.resize(kListingTitleMax);
}

void lstSetSubtitle(const char* text) {
    g_lst.subtitle = text ? text : "";
    if (g_lst.subtitle.size() > kListingTitleMax) g_lst.subtitle.resize(kListingTitleMax);
}

// Only noted here: lstSourceLine acts on it after the directive's line and its messages have been
// written.
void lstRequestNewPage() { g_lst.pageRequested = true; }
