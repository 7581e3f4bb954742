/*
 * Reads and changes a text file of sections and key=value lines. SplitLines turns the text into a
 * vector of lines and Find locates a key in it; ValueIn and ProfileEdit::Change both build on
 * Find, so lines that are not understood survive a rewrite. Reads go through Lines, which answers
 * from a cache while the file's stamp still matches. Writes go through Update: lock file, fresh
 * read, callback, comparison, temporary file, replacement, then the cache takes over the new lines
 * and stamp. The mutex guards the cache, the lock file orders the writers.
 */
#include "platform/profile_store.h"

#include "platform/regular_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/gcc12_warnings.h"
#include "platform/outfile.h"

namespace platform {
namespace {

// Values keep line ends and backslashes through an escape, so one value is one line.
std::string Escape(const std::string& v) {
    // '\r' needs its escape too: SplitLines takes one off the end of a line, so a value ending in
    // it would come back shorter.
    std::string out;
    for (char c : v) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Undoes Escape from left to right, so an escaped backslash followed by n stays a backslash and an
// n. A backslash before some other character is dropped, and one at the very end of the value is
// kept.
std::string Unescape(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

bool SameName(const std::string& a, const std::string& b) {
    // The sizes are compared first because strncasecmp looks at a.size() characters: "port" would
    // otherwise match "portable".
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string> SectionName(const std::string& line) {
    // Nothing is trimmed: a header with a space before '[' or after ']' is an ordinary line.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') return line.substr(1, line.size() - 2);
    return std::nullopt;
}

// Index of the key's line within the lines, or npos; `sectionEnd` is where a
// new key of the section goes (npos when the section is absent).
struct Where {
    size_t key = std::string::npos;
    size_t sectionEnd = std::string::npos;
};

// The first section of that name counts, and in it the first line with the key. For "[a]", "x=1",
// "", "[b]", looking for y in a gives no key and sectionEnd 2, so a new key lands after x=1 and
// the blank line stays before "[b]".
Where Find(const std::vector<std::string>& lines, const std::string& section, const std::string& key) {
    Where w;
    bool in = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto s = SectionName(lines[i])) {
            if (in) return w;
            in = SameName(*s, section);
            // A section without keys takes its first one right below the header.
            if (in) w.sectionEnd = i + 1;
            continue;
        }
        if (!in) continue;
        size_t eq = lines[i].find('=');
        if (eq == std::string::npos) continue;
        w.sectionEnd = i + 1;
        // The name is all that stands before '=', spaces included: "x =1" does not match x.
        if (w.key == std::string::npos && SameName(lines[i].substr(0, eq), key)) w.key = i;
    }
    return w;
}

std::optional<std::string> ValueIn(const std::vector<std::string>& lines, const std::string& section,
                                   const std::string& key) {
    Where w = Find(lines, section, key);
    if (w.key == std::string::npos) return std::nullopt;
    // The first '=' ends the key, so a value may hold more of them.
    return Unescape(lines[w.key].substr(lines[w.key].find('=') + 1));
}

int IntOf(const std::optional<std::string>& v, int def) {
    if (!v || v->empty()) return def;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number read as def.
    errno = 0;
    long n = std::strtol(v->c_str(), &end, 10);
    // "12x" stops at x and "3000000000" is beyond 32 bits; both give def.
    if (*end != '\0' || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return def;
    return static_cast<int>(n);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Files with "\r\n" line ends read the same as those with "\n". Update compares lines, so
        // this difference alone causes no rewrite.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why a file could not be opened for writing: the folder when the file is not there to open.
std::string OpenFailure(const std::string& path, int code) {
    // The caller passes errno in as `code` because this lstat may change it. lstat also finds a
    // link whose target is missing.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) return path + ": " + std::strerror(code);
    return cannotCreateText(path, std::strerror(code));
}

// Holds a lock file open and locked; closing it releases the lock.
class LockFile {
public:
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and holding the
    // lock on after this object has closed it.
    explicit LockFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0) failure_ = OpenFailure(path, errno);
        // flock, not fcntl: its lock belongs to the open file, so it also orders threads of one process.
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~LockFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    bool held() const { return fd_ >= 0; }
    const std::string& failure() const { return failure_; }

private:
    int fd_;
    std::string failure_;
};

// The folders above the file, made where missing; the reason when one cannot be.
std::string MakeFolders(const std::string& path) {
    // The search starts at 1 to pass over a leading '/'. "/a/b/c.ini" makes "/a" and "/a/b"; the
    // last part is the file and is left alone.
    for (size_t p = path.find('/', 1); p != std::string::npos; p = path.find('/', p + 1)) {
        std::string dir = path.substr(0, p);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot create the folder " + dir + ": " + std::strerror(errno);
    }
    return {};
}

}  // namespace

// An environment variable that is set but empty counts as unset; with neither usable the path
// starts at the current folder. Nothing is created here, Update makes the folders.
std::string ProfileStore::DefaultPath(const std::string& name) {
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::string(h) + "/.config";
    } else {
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        base = ".";
        NV_GCC12_IGNORE_END
    }
    return base + "/norvane/" + name + ".ini";
}

std::optional<std::string> ProfileEdit::GetString(const std::string& section, const std::string& key) const {
    return ValueIn(lines_, section, key);
}

int ProfileEdit::GetInt(const std::string& section, const std::string& key, int def) const {
    return IntOf(GetString(section, key), def);
}

void ProfileEdit::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    Change(section, key, value);
}

void ProfileEdit::WriteInt(const std::string& section, const std::string& key, int value) {
    Change(section, key, std::to_string(value));
}

void ProfileEdit::DeleteKey(const std::string& section, const std::string& key) { Change(section, key, std::nullopt); }

// The one place where the lines are edited; no value means delete, and deleting an absent key
// changes nothing, so Update then has nothing to write.
void ProfileEdit::Change(const std::string& section, const std::string& key, const std::optional<std::string>& value) {
    std::vector<std::string>& lines = lines_;
    Where w = Find(lines, section, key);
    if (!value) {
        if (w.key != std::string::npos) lines.erase(lines.begin() + static_cast<long>(w.key));
        return;
    }
    std::string line = key + "=" + Escape(*value);
    if (w.key != std::string::npos) {
        // The key keeps the spelling it has in the file: writing 2 to "port" turns "Port=1" into
        // "Port=2".
        lines[w.key] = lines[w.key].substr(0, lines[w.key].find('=')) + "=" + Escape(*value);
    } else if (w.sectionEnd != std::string::npos) {
        lines.insert(lines.begin() + static_cast<long>(w.sectionEnd), line);
    } else {
        // A blank line sets the new section off from the text above, unless the file is empty or
        // already ends with one.
        if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(line);
    }
}

ProfileStore::Stamp ProfileStore::StampOf(int fd, const std::string& path) {
    Stamp s;
    struct stat st;
    const int got = fd >= 0 ? ::fstat(fd, &st) : ::stat(path.c_str(), &st);
    // The default stamp stands for no regular file. Two such stamps are equal, so a missing
    // profile is cached as empty until a file appears.
    if (got != 0 || !S_ISREG(st.st_mode)) return s;
    s.regular = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modifiedSec = st.st_mtim.tv_sec;
    s.modifiedNsec = st.st_mtim.tv_nsec;
    return s;
}

std::vector<std::string> ProfileStore::ReadProfile(const std::string& path, Stamp& stamp) {
    stamp = Stamp{};
    // Only a regular file is read: a FIFO would wait for a writer and a device may never end.
    const int fd = OpenRegularFile(path, nullptr, OpenMode::KeepNonBlocking);
    if (fd < 0) return {};
    // Taken from the open descriptor and before the reading: the stamp belongs to the very file
    // that is read, and a later change to that file shows as a different stamp at the next look.
    stamp = StampOf(fd, path);
    std::string text;
    if (stamp.regular) {
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return SplitLines(text);
}

// Returns a copy, so callers search it without the mutex while another thread may refill the
// cache.
std::vector<std::string> ProfileStore::Lines() const {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!cached_ || StampOf(-1, path_) != stamp_) {
        lines_ = ReadProfile(path_, stamp_);
        cached_ = true;
    }
    return lines_;
}

std::optional<std::string> ProfileStore::GetString(const std::string& section, const std::string& key) const {
    return ValueIn(Lines(), section, key);
}

std::string ProfileStore::GetString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
    // An empty value that is present is returned as it is; GetInt, in contrast, gives def for it.
    return GetString(section, key).value_or(def);
}

