// The records of kept copies: written whole beside the other records, read
// back, and a copy tied to a file by them.
#include "platform/kept_copy_record.h"

#include "platform/file_identity.h"
#include "platform/folder_reader.h"
#include "platform/leftover_names.h"
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {
namespace {

constexpr const char* kRecordHead = "nvkept 1";
// The new text's head is keyed at no fewer bytes apart than this, and at no more places than kMarks.
constexpr unsigned long long kLeastMarkStep = 64;
constexpr unsigned long long kMarks = 256;
// The name a record has while it is written; it takes its own once whole.
constexpr const char* kUnfinishedRecord = ".part";

// A path on one line: '%' and a line break stand as "%25" and "%0A".
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && text.compare(i, 3, "%25") == 0) {
            out += '%';
            i += 2;
        } else if (text[i] == '%' && text.compare(i, 3, "%0A") == 0) {
            out += '\n';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool writeWhole(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string recordText(const KeptCopyRecord& r) {
    std::string text = std::string(kRecordHead) + "\ncopy " + escaped(r.copy) + "\nfile " + escaped(r.file) +
                       "\nidentity " + std::to_string(r.device) + " " + std::to_string(r.inode) + "\nnew " +
                       std::to_string(r.newSize) + " " + r.newKey + "\nmarks " + std::to_string(r.markStep);
    for (const std::string& mark : r.marks) text += " " + mark;
    return text + "\n";
}

// Written under another name, then renamed: a record is there whole or not at all.
bool putRecord(const std::string& path, const std::string& text) {
    const std::string part = path + kUnfinishedRecord;
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool ok = writeWhole(fd, text) && ::fsync(fd) == 0;
    const int code = errno;
    ::close(fd);
    if (ok && ::rename(part.c_str(), path.c_str()) == 0) return true;
    ::unlink(part.c_str());
    errno = ok ? errno : code;
    return false;
}

std::optional<KeptCopyRecord> parseRecord(const std::string& path, const std::string& text) {
    KeptCopyRecord r;
    r.record = path;
    bool head = false, copy = false, file = false, identity = false, fresh = false, marks = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return std::nullopt;  // cut
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (line == kRecordHead) {
            head = true;
        } else if (word == "copy") {
            r.copy = unescaped(rest);
            copy = !r.copy.empty();
        } else if (word == "file") {
            r.file = unescaped(rest);
            file = !r.file.empty();
        } else if (word == "identity") {
            identity = std::sscanf(rest.c_str(), "%llu %llu", &r.device, &r.inode) == 2;
        } else if (word == "new") {
            char key[kKeyDigits + 1] = {};
            fresh = std::sscanf(rest.c_str(), "%llu %16s", &r.newSize, key) == 2;
            r.newKey = key;
        } else if (word == "marks") {
            std::size_t from = rest.find(' ');
            marks = std::sscanf(rest.c_str(), "%llu", &r.markStep) == 1 && r.markStep > 0;
            while (from != std::string::npos) {
                const std::size_t next = rest.find(' ', from + 1);
                r.marks.push_back(rest.substr(from + 1, next == std::string::npos ? std::string::npos : next - from - 1));
                from = next;
            }
        }
    }
    if (!(head && copy && file && identity && fresh && marks)) return std::nullopt;
    return r;
}

// Whether `text` is what a write of the record's new text over `old` in place
// left: the new text whole, or cut after its first bytes with the old text's
// tail behind them (the old text itself is not: the write had not begun).
bool cutBetween(const KeptCopyRecord& r, const std::string& text, const std::string& old) {
    if (text.size() == r.newSize && keyOf(text) == r.newKey) return true;
    // Cut, the file is no shorter than the old text, and longer only by the new text's head.
    if (text == old || text.size() < old.size() || (text.size() > old.size() && text.size() > r.newSize)) return false;
    // Where the old text's tail begins: the new text's head lies before it.
    std::size_t head = text.size();
    if (text.size() == old.size())
        while (head > 0 && text[head - 1] == old[head - 1]) --head;
    if (head > r.newSize) return false;
    const std::size_t marked = static_cast<std::size_t>(head / r.markStep);
    if (marked == 0) return true;
    if (marked > r.marks.size()) return false;
    return keyOf(std::string_view(text).substr(0, marked * r.markStep)) == r.marks[marked - 1];
}

}  // namespace

std::string fullPathOf(const std::string& path) {
    const std::string folder = folderOf(path);
    const std::unique_ptr<char, decltype(&std::free)> full(::realpath(folder.empty() ? "." : folder.c_str(), nullptr),
                                                           &std::free);
    if (full == nullptr) return path;
    std::string out = full.get();
    if (out.back() != '/') out += '/';
    return out + nameOf(path);
}

std::optional<std::string> readWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            if (n < 0) return std::nullopt;
            return out;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string writeKeptCopyRecord(const std::string& copy, const std::string& file, std::string_view newText) {
    const std::string folder = keptCopyFolder(true);
    if (folder.empty()) return {};
    KeptCopyRecord r;
    r.copy = fullPathOf(copy);
    const std::optional<FileIdentity> id = fileIdentities().identify(file);
    r.file = id ? id->path : fullPathOf(file);
    r.device = id ? id->device : 0;
    r.inode = id ? id->inode : 0;
    r.newSize = newText.size();
    r.newKey = keyOf(newText);
    r.markStep = std::max(kLeastMarkStep, (r.newSize + kMarks - 1) / kMarks);
    TextKey head;
    for (unsigned long long at = 0; at + r.markStep <= r.newSize; at += r.markStep) {
        head.add(newText.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(r.markStep)));
        r.marks.push_back(head.digits());
    }
    const std::string path = folder + keyOf(r.copy) + kKeptCopyRecordSuffix;
    return putRecord(path, recordText(r)) ? path : std::string();
}

