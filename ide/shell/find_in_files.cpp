#include "ide/shell/find_in_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ide/res/strings.h"
#include "ide/shell/output_lines.h"
#include "platform/regular_file.h"

namespace nwb {
namespace {

// Pane output is handed over in pieces of about this size, or after this
// time at the end of a file: many files with few hits neither flood the queue
// with tiny appends nor keep their lines from the pane for long.
using Clock = std::chrono::steady_clock;
constexpr size_t kOutputChunk = 64 * 1024;
constexpr auto kOutputDelay = std::chrono::milliseconds(100);

// White space as the C locale knows it; bytes of 128 and above are not.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

std::vector<std::string> SplitPatterns(const std::string& fileTypes) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t semi = fileTypes.find(';', start);
        out.push_back(fileTypes.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) return out;
        start = semi + 1;
    }
}

enum class EntryKind { File, Folder, Other };

EntryKind KindOf(const std::string& path, unsigned char type) {
    struct stat st {};
    if (type == DT_UNKNOWN) {  // file systems that do not say: ask
        if (::lstat(path.c_str(), &st) != 0) return EntryKind::Other;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
    }
    if (type == DT_DIR) return EntryKind::Folder;
    if (type == DT_REG) return EntryKind::File;
    if (type == DT_LNK) {
        // A link counts as the file it names; a link to a folder is not
        // followed, since a loop of links would never end.
        if (::stat(path.c_str(), &st) != 0) return EntryKind::Other;
        return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
    }
    // Devices and pipes are no text files: reading a pipe could wait forever.
    return EntryKind::Other;
}

// One folder's matching files, then each subfolder's, depth first; names in
// byte order within a folder.
void CollectInto(const std::string& folder, const std::string& pattern, bool subfolders,
                 const std::atomic<int>& stop, std::vector<std::string>& out) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    std::vector<std::string> files, folders;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        EntryKind kind = KindOf(folder + name, e->d_type);
        if (kind == EntryKind::File && MatchFileName(name, pattern)) files.push_back(std::move(name));
        else if (kind == EntryKind::Folder && subfolders) folders.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const std::string& f : files) out.push_back(folder + f);
    for (const std::string& sub : folders) {
        if (stop) return;
        CollectInto(folder + sub + "/", pattern, subfolders, stop, out);
    }
}

// A line holds at most this many characters, its line end (LF, or CR LF) not
// counted; a longer one fails the file. The part of a line carried from one
// block to the next is therefore at most one more byte (the CR of its CR LF).
constexpr size_t kMaxLineChars = 511;
constexpr size_t kMaxPartLine = kMaxLineChars + 1;
constexpr size_t kReadBlock = 128 * 1024;

// How a file's search ended.
enum class FileEnd { Searched, Failed, Stopped };

// Reads one file in blocks of a fixed buffer and reports its matching lines.
// One pass over each block counts line ends, checks line lengths and finds
// the places where the text's first and last bytes stand at the right
// distance; only those are compared whole, and only lines holding the text
// are given to the line rule. Memory does not grow with the file.
class FileSearch {
public:
    FileSearch(const FindParameters& params, FindOutput& out, const std::atomic<int>& stop)
        : params_(params), out_(out), stop_(stop), buffer_(std::make_unique<char[]>(kMaxPartLine + kReadBlock)) {
        needle_ = params_.findWhat;
        if (!params_.matchCase)
            for (char& c : needle_) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
    }

    FileEnd Search(const std::string& path) {
        // Not blocking and regular only: a FIFO or device put there after the
        // listing is skipped like any file that cannot be opened.
        const int fd = platform::OpenRegularFile(path, nullptr, platform::OpenMode::KeepNonBlocking);
        if (fd < 0) return FileEnd::Searched;
        shown_ = FindLinePath(path);
        linesBefore_ = 0;
        FileEnd end = ReadAndScan(fd);
        ::close(fd);
        if (end == FileEnd::Failed) {
            Flush();  // the lines before the failure come before its box
            out_.ReadFailed(res::LoadString(res::IDS_FAILED_READING_FILE) + " '" + shown_ + " '");
        } else if (text_.size() >= kOutputChunk || Clock::now() - flushed_ >= kOutputDelay) {
            Flush();
        }
        return end;
    }