int ProfileStore::GetInt(const std::string& section, const std::string& key, int def) const {
    return IntOf(GetString(section, key), def);
}

bool ProfileStore::WriteString(const std::string& section, const std::string& key, const std::string& value,
                               std::string* reason) {
    return Update([&](ProfileEdit& e) { e.WriteString(section, key, value); }, reason);
}

bool ProfileStore::WriteInt(const std::string& section, const std::string& key, int value) {
    return Update([&](ProfileEdit& e) { e.WriteInt(section, key, value); });
}

bool ProfileStore::DeleteKey(const std::string& section, const std::string& key) {
    return Update([&](ProfileEdit& e) { e.DeleteKey(section, key); });
}

bool ProfileStore::Update(const std::function<void(ProfileEdit&)>& change, std::string* reason) {
    // Returns false in each case, so a failing step can report and leave in one statement;
    // `reason` may be null.
    const auto refused = [reason](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    // A failure here is only remembered: it counts once the lines turn out to differ.
    std::string cannotWrite = MakeFolders(path_);
    // The file a link leads to is the one read, locked and replaced.
    const std::string target = outputTarget(path_);
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return refused(S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : kNotRegularFileReason);
    // A lock file orders writers, so each one's read-change-replace sees the last one's result.
    std::optional<LockFile> lock;
    if (cannotWrite.empty()) {
        // The lock is a file of its own because the profile gets replaced, and a lock on it would
        // stay with the old inode. It is held until Update returns, past the replacement.
        lock.emplace(target + ".lock");
        if (!lock->held()) cannotWrite = lock->failure();
    }
    Stamp stamp;
    // Read from the file rather than the cache, which may lack what another program wrote before
    // this lock was gained.
    std::vector<std::string> lines = ReadProfile(target, stamp);
    const std::vector<std::string> before = lines;
    ProfileEdit edit(lines);
    // `change` must not update the same profile through a store: that call would wait for the lock
    // held here. Reading the store is possible, as mutex_ is not held, but shows the file without
    // the edits.
    change(edit);
    if (lines == before) {
        // Nothing to write: a profile that cannot be written but already holds the values loses nothing.
        std::lock_guard<std::mutex> hold(mutex_);
        lines_ = std::move(lines);
        stamp_ = stamp;
        cached_ = true;
        return true;
    }
    if (!cannotWrite.empty()) return refused(cannotWrite);
    std::string text;
    for (const auto& l : lines) text += l + '\n';
    OutputFile out;
    const std::string pattern = BaseName(target) + ".tmpXXXXXX";
    // No longer a regular file: never written into.
    if (out.open(path_, true, pattern.c_str(), OutputLinks::Follow, OutputSpecial::Refuse) != OutputError::None)
        return refused(out.failureText());
    // The flush comes before the stamp, as bytes still in the stream's buffer would be missing
    // from the size and time recorded.
    const bool ok = out.write(text) && out.flush();
    // The replaced file keeps the temporary's inode, size and time: the stamp of what was written.
    const Stamp written = StampOf(::fileno(out.stream()), target);
    OutputFile* files[] = {&out};
    std::string why;
    // After a failed write nothing is committed, so the old profile stays in place.
    if (!ok) why = out.failureText();
    else if (commitOutputs(files, 1) != OutputError::None) why = out.failureText();
    std::lock_guard<std::mutex> hold(mutex_);
    if (why.empty()) {
        // The next read finds the file's stamp equal to this one and needs no second reading of
        // the text just written.
        lines_ = std::move(lines);
        stamp_ = written;
        cached_ = true;
        return true;
    }
    // After a failure the cache is not relied on: the next read takes the lines from the file
    // again.
    cached_ = false;
    return refused(why);
}

}  // namespace platform
