// A word written so that a POSIX shell reads it back whole and unchanged: the one quoting of
// the IDE's echoed command lines and of every command line a test hands to a shell.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The word as a shell reads it back whole: itself when plain, else in single quotes (a quote
// inside closed, escaped and reopened), so a folder with a blank or a quote in its name runs as
// shown.
std::string ShellWord(const std::string& word);

// The words of a line of such words, read as a shell reads them: blanks part words, text between
// single quotes stays whole (an empty pair is an empty word), and outside them "\'" is a quote.
// A quote left open ends with the line; any other character, a backslash too, stands for itself.
std::vector<std::string> ShellWords(std::string_view line);

}  // namespace platform