    int Hits() const { return hits_; }
    const std::string& Shown() const { return shown_; }
    void Flush() {
        if (!text_.empty()) out_.Append(text_);
        text_.clear();
        pending_ = 0;
        flushed_ = Clock::now();
    }
    // After a failure: the lines not yet in the pane are not counted either.
    void Drop() {
        text_.clear();
        hits_ -= pending_;
        pending_ = 0;
    }

private:
    FileEnd ReadAndScan(int fd) {
        char* data = buffer_.get();
        size_t used = 0;  // the part line carried over
        for (;;) {
            if (stop_) return FileEnd::Stopped;
            ssize_t got;
            do got = ::read(fd, data + used, kReadBlock);
            while (got < 0 && errno == EINTR);
            if (got < 0) return FileEnd::Failed;
            if (got == 0)  // the last line is searched also without a line end
                return used == 0 || Scan(data, used, true) ? FileEnd::Searched : FileEnd::Failed;
            const size_t before = used;
            used += static_cast<size_t>(got);
            const void* last = ::memrchr(data + before, '\n', used - before);
            size_t complete = 0;
            if (last) {
                complete = static_cast<size_t>(static_cast<const char*>(last) - data) + 1;
                if (!Scan(data, complete, false)) return FileEnd::Failed;
            }
            if (used - complete > kMaxPartLine) return FileEnd::Failed;  // a line too long to read
            std::memmove(data, data + complete, used - complete);
            used -= complete;
        }
    }

    // Whether the line that ends at the line end `at` (the one before it at `prev`) is short enough.
    static bool Fits(const char* d, std::ptrdiff_t prev, size_t at) {
        const size_t chars = at - static_cast<size_t>(prev + 1);
        return chars <= kMaxLineChars || (chars == kMaxPartLine && d[at - 1] == '\r');
    }

    bool EqualAt(const char* d, size_t p) const {
        if (params_.matchCase) return std::memcmp(d + p, needle_.data(), needle_.size()) == 0;
        for (size_t i = 0; i < needle_.size(); ++i)
            if (Lower(static_cast<unsigned char>(d[p + i])) != static_cast<unsigned char>(needle_[i])) return false;
        return true;
    }

    // The line from `lineStart` that holds a place of the text: tested by the
    // line rule, reported once. False when the line is too long. Answers in
    // `next` where the next line starts.
    bool Line(const char* d, size_t n, size_t lineStart, size_t from, std::int64_t number, size_t& next) {
        const void* endp = ::memchr(d + from, '\n', n - from);
        const size_t lineEnd = endp ? static_cast<size_t>(static_cast<const char*>(endp) - d) : n;
        std::string_view line(d + lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxLineChars) return false;
        if (MatchLine(line, params_.findWhat, params_.matchCase != 0, params_.wholeWord != 0)) {
            ++hits_;
            ++pending_;
            text_ += shown_;
            text_ += '(';
            text_ += std::to_string(number);
            text_ += "):\t";
            text_.append(line.data(), line.size());
            text_ += '\n';
            if (text_.size() >= kOutputChunk) Flush();
        }
        next = lineEnd + 1;
        return true;
    }

    // The lines of d[0, n), which starts a line; unless `atEnd`, d[n - 1] is
    // a line end. False when a line is too long.
    bool Scan(const char* d, size_t n, bool atEnd) {
        std::int64_t lines = linesBefore_;  // line ends before the place in hand
        std::ptrdiff_t lastEnd = -1;        // the last line end passed
        size_t next = 0;                    // places before it are in a line already tested
        size_t i = 0;
        const size_t k = needle_.size();
        if (k == 0) {  // every line holds the empty text
            while (i < n) {
                if (!Line(d, n, i, i, lines + 1, next)) return false;
                ++lines;
                i = next;
            }
            linesBefore_ = lines;
            return true;
        }
        const auto first = static_cast<unsigned char>(needle_.front());
        const auto lastByte = static_cast<unsigned char>(needle_.back());
#if defined(__SSE2__)
        // Without match case a letter is compared with the 0x20 bit set,
        // which makes upper and lower case equal and nothing else.
        const bool foldFirst = !params_.matchCase && first >= 'a' && first <= 'z';
        const bool foldLast = !params_.matchCase && lastByte >= 'a' && lastByte <= 'z';
        const __m128i lineEnd = _mm_set1_epi8('\n');
        const __m128i fold = _mm_set1_epi8(0x20);
        const __m128i wantFirst = _mm_set1_epi8(static_cast<char>(first));
        const __m128i wantLast = _mm_set1_epi8(static_cast<char>(lastByte));
        for (; i + k + 15 <= n; i += 16) {
            __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + k - 1));
            const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(head, lineEnd)));
            if (foldFirst) head = _mm_or_si128(head, fold);
            if (foldLast) tail = _mm_or_si128(tail, fold);
            unsigned places = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(head, wantFirst), _mm_cmpeq_epi8(tail, wantLast))));
            if (ends) {
                if (!Fits(d, lastEnd, i + static_cast<size_t>(__builtin_ctz(ends)))) return false;
            } else if (i + 16 - static_cast<size_t>(lastEnd + 1) > kMaxPartLine) {
                return false;
            }
            while (places) {
                const unsigned bit = static_cast<unsigned>(__builtin_ctz(places));
                places &= places - 1;
                const size_t p = i + bit;
                if (p < next || !EqualAt(d, p)) continue;
                const unsigned before = ends & ((1u << bit) - 1);
                const size_t lineStart =
                    before ? i + static_cast<size_t>(31 - __builtin_clz(before)) + 1 : static_cast<size_t>(lastEnd + 1);
                if (!Line(d, n, lineStart, p, lines + __builtin_popcount(before) + 1, next)) return false;
            }
            if (ends) {
                lines += __builtin_popcount(ends);
                lastEnd = static_cast<std::ptrdiff_t>(i) + 31 - __builtin_clz(ends);
            }
        }
