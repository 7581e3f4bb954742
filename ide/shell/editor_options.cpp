/*
 * Moves editor, colour and workspace settings between the profile and plain in-memory state.
 * NrEditorPageState holds one record per file kind and `edit`, a working copy of the record that
 * `kind` selects. Init fills them; later changes go into `edit` and reach the records only through
 * OnFileTypeChanged or Commit. Save commits first and then writes all kinds in one profile update.
 * CChromaState turns a record's colour texts into numbers and back, without touching the profile.
 */
#include "ide/shell/editor_options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace nwb {
namespace {

// The profile's value names of one kind, in the order OK writes them.
constexpr const char* kTabSize = "Tab Size";
constexpr const char* kKeepTabs = "Keep Tabs";
constexpr const char* kShowTabs = "Show Tabs";
constexpr const char* kFontName = "Font Name";
constexpr const char* kFontSize = "Font Size";
constexpr const char* kFontWeight = "Font Weight";
constexpr const char* kFontItalic = "Font Italic";
constexpr const char* kFontBold = "Font Bold";
constexpr const char* kKeyword = "Keyword";
constexpr const char* kQuote = "Quote";
constexpr const char* kComment = "Comment";
constexpr const char* kDefaultText = "Default Text";
constexpr const char* kBackground = "Background";
constexpr const char* kChroma = "Chroma";

constexpr const char* kNotANumber = "Enter a whole number.";
constexpr const char* kTabOutOfRange = "Enter a whole number from 1 to 64.";

// An index outside 0 to 2 becomes 0, so the result can index `records` and kFileKindSections
// without a further check; a stored 7 gives 0.
int ClampKind(int kind) { return kind < 0 || kind >= kFileKindCount ? 0 : kind; }

}  // namespace

// Red is the low byte, so 0xC00000 splits into 0, 0 and 192 and gives "0,0,192". The longest text,
// "255,255,255", takes 12 bytes with its terminator and fits the buffer.
std::string FormatColourText(Colour colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%d,%d,%d", static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
    return text;
}

// The freshly built record supplies every fallback: a value missing from the section leaves its
// member unchanged, so an empty section yields the defaults of EditorKindRecord.
EditorKindRecord ReadKindRecord(const platform::ProfileEdit& profile, const std::string& section) {
    EditorKindRecord r;
    auto text = [&](const char* key, const std::string& def) { return profile.GetString(section, key).value_or(def); };
    r.tabSize = profile.GetInt(section, kTabSize, r.tabSize);
    r.showTabs = profile.GetInt(section, kShowTabs, r.showTabs);
    r.keepTabs = profile.GetInt(section, kKeepTabs, r.keepTabs);
    r.fontName = text(kFontName, r.fontName);
    r.fontSize = profile.GetInt(section, kFontSize, r.fontSize);
    r.fontWeight = profile.GetInt(section, kFontWeight, r.fontWeight);
    r.fontItalic = profile.GetInt(section, kFontItalic, r.fontItalic);
    r.fontBold = profile.GetInt(section, kFontBold, r.fontBold);
    ColourRecord& c = r.colours;
    c.keyword = text(kKeyword, c.keyword);
    c.comment = text(kComment, c.comment);
    c.quote = text(kQuote, c.quote);
    c.background = text(kBackground, c.background);
    c.defaultText = text(kDefaultText, c.defaultText);
    c.chroma = profile.GetInt(section, kChroma, c.chroma);
    return r;
}

void WriteKindRecord(platform::ProfileEdit& profile, const std::string& section, const EditorKindRecord& r) {
    profile.WriteInt(section, kTabSize, r.tabSize);
    profile.WriteInt(section, kKeepTabs, r.keepTabs);
    profile.WriteInt(section, kShowTabs, r.showTabs);
    profile.WriteString(section, kFontName, r.fontName);
    profile.WriteInt(section, kFontSize, r.fontSize);
    profile.WriteInt(section, kFontWeight, r.fontWeight);
    profile.WriteInt(section, kFontItalic, r.fontItalic);
    profile.WriteInt(section, kFontBold, r.fontBold);
    profile.WriteString(section, kKeyword, r.colours.keyword);
    profile.WriteString(section, kQuote, r.colours.quote);
    profile.WriteString(section, kComment, r.colours.comment);
    profile.WriteString(section, kDefaultText, r.colours.defaultText);
    profile.WriteString(section, kBackground, r.colours.background);
    profile.WriteInt(section, kChroma, r.colours.chroma);
}

void NrEditorPageState::Init(platform::ProfileStore& store) {
    store.Update([this](platform::ProfileEdit& profile) {
        // Reading with -1 as the default tells a missing index from a stored 0, so that 0 is
        // written only when there was none.
        constexpr int kAbsent = -1;
        kind = profile.GetInt(kEditorOptionsSection, kCurrentKindKey, kAbsent);
        if (kind == kAbsent) {
            profile.WriteInt(kEditorOptionsSection, kCurrentKindKey, 0);
            kind = 0;
        }
        // Must come before `kind` indexes `records` below. A clamped value reaches the profile
        // only with the next Write.
        kind = ClampKind(kind);
        for (int k = 0; k < kFileKindCount; ++k)
            records[static_cast<size_t>(k)] = ReadKindRecord(profile, kFileKindSections[static_cast<size_t>(k)]);
        // Any non-zero value is reduced to 1.
        headerKind = profile.GetInt(kEditorOptionsSection, kTreatHFileAsAsmKey, 1) != 0 ? 1 : 0;
    });
    edit = records[static_cast<size_t>(kind)];
    modified = false;
}

