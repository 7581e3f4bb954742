// One word quoted for a shell comes back whole and unchanged, read by a shell and by the
// reading of quoted words beside the quoting.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/shell_word.h"

namespace {

// What /bin/sh makes of the word: printf shows each argument between brackets.
std::string ReadByShell(const std::string& quoted) {
    const std::string command = "printf '[%s]' " + quoted;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    std::string out;
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ::pclose(pipe);
    return out;
}

TEST(ShellWord, EveryWordComesBackWholeFromAShellAndFromTheReading) {
    const struct {
        std::string word;
        std::string quoted;  // empty: only the round trips are checked
    } cases[] = {
        {"plain", "plain"},
        {"/tmp/a-b_c.d,e+f%g:h=i@j", "/tmp/a-b_c.d,e+f%g:h=i@j"},
        {"caf\xC3\xA9.c", "caf\xC3\xA9.c"},
        {"", "''"},
        {"a b", "'a b'"},
        {"  two  blanks  ", "'  two  blanks  '"},
        {"it's", "'it'\\''s'"},
        {"'", "''\\'''"},
        {"tab\there", "'tab\there'"},
        {"$HOME", "'$HOME'"},
        {"*.c", "'*.c'"},
        {"a\\b", "'a\\b'"},
        {"~user", "'~user'"},
        {"#not a comment", "'#not a comment'"},
        {"x;y|z&w", "'x;y|z&w'"},
        {"\"dq\"", "'\"dq\"'"},
        {"back`tick`", "'back`tick`'"},
        {"(sub)", "'(sub)'"},
        {"a\\'b", ""},
        {"'' ''", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.word + "]");
        const std::string quoted = platform::ShellWord(c.word);
        if (!c.quoted.empty()) {
            EXPECT_EQ(quoted, c.quoted);
        }
        EXPECT_EQ(ReadByShell(quoted), "[" + c.word + "]");
        EXPECT_EQ(platform::ShellWords(quoted), std::vector<std::string>{c.word});
    }
    // Several words on one line part at the blanks between them, and only there.
    std::string line;
    std::vector<std::string> words;
    std::string shown;
    for (const auto& c : cases) {
        line += (line.empty() ? "" : " ") + platform::ShellWord(c.word);
        words.push_back(c.word);
        shown += "[" + c.word + "]";
    }
    EXPECT_EQ(platform::ShellWords(line), words);
    EXPECT_EQ(ReadByShell(line), shown);
}

}  // namespace
