// A small reader of value-change dump files for the tests: the declared
// variables, the initial values and every time-stamped change.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velk::test {

struct VcdChange {
    long time;  // -1 for $dumpvars
    char id;
    std::string value;  // bits, or "x..."
};

struct VcdFile {
    std::map<char, std::string> names;  // identifier -> reference
    std::vector<long> stamps;
    std::vector<VcdChange> changes;
    bool ok = false;

    // The value of the named signal written at the given time ("" if none).
    std::string At(long time, const std::string& name) const {
        for (const auto& c : changes)
            if (c.time == time && names.count(c.id) && names.at(c.id).rfind(name, 0) == 0) return c.value;
        return "";
    }
};

inline VcdFile ParseVcd(const std::string& text) {
    VcdFile f;
    std::istringstream in(text);
    std::string tok;
    long now = -1;
    bool defs = true;
    while (in >> tok) {
        if (defs) {
            if (tok == "$var") {
                std::string type, width, id, ref, word;
                in >> type >> width >> id;
                while (in >> word && word != "$end") ref += (ref.empty() ? "" : " ") + word;
                f.names[id[0]] = ref;
            } else if (tok == "$enddefinitions") {
                in >> tok;
                defs = false;
            }
            continue;
        }
        if (tok == "$dumpvars" || tok == "$end") continue;
        if (tok == "$comment") {
            while (in >> tok && tok != "$end") {}
            continue;
        }
        if (tok[0] == '#') {
            now = std::stol(tok.substr(1));
            f.stamps.push_back(now);
        } else if (tok[0] == 'b') {
            std::string id;
            in >> id;
            f.changes.push_back({now, id[0], tok.substr(1)});
        } else {
            f.changes.push_back({now, tok[1], tok.substr(0, 1)});
        }
    }
    f.ok = !defs;
    return f;
}

inline std::string Bits(unsigned value, int width) {
    std::string s;
    for (int i = width - 1; i >= 0; --i) s += ((value >> i) & 1) ? '1' : '0';
    return s;
}

}  // namespace velk::test
