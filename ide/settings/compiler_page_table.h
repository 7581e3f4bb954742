// What tells the five C compiler pages apart, as table rows: the categories
// with their templates, every control with its caption, the record member it
// edits and the switch that enables it, the pieces of the project-mode option
// text in their order, and the few choices of "Set Default" and the include
// browser. One page core (compiler_pages.h) runs every family from its table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ide/settings/compiler_options.h"

namespace nwb {

enum class CompilerCategoryKind { General, Warnings, Optimizations, Preprocessor, CodeGeneration, Memory, SectionNames };

struct CompilerCategoryRow {
    const char* name;
    int templateId;  // the page widget's object name
};

enum class CompilerControlKind {
    Check,    // a flag member; a warning or a disabling box when `warning`/`disabling` is set
    Radio,    // `flag` (or `text`) takes `value` (or `textValue`); one group per `group`
    Edit,     // a text member, stored by `rule`
    Browse,   // the include folder browser
    SetDefault,
    Note,     // a static text
};

// How an edit stores its text while typing and when it loses the focus.
enum class EditRule {
    Plain,        // the text as it is, both times
    TrimTyping,   // trimmed while typing, as it is when left
    Trimmed,      // trimmed both times
    TrimOnLeave,  // nothing while typing, trimmed when left
};

// What a control does in file mode.
enum class FileMode { Keep, Hide, Disable };

// A row's extra condition beyond its own switch.
enum class Requirement {
    None,
    DebugInfo,    // "-g" supported and the debug information on (Velk's C source in the assembly)
    SmallModel,   // one of the two small memory models (Velk's static frame)
    NoStaticFrame,  // a large memory model: not with the static frame, never on VelkPlus
};

// A radio group's choice when its member's radio is missing.
enum class Fallback {
    None,
    OutOfRange,   // this radio when the member matches none of the group
    WhenMissing,  // also when the member's radio is disabled
};

template <class Record>
struct CompilerControl {
    int id;
    CompilerControlKind kind;
    const char* caption;
    int category;
    const char* group = nullptr;      // the group box it stands in
    const char* item = nullptr;       // the switch that enables it; null: always enabled
    int32_t Record::*flag = nullptr;  // Check, Radio
    int32_t value = 1;                // Radio
    std::string Record::*text = nullptr;  // Edit; Radio of a text member
    const char* textValue = nullptr;      // Radio of a text member
    EditRule rule = EditRule::Plain;
    int warning = -1;    // index into WarningChecks
    int disabling = -1;  // index into OptimisationChecks
    FileMode fileMode = FileMode::Keep;
    Requirement need = Requirement::None;
    Fallback fallback = Fallback::None;
    bool keepHidden = false;  // an unsupported edit keeps its member (Velk's section names)
};

// One piece of the project-mode option text.
enum class TextPieceKind {
    Flag,      // prefix when the flag member equals value
    Text,      // prefix and the text when the text is not empty
    Always,    // prefix and the text
    Level,     // prefix and the flag member (the optimisation level) in decimal
    Warnings,  // the warnings text; `trimWarnings` families drop its leading blanks and add one
};

template <class Record>
struct TextPiece {
    TextPieceKind kind;
    const char* prefix;
    int32_t Record::*flag = nullptr;
    int32_t value = 1;
    std::string Record::*text = nullptr;
};

template <class Record>
struct CompilerFamilyTable {
    const char* caption;  // the tab title
    std::vector<CompilerCategoryRow> categories;
    std::vector<CompilerCategoryKind> kinds;  // per category
    std::vector<CompilerControl<Record>> controls;
    std::vector<TextPiece<Record>> projectText;
    // "-Wa" counts at the end of the warnings text after "Wa" (2) or after "-Wa" (3).
    std::size_t accuracyTail = 2;
    // Showing the warnings clears the flags of absent switches (false: only ever sets them).
    bool warningsClear = true;
    // A project switch "-Ov" counts as removed in a file.
    bool reportOverlay = false;
    // The project-mode text takes the warnings without their leading blanks (the member loses them too).
    bool trimWarnings = false;
    // The include browser: separator before a new folder, and whether the text is trimmed first.
    const char* browseSeparator = " ,";
    bool browseTrims = false;
    // "Set Default": OrvoB asks overlay or not; Velk passes its memory model.
    int32_t Record::*overlay = nullptr;
    std::string Record::*model = nullptr;
};

const CompilerFamilyTable<OrvoNCompilerOptions>& FamilyTable(const OrvoNCompilerOptions*);
const CompilerFamilyTable<OrvoBCompilerOptions>& FamilyTable(const OrvoBCompilerOptions*);
const CompilerFamilyTable<OrvoDCompilerOptions>& FamilyTable(const OrvoDCompilerOptions*);
const CompilerFamilyTable<DalenACompilerOptions>& FamilyTable(const DalenACompilerOptions*);
const CompilerFamilyTable<VelkCompilerOptions>& FamilyTable(const VelkCompilerOptions*);

// The warning captions and switches, in the order of WarningChecks.
struct WarningRow {
    const char* caption;
    const char* item;
};
extern const WarningRow kWarningRows[kWarningChecks];

// The string-table texts of the category combo and the option-text heading.
inline constexpr const char* kCategoryCombo = "Category:";
inline constexpr const char* kProjectSettingsText = "Project Settings";
inline constexpr const char* kSelectIncludeTitle = "Select include directory";

// Control ids the page widget treats alike on every family.
inline constexpr int kIdCompilerCategory = 1248;
inline constexpr int kIdOptionText = 1235;
inline constexpr int kIdOptionHeading = 1384;
inline constexpr int kIdSetDefault = 1291;
inline constexpr int kIdIncludeEdit = 1003;
inline constexpr int kIdIncludeBrowse = 1241;
// The OrvoB linker-defaults dialog.
inline constexpr int kIdOverlayDialog = 314;
inline constexpr int kIdNonOverlay = 1390;
inline constexpr int kIdOverlay = 1391;
inline constexpr const char* kOverlayDialogCaption = "Select Linker Default Options for:";

}  // namespace nwb
