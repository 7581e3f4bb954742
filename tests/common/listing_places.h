// The places an assembler listing gives the statements that made code: each
// statement's address, its units, and the file and line that its nesting
// letter and number name (a letter's file is the one that the last
// `.include` a level up named; "A" is the main source).
#pragma once
#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace listingtest {

using Place = std::pair<std::string, int>;  // file name, line

struct ListedStatement {
    std::uint32_t address = 0;
    int units = 0;  // object units shown on its listing line
    Place place;
};

// The statements with code, in listing order; the main source is `mainName`.
inline std::vector<ListedStatement> ReadListedStatements(const std::string& listingPath, const std::string& mainName) {
    std::vector<ListedStatement> out;
    std::ifstream in(listingPath);
    const std::regex row(R"(^(?:([0-9A-F]{8})|        ) (.{20})([A-Z])[+* ] *(\d+) ?(.*)$)");
    const std::regex include(R"(\.include\s+\"([^\"]+)\")");
    std::map<int, std::string> files{{0, mainName}};
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, row)) continue;
        const int depth = m[3].str()[0] - 'A';
        const std::string source = m[5].str();
        std::smatch inc;
        if (std::regex_search(source, inc, include)) files[depth + 1] = inc[1].str();
        const std::string object = m[2].str();
        if (!m[1].matched || object.find_first_not_of(' ') == std::string::npos) continue;
        ListedStatement s;
        s.address = static_cast<std::uint32_t>(std::stoul(m[1].str(), nullptr, 16));
        for (std::size_t i = object.find_first_not_of(' '); i != std::string::npos; i = object.find_first_not_of(' ', object.find(' ', i)))
            ++s.units;
        s.place = {files[depth], std::stoi(m[4].str())};
        out.push_back(s);
    }
    return out;
}

}  // namespace listingtest
