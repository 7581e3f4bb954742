/*
 * Cuts a simulator's output at the earliest listening text and keeps the trimmed, non-blank lines
 * before it, less the last one.
 */
#include "ide/debug/connection/start_words.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "link/protocol.h"

namespace targetconn {

std::string StartWords(const std::string& output) {
    // npos is the largest size_t, so the minimum passes over a text that was not found and stays
    // npos only when neither was.
    size_t listening = std::string::npos;
    for (const char* text : {simlink::kListeningText, simlink::kVelkListeningText})
        listening = std::min(listening, output.find(text));
    if (listening == std::string::npos) return {};
    std::vector<std::string> lines;
    std::istringstream in(output.substr(0, listening));
    constexpr const char* kBlanks = " \t\r";
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(kBlanks);
        if (first == std::string::npos) continue;
        lines.push_back(line.substr(first, line.find_last_not_of(kBlanks) - first + 1));
    }
    // The last is the simulator's name line.
    if (lines.size() < 2) return {};
    lines.pop_back();
    std::string words;
    for (const std::string& line : lines) words += line + "\n";
    return words;
}

}  // namespace targetconn
