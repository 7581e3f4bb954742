// Reading a listing file back for comparison: the date and time of opening
// are the only parts that change from run to run.
#pragma once
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

namespace listtext {

inline const std::string kHeadText = "Norvane Macro Assembler.  Version K2.14    ";
inline const std::string kDateTime = "DD-Mon-YY    hh:mm:ss";

inline std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "11-Dec-26    09:05:03": digits, a month abbreviation and the time.
inline bool isDateTime(const std::string& s) {
    if (s.size() != kDateTime.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char shape = "99-Aaa-99    99:99:99"[i];
        const auto c = static_cast<unsigned char>(s[i]);
        const bool ok = shape == '9'   ? std::isdigit(c) != 0
                        : shape == 'A' ? std::isupper(c) != 0
                        : shape == 'a' ? std::islower(c) != 0
                                       : c == static_cast<unsigned char>(shape);
        if (!ok) return false;
    }
    return true;
}

// The text with every page header's date and time replaced by kDateTime.
inline std::string stableDate(std::string text) {
    for (std::size_t at = text.find(kHeadText); at != std::string::npos; at = text.find(kHeadText, at + 1)) {
        const std::size_t when = at + kHeadText.size();
        if (isDateTime(text.substr(when, kDateTime.size()))) text.replace(when, kDateTime.size(), kDateTime);
    }
    return text;
}

}  // namespace listtext