#endif
        for (; i < n; ++i) {
            const auto c = static_cast<unsigned char>(d[i]);
            if (i >= next && i + k <= n && EqualAt(d, i)) {
                if (!Line(d, n, static_cast<size_t>(lastEnd + 1), i, lines + 1, next)) return false;
            }
            if (c == '\n') {
                if (!Fits(d, lastEnd, i)) return false;
                ++lines;
                lastEnd = static_cast<std::ptrdiff_t>(i);
            } else if (i - static_cast<size_t>(lastEnd + 1) >= kMaxPartLine) {
                return false;
            }
        }
        (void)first;
        (void)lastByte;
        if (atEnd && !Fits(d, lastEnd, n)) return false;
        linesBefore_ = lines;
        return true;
    }

    const FindParameters& params_;
    FindOutput& out_;
    const std::atomic<int>& stop_;
    std::string needle_;  // lower-cased without match case
    std::unique_ptr<char[]> buffer_;
    std::string shown_, text_;
    std::int64_t linesBefore_ = 0;
    int hits_ = 0;
    int pending_ = 0;  // hits in text_
    Clock::time_point flushed_ = Clock::now();
};

}  // namespace

bool MatchLine(std::string_view line, std::string_view what, bool matchCase, bool wholeWord) {
    if (what.size() > line.size()) return false;
    auto equalAt = [&](size_t at) {
        if (matchCase) return line.compare(at, what.size(), what) == 0;
        for (size_t i = 0; i < what.size(); ++i)
            if (Lower(static_cast<unsigned char>(line[at + i])) != Lower(static_cast<unsigned char>(what[i])))
                return false;
        return true;
    };
    for (size_t at = 0; at + what.size() <= line.size(); ++at) {
        if (!equalAt(at)) continue;
        if (!wholeWord) return true;
        const bool before = at == 0 || IsBlank(static_cast<unsigned char>(line[at - 1]));
        const size_t end = at + what.size();
        const bool after = end == line.size() || IsBlank(static_cast<unsigned char>(line[end]));
        if (before && after) return true;
    }
    return false;
}

bool MatchFileName(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*") return true;
    // Iterative wildcard match with one backtrack point for the last "*".
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> CollectFiles(const std::string& folder, const std::string& fileTypes, bool subfolders,
                                      const std::atomic<int>& stop) {
    std::vector<std::string> out;
    for (const std::string& pattern : SplitPatterns(fileTypes)) {
        if (stop) return {};
        // An empty piece names no file.
        if (!pattern.empty()) CollectInto(folder, pattern, subfolders, stop, out);
    }
    if (stop) return {};
    return out;
}

int SearchFiles(const FindParameters& params, FindOutput& out, const std::atomic<int>& stop) {
    std::string folder = params.folder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    out.Append(res::LoadString(res::IDS_SEARCHING_FOR) + params.findWhat + "'...\n");
    // Whatever fails on the way (memory, above all) is said in the pane, and
    // the summary still ends the search.
    auto failed = [&](const std::string& what) {
        out.Append(res::LoadString(res::IDS_FAILED_READING_FILE) + " '" + FindLinePath(what) + " '\n");
    };
    std::vector<std::string> files;
    try {
        files = CollectFiles(folder, params.fileTypes, params.subfolders != 0, stop);
    } catch (const std::exception&) {
        failed(folder);
    }
    int hits = 0;
    try {
        FileSearch search(params, out, stop);
        for (const std::string& file : files) {
            FileEnd end;
            try {
                end = search.Search(file);
            } catch (const std::exception&) {
                search.Drop();
                failed(file);
                continue;
            }
            if (end == FileEnd::Stopped) break;
        }
        try {
            search.Flush();
        } catch (const std::exception&) {
            search.Drop();
            failed(folder);
        }
        hits = search.Hits();
    } catch (const std::exception&) {
        failed(folder);
    }
    if (stop) {
        out.Append(std::string("\n").append(res::LoadString(res::IDS_TOOL_CANCELLED)));
    } else if (hits > 0) {
        out.Append(std::string("\n").append(std::to_string(hits)).append(res::LoadString(res::IDS_OCCURRENCES_FOUND)) +
                   "\n");
    } else {
        out.Append(res::LoadString(res::IDS_CANNOT_FIND_STRING) + "'" + params.findWhat + "'\n");
    }
    return hits;
}

}  // namespace nwb
