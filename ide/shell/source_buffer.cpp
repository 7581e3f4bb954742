// NrISECEdit's lines: settings, reading a file into lines and writing them back.
#include "ide/shell/source_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <new>
#include <unistd.h>

#include "ide/res/strings.h"
#include "platform/gcc12_warnings.h"
#include "platform/outfile.h"
#include "platform/profile_store.h"
#include "platform/regular_file.h"

namespace nwb {
namespace {

constexpr int kMinTabSize = 1;
constexpr int kMaxTabSize = 64;

}  // namespace

// Reads up to three comma-separated decimal parts. A missing or non-numeric part counts as 0 and
// only the low eight bits are kept, so "300,10" gives 44, 10, 0.
Colour ParseColourText(const std::string& text) {
    int part[3] = {0, 0, 0};
    size_t pos = 0;
    for (int& v : part) {
        if (pos > text.size()) break;
        size_t comma = text.find(',', pos);
        std::string number = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        v = static_cast<int>(std::strtol(number.c_str(), nullptr, 10)) & 0xFF;
        if (comma == std::string::npos) break;
        // After a trailing comma pos equals the text's size, which find and substr still accept;
        // the empty number then reads as 0.
        pos = comma + 1;
    }
    return Rgb(part[0], part[1], part[2]);
}

EditorSettings ReadEditorSettings(const platform::ProfileStore& profile, const std::string& section) {
    EditorSettings s;
    auto text = [&](const char* key, const std::string& def) { return profile.GetString(section, key, def); };
    auto colour = [&](const char* key, Colour def) {
        // Only an absent key keeps the default; a key that is present but empty is parsed and
        // gives 0, 0, 0.
        auto v = profile.GetString(section, key);
        return v ? ParseColourText(*v) : def;
    };
    s.chroma = profile.GetInt(section, "Chroma", s.chroma);
    s.caseSensitive = profile.GetInt(section, "Case", s.caseSensitive);
    s.commentStart1 = text("Comment Start 1", "");
    s.commentEnd1 = text("Comment End 1", "");
    s.commentStart2 = text("Comment Start 2", "");
    s.commentEnd2 = text("Comment End 2", "");
    s.keywordFile = text("Keywords", "");
    s.extraWordChars = text("Extra word chars", "");
    s.terminatorChars = text("Terminator chars", "");
    s.startChars = text("Start chars", "");
    s.tabSize = profile.GetInt(section, "Tab size", s.tabSize);
    // A size out of range falls back to the default instead of the nearest bound, so 0 and 65 both
    // give the default.
    if (s.tabSize < kMinTabSize || s.tabSize > kMaxTabSize) s.tabSize = EditorSettings{}.tabSize;
    s.keepTabs = profile.GetInt(section, "Keep tabs", s.keepTabs);
    s.showTabs = profile.GetInt(section, "Show tabs", s.showTabs);
    s.lockFiles = profile.GetInt(section, "Lock files", s.lockFiles);
    s.fontName = text("Font name", s.fontName);
    s.fontSize = profile.GetInt(section, "Font size", s.fontSize);
    s.fontWeight = profile.GetInt(section, "Font weight", s.fontWeight);
    s.fontItalic = profile.GetInt(section, "Font italic", s.fontItalic);
    s.keyword = colour("Keyword", s.keyword);
    s.quote = colour("Quote", s.quote);
    s.comment = colour("Comment", s.comment);
    s.defaultText = colour("Default Text", s.defaultText);
    s.background = colour("Background", s.background);
    return s;
}

NrISECEdit::NrISECEdit() : lines_(1) {}
NrISECEdit::~NrISECEdit() = default;

void NrISECEdit::ApplySettings(const EditorSettings& settings, const std::string& programFolder) {
    settings_ = settings;
    programFolder_ = programFolder;
    LoadKeywords();
}

void NrISECEdit::SetLines(std::vector<SourceLine> lines) {
    lines_ = std::move(lines);
    // The buffer keeps at least one line, as the constructor and ReadFile also ensure.
    if (lines_.empty()) lines_.emplace_back();
}

// The first line's end stands for the whole buffer; when that line has none, as in a text of a
// single line, LF is used.
std::string NrISECEdit::DefaultLineEnd() const {
    return !lines_.empty() && !lines_.front().end.empty() ? lines_.front().end : std::string("\n");
}

int NrISECEdit::ReadFile(const std::string& path) {
    // A FIFO or device is refused at the open: it could block or never end.
    const int fd = platform::OpenRegularFile(path);
    // A failed open must not return 0, which means success here, so an unset errno becomes EIO.
    if (fd < 0) return errno != 0 ? errno : EIO;
    lines_.clear();
    const int result = ReadStream(fd, kReadBlockBytes);
    ::close(fd);
    // The former lines were cleared before the read, so a failure leaves one empty line and not
    // the old text.
    if (result != 0) {
        lines_.assign(1, SourceLine{});
        return result;
    }
    if (lines_.empty()) lines_.emplace_back();
    readOnly_ = IsReadOnlyFile(path);
    return 0;
}

int NrISECEdit::ReadStream(int fd, size_t blockSize) {
    try {
        std::string all;
        std::string block(blockSize, '\0');
        bool first = true;
        for (;;) {
            ssize_t n = ::read(fd, block.data(), blockSize);
            // A read interrupted by a signal has delivered nothing and is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return kReadDataError;
            if (n == 0) break;
            std::string_view got(block.data(), static_cast<size_t>(n));
            if (first) {
                // A first block without any line end is not a text the editor can show.
                if (got.find_first_of("\r\n") == std::string_view::npos && got.size() >= kLineEndProbeBytes)
                    return kMaxLineLengthError;
                first = false;
            }
            // A NUL byte anywhere refuses the file as not being text.
            if (got.find('\0') != std::string_view::npos) return kReadDataError;
            all.append(got);
        }
        if (all.empty()) {
            lines_.clear();
            shown_ = ShownText();
            return 0;
        }
        // Only one trailing kCtrlZ is dropped. If it was the sole byte, the text is now empty, no
        // lines result, and ReadFile supplies the empty one.
        if (all.back() == kCtrlZ) all.pop_back();
        const bool utf8 = IsAllUtf8(all);
        shown_ = ShownText::For({}, utf8);
        std::vector<SourceLine> lines = SplitIntoLines(all);
        if (lines.empty() && !all.empty()) return kReadDataError;
        shown_ = ShownText::For(lines, utf8);
        lines_ = std::move(lines);
        return 0;
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryError;
    }
}

// Splits at LF, keeping each line's own end, so joining text and end of all lines restores the
// input. "a\nb\n" gives "a", "b" and a last empty line without an end.
std::vector<SourceLine> NrISECEdit::SplitIntoLines(std::string_view text) {
    std::vector<SourceLine> lines;
    if (text.empty()) return lines;
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    const size_t tab = static_cast<size_t>(settings_.tabSize > 0 ? settings_.tabSize : 1);
    bool warned = false;
    size_t pos = 0;
    for (;;) {
        size_t lf = text.find('\n', pos);
        std::string_view piece = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        std::string_view end;
        if (lf != std::string_view::npos) {
            end = "\n";
            // Only a CR directly before the LF belongs to the line end; any other CR stays in the
            // text.
            if (!piece.empty() && piece.back() == '\r') {
                piece.remove_suffix(1);
                NV_GCC12_IGNORE_BEGIN("-Wmaybe-uninitialized")
                end = "\r\n";
                NV_GCC12_IGNORE_END
            }
        }
        // Wrap a line wider than the limit: the cut pieces have no line end.
        const size_t limit = kMaxLineColumns - end.size();
        // Most lines are too short to reach the limit even if every character were a tab.
        for (; piece.size() * tab > limit;) {
            // width counts the columns used so far; cut becomes the first byte that no longer
            // fits, or stays at the piece's size when all of it fits.
            size_t width = 0, cut = piece.size();
            for (size_t i = 0; i < piece.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(piece[i]);
                if (shown_.IsUtf8() && (c & 0xC0) == 0x80) continue;  // a UTF-8 continuation byte takes no column
                // A tab reaches to the next tab stop: with a tab size of 4 and 5 columns used, it
                // takes 3 and ends at column 8.
                const size_t w = c == '\t' ? tab - width % tab : 1;
                if (width + w > limit) {
                    cut = i;
                    break;
                }
                width += w;
            }
            // The loop condition assumes the widest case, so a piece that gets here may still fit
            // whole.
            if (cut >= piece.size()) break;
            // When even the first character is wider than the limit, one byte is taken anyway;
            // otherwise the loop would add empty pieces forever.
            if (cut == 0) cut = 1;
            // The user is told once per split, however many lines are wrapped.
            if (!warned && showMessage) {
                char message[256];
                std::snprintf(message, sizeof message, res::LoadString(kLinesWrappedMessage).c_str(), kMaxLineColumns);
                showMessage(message);
            }
            warned = true;
            lines.push_back({std::string(piece.substr(0, cut)), ""});
            piece.remove_prefix(cut);
        }
        lines.push_back({std::string(piece), std::string(end)});
        // The rest after the last LF, even if empty, has just been added as the final line.
        if (lf == std::string_view::npos) break;
        pos = lf + 1;
    }
    return lines;
}

// A path that stat cannot reach, such as a new file, is not read-only, so WriteFile can go on to
// create it.
bool IsReadOnlyFile(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return false;
    constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
    // access alone is not enough: for root it can succeed on a file whose mode has no write bit,
    // so the mode is tested too.
    return ::access(path.c_str(), W_OK) != 0 || (st.st_mode & kAnyWrite) == 0;
}

// Returns 0, kFileReadOnlyError, or EIO with the system's text in reason when the caller passed
// one. The read-only refusal leaves reason untouched.
int NrISECEdit::WriteFile(const std::string& path, std::string* reason) const {
    if (IsReadOnlyFile(path)) return kFileReadOnlyError;
    platform::OutputFile out;
    // Only a file marked read-only is "read only": an unwritable folder or a
    // full disk is said as the system says it.
    const auto failed = [&out, reason] {
        if (reason) *reason = out.failureText();
        return EIO;
    };
    if (out.open(path, true) != platform::OutputError::None) return failed();
    for (const SourceLine& line : lines_)
        if (!out.write(line.text) || !out.write(line.end)) return failed();
    platform::OutputFile* files[] = {&out};
    // Success is reported only once the commit has gone through, not when the last line is
    // written.
    return platform::commitOutputs(files, 1) == platform::OutputError::None ? 0 : failed();
}

}  // namespace nwb
