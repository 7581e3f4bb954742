// Leftover names, file keys and the locks that mark a write in progress.
#include "platform/leftover_names.h"
#include <string_view>

#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

constexpr const char* kSystemLocks = "/proc/locks";

const char* endingOf(LeftoverKind kind) {
    switch (kind) {
        case LeftoverKind::NewContent: return kNewContentSuffix;
        case LeftoverKind::Replaced: return kReplacedSuffix;
        case LeftoverKind::KeptCopy: return kKeptCopySuffix;
    }
    return kNewContentSuffix;
}

bool endsWith(const std::string& name, const char* ending) {
    const std::size_t n = std::strlen(ending);
    // The strict comparison refuses a name that is nothing but the ending, so the stem taken from
    // a match is never empty.
    return name.size() > n && name.compare(name.size() - n, n, ending) == 0;
}

// Accepts lowercase hex alone, the form TextKey::digits writes; a start too near the end of the
// text fails before any character is read.
bool isKey(const std::string& text, std::size_t at) {
    if (text.size() < at + kKeyDigits) return false;
    for (std::size_t i = at; i < at + kKeyDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || std::isupper(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

}  // namespace

// 64-bit FNV-1a: short enough for a name, wide enough that two files never meet.
void TextKey::add(std::string_view text) {
    for (unsigned char c : text) {
        // The hash carries over between calls, so a text added in pieces gets the key of the
        // whole; the record marks of kept copies rely on that. Bytes are taken as unsigned so that
        // those above 127 are not sign-extended, and the multiplication wraps at 64 bits.
        hash_ ^= c;
        hash_ *= 1099511628211ull;
    }
}

std::string TextKey::digits() const {
    char text[kKeyDigits + 1];
    // Zero padding keeps every key the same length, which isKey and the slicing in parseLeftover
    // count on.
    std::snprintf(text, sizeof text, "%016llx", hash_);
    return text;
}

std::string keyOf(std::string_view text) {
    TextKey key;
    key.add(text);
    return key.digits();
}

// Reads a name from both ends: the ending gives the kind, then the stem must be letters, digits,
// an optional unfinished mark, a key for a kept copy, and an optional file name. A replaced file's
// stem "ab12.main.s" has letters up to 2 and digits up to 4, which leaves "main.s" as the file.
std::optional<LeftoverName> parseLeftover(const std::string& name) {
    std::optional<LeftoverKind> kind;
    for (LeftoverKind k : {LeftoverKind::NewContent, LeftoverKind::Replaced, LeftoverKind::KeptCopy})
        if (endsWith(name, endingOf(k))) kind = k;
    if (!kind) return std::nullopt;
    const std::string stem = name.substr(0, name.size() - std::strlen(endingOf(*kind)));
    std::size_t i = 0;
    while (i < stem.size() && std::isalpha(static_cast<unsigned char>(stem[i]))) ++i;
    const std::size_t letters = i;
    while (i < stem.size() && std::isdigit(static_cast<unsigned char>(stem[i]))) ++i;
    // Both the letters and the digits are required: "ab.main.s" and "12.main.s" are no leftovers.
    if (letters == 0 || i == letters) return std::nullopt;
    LeftoverName parsed{*kind, {}, {}};
    if (i < stem.size() && stem[i] == kUnfinishedMark) {
        parsed.unfinished = true;
        ++i;
    }
    if (*kind == LeftoverKind::KeptCopy) {
        // A copy always says whose it is.
        if (i == stem.size() || stem[i] != '.' || !isKey(stem, i + 1)) return std::nullopt;
        parsed.key = stem.substr(i + 1, kKeyDigits);
        i += 1 + kKeyDigits;
    }
    // A stem may end here without a file name, since leftoverSuffix drops one that would not fit.
    if (i == stem.size()) return parsed;
    if (stem[i] != '.' || i + 1 == stem.size()) return std::nullopt;
    parsed.file = stem.substr(i + 1);
    return parsed;
}

// Builds what follows the letters and digits in a leftover's name, in the order parseLeftover
// reads it: key, file name, ending.
std::string leftoverSuffix(const std::string& real, std::size_t patternSize, LeftoverKind kind,
                           const std::string& key) {
    const std::size_t slash = real.rfind('/');
    const std::string name = slash == std::string::npos ? real : real.substr(slash + 1);
    std::string head = key.empty() ? std::string() : "." + key;
    std::string suffix = head + "." + name + endingOf(kind);
    // The file name gives way when the whole would pass NAME_MAX, 255 bytes on Linux: a pattern of
    // 10 with a suffix of 250 makes 260. The key stays, so a kept copy can still be matched to its
    // file.
    if (patternSize + suffix.size() > NAME_MAX) suffix = head + endingOf(kind);
    return suffix;
}

std::string fileKey(const std::string& path) {
    const std::optional<FileIdentity> id = fileIdentities().identify(path);
    return id ? keyOf(id->path) : std::string();
}

FileKeys fileKeys(const std::string& path) {
    const std::optional<FileIdentity> id = fileIdentities().identify(path);
    if (!id) return {};
    // The first key depends on the path alone; the second also on device and inode, so it changes
    // when another file takes the path. A zero byte cannot occur in a path, so it parts the two
    // fields without ambiguity.
    return {keyOf(id->path),
            keyOf(id->path + '\0' + std::to_string(id->device) + ":" + std::to_string(id->inode))};
}

bool keptCopyOf(const LeftoverName& copy, bool beside, const std::string& name, const FileKeys& keys) {
    if (copy.kind != LeftoverKind::KeptCopy) return false;
    // A recorded name that differs rules the copy out even if its key matches. Past this point a
    // named copy beside the file is accepted by name; one lying elsewhere, or one without a name,
    // needs a matching key.
    if (!copy.file.empty() && copy.file != name) return false;
    return (beside && !copy.file.empty()) || keys.has(copy.key);
}

bool leftoverCounts(const struct stat& leftover, const struct stat& folder) {
    // In a folder with the sticky bit (mode 1777, as /tmp usually has) a leftover counts only when
    // the effective user owns it; in other folders its owner is not considered.
    return leftover.st_uid == ::geteuid() || (folder.st_mode & S_ISVTX) == 0;
}

namespace {

// A kept-copy folder at `folder` that is the user's alone; empty (errno set) when it is not.
std::string ownFolder(const std::string& folder) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) return {};
    // The mask 077 refuses any right for group or others: 0700 passes, 0750 does not. lstat sets
    // errno for its own failure, while this refusal has to set it by hand.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        errno = EACCES;
        return {};
    }
    return folder;
}

}  // namespace

