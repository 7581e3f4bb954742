/*
 * Turns sectioned text into a flat list of sections in file order and answers lookups by scanning
 * that list. Loading passes the whole file to the parser, which replaces whatever was held before.
 * Section names and the keys callers ask for go through the same normalisation, so the two can be
 * compared directly, ignoring case.
 */
#include "platform/machine_profile.h"

#include "platform/text_case.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>


namespace platform {
namespace {

// The casts matter: isspace is undefined for a negative char, which a non-ASCII byte can be.
std::string Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// Key paths without leading, trailing or doubled backslashes.
std::string NormalKey(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return Trim(out);
}

}  // namespace

bool MachineProfile::Load(const std::string& path) {
    sections_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    Parse(text.str());
    return true;
}

void MachineProfile::Parse(const std::string& text) {
    sections_.clear();
    std::istringstream in(text);
    std::string line;
    Section* current = nullptr;
    while (std::getline(in, line)) {
        // Trimming also drops the '\r' of a CRLF line, which the binary read leaves in place.
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[' && t.back() == ']') {
            std::string key = NormalKey(std::string_view(t).substr(1, t.size() - 2));
            current = nullptr;
            for (auto& s : sections_)
                if (EqualNoCase(s.key, key)) current = &s;
            // A repeated header adds to its first section. Growing the vector may move the
            // sections, but `current` is set anew at every header, so it never dangles.
            if (!current) current = &sections_.emplace_back(Section{key, {}});
            continue;
        }
        const size_t eq = t.find('=');
        if (!current || eq == std::string::npos) continue;
        // Split at the first '=': "a = b=c" gives "a" and "b=c".
        current->values.emplace_back(Trim(std::string_view(t).substr(0, eq)), Trim(std::string_view(t).substr(eq + 1)));
    }
}

bool MachineProfile::HasKey(const std::string& key) const {
    const std::string k = NormalKey(key);
    if (k.empty()) return false;
    for (const auto& s : sections_) {
        if (EqualNoCase(s.key, k)) return true;
        // A deeper section implies its parents: "A\B\C" makes "A\B" exist, while the backslash
        // test keeps "A\Bx" from doing so.
        if (s.key.size() > k.size() && s.key[k.size()] == '\\' && EqualNoCase(std::string_view(s.key).substr(0, k.size()), k))
            return true;
    }
    return false;
}

std::vector<std::string> MachineProfile::Subkeys(const std::string& key) const {
    const std::string k = NormalKey(key);
    std::vector<std::string> out;
    for (const auto& s : sections_) {
        // The length test comes first, so the index stays in range and the child's name is not
        // empty.
        if (s.key.size() <= k.size() + 1 || s.key[k.size()] != '\\' ||
            !EqualNoCase(std::string_view(s.key).substr(0, k.size()), k))
            continue;
        std::string child = s.key.substr(k.size() + 1);
        // For key "A", section "A\B\C" leaves "B\C", cut here to "B".
        child = child.substr(0, child.find('\\'));
        bool seen = false;
        for (const auto& c : out) seen = seen || EqualNoCase(c, child);
        if (!seen) out.push_back(child);
    }
    return out;
}

std::optional<std::string> MachineProfile::Value(const std::string& key, const std::string& name) const {
    const std::string k = NormalKey(key);
    for (const auto& s : sections_) {
        if (!EqualNoCase(s.key, k)) continue;
        // Of duplicate names the earliest line wins.
        for (const auto& [n, v] : s.values)
            if (EqualNoCase(n, name)) return v;
    }
    return std::nullopt;
}

}  // namespace platform
