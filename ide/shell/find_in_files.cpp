#include "ide/shell/find_in_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "ide/res/strings.h"
#include "platform/gcc12_warnings.h"

namespace nwb {
namespace {

constexpr size_t kReadBlock = 256 * 1024;
// Pane output is handed over in pieces of about this size, so a file with
// many hits neither floods the queue with tiny appends nor waits to its end.
constexpr size_t kOutputChunk = 64 * 1024;

// White space as the C locale knows it; bytes of 128 and above are not.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

void LowerInto(std::string& out, const char* data, size_t size) {
    out.resize(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(Lower(static_cast<unsigned char>(data[i])));
}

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

// Reads one file in blocks and reports its matching lines. Only lines that
// hold the text as plain bytes (lower-cased without match case) are tested
// by the line rule, so most of a file is passed over by one memory search.
class FileSearch {
public:
    FileSearch(const FindParameters& params, FindOutput& out, const std::atomic<int>& stop)
        : params_(params), out_(out), stop_(stop) {
        if (params_.matchCase)
            needle_ = params_.findWhat;
        else
            LowerInto(needle_, params_.findWhat.data(), params_.findWhat.size());
    }

    // False when a stop request ended the search.
    bool Search(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return true;  // skipped without a message
        path_ = &path;
        line_ = 1;
        used_ = 0;
        bool failed = false, stopped = false;
        for (;;) {
            if (stop_) {
                stopped = true;
                break;
            }
            Reserve(used_ + kReadBlock);
            ssize_t got;
            do got = ::read(fd, buffer_.get() + used_, kReadBlock);
            while (got < 0 && errno == EINTR);
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0) {
                // The last line is searched also without a line end.
                if (used_ > 0) ScanLines(used_);
                break;
            }
            const size_t before = used_;
            used_ += static_cast<size_t>(got);
            // Only the new bytes can hold the last line end.
            const void* last = ::memrchr(buffer_.get() + before, '\n', used_ - before);
            if (!last) continue;  // a line longer than the block so far
            const size_t complete = static_cast<size_t>(static_cast<const char*>(last) - buffer_.get()) + 1;
            ScanLines(complete);
            std::memmove(buffer_.get(), buffer_.get() + complete, used_ - complete);
            used_ -= complete;
        }
        ::close(fd);
        Flush();
        if (failed) out_.ReadFailed(res::LoadString(res::IDS_FAILED_READING_FILE) + " '" + path + " '");
        return !stopped;
    }

    int Hits() const { return hits_; }
    void Flush() {
        if (!text_.empty()) out_.Append(text_);
        text_.clear();
    }

private:
    void Reserve(size_t need) {
        if (need <= capacity_) return;
        const size_t capacity = std::max(need, capacity_ * 2);
        auto bigger = std::make_unique<char[]>(capacity);
        if (used_) std::memcpy(bigger.get(), buffer_.get(), used_);
        buffer_ = std::move(bigger);
        capacity_ = capacity;
    }

    // The lines in the buffer's first `size` bytes.
    void ScanLines(size_t size) {
        const char* data = buffer_.get();
        const char* hay = data;
        if (!params_.matchCase) {
            LowerInto(lowered_, data, size);
            hay = lowered_.data();
        }
        size_t counted = 0;  // line ends counted up to here
        size_t from = 0;
        while (from < size) {
            size_t at;
            if (needle_.empty()) {
                at = from;
            } else {
                const void* p = ::memmem(hay + from, size - from, needle_.data(), needle_.size());
                if (!p) break;
                at = static_cast<size_t>(static_cast<const char*>(p) - hay);
            }
            // The line that holds the place.
            const void* nl = from < at ? ::memrchr(data + from, '\n', at - from) : nullptr;
            size_t lineStart = nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) + 1 : from;
            const void* endp = ::memchr(data + at, '\n', size - at);
            size_t lineEnd = endp ? static_cast<size_t>(static_cast<const char*>(endp) - data) : size;
            line_ += static_cast<int>(std::count(data + counted, data + lineStart, '\n'));
            counted = lineStart;
            std::string_view line(data + lineStart, lineEnd - lineStart);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (MatchLine(line, params_.findWhat, params_.matchCase != 0, params_.wholeWord != 0)) {
                ++hits_;
                text_ += *path_;
                text_ += '(';
                text_ += std::to_string(line_);
                text_ += "):\t";
                text_.append(line.data(), line.size());
                text_ += '\n';
                if (text_.size() >= kOutputChunk) Flush();
            }
            if (!endp) {
                from = size;
                break;
            }
            from = lineEnd + 1;
        }
        line_ += static_cast<int>(std::count(data + counted, data + size, '\n'));
    }

    const FindParameters& params_;
    FindOutput& out_;
    const std::atomic<int>& stop_;
    std::string needle_;
    const std::string* path_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0, used_ = 0;
    std::string lowered_, text_;
    int line_ = 1;
    int hits_ = 0;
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
    const std::vector<std::string> files = CollectFiles(folder, params.fileTypes, params.subfolders != 0, stop);
    FileSearch search(params, out, stop);
    for (const std::string& file : files)
        if (!search.Search(file)) break;
    if (stop) {
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        out.Append("\n" + res::LoadString(res::IDS_TOOL_CANCELLED));
        NV_GCC12_IGNORE_END
    } else if (search.Hits() > 0) {
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        out.Append("\n" + std::to_string(search.Hits()) + res::LoadString(res::IDS_OCCURRENCES_FOUND) + "\n");
        NV_GCC12_IGNORE_END
    } else {
        out.Append(res::LoadString(res::IDS_CANNOT_FIND_STRING) + "'" + params.findWhat + "'\n");
    }
    return search.Hits();
}

}  // namespace nwb
