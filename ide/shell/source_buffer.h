// NrISECEdit: the text buffer of one open source file. It reads a file into
// lines (each keeping its own line end and bytes), writes them back
// atomically, and decides how a line is coloured: the comment rules of C and
// assembly sources (line comments, block comments over lines, "*" lines,
// "COMMENT x" blocks) and the keyword table of a keyword file. The editor
// view shows and edits the text; it asks this class for the spans to colour.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ide/res/strings.h"
#include "ide/shell/shown_text.h"

namespace platform {
class ProfileStore;
}

namespace nwb {

// Answers of ReadFile and ReadStream (string-table ids); other non-zero
// answers are the system's error code of a failed open.
inline constexpr int kReadDataError = res::IDS_CANT_READ_DATA;
inline constexpr int kMaxLineLengthError = res::IDS_MAX_LINE_LENGTH;
inline constexpr int kOutOfMemoryError = res::IDS_OUT_OF_MEMORY;
// WriteFile's answer for a file the user may not write.
inline constexpr int kFileReadOnlyError = res::IDS_FILE_READ_ONLY;

// An existing file the user may not write, or one whose mode lets nobody
// write it (the superuser may write anything, but a file so marked is still
// read-only to the editor). A missing file is not read-only.
bool IsReadOnlyFile(const std::string& path);
// Shown once per split when long lines are wrapped ("%d" = kMaxLineColumns).
inline constexpr unsigned kLinesWrappedMessage = res::IDS_LINES_WRAPPED;

inline constexpr int kMaxLineColumns = 16384;
// A first block this long without any line end is refused.
inline constexpr size_t kLineEndProbeBytes = 16384;
inline constexpr size_t kReadBlockBytes = 32767;
inline constexpr char kCtrlZ = 26;

// Comment kinds: the two profile pairs, extra pairs from kFirstExtraKind on,
// and an assembly line that begins with "*".
inline constexpr int kCommentKind1 = 1;
inline constexpr int kCommentKind2 = 2;
inline constexpr int kFirstExtraKind = 3;
inline constexpr int kStarLineKind = 99;

// The keyword table's shape.
inline constexpr size_t kKeywordSlots = 2048;
inline constexpr size_t kKeywordNameBytes = 24;  // 23 characters and the terminator
inline constexpr size_t kLongKeywordChars = 23;  // from here on: looked up in the file
inline constexpr size_t kMaxWordBytes = 259;
inline constexpr int kNoColour = -1;

// A colour as the profile keeps it: red in the low byte, then green, blue.
using Colour = uint32_t;
constexpr Colour Rgb(int r, int g, int b) {
    return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// "r,g,b", each number taken modulo 256; a missing number is 0.
Colour ParseColourText(const std::string& text);

// One line: its bytes without the line end, and the end it had ("\r\n",
// "\n" or "" for the last line or a wrapped piece).
struct SourceLine {
    std::string text;
    std::string end;
    bool operator==(const SourceLine&) const = default;
};

// The settings of one file kind (a profile section), as the buffer reads them.
struct EditorSettings {
    int chroma = 0;
    int caseSensitive = 0;  // "Case"
    std::string commentStart1, commentEnd1, commentStart2, commentEnd2;
    std::string keywordFile;  // "Keywords"
    std::string extraWordChars, terminatorChars, startChars;
    int tabSize = 3;
    int keepTabs = 1;  // "Keep tabs": 1 the Tab key inserts a tab, 0 spaces to the next tab stop
    int showTabs = 0;  // "Show tabs": tab characters are marked in the view
    int lockFiles = 0;
    std::string fontName = "Courier New";
    int fontSize = 9;
    int fontWeight = 400;
    int fontItalic = 0;
    Colour keyword = Rgb(0, 0, 255);
    Colour quote = Rgb(255, 0, 0);
    Colour comment = Rgb(0, 128, 0);
    Colour defaultText = Rgb(0, 0, 0);
    Colour background = Rgb(255, 255, 255);
};

// The profile sections of the three file kinds.
inline constexpr const char* kAsmFilesSection = "Editor\\ASM Files";
inline constexpr const char* kCFilesSection = "Editor\\C Files";
inline constexpr const char* kDefaultFilesSection = "Editor\\Default Files";
inline constexpr const char* kDefaultKeywordFile = "Default.ini";

EditorSettings ReadEditorSettings(const platform::ProfileStore& profile, const std::string& section);

// What a line's colouring is made of.
enum class SpanKind { Comment, Keyword, Quote };
struct ColourSpan {
    size_t start;
    size_t length;
    SpanKind kind;
    Colour colour;
};

class NrISECEdit {
public:
    NrISECEdit();
    ~NrISECEdit();
    NrISECEdit(const NrISECEdit&) = delete;
    NrISECEdit& operator=(const NrISECEdit&) = delete;

    // ---- settings ----
    // Takes the settings of a file kind; `programFolder` is where a keyword
    // file named without a folder is found. Loads the keyword table.
    void ApplySettings(const EditorSettings& settings, const std::string& programFolder);
    const EditorSettings& Settings() const { return settings_; }
    bool IsColouring() const { return settings_.chroma != 0; }
    int bAssembly_ = 0;  // the assembly flag: "*" lines, "COMMENT", keywords ignoring case

    // ---- the text ----
    const std::vector<SourceLine>& Lines() const { return lines_; }
    void SetLines(std::vector<SourceLine> lines);
    int GetLineCount() const { return static_cast<int>(lines_.size()); }
    // The file's bytes were all valid UTF-8 (else one character per byte).
    bool IsUtf8() const { return shown_.IsUtf8(); }
    // How the lines read last are shown in the view and turned back into bytes.
    const ShownText& Shown() const { return shown_; }
    // The end new lines take: the first line's end, "\n" when none has one.
    std::string DefaultLineEnd() const;
    // Shows the wrap message (22610); the view installs it.
    std::function<void(const std::string&)> showMessage;

    // ---- reading and writing ----
    int ReadFile(const std::string& path);
    int ReadStream(int fd, size_t blockSize);
    // Cuts a text into lines; wraps lines wider than the limit (message once).
    std::vector<SourceLine> SplitIntoLines(std::string_view text);
    // Writes every line with its own end through a temporary that replaces
    // the file; 0, kFileReadOnlyError (a file marked read-only) or another
    // non-zero failure, whose cause `reason` then receives in the system's
    // words, naming the folder when no file could be made there. A failure
    // leaves the old file as it was.
    int WriteFile(const std::string& path, std::string* reason = nullptr) const;
    bool IsReadOnly() const { return readOnly_; }

    // ---- comments ----
    int FindCommentStart(std::string_view text, int& kind);
    int FindCommentEnd(std::string_view text, int kind);
    bool CommentContinues() const { return commentContinues_; }
    bool IsInCommentPair(int line, const std::string& opener, const std::string& closer, const std::string* other) const;
    bool IsLineInComment(int line, int& kind) const;
    int AddCommentPair(const std::string& start, const std::string& end);
    void ResetExtraCommentPairs();
    size_t ExtraPairCount() const { return extraPairs_.size(); }
    // Called when FindCommentStart registers a new pair (everything must be coloured again).
    std::function<void()> onNewCommentPair;
    // Offsets into text, std::string_view::npos when absent.
    size_t FindLast(std::string_view pattern, std::string_view text) const;
    size_t FindCloser(std::string_view opener, std::string_view closer, std::string_view text) const;

    // The comment walk forwards: the state of the next line from this line's
    // state and text. Bit 0 stands for pair 1, bit 1 for pair 2, bit 2 + i for
    // extra pair i; a set bit says the next line begins inside that pair's
    // block comment, exactly as IsInCommentPair answers for it.
    static constexpr int kTrackedExtraPairs = 29;
    uint32_t NextCommentState(uint32_t state, std::string_view line) const;
    // The kind IsLineInComment answers for a line of this state (0: none).
    static int KindOfState(uint32_t state);

    // ---- keywords ----
    bool LoadKeywords();
    void FillKeywordTable(const std::vector<std::string>& names);
    // Finds the next keyword at or after cursor: start and end are offsets
    // into line; the cursor moves to the keyword; colour is its colour.
    bool FindNextKeyword(std::string_view line, size_t& cursor, size_t& start, size_t& end, Colour& colour);
    static uint32_t KeywordSlot(std::string_view word);
    size_t KeywordCount() const;

    // ---- the painter ----
    // The spans of one line that begins inside comment kind `startKind` (0 none).
    std::vector<ColourSpan> ColourLine(std::string_view line, int startKind);

private:
    struct Pair {
        std::string start, end;
    };
    struct KeywordSlotEntry {
        char name[kKeywordNameBytes];
        int length;
        int colour;
    };
    bool IsInQuotes(std::string_view text, size_t pos) const;
    size_t FindText(std::string_view pattern, std::string_view text, size_t from = 0) const;
    bool IsCommentedOut(std::string_view text, size_t pos, const std::string* other) const;
    size_t AcceptedOpener(std::string_view text, const std::string& opener, const std::string* other) const;
    bool PairStep(bool inside, std::string_view line, const std::string& opener, const std::string& closer,
                  const std::string* other) const;
    const std::string* OtherOpener(int kind) const;
    bool IsWordChar(char c) const;
    Colour KeywordColour(KeywordSlotEntry& entry);
    std::string KeywordValue(const std::string& section, const std::string& key) const;
    std::vector<std::string> SectionKeys(const std::string& section) const;
    std::string KeywordFilePath() const;

    EditorSettings settings_;
    std::string programFolder_;
    std::vector<SourceLine> lines_;
    ShownText shown_;
    bool readOnly_ = false;
    bool commentContinues_ = false;
    std::vector<Pair> extraPairs_;
    std::unique_ptr<KeywordSlotEntry[]> keywords_;
    std::string keywordFileText_;
    std::string keywordSection_;  // the section the keywords came from
};

}  // namespace nwb
