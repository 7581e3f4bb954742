/*
 * Holds the logic of a breakpoint list dialog and its entry pages, apart from the widgets.
 * FillList copies the standing breakpoints of the source into current_; adding and removing then
 * change only current_ and removed_, and ApplyChanges carries the result back. The source is an
 * interface, implemented here on top of the debug command group. List rows are text that is parsed
 * back into breakpoints, so the formatting and parsing functions must stay inverse to each other.
 */
#include "ide/views/breakpoints_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/common_debugger.h"
#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"
#include "platform/text_case.h"

namespace nwb {

namespace {

constexpr const char* kNoFile = "??????";
constexpr const char* kNoLine = "???";

// Identity is file, line and address together, with the file's case ignored; duplicate checks and
// removal both rest on it.
bool Same(const BREAKPOINT& a, const BREAKPOINT& b) {
    return a.line == b.line && a.address == b.address && platform::EqualNoCase(a.file, b.file);
}

bool Listed(const std::vector<BREAKPOINT>& list, const BREAKPOINT& b) {
    return std::any_of(list.begin(), list.end(), [&](const BREAKPOINT& x) { return Same(x, b); });
}

// Only records still standing count: a removed one keeps its address until the next synchronisation.
bool EntryHolds(const BREAKPOINTFILE& entry, int line, uint32_t address) {
    bool hasLine = false, hasAddress = false;
    for (const SBREAKPOINTLIST& r : entry.breakpoints) {
        if (r.state == kBreakpointDeleted) continue;
        hasLine = hasLine || r.line == line;
        hasAddress = hasAddress || r.address == address;
    }
    return hasLine && hasAddress;
}

// Parses the whole text as a number of the radix; false for anything else.
bool ParseWhole(const std::string& text, int base, uint64_t& value) {
    // Sixteen hexadecimal digits fill 64 bits exactly, so with this cap the value cannot overflow
    // in either radix.
    if (text.empty() || text.size() > 16) return false;
    value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return false;
        if (d >= base) return false;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    return true;
}

}  // namespace

BreakpointRow FormatBreakpointRow(const BREAKPOINT& b) {
    char address[24];
    // Pads to at least six digits: 0x1a2b is shown as "0x001a2b", while a larger address simply
    // gets longer.
    std::snprintf(address, sizeof address, "0x%.6x", b.address);
    return {b.file.empty() ? kNoFile : b.file, b.line == 0 ? kNoLine : std::to_string(b.line), address};
}

BREAKPOINT ParseBreakpointRow(const BreakpointRow& row) {
    BREAKPOINT b;
    b.file = row.file == kNoFile ? std::string{} : row.file;
    b.line = row.line == kNoLine ? 0 : std::atoi(row.line.c_str());
    // Base 16 lets strtoul accept the "0x" that FormatBreakpointRow writes.
    b.address = static_cast<uint32_t>(std::strtoul(row.address.c_str(), nullptr, 16));
    return b;
}

// ---- the group as source ----

const BREAKPOINTFILE* GroupBreakpointSource::Chain() { return group_.Breakpoints().GetBreakpointFiles(); }

std::vector<std::string> GroupBreakpointSource::ProjectSourceFiles() {
    std::vector<std::string> out;
    const NrProject* project = group_.GetProject();
    if (project == nullptr) return out;
    for (const NrSourceFileNode& node : project->GetSourceFileNodes())
        out.push_back(ppath::Absolute(node.GetPath(), project->GetProjectFolder()));
    return out;
}

std::string GroupBreakpointSource::ProjectFolder() {
    const NrProject* project = group_.GetProject();
    return project ? project->GetProjectFolder() : std::string{};
}

int GroupBreakpointSource::NextValidLine(const std::string& file, int line) {
    NrCommonDebugger* debugger = group_.GetDebugger();
    // Without a debugger nothing can check the line, so it is returned unchanged and AddByLine
    // reports no move.
    return debugger ? debugger->NextValidLine(file, line) : line;
}

// On failure both outputs are reset, so AddByAddress lists a bare address instead of a half-filled
// position.
void GroupBreakpointSource::LineFromAddress(uint32_t address, std::string& file, int& line) {
    line = 0;
    if (!group_.LineFromAddress(address, file, &line)) {
        file.clear();
        line = 0;
    }
}

int GroupBreakpointSource::MaxBreakpoints() { return group_.ProjectState().maxBreakpoints; }
bool GroupBreakpointSource::IsHexOutput() { return group_.IsHexOutput(); }

void GroupBreakpointSource::AddBreakpoint(const std::string& file, int line, uint32_t address) {
    group_.AddBreakpoint(file, line, address, true);
}

void GroupBreakpointSource::RemoveBreakpoint(const std::string& file, int line, uint32_t address) {
    group_.RemoveBreakpoint(file, line, address);
}

void GroupBreakpointSource::MarkBreakpointLine(const std::string& file, int line, bool on) {
    group_.MarkBreakpointLine(file, line, on);
}

void GroupBreakpointSource::SetBreakpointCount(int count) { group_.Breakpoints().SetBreakpointCount(count); }

void GroupBreakpointSource::ShowMessage(const std::string& text) {
    group_.Ui().MessageBox(text, MsgIcon::Warning, MsgButtons::Ok);
}

// ---- the dialog ----

bool BreakpointsDialogModel::AddByLine(std::vector<BREAKPOINT>& list, const std::string& file, int line,
                                       uint32_t address) {
    if (file.empty() || line == 0) return false;
    const int valid = source_.NextValidLine(file, line);
    if (valid != line) source_.ShowMessage(kBreakpointMoved);
    const BREAKPOINT b{file, valid, address};
    if (Listed(list, b)) return false;
    list.push_back(b);
    return true;
}

bool BreakpointsDialogModel::AddByAddress(std::vector<BREAKPOINT>& list, uint32_t address) {
    BREAKPOINT b;
    b.address = address;
    source_.LineFromAddress(address, b.file, b.line);
    if (Listed(list, b)) return false;
    list.push_back(b);
    return true;
}

void BreakpointsDialogModel::FillList() {
    current_.clear();
    const std::vector<std::string> sources = source_.ProjectSourceFiles();
    for (const BREAKPOINTFILE* entry = source_.Chain(); entry != nullptr; entry = entry->next) {
        // An entry without a file holds breakpoints known by address alone, so each is looked up
        // again and may gain a file and line here.
        if (entry->file.empty()) {
            for (const SBREAKPOINTLIST& r : entry->breakpoints)
                if (r.state != kBreakpointDeleted) AddByAddress(current_, r.address);
            continue;
        }
        const bool inProject = std::any_of(sources.begin(), sources.end(),
                                           [&](const std::string& s) { return platform::EqualNoCase(s, entry->file); });
        // Breakpoints in files outside the project are left out of the list, and ApplyChanges does
        // not remove them from the chain.
        if (!inProject) continue;
        for (const SBREAKPOINTLIST& r : entry->breakpoints)
            if (r.state != kBreakpointDeleted) AddByLine(current_, entry->file, r.line, r.address);
    }
}

std::vector<BreakpointRow> BreakpointsDialogModel::Rows() const {
    std::vector<BreakpointRow> rows;
    // Rows run from the newest breakpoint to the oldest: with three entries, row 0 is current_[2].
    // The selected indexes given to the other methods count in this order and must not be used on
    // current_ directly.
    for (auto it = current_.rbegin(); it != current_.rend(); ++it) rows.push_back(FormatBreakpointRow(*it));
    return rows;
}

BreakpointButtons BreakpointsDialogModel::Buttons(const std::vector<int>& selected) const {
    BreakpointButtons b;
    const std::vector<BreakpointRow> rows = Rows();
    // Only the first selected index decides the buttons; an index outside the rows counts as no
    // selection.
    if (!selected.empty() && selected.front() >= 0 && selected.front() < static_cast<int>(rows.size())) {
        b.remove = true;
        b.editCode = !ParseBreakpointRow(rows[static_cast<size_t>(selected.front())]).file.empty();
    }
    b.removeAll = !current_.empty();
    return b;
}

std::optional<std::string> BreakpointsDialogModel::AddRefusal() const {
    const int max = source_.MaxBreakpoints();
    if (Count() < max) return std::nullopt;
    char text[128];
    // The string resource serves as the printf format, so its conversion must fit the one unsigned
    // long passed here.
    std::snprintf(text, sizeof text, res::LoadString(res::IDS_BREAKPOINT_LIMIT).c_str(), static_cast<unsigned long>(max));
    return std::string(text);
}

AddBreakpointPreset BreakpointsDialogModel::PresetFor(const std::vector<int>& selected) const {
    AddBreakpointPreset p;
    const bool hex = source_.IsHexOutput();
    // With hexadecimal output the line page is neither offered nor made active.
    p.linePage = !hex;
    p.lineActive = !hex;
    const std::vector<BreakpointRow> rows = Rows();
    // Each valid row overwrites the preset, so with several selected the last one supplies the
    // address and decides the active page. File and line keep the values of the last row that had
    // a file.
    for (int index : selected) {
        if (index < 0 || index >= static_cast<int>(rows.size())) continue;
        const BreakpointRow& row = rows[static_cast<size_t>(index)];
        const BREAKPOINT b = ParseBreakpointRow(row);
        if (!b.file.empty() && !hex) {
            p.file = b.file;
            p.line = b.line;
            p.lineActive = true;
        } else {
            p.lineActive = false;
        }
        // The field holds seven characters: the address goes in without its "0x".
        p.addressText = row.address.substr(2);
    }
    return p;
}

void BreakpointsDialogModel::AddFromSheet(const AddBreakpointAnswer& answer) {
    if (!source_.IsHexOutput()) AddByLine(current_, answer.file, answer.line, 0);
    if (answer.addressValid) AddByAddress(current_, answer.address);
}

void BreakpointsDialogModel::Remove(const std::vector<int>& selected) {
    const std::vector<BreakpointRow> rows = Rows();
    std::vector<int> order = selected;
    std::sort(order.begin(), order.end());
    std::vector<BREAKPOINT> taken;
    // The chosen rows are turned into breakpoints before anything is erased, since each erase
    // shifts the positions the indexes refer to. An index given twice does no harm: the second
    // pass finds the entry already listed in removed_ and gone from current_.
    for (int index : order)
        if (index >= 0 && index < static_cast<int>(rows.size())) taken.push_back(ParseBreakpointRow(rows[static_cast<size_t>(index)]));
    for (const BREAKPOINT& b : taken) {
        if (!b.file.empty()) AddByLine(removed_, b.file, b.line, b.address);
        else AddByAddress(removed_, b.address);
        auto it = std::find_if(current_.begin(), current_.end(), [&](const BREAKPOINT& x) { return Same(x, b); });
        if (it != current_.end()) current_.erase(it);
    }
}

void BreakpointsDialogModel::RemoveAll() {
    removed_.insert(removed_.end(), current_.begin(), current_.end());
    current_.clear();
}

// Only records the first selected row's position and raises the flag; no file is opened here. The
// file may be empty, a case for which Buttons leaves editCode off.
void BreakpointsDialogModel::EditCode(const std::vector<int>& selected) {
    const std::vector<BreakpointRow> rows = Rows();
    if (selected.empty() || selected.front() < 0 || selected.front() >= static_cast<int>(rows.size())) return;
    const BREAKPOINT b = ParseBreakpointRow(rows[static_cast<size_t>(selected.front())]);
    editFile_ = b.file;
    editLine_ = b.line;
    editCode_ = true;
}

void BreakpointsDialogModel::ApplyChanges() {
    // Removals come before additions, so a breakpoint removed and then added again in the same
    // session ends up set. In the other order the removal would take it away again.
    for (const BREAKPOINT& b : removed_) {
        source_.RemoveBreakpoint(b.file, b.line, b.address);
        source_.MarkBreakpointLine(b.file, b.line, false);
    }
    for (const BREAKPOINT& b : current_) {
        bool present = false;
        // The chain is fetched anew for each breakpoint, as the additions made in this loop may
        // change it. One already standing is skipped, so unchanged breakpoints are not added
        // twice.
        for (const BREAKPOINTFILE* entry = source_.Chain(); entry != nullptr && !present; entry = entry->next)
            present = platform::EqualNoCase(entry->file, b.file) && EntryHolds(*entry, b.line, b.address);
        if (present) continue;
        source_.AddBreakpoint(b.file, b.line, b.address);
        source_.MarkBreakpointLine(b.file, b.line, true);
    }
    source_.SetBreakpointCount(Count());
}

// ---- the pages ----

std::vector<std::pair<std::string, std::string>> LinePageFilters() {
    return {{"Assembler Files(*.asm,*s)", "*.asm;*.s"},   {"C Files(*.c)", "*.c"},
            {"Include Files(*.inc,*.h)", "*.inc;*.h"},     {"Listing Files(*.lst,*.sym)", "*.lst;*.sym"},
            {"Map Files(*.map)", "*.map"},                 {"Intel Files(*.hex,*.ihx)", "*.hex;*.ihx"},
            {"All Files(*.*)", "*.*"}};
}

std::optional<DialogRefusal> LinePageModel::Validate(const std::string& projectFolder,
                                                     const std::vector<std::string>& sources) {
    // A page left blank is no error: it passes without a refusal, but valid stays false to show
    // that it gives no breakpoint.
    if (file.empty() && line == 0) {
        valid = false;
        return std::nullopt;
    }
    // A name without a folder root lies in the project folder, its subfolders kept.
    const std::string absolute = ppath::Absolute(file, projectFolder);
    const bool found = std::find(sources.begin(), sources.end(), absolute) != sources.end();
    valid = false;
    // The file is checked before the line, so when both are wrong the file field is the one
    // reported.
    if (!found) return DialogRefusal{kFileNotInProject, bpdlg::kLineFile};
    if (line <= 0) return DialogRefusal{kInvalidLineNumber, bpdlg::kLineNumber};
    // Replaced only once all checks have passed, so a refused entry keeps the text as typed.
    file = absolute;
    valid = true;
    return std::nullopt;
}

void AddressPageModel::ChooseDecimal() {
    // Choosing the current radix again must not convert: "1f" becomes "31", and reading that as
    // hexadecimal once more would give "49".
    if (!hex_) return;
    hex_ = false;
    if (!text.empty()) text = std::to_string(std::strtoul(text.c_str(), nullptr, 16));
}

void AddressPageModel::ChooseHexadecimal() {
    if (hex_) return;
    hex_ = true;
    if (text.empty()) return;
    char buffer[24];
    // Written without "0x", because Validate accepts digits only: "31" becomes "1f".
    std::snprintf(buffer, sizeof buffer, "%lx", std::strtoul(text.c_str(), nullptr, 10));
    text = buffer;
}

std::optional<DialogRefusal> AddressPageModel::Validate() {
    // An empty field means no address was given, so it passes without a refusal and valid tells
    // the caller to add nothing.
    if (text.empty()) {
        valid = false;
        address = 0;
        return std::nullopt;
    }
    uint64_t value = 0;
    // The limit itself is already out of range: with a limit of 0x10000, "ffff" passes and "10000"
    // is refused. Text with a "0x" prefix, a sign or blanks fails in ParseWhole.
    if (!ParseWhole(text, hex_ ? 16 : 10, value) || value >= limit_) {
        valid = false;
        address = 0;
        return DialogRefusal{kInvalidAddress, bpdlg::kAddress};
    }
    address = static_cast<uint32_t>(value);
    valid = true;
    return std::nullopt;
}

}  // namespace nwb
