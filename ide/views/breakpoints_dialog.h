// The Breakpoints dialog without its widgets: a private copy of the
// project's breakpoints (the ones shown and the ones removed) that reaches
// the frame's chain only when the dialog ends with OK, and the two pages of
// its Add Breakpoint sheet (by source line, by code address).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ide/debug/breakpoints.h"
#include "ide/views/memory_dialog_checks.h"

namespace nwb {

class NrDebugCommands;

// Control ids of the dialog and its pages.
namespace bpdlg {
inline constexpr unsigned kList = 1010;
inline constexpr unsigned kAdd = 3, kEditCode = 4, kRemove = 5, kRemoveAll = 6;
inline constexpr unsigned kLineFile = 1148, kLineNumber = 1003, kLineBrowse = 1059;
inline constexpr unsigned kAddress = 1211, kDecimal = 1212, kHexadecimal = 1213;
inline constexpr int kAddressChars = 7;
}  // namespace bpdlg

inline constexpr const char* kBreakpointMoved = "The breakpoint is moved to next valid line.";
inline constexpr const char* kFileNotInProject = "File not found in project.";
inline constexpr const char* kInvalidLineNumber = "Invalid Line Number.";
inline constexpr const char* kInvalidAddress = "Invalid Address";

struct BREAKPOINT {
    std::string file;  // empty: known by its address alone
    int line = 0;      // from 1; 0 when none
    uint32_t address = 0;
    bool operator==(const BREAKPOINT&) const = default;
};

// A row's three texts, and the breakpoint read back from them.
struct BreakpointRow {
    std::string file, line, address;
};
BreakpointRow FormatBreakpointRow(const BREAKPOINT& b);
BREAKPOINT ParseBreakpointRow(const BreakpointRow& row);

// What the dialog reads and changes of the debug side and the project.
class BreakpointSource {
public:
    virtual ~BreakpointSource() = default;
    virtual const BREAKPOINTFILE* Chain() = 0;
    // The project's source files, absolute.
    virtual std::vector<std::string> ProjectSourceFiles() = 0;
    virtual std::string ProjectFolder() = 0;
    virtual int NextValidLine(const std::string& file, int line) = 0;
    // Empty file and line 0 when the address has no source line.
    virtual void LineFromAddress(uint32_t address, std::string& file, int& line) = 0;
    virtual int MaxBreakpoints() = 0;
    virtual bool IsHexOutput() = 0;
    virtual void AddBreakpoint(const std::string& file, int line, uint32_t address) = 0;
    virtual void RemoveBreakpoint(const std::string& file, int line, uint32_t address) = 0;
    virtual void MarkBreakpointLine(const std::string& file, int line, bool on) = 0;
    virtual void SetBreakpointCount(int count) = 0;
    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
};

// The frame's debug command group as the dialog's source.
class GroupBreakpointSource final : public BreakpointSource {
public:
    explicit GroupBreakpointSource(NrDebugCommands& group) : group_(group) {}
    const BREAKPOINTFILE* Chain() override;
    std::vector<std::string> ProjectSourceFiles() override;
    std::string ProjectFolder() override;
    int NextValidLine(const std::string& file, int line) override;
    void LineFromAddress(uint32_t address, std::string& file, int& line) override;
    int MaxBreakpoints() override;
    bool IsHexOutput() override;
    void AddBreakpoint(const std::string& file, int line, uint32_t address) override;
    void RemoveBreakpoint(const std::string& file, int line, uint32_t address) override;
    void MarkBreakpointLine(const std::string& file, int line, bool on) override;
    void SetBreakpointCount(int count) override;
    void ShowMessage(const std::string& text) override;

private:
    NrDebugCommands& group_;
};

// How the Add Breakpoint sheet opens: its pages, the active one and their presets.
struct AddBreakpointPreset {
    bool linePage = true;    // false: the Address page only (hex load file output)
    bool lineActive = true;  // which page is active
    std::string file;
    int line = 0;
    std::string addressText;
};

// What the sheet answers after OK.
struct AddBreakpointAnswer {
    std::string file;
    int line = 0;
    bool addressValid = false;
    uint32_t address = 0;
};

struct BreakpointButtons {
    bool remove = false, editCode = false, removeAll = false;
    bool operator==(const BreakpointButtons&) const = default;
};

class BreakpointsDialogModel {
public:
    BreakpointsDialogModel(BreakpointSource& source, uint32_t addressLimit) : source_(source), limit_(addressLimit) {}

    // The current list from the chain's entries of project files and its address-only entry.
    void FillList();
    // The rows as shown: the last breakpoint of the list first.
    std::vector<BreakpointRow> Rows() const;
    int Count() const { return static_cast<int>(current_.size()); }
    const std::vector<BREAKPOINT>& Current() const { return current_; }
    const std::vector<BREAKPOINT>& Removed() const { return removed_; }
    uint32_t AddressLimit() const { return limit_; }

    // Button states for the selected rows (indices into Rows(), in list order).
    BreakpointButtons Buttons(const std::vector<int>& selected) const;
    // Add: the limit's message, or the sheet's preset from the selected rows (the last one wins).
    std::optional<std::string> AddRefusal() const;
    AddBreakpointPreset PresetFor(const std::vector<int>& selected) const;
    void AddFromSheet(const AddBreakpointAnswer& answer);
    void Remove(const std::vector<int>& selected);
    void RemoveAll();
    // Edit Code: the first selected row becomes the choice.
    void EditCode(const std::vector<int>& selected);
    bool EditCodeChosen() const { return editCode_; }
    const std::string& EditFile() const { return editFile_; }
    int EditLine() const { return editLine_; }

    // After OK: the removed and the current list applied to the chain and the editors.
    void ApplyChanges();

    // The two adding rules; true when the breakpoint was appended.
    bool AddByLine(std::vector<BREAKPOINT>& list, const std::string& file, int line, uint32_t address);
    bool AddByAddress(std::vector<BREAKPOINT>& list, uint32_t address);

private:
    BreakpointSource& source_;
    uint32_t limit_;
    std::vector<BREAKPOINT> current_, removed_;
    bool editCode_ = false;
    std::string editFile_;
    int editLine_ = 1;
};

// The file-open dialog of the Line page: title, default extension and filters.
std::vector<std::pair<std::string, std::string>> LinePageFilters();

// The Line page: a project source file and a line.
class LinePageModel {
public:
    std::string file;
    int line = 0;
    bool valid = false;
    // Leaving the page: none lets it go (the file made absolute when it names one).
    std::optional<DialogRefusal> Validate(const std::string& projectFolder, const std::vector<std::string>& sources);
};

// The Address page: a code address below the limit in the chosen radix.
class AddressPageModel {
public:
    explicit AddressPageModel(uint32_t limit) : limit_(limit) {}
    std::string text;
    bool valid = false;
    uint32_t address = 0;
    bool Hexadecimal() const { return hex_; }
    // The radix buttons convert the text.
    void ChooseDecimal();
    void ChooseHexadecimal();
    std::optional<DialogRefusal> Validate();

private:
    uint32_t limit_;
    bool hex_ = true;
};

}  // namespace nwb
