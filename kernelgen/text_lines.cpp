/*
 * Cuts text into lines, words and define fields, and reads and replaces whole files. ScanDefine
 * takes its words from Words and hands the third to ReadNumber. ReplaceTextFile is the one-file
 * case of ReplaceTextFiles, which works in three passes: refuse read-only targets, write every
 * output, then commit them together. No state is kept between calls.
 */
#include "kernelgen/text_lines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/outfile.h"

namespace kernelgen {
namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The decimal number at the start of a word, as "%d" reads it.
bool ReadNumber(std::string_view w, uint32_t& value) {
    // Reading stops at the first character that is not a digit, so "12u" gives 12; value is
    // written only on success.
    size_t i = 0;
    bool negative = false;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) negative = w[i++] == '-';
    if (i >= w.size() || !std::isdigit(static_cast<unsigned char>(w[i]))) return false;
    uint64_t v = 0;
    for (; i < w.size() && std::isdigit(static_cast<unsigned char>(w[i])); ++i) {
        v = v * 10 + static_cast<uint64_t>(w[i] - '0');
        // Checked after each digit, so v cannot overflow its 64 bits however long the word is.
        if (v > std::numeric_limits<uint32_t>::max()) return false;
    }
    if (negative) {
        // The lowest number taken is -2147483648. Negatives are stored as 32-bit two's complement,
        // so "-1" becomes 0xFFFFFFFF.
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
        v = (~v + 1) & 0xFFFFFFFFu;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string_view::npos ? text.size() : lf;
        size_t cut = end;
        // Only a CR before an LF is cut: "a\r\nb\r" gives "a" and "b\r". Testing cut > start keeps
        // an empty first line from reading before the text.
        if (lf != std::string_view::npos && cut > start && text[cut - 1] == '\r') --cut;
        lines.emplace_back(text.substr(start, cut - start));
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::vector<std::string> Words(std::string_view line, size_t most) {
    std::vector<std::string> words;
    size_t i = 0;
    while (words.size() < most) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

DefineLine ScanDefine(std::string_view line) {
    DefineLine d;
    // Text after the third word is not looked at, and the first word is handed back without being
    // compared with "#define".
    auto words = Words(line, 3);
    if (words.empty()) return d;
    d.first = words[0];
    d.fields = 1;
    if (words.size() < 2) return d;
    d.second = words[1];
    d.fields = 2;
    if (words.size() < 3 || !ReadNumber(words[2], d.value)) return d;
    d.fields = 3;
    return d;
}

bool ReadTextFile(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    text.clear();
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    // A read error ends the loop just as the end of the file does, so the stream is asked before
    // it is closed; on an error text keeps what was read so far.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    // A path that stat cannot look up, such as a file not there yet, does not count as read-only,
    // so ReplaceTextFiles goes on to open it.
    if (::stat(path.c_str(), &st) != 0) return false;
    // A mode that lets nobody write holds for the superuser too, as in the editor.
    constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
    return ::access(path.c_str(), W_OK) != 0 || (st.st_mode & kAnyWrite) == 0;
}

bool ReplaceTextFile(const std::string& path, const std::string& text, std::string* reason) {
    size_t failed = 0;
    std::string why;
    if (ReplaceTextFiles({{path, text}}, failed, why)) return true;
    if (reason) *reason = std::move(why);
    return false;
}

bool ReplaceTextFiles(const std::vector<TextFileWrite>& files, size_t& failed, std::string& reason) {
    // A read-only file binds the superuser too: every file is looked at before any is opened.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!IsReadOnlyFile(files[i].path)) continue;
        failed = i;
        reason = kReadOnlyFileReason;
        return false;
    }
    // Each output has its own heap object, so the pointers in all stay valid while outs grows.
    std::vector<std::unique_ptr<platform::OutputFile>> outs;
    std::vector<platform::OutputFile*> all;
    for (size_t i = 0; i < files.size(); ++i) {
        outs.push_back(std::make_unique<platform::OutputFile>());
        platform::OutputFile& out = *outs.back();
        all.push_back(&out);
        if (out.open(files[i].path, true) != platform::OutputError::None || !out.write(files[i].text) ||
            !out.finish()) {
            failed = i;
            reason = out.failureText();
            return false;
        }
    }
    if (platform::commitOutputs(all.data(), all.size()) == platform::OutputError::None) return true;
    // Index 0 stands when no output reports a failure of its own, so a reason is still taken from
    // one of them.
    failed = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->failed()) {
            failed = i;
            break;
        }
    reason = all[failed]->failureText();
    return false;
}

}  // namespace kernelgen