void NrEditorPageState::OnFileTypeChanged(int newKind) {
    newKind = ClampKind(newKind);
    // The edit copy goes back under the old kind before `kind` changes; in the other order the old
    // kind's settings would overwrite the new kind's record. Choosing the kind already shown
    // changes nothing.
    records[static_cast<size_t>(kind)] = edit;
    kind = newKind;
    edit = records[static_cast<size_t>(kind)];
}

FontChoice NrEditorPageState::FontRequest() const {
    return FontChoice{edit.fontName, edit.fontSize, edit.fontWeight, edit.fontItalic != 0};
}

void NrEditorPageState::ApplyFont(const FontChoice& font) {
    edit.fontName = font.face;
    edit.fontSize = font.pointSize;
    edit.fontWeight = font.weight;
    edit.fontItalic = font.italic ? 1 : 0;
    // FontChoice is filled without a separate bold flag, so the flag is derived from the weight:
    // 700 sets it, 400 clears it.
    edit.fontBold = font.weight == kFontWeightBold ? 1 : 0;
    modified = true;
}

// Spaces and tabs around the number are ignored, so " 8 " is taken as 8. When a message is
// returned, edit.tabSize keeps its previous value.
std::optional<std::string> NrEditorPageState::TakeTabSize(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    const std::string t = b == std::string::npos ? "" : text.substr(b, e - b + 1);
    char* end = nullptr;
    const long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
    // strtol leaves `end` at the first character it did not read, so "8x" and "abc" both fail
    // here. An empty text never sets `end`, which is why that test has to come first.
    if (t.empty() || *end != '\0') return std::string(kNotANumber);
    // A number too large for a long arrives as the largest long and is refused here too.
    if (v < kMinTab || v > kMaxTab) return std::string(kTabOutOfRange);
    edit.tabSize = static_cast<int>(v);
    return std::nullopt;
}

void NrEditorPageState::Commit() {
    records[static_cast<size_t>(kind)] = edit;
    modified = false;
}

void NrEditorPageState::Write(platform::ProfileEdit& profile) const {
    profile.WriteInt(kEditorOptionsSection, kCurrentKindKey, kind);
    profile.WriteInt(kEditorOptionsSection, kTreatHFileAsAsmKey, headerKind);
    for (int k = 0; k < kFileKindCount; ++k)
        WriteKindRecord(profile, kFileKindSections[static_cast<size_t>(k)], records[static_cast<size_t>(k)]);
}

// Write reads `records` and not `edit`, so without the Commit the changes to the kind being shown
// would be left out.
bool NrEditorPageState::Save(platform::ProfileStore& store, std::string* reason) {
    Commit();
    return store.Update([this](platform::ProfileEdit& profile) { Write(profile); }, reason);
}

// Without a stored value the option is off.
void NrWksPageState::Init(const platform::ProfileStore& profile) {
    saveWorkspace = profile.GetInt(kWorkspaceOptionsSection, kSaveWorkspaceOptionKey, 0);
}

void NrWksPageState::Write(platform::ProfileEdit& profile) const {
    profile.WriteInt(kWorkspaceOptionsSection, kSaveWorkspaceOptionKey, saveWorkspace);
}

bool NrWksPageState::Save(platform::ProfileStore& profile, std::string* reason) const {
    return profile.Update([this](platform::ProfileEdit& e) { Write(e); }, reason);
}

// The slots follow the enum's order, not the order of the record's members, so each text is
// assigned by slot name.
void CChromaState::LoadColours(const ColourRecord& r) {
    colours[Keywords] = ParseColourText(r.keyword);
    colours[Quotes] = ParseColourText(r.quote);
    colours[Comments] = ParseColourText(r.comment);
    colours[DefaultText] = ParseColourText(r.defaultText);
    colours[Background] = ParseColourText(r.background);
    chroma = r.chroma;
}

// The texts are rebuilt from the numbers, so they come out in the plain "r,g,b" form whatever
// spelling was loaded.
void CChromaState::StoreColours(ColourRecord& r) const {
    r.keyword = FormatColourText(colours[Keywords]);
    r.quote = FormatColourText(colours[Quotes]);
    r.comment = FormatColourText(colours[Comments]);
    r.defaultText = FormatColourText(colours[DefaultText]);
    r.background = FormatColourText(colours[Background]);
    r.chroma = chroma;
}

// `slot` must be from 0 to 4, because it indexes the array unchecked. Slot 4, Background, yields
// the colour of slot 3.
Colour CChromaState::TextColour(int slot) const {
    return slot == DefaultText || slot == Background ? colours[DefaultText] : colours[static_cast<size_t>(slot)];
}

}  // namespace nwb
