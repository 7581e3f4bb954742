// A word written so that a POSIX shell reads it back whole and unchanged: the one quoting of
// the IDE's echoed command lines and of every command line a test hands to a shell.
#pragma once
#include <string>

namespace platform {

// The word as a shell reads it back whole: itself when plain, else in single quotes (a quote
// inside closed, escaped and reopened), so a folder with a blank or a quote in its name runs as
// shown.
std::string ShellWord(const std::string& word);

}  // namespace platform