std::vector<KeptCopyRecord> readKeptCopyRecords() {
    std::vector<KeptCopyRecord> records;
    const std::string folder = keptCopyFolder(false);
    if (folder.empty()) return records;
    std::vector<std::string> names;
    if (const FolderReader d = openFolderReader(folder)) {
        const std::size_t n = std::strlen(kKeptCopyRecordSuffix);
        while (const dirent* e = ::readdir(d.get())) {
            const std::string name = e->d_name;
            if (name.size() > n && name.compare(name.size() - n, n, kKeptCopyRecordSuffix) == 0) names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat st;
        const std::string path = folder + name;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (const std::optional<std::string> text = readWholeFile(path))
            if (std::optional<KeptCopyRecord> r = parseRecord(path, *text)) records.push_back(std::move(*r));
    }
    return records;
}

const KeptCopyRecord* recordOfCopy(const std::vector<KeptCopyRecord>& records, const std::string& copy) {
    const std::string full = fullPathOf(copy);
    for (const KeptCopyRecord& r : records)
        if (r.copy == full) return &r;
    // A copy's name is its own (a number, its file's key and name): it moved with its folder.
    const std::string leaf = nameOf(copy);
    for (const KeptCopyRecord& r : records)
        if (nameOf(r.copy) == leaf) return &r;
    return nullptr;
}

std::optional<std::string> locateKeptCopy(const KeptCopyRecord& record) {
    struct stat st;
    if (::lstat(record.copy.c_str(), &st) == 0) return record.copy;
    std::string folder = folderOf(record.copy);
    if (folder.size() < 2) return std::nullopt;
    folder.pop_back();
    const std::string parent = folderOf(folder);
    if (parent.empty() || ::lstat(folder.c_str(), &st) == 0) return std::nullopt;  // the folder is there: the copy is not
    const std::string leaf = nameOf(record.copy);
    std::optional<std::string> found;
    if (const FolderReader d = openFolderReader(parent)) {
        while (const dirent* e = ::readdir(d.get())) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = parent + name + "/" + leaf;
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                found = path;
                break;
            }
        }
    }
    return found;
}

bool keptCopyMayTie(const KeptCopyRecord& record, const FileIdentity& file) {
    return file.path == record.file || (record.inode != 0 && file.device == record.device && file.inode == record.inode) ||
           nameOf(file.path) == nameOf(record.file);
}

