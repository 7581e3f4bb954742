// Command lines the tests hand to a shell, and echoed lines read back as a shell reads them. Every
// word is written by the product's one quoting (platform::ShellWord), so a temporary, project or
// program folder with a blank or a quote in its name reaches the program whole.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/shell_word.h"

using platform::ShellWord;

// The words, each quoted where a shell would split or expand it, parted by one blank.
inline std::string ShellCommand(std::initializer_list<std::string> words) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + ShellWord(w);
    return line;
}

// The words of an echoed line as a shell reads them: blanks part words, single quotes keep
// their text whole and a backslash takes the next character (the echo's quoting).
inline std::vector<std::string> ShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted) {
            if (ch == '\'') {
                quoted = false;
            } else {
                word += ch;
            }
        } else if (ch == '\'') {
            quoted = inWord = true;
        } else if (ch == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (ch == ' ') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}
