#include "platform/profile_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Values keep line ends and backslashes through an escape, so one value is one line.
std::string Escape(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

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
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::string> SectionName(const std::string& line) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') return line.substr(1, line.size() - 2);
    return std::nullopt;
}

// Index of the key's line within the lines, or npos; `sectionEnd` is where a
// new key of the section goes (npos when the section is absent).
struct Where {
    size_t key = std::string::npos;
    size_t sectionEnd = std::string::npos;
};

Where Find(const std::vector<std::string>& lines, const std::string& section, const std::string& key) {
    Where w;
    bool in = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto s = SectionName(lines[i])) {
            if (in) return w;
            in = SameName(*s, section);
            if (in) w.sectionEnd = i + 1;
            continue;
        }
        if (!in) continue;
        size_t eq = lines[i].find('=');
        if (eq == std::string::npos) continue;
        w.sectionEnd = i + 1;
        if (w.key == std::string::npos && SameName(lines[i].substr(0, eq), key)) w.key = i;
    }
    return w;
}

bool MakeFolders(const std::string& path) {
    for (size_t p = path.find('/', 1); p != std::string::npos; p = path.find('/', p + 1)) {
        std::string dir = path.substr(0, p);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

std::string ProfileStore::DefaultPath(const std::string& name) {
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::string(h) + "/.config";
    } else {
        base = ".";
    }
    return base + "/norvane/" + name + ".ini";
}

std::optional<std::string> ProfileStore::GetString(const std::string& section, const std::string& key) const {
    auto lines = ReadLines(path_);
    Where w = Find(lines, section, key);
    if (w.key == std::string::npos) return std::nullopt;
    return Unescape(lines[w.key].substr(lines[w.key].find('=') + 1));
}

std::string ProfileStore::GetString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
    return GetString(section, key).value_or(def);
}

int ProfileStore::GetInt(const std::string& section, const std::string& key, int def) const {
    auto v = GetString(section, key);
    if (!v || v->empty()) return def;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v->c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return def;
    return static_cast<int>(n);
}

bool ProfileStore::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    return Change(section, key, value);
}

bool ProfileStore::WriteInt(const std::string& section, const std::string& key, int value) {
    return Change(section, key, std::to_string(value));
}

bool ProfileStore::DeleteKey(const std::string& section, const std::string& key) {
    return Change(section, key, std::nullopt);
}

bool ProfileStore::Change(const std::string& section, const std::string& key,
                          const std::optional<std::string>& value) {
    if (!MakeFolders(path_)) return false;
    // A lock file orders writers, so each one's read-change-replace sees the last one's result.
    std::string lockPath = path_ + ".lock";
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return false;
    // flock, not fcntl: its lock belongs to the open file, so it also orders threads of one process.
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    auto lines = ReadLines(path_);
    Where w = Find(lines, section, key);
    if (!value) {
        if (w.key != std::string::npos) lines.erase(lines.begin() + static_cast<long>(w.key));
    } else {
        std::string line = key + "=" + Escape(*value);
        if (w.key != std::string::npos) {
            lines[w.key] = lines[w.key].substr(0, lines[w.key].find('=')) + "=" + Escape(*value);
        } else if (w.sectionEnd != std::string::npos) {
            lines.insert(lines.begin() + static_cast<long>(w.sectionEnd), line);
        } else {
            if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
            lines.push_back("[" + section + "]");
            lines.push_back(line);
        }
    }
    std::ostringstream text;
    for (const auto& l : lines) text << l << '\n';
    std::string tmp = path_ + ".tmp." + std::to_string(::getpid());
    bool ok = false;
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
        std::string s = text.str();
        ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
        ok = (std::fflush(f) == 0) && ok;
        ok = (std::fclose(f) == 0) && ok;
        ok = ok && std::rename(tmp.c_str(), path_.c_str()) == 0;
        if (!ok) std::remove(tmp.c_str());
    }
    ::close(lock);
    return ok;
}

}  // namespace platform