namespace {

// The tie that costs no read: the record's path, or its device and number together.
KeptCopyTie tieByIdentity(const KeptCopyRecord& record, const FileIdentity& id) {
    if (id.path == record.file) return KeptCopyTie::Path;
    if (record.inode != 0 && id.device == record.device && id.inode == record.inode) return KeptCopyTie::Identity;
    return KeptCopyTie::None;
}

// Whether the file (its identity `id`) is the record's by its device and number, or
// holds what the record's write left over `old`.
bool holdsTheWrite(const KeptCopyRecord& r, const FileIdentity& id, const std::string& old) {
    if (tieByIdentity(r, id) == KeptCopyTie::Identity) return true;
    const std::optional<std::string> text = readWholeFile(id.path);
    return text && cutBetween(r, *text, old);
}

// Another file than `file` standing where the record's file stood, seen from one of `file`'s
// folders (the stick at another mount point: "<new mount>/shut/main.s" for a record of
// "<old mount>/shut/main.s" when `file` is "<new mount>/open/main.s"), that is the record's
// too: the copy is that one's, however alike the two files are.
bool anotherFileStandsInItsPlace(const KeptCopyRecord& r, const FileIdentity& file, const std::string& old) {
    const auto parts = [](const std::string& path) {
        std::vector<std::string> out;
        for (std::size_t at = 0; at < path.size();) {
            const std::size_t end = std::min(path.find('/', at), path.size());
            if (end > at) out.push_back(path.substr(at, end - at));
            at = end + 1;
        }
        return out;
    };
    const std::vector<std::string> here = parts(file.path), was = parts(r.file);
    // The last k parts of the record's path below the folder k - 1 levels above the file's.
    for (std::size_t k = 2; k <= std::min(here.size(), was.size()); ++k) {
        std::string there;
        for (std::size_t i = 0; i < here.size() - k; ++i) there += "/" + here[i];
        for (std::size_t i = was.size() - k; i < was.size(); ++i) there += "/" + was[i];
        if (there == file.path) continue;
        const std::optional<FileIdentity> id = fileIdentities().identify(there);
        if (id && !(id->device == file.device && id->inode == file.inode) && holdsTheWrite(r, *id, old)) return true;
    }
    return false;
}

}  // namespace

KeptCopyTie keptCopyTie(const KeptCopyRecord& record, const std::string& file, const std::string& copy) {
    const std::optional<FileIdentity> id = fileIdentities().identify(file);
    if (!id || !keptCopyMayTie(record, *id)) return KeptCopyTie::None;
    if (const KeptCopyTie tie = tieByIdentity(record, *id); tie != KeptCopyTie::None) return tie;
    // What a file holds ties it only to a copy whose own file is gone from where it was: two
    // files may well hold the same texts.
    if (fileIdentities().identify(record.file)) return KeptCopyTie::None;
    const std::optional<std::string> old = readWholeFile(copy);
    if (!old || !holdsTheWrite(record, *id, *old) || anotherFileStandsInItsPlace(record, *id, *old))
        return KeptCopyTie::None;
    return KeptCopyTie::Content;
}

std::optional<std::size_t> keptCopyOwnerAmong(const KeptCopyRecord& record, const std::vector<std::string>& files,
                                              const std::string& copy) {
    for (std::size_t i = 0; i < files.size(); ++i)
        if (const std::optional<FileIdentity> id = fileIdentities().identify(files[i]))
            if (tieByIdentity(record, *id) != KeptCopyTie::None) return i;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (keptCopyTie(record, files[i], copy) != KeptCopyTie::None) return i;
    return std::nullopt;
}

void retargetKeptCopyRecord(const KeptCopyRecord& record, const std::string& copy, const std::string& file) {
    KeptCopyRecord r = record;
    r.copy = fullPathOf(copy);
    if (!file.empty()) {
        const std::optional<FileIdentity> id = fileIdentities().identify(file);
        if (!id) return;
        r.file = id->path;
        r.device = id->device;
        r.inode = id->inode;
    }
    const std::string folder = keptCopyFolder(false);
    if (folder.empty()) return;
    const std::string path = folder + keyOf(r.copy) + kKeptCopyRecordSuffix;
    if (putRecord(path, recordText(r)) && path != record.record) ::unlink(record.record.c_str());
}

}  // namespace platform
