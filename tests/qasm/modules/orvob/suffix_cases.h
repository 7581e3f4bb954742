// Every mode suffix spelling with the prefix byte it gives with ADL mode off
// and on: a part the spelling leaves out is taken from ADL mode.
#pragma once
#include <string>

struct SuffixCase {
    const char* suffix;
    const char* adlOff;
    const char* adlOn;
};

inline const SuffixCase kSuffixCases[] = {
    {".il", "52", "5B"},   {".il.l", "5B", "5B"}, {".il.s", "52", "52"}, {".ill", "5B", "5B"},
    {".ils", "52", "52"},  {".is", "40", "49"},   {".is.l", "49", "49"}, {".is.s", "40", "40"},
    {".isl", "49", "49"},  {".iss", "40", "40"},  {".l", "49", "5B"},    {".l.il", "5B", "5B"},
    {".l.is", "49", "49"}, {".lil", "5B", "5B"},  {".lis", "49", "49"},  {".s", "40", "52"},
    {".s.il", "52", "52"}, {".s.is", "40", "40"}, {".sil", "52", "52"},  {".sis", "40", "40"},
};

// The bytes "LD<suffix> HL,1234h" gives with the prefix its suffix selects:
// the long length part (52h, 5Bh) widens the immediate to three bytes.
inline std::string loadHl1234(const std::string& prefix) {
    const bool longField = prefix == "52" || prefix == "5B";
    return prefix + (longField ? " 21 34 12 00" : " 21 34 12");
}
