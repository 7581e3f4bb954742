// The Options sheet's editor and workspace pages, and "Syntax Coloring", as
// plain states over the profile: one settings record per file kind (tabs,
// font, colours), the ".h" choice, the kind last shown, and whether the
// window layout is saved with a project. The Qt pages show them.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "ide/project/ui_services.h"
#include "ide/shell/project_commands.h"
#include "ide/shell/source_buffer.h"
#include "platform/profile_store.h"

namespace nwb {

inline constexpr int kFileKindCount = 3;
// Kind index 0 ASM, 1 C, 2 Default, everywhere.
inline constexpr std::array<const char*, kFileKindCount> kFileKindSections = {kAsmFilesSection, kCFilesSection,
                                                                             kDefaultFilesSection};
inline constexpr std::array<const char*, kFileKindCount> kFileKindNames = {"ASM Files", "C Files", "Default Files"};
inline constexpr const char* kEditorOptionsSection = "Editor";
inline constexpr const char* kTreatHFileAsAsmKey = "TreatHFileAsASM";
inline constexpr const char* kCurrentKindKey = "CurrentTypeFileIndex";
// The workspace page's value is the project commands' (they read it when a project closes).
inline constexpr const char* kWorkspaceOptionsSection = kWorkspaceProfileSection;
inline constexpr const char* kSaveWorkspaceOptionKey = kSaveWorkspaceProfileKey;
inline constexpr int kFontWeightBold = 700;

// The five colour texts ("r,g,b") and the colouring switch of one kind.
struct ColourRecord {
    std::string keyword = "0,0,192";
    std::string comment = "0,255,0";
    std::string quote = "255,0,0";
    std::string background = "255,255,255";
    std::string defaultText = "0,0,0";
    int chroma = 1;
    bool operator==(const ColourRecord&) const = default;
};

// One kind's settings as the editor page keeps them (the page's defaults).
struct EditorKindRecord {
    int tabSize = 4;
    int showTabs = 0;
    int keepTabs = 1;
    std::string fontName = "Courier New";
    int fontSize = 9;
    int fontWeight = 400;
    int fontItalic = 0;
    int fontBold = 0;
    ColourRecord colours;
    bool operator==(const EditorKindRecord&) const = default;
};

// "%d,%d,%d" from the red (low byte), green and blue bytes.
std::string FormatColourText(Colour colour);
EditorKindRecord ReadKindRecord(const platform::ProfileEdit& profile, const std::string& section);
// The fourteen values in the page's order.
void WriteKindRecord(platform::ProfileEdit& profile, const std::string& section, const EditorKindRecord& record);

// "Editor" (234).
class NrEditorPageState {
public:
    static constexpr int kMinTab = 1;
    static constexpr int kMaxTab = 64;

    // Initialisation: the kind last shown (0 written when absent), the three
    // records, the edit copy and the ".h" choice (absent: assembly).
    void Init(platform::ProfileStore& profile);
    // The edit copy back into the kind shown so far; the new kind's record becomes it.
    void OnFileTypeChanged(int kind);
    // The font dialog's request and answer for the edit copy.
    FontChoice FontRequest() const;
    void ApplyFont(const FontChoice& font);
    // The tab-size text as the page exchanges it: the message when it is no
    // whole number from 1 to 64 (the page stays), else it is taken.
    std::optional<std::string> TakeTabSize(const std::string& text);
    // OK and Apply: the edit copy back into its kind's record.
    void Commit();
    // "CurrentTypeFileIndex" and "TreatHFileAsASM", then every kind's values.
    void Write(platform::ProfileEdit& profile) const;
    // Commit, then Write in one update of the profile. False when the profile
    // could not be written (it keeps its old text); `reason` then receives
    // the system's reason.
    bool Save(platform::ProfileStore& profile, std::string* reason = nullptr);

    int kind = 0;
    int headerKind = 1;  // 1: ".h" files are assembly, 0: C
    std::array<EditorKindRecord, kFileKindCount> records;
    EditorKindRecord edit;
    bool modified = false;
};

// "Workspace" (253).
struct NrWksPageState {
    void Init(const platform::ProfileStore& profile);
    void Write(platform::ProfileEdit& profile) const;
    // As the editor page's Save.
    bool Save(platform::ProfileStore& profile, std::string* reason = nullptr) const;
    int saveWorkspace = 0;
};

// "Syntax Coloring" (3925): the colours of one kind as numbers.
class CChromaState {
public:
    enum Slot { Keywords = 0, Quotes, Comments, DefaultText, Background, kSlotCount };
    void LoadColours(const ColourRecord& record);
    void StoreColours(ColourRecord& record) const;
    // A sample label's text colour: its own, the default-text colour for the
    // "Default Text" and "Background" samples.
    Colour TextColour(int slot) const;
    std::array<Colour, kSlotCount> colours{};
    int chroma = 0;
};
inline constexpr std::array<const char*, CChromaState::kSlotCount> kChromaSlotNames = {
    "Keywords", "Quotes", "Comments", "Default Text", "Background"};

}  // namespace nwb
