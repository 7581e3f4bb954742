// The shipped samples' texts as the window tests build them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace windowtest {

// A sample's text (a path below the samples folder).
inline std::string SampleText(const std::string& name) {
    std::ifstream in(std::string(NV_SAMPLES_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The OrvoN counter sample as OrvoB assembles it: its 24-bit lines left out.
inline std::string CounterWithoutLongLines() {
    std::istringstream in(SampleText("counter.s"));
    std::string text, line;
    while (std::getline(in, line))
        if (line.find("ld.lil") == std::string::npos && line.find(".assume") == std::string::npos) text += line + "\n";
    return text;
}

}  // namespace windowtest
