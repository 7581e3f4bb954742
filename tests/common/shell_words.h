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

// The words of an echoed line, read back by the product's one reading of them.
using platform::ShellWords;