std::string keptCopyFolder(bool make, std::string* tried) {
    // Beside the settings' folder, under the user's state folder, which a reboot keeps.
    std::string base;
    // A value that is unset, empty or relative is passed over, so the result does not depend on
    // the current directory.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        if (tried != nullptr) tried->clear();
        errno = ENOENT;
        return {};
    }
    if (base.back() != '/') base += '/';
    const std::string folder = base + kKeptCopyFolderName;
    // Set before anything is made or checked, so a caller can name the folder even when the result
    // is empty.
    if (tried != nullptr) *tried = folder;
    // The search starts at 1 to skip the root slash, and every later slash ends one folder to
    // make: "/home", then "/home/u", and so on. A folder already there (EEXIST) is no failure.
    if (make) {
        // Each missing folder on the way is the user's alone, as the settings' folders are.
        for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
            if (::mkdir(folder.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return {};
    }
    // Checked even after making it, since a folder that was already there may have another owner
    // or wider rights.
    return ownFolder(folder);
}

std::string earlierKeptCopyFolder() {
    const char* temp = std::getenv("TMPDIR");
    std::string folder = temp != nullptr && *temp != '\0' ? temp : "/tmp";
    if (folder.back() != '/') folder += '/';
    // The user's number is part of the name, so users sharing one temporary folder get different
    // paths: user 1000 has "1000/" after the prefix. Nothing is created here.
    folder += kKeptCopyFolderPrefix + std::to_string(static_cast<unsigned long>(::geteuid())) + "/";
    return ownFolder(folder);
}

// Sorting the entries and searching them both use this order, so it must cover all three numbers.
bool HeldFiles::Entry::operator<(const Entry& o) const {
    if (major != o.major) return major < o.major;
    if (minor != o.minor) return minor < o.minor;
    return inode < o.inode;
}

// Takes a snapshot of the system's lock list, which held() then searches; locks taken after
// construction are not in it. If the list cannot be opened or read to its end, known_ is not set
// and held() probes the file itself.
HeldFiles::HeldFiles() {
    // Read without streams: a stream takes a refused allocation for a short read, and a lock
    // list cut short would let a write under way be taken for a leftover.
    const int fd = ::open(kSystemLocks, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(fd);
            if (got < 0) return;  // cannot be read: each file is asked instead
            break;
        }
        // The descriptor has no owner that would close it, so a failed allocation closes it here
        // before the exception goes on.
        try {
            text.append(buffer, static_cast<std::size_t>(got));
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    known_ = true;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // The file's field: "<major>:<minor>:<inode>", the numbers of the device in hex.
        std::size_t word = at;
        while (word < end) {
            while (word < end && text[word] == ' ') ++word;
            std::size_t wordEnd = text.find(' ', word);
            if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
            const std::string_view w(text.data() + word, wordEnd - word);
            // In "1: FLOCK ADVISORY WRITE 700 08:01:5678 0 EOF" the word "1:" has one colon and is
            // passed over; "08:01:5678" has two and gives major 8, minor 1, inode 5678.
            if (std::count(w.begin(), w.end(), ':') == 2) {
                unsigned major = 0, minor = 0;
                unsigned long long inode = 0;
                char tail = 0;
                char field[64] = {};
                // The word is a view into the list with no zero behind it, so it is copied into a
                // zeroed buffer where sscanf stops; a word that would leave no room for the zero
                // is skipped.
                if (w.size() < sizeof field) {
                    std::copy(w.begin(), w.end(), field);
                    // The trailing %c must find nothing: a fourth conversion means characters
                    // follow the inode, and the word is refused.
                    if (std::sscanf(field, "%x:%x:%llu%c", &major, &minor, &inode, &tail) == 3) {
                        entries_.push_back({major, minor, inode});
                        break;
                    }
                }
            }
            word = wordEnd;
        }
        at = end + 1;
    }
    // held() uses a binary search, which needs the entries sorted.
    std::sort(entries_.begin(), entries_.end());
}

bool HeldFiles::held(const std::string& path, const struct stat& st) const {
    if (known_) {
        const Entry e{::major(st.st_dev), ::minor(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
        return std::binary_search(entries_.begin(), entries_.end(), e);
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOFOLLOW makes a symbolic link fail,
    // which then counts as held.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;  // cannot be asked: left alone
    // The probe tries to take the lock without waiting. Success means nobody held a conflicting
    // one, and closing the descriptor gives it back; any failure is reported as held.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !free;
}

}  // namespace platform
