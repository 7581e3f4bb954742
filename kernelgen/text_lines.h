// Line and word reading shared by the header and device-file parsers. Lines
// are read whole: a line ends at LF, and a CR just before it is not part of
// the line; text after the last LF is a last line. Files are written with CR
// LF line ends on every platform.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kernelgen {

inline constexpr const char* kLineEnd = "\r\n";

std::vector<std::string> SplitLines(std::string_view text);
std::string Trim(std::string_view s);
// Blank-separated words, as a C scanner's "%s" takes them.
std::vector<std::string> Words(std::string_view line, size_t most);

// A "#define NAME value" line read as word, word, decimal number: how many
// of the three fields were read (the scanner's count: 0 for an empty line).
// A number must start with a digit or a sign and a digit, and fit 32 bits;
// otherwise it is not read.
struct DefineLine {
    int fields = 0;
    std::string first, second;
    uint32_t value = 0;
};
DefineLine ScanDefine(std::string_view line);

// Whole files. Reading fails when the file cannot be opened. Writing goes
// through a temporary beside the file, renamed over it when complete (the
// file's mode is kept); on failure the file and its folder are as before.
// A read-only file (one whose mode lets nobody write it, whoever asks) is
// never replaced. A failed write gives its cause in `reason` when asked:
// kReadOnlyFileReason, or the system's reason, naming the folder when no file
// could be made there.
inline constexpr const char* kReadOnlyFileReason = "the file is read-only";
bool IsReadOnlyFile(const std::string& path);
bool ReadTextFile(const std::string& path, std::string& text);
bool ReplaceTextFile(const std::string& path, const std::string& text, std::string* reason = nullptr);
// Several files replaced together: every one is checked and written before any is renamed
// over its old file, so either all are new or all are as they were. On failure `failed` is the
// index of the file that could not be written and `reason` its cause.
struct TextFileWrite {
    std::string path;
    std::string text;
};
bool ReplaceTextFiles(const std::vector<TextFileWrite>& files, size_t& failed, std::string& reason);

// A rewrite between the delimiters: done, refused by the file's text (a delimiter missing or
// broken), or not written (read-only, a folder at the path, a full disk); the file is kept
// unless done.
enum class RewriteResult { Written, ParseFailed, WriteFailed };

}  // namespace kernelgen
